/*
 * Extends the base register window with buttons, a search bar, help and transactions, leaving the
 * record work itself to the base class. Two paths keep the controls in step with the dataset: the
 * dadosMudaram signal and a 100 ms timer that stops and restarts itself. The record handlers place
 * calls on the main data module before or after the base call, and the order differs by action.
 * Help uses one list of windows and one viewer function shared by the whole process. FormCreate
 * enters a window in that list, FormShow fills the search choices and starts the timer, and
 * FormClose stops it.
 */
#include "VEKAncestralLocal.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;

namespace {

constexpr int kContextoAjudaPesquisa = 60;

// Looks the module up at each call instead of keeping a pointer, and throws when there is none, so
// callers can use the reference without a test.
TdmPrincipal &dm()
{
    if (TdmPrincipal *p = dmPrincipal())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados principal não criado."));
}

void exibidorPadrao(const QString &, const QString &)
{
    dialogs::MessageDlg(QStringLiteral("Não há ajuda disponível para este campo."), dialogs::Tipo::Informacao,
                        dialogs::Ok);
}

// A function-local static is built on first use, so a viewer can be installed at any point of
// program start. The reference lets DefineExibidorAjuda replace it in place.
TURXfrmAncestralVEK::ExibidorAjuda &exibidor()
{
    static TURXfrmAncestralVEK::ExibidorAjuda e = exibidorPadrao;
    return e;
}

// The register windows that took the help request, oldest first. A window
// leaves when destroyed, so a request never reaches a destroyed window, in
// whatever order windows close.
QList<TURXfrmAncestralVEK *> &tratadoresAjuda()
{
    static QList<TURXfrmAncestralVEK *> lista;
    return lista;
}

} // namespace

const QString TURXfrmAncestralVEK::PerguntaDescarteEdicao =
    QStringLiteral("Deseja CANCELAR a INCLUSÃO/EDIÇÃO do registro?");

TURXfrmAncestralVEK::TURXfrmAncestralVEK(QWidget *parent) : TURXfrmAncestral(parent)
{
    auto botao = [](QWidget *pai, const char *nome, QAction *acao) {
        auto *b = new QToolButton(pai);
        b->setObjectName(QLatin1String(nome));
        // The button takes its text, enabled state and click from the action, so enabling or
        // disabling is done on the action and not on the button.
        b->setDefaultAction(acao);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::NoFocus); // the focused field stays the help subject
        return b;
    };

    pnlBaseBotosAncestralVEK = new QWidget(this);
    pnlBaseBotosAncestralVEK->setObjectName(QStringLiteral("pnlBaseBotosAncestralVEK"));
    auto *topo = new QHBoxLayout(pnlBaseBotosAncestralVEK);
    topo->setContentsMargins(0, 0, 0, 0);
    sBtnIncluir = botao(pnlBaseBotosAncestralVEK, "sBtnIncluir", actdbAncestralIncluir);
    sBtnlExcluirComMensagem = botao(pnlBaseBotosAncestralVEK, "sBtnlExcluirComMensagem", actdbAncestralExcluirComMensagem);
    sBtnEditar = botao(pnlBaseBotosAncestralVEK, "sBtnEditar", actdbAncestralEditar);
    sBtnSalvar = botao(pnlBaseBotosAncestralVEK, "sBtnSalvar", actdbAncestralGravar);
    sBtnCancelar = botao(pnlBaseBotosAncestralVEK, "sBtnCancelar", actdbAncestralCancelar);
    for (QWidget *w : {sBtnIncluir, sBtnlExcluirComMensagem, sBtnEditar, sBtnSalvar, sBtnCancelar})
        topo->addWidget(w);
    topo->addStretch(1);
    // Position 0 puts the toolbar above whatever the base class has already laid out.
    m_layout->insertWidget(0, pnlBaseBotosAncestralVEK);

    sBtnPrimeiro = botao(pnlAncestralBase, "sBtnPrimeiro", actdbAncestralPrimeiro);
    sBtnAnterior = botao(pnlAncestralBase, "sBtnAnterior", actdbAncestralAnterior);
    sBtnProximo = botao(pnlAncestralBase, "sBtnProximo", actdbAncestralProximo);
    sBtnUltimo = botao(pnlAncestralBase, "sBtnUltimo", actdbAncestralUltimo);
    // Added before the search panel, which shares this layout, so the navigation buttons stay to
    // its left.
    for (QWidget *w : {sBtnPrimeiro, sBtnAnterior, sBtnProximo, sBtnUltimo})
        m_layoutBaseEsquerda->addWidget(w);

    pnlAncestralVEK_Base_Pesquisa = new QWidget(pnlAncestralBase);
    pnlAncestralVEK_Base_Pesquisa->setObjectName(QStringLiteral("pnlAncestralVEK_Base_Pesquisa"));
    auto *pesquisa = new QHBoxLayout(pnlAncestralVEK_Base_Pesquisa);
    pesquisa->setContentsMargins(0, 0, 0, 0);
    cbbCampoPesquisa = new QComboBox(pnlAncestralVEK_Base_Pesquisa);
    cbbCampoPesquisa->setObjectName(QStringLiteral("cbbCampoPesquisa"));
    cbbCampoPesquisa->setProperty("HelpContext", kContextoAjudaPesquisa);
    // Filled by each window after the bar is laid out: it follows its items
    // and is never squeezed, so no choice is shown cut.
    cbbCampoPesquisa->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbbCampoPesquisa->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    edtValorPesquisar = new QLineEdit(pnlAncestralVEK_Base_Pesquisa);
    edtValorPesquisar->setObjectName(QStringLiteral("edtValorPesquisar"));
    edtValorPesquisar->setProperty("HelpContext", kContextoAjudaPesquisa);
    edtValorPesquisar->setMaxLength(100);
    dataset::defineCaixa(edtValorPesquisar, dataset::Caixa::Maiusculas);
    // Without this, eventFilter would not see the field's key events and typing would not search.
    edtValorPesquisar->installEventFilter(this);
    // Room for a typed value even in a narrow window.
    edtValorPesquisar->setMinimumWidth(edtValorPesquisar->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    auto *lblTipo = new QLabel(QStringLiteral("Tipo Filtro"), pnlAncestralVEK_Base_Pesquisa);
    auto *lblFiltro = new QLabel(QStringLiteral("Filtro"), pnlAncestralVEK_Base_Pesquisa);
    pesquisa->addWidget(lblTipo);
    pesquisa->addWidget(cbbCampoPesquisa);
    pesquisa->addWidget(lblFiltro);
    pesquisa->addWidget(edtValorPesquisar, 1);
    m_layoutBaseEsquerda->addWidget(pnlAncestralVEK_Base_Pesquisa, 1);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    // Set up here but not started: FormShow starts it, once the search choices have been filled.
    tmr1->setInterval(100);
    connect(tmr1, &QTimer::timeout, this, [this] { Executa([this] { tmr1Timer(); }); });

    connect(dsAncestral, &dataset::FonteDados::dadosMudaram, this, [this] { dsAncestralDataChange(); });

    // F1 goes to the static request, which picks the newest window in the list; that need not be
    // the window whose shortcut fired.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [] { SolicitaAjuda(); });
}

TURXfrmAncestralVEK::~TURXfrmAncestralVEK()
{
    // Does nothing for a window that never went through FormCreate, as it was not added to the
    // list.
    tratadoresAjuda().removeAll(this);
}

// ---------------------------------------------------------------- help

void TURXfrmAncestralVEK::DefineExibidorAjuda(const ExibidorAjuda &e)
{
    // An empty function is swapped for the default, because calling an empty std::function in
    // ExibeAjuda would throw.
    exibidor() = e ? e : ExibidorAjuda(exibidorPadrao);
}

void TURXfrmAncestralVEK::SolicitaAjuda()
{
    // With no register window in the list the request is dropped without a message.
    if (!tratadoresAjuda().isEmpty())
        tratadoresAjuda().last()->ExibeAjuda();
}

void TURXfrmAncestralVEK::ExibeAjuda()
{
    const QWidget *ativa = QApplication::activeWindow();
    // The active window may be another one, such as a dialog opened over this one. This window's
    // own name is used when no window is active or the active one has no name.
    const QString janela = ativa && !ativa->objectName().isEmpty() ? ativa->objectName() : objectName();
    const QWidget *foco = focusWidget();
    exibidor()(janela, foco ? foco->objectName() : QString());
}

void TURXfrmAncestralVEK::HabilitaAjuda() { actAncestralAjuda->setEnabled(true); }

// ---------------------------------------------------------------- search

void TURXfrmAncestralVEK::HabilitaPesquisa()
{
    cbbCampoPesquisa->setEnabled(true);
    edtValorPesquisar->setEnabled(true);
}

void TURXfrmAncestralVEK::DesabilitaPesquisa()
{
    cbbCampoPesquisa->setEnabled(false);
    edtValorPesquisar->setEnabled(false);
}

// Three outcomes: a missing, closed or empty dataset disables the search, an edit or insert leaves
// it as the handlers set it, and anything else enables it. The middle case keeps the timer from
// re-enabling the search while a record is being typed.
void TURXfrmAncestralVEK::AtualizaPesquisa()
{
    const ConjuntoDados *c = Conjunto();
    if (!c || !c->ativo() || c->vazio())
        DesabilitaPesquisa();
    else if (c->estado() == Estado::Edicao || c->estado() == Estado::Insercao)
        return;
    else
        HabilitaPesquisa();
}

void TURXfrmAncestralVEK::corPesquisa(const QColor &fundo, const QColor &texto)
{
    QPalette p = edtValorPesquisar->palette();
    p.setColor(QPalette::Base, fundo);
    p.setColor(QPalette::Text, texto);
    edtValorPesquisar->setPalette(p);
}

void TURXfrmAncestralVEK::PesquisaRegistro()
{
    // Taken from the application's palette, because the field's own may still be red from the last
    // failed search.
    const QColor janela = QApplication::palette(edtValorPesquisar).color(QPalette::Base);
    const QString texto = edtValorPesquisar->text();
    // A blank search restores the plain colours and leaves the cursor on its record.
    if (texto.trimmed().isEmpty()) {
        corPesquisa(janela, Qt::black);
        return;
    }
    ConjuntoDados *c = Conjunto();
    const QString campo = cbbCampoPesquisa->currentData().toString();
    if (!c || !c->ativo() || campo.isEmpty())
        return;
    bool achou = false;
    // Disabling must be paired with enabling on every way out, hence the catch that enables the
    // controls and throws on; otherwise an error in the search would leave them disabled.
    c->desabilitaControles();
    try {
        // The field comes from the item data, not from the visible label. The text goes in
        // untrimmed, and Parcial lets a beginning such as MAR find a longer value.
        achou = c->localiza(campo, db::Valor(texto), dataset::SemCaixa | dataset::Parcial);
    } catch (...) {
        c->habilitaControles();
        throw;
    }
    c->habilitaControles();
    if (achou)
        corPesquisa(janela, Qt::blue);
    else
        corPesquisa(Qt::red, Qt::yellow);
}

bool TURXfrmAncestralVEK::eventFilter(QObject *objeto, QEvent *evento)
{
    // The line edit takes a character on key press, so at release its text is already complete;
    // searching on press would use the previous text. The event still goes on to the base class.
    if (objeto == edtValorPesquisar && evento->type() == QEvent::KeyRelease)
        Executa([this] { edtValorPesquisarKeyUp(); });
    return TURXfrmAncestral::eventFilter(objeto, evento);
}

void TURXfrmAncestralVEK::edtValorPesquisarKeyUp() { PesquisaRegistro(); }

// ---------------------------------------------------------------- window events

void TURXfrmAncestralVEK::FormCreate()
{
    TURXfrmAncestral::FormCreate();
    // The guard keeps a repeated FormCreate from adding the window twice. Appending keeps the
    // newest window last, where SolicitaAjuda looks for it.
    if (!m_ajudaInstalada) {
        tratadoresAjuda().append(this);
        m_ajudaInstalada = true;
    }
}

void TURXfrmAncestralVEK::FormShow()
{
    TURXfrmAncestral::FormShow();
    // Emptied first, since a window shown a second time would otherwise list each field twice.
    cbbCampoPesquisa->clear();
    const ConjuntoDados *c = Conjunto();
    if (c) {
        for (const dataset::Campo *f : c->campos()) {
            // The user sees the label, while the field name travels as item data for
            // PesquisaRegistro to read.
            if (f->tag == 1)
                cbbCampoPesquisa->addItem(f->rotulo, f->nome());
        }
    }
    // A starting state only: the first tick, about 100 ms later, decides again from whether the
    // dataset is open, empty or being edited.
    if (c && c->quantidadeCampos() > 0)
        HabilitaPesquisa();
    else
        DesabilitaPesquisa();
    tmr1->start();
    if (cbbCampoPesquisa->count() > 0)
        cbbCampoPesquisa->setCurrentIndex(0);
    // The field list now has its width: the window takes the size it needs
    // before it is first drawn, not a moment after in front of the user.
    if (QLayout *l = layout())
        l->activate();
}

void TURXfrmAncestralVEK::FormClose()
{
    ConjuntoDados *c = Conjunto();
    // An unfinished record is cancelled before the commit below, so typed but unsaved values are
    // not part of what is committed.
    if (c && (c->estado() == Estado::Edicao || c->estado() == Estado::Insercao))
        c->cancela();
    tmr1->stop();
    // Called without testing for an open transaction, so it also runs when a window closes without
    // any edit.
    dm().ConfirmaTransacao();
    TURXfrmAncestral::FormClose();
    // Tested again because the base class's FormClose has run in between.
    if (c && c->ativo())
        c->fecha();
}

// The signal's argument is ignored, so this runs for a change in one field as well as for a move
// to another record.
void TURXfrmAncestralVEK::dsAncestralDataChange()
{
    AtualizaSomenteLeitura();
    AtualizaEstado();
}

void TURXfrmAncestralVEK::tmr1Timer()
{
    // Stopping first keeps ticks from overlapping, and the next 100 ms count from the end of this
    // work.
    tmr1->stop();
    AtualizaPesquisa();
    HabilitaAjuda();
    tmr1->start();
}

// ---------------------------------------------------------------- record actions

void TURXfrmAncestralVEK::actdbAncestralIncluirExecute()
{
    // The base goes first: if it throws, no transaction has been started and the search stays as
    // it was. Editing follows the same order. The search is then disabled because finding another
    // record would move the cursor away from the one being typed.
    TURXfrmAncestral::actdbAncestralIncluirExecute();
    dm().IniciaTransacao();
    DesabilitaPesquisa();
}

void TURXfrmAncestralVEK::actdbAncestralEditarExecute()
{
    TURXfrmAncestral::actdbAncestralEditarExecute();
    dm().IniciaTransacao();
    DesabilitaPesquisa();
}

void TURXfrmAncestralVEK::actdbAncestralGravarExecute()
{
    // Errors from the save, the commit and the message end in this handler, so a caller gets a
    // normal return and cannot tell a failed save from a good one.
    try {
        TURXfrmAncestral::actdbAncestralGravarExecute();
        // Committed before the message: a modal box must not hold locks.
        dm().ConfirmaTransacao();
        dialogs::ShowMessage(QStringLiteral("INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"));
        HabilitaPesquisa();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{AB43C2D0-3EC0-4A8C-BFEC-A3129B73F12A}", MensagemDe(e));
        // Uses dmPrincipal() and not dm(), which would throw out of this catch block when the
        // module is absent. The rollback comes before the message box, so locks are not held while
        // the user reads it.
        if (TdmPrincipal *p = dmPrincipal())
            p->CancelaTransacao();
        // The log line above keeps the engine's text.
        dialogs::MessageDlg(MensagemUsuarioDe(e), dialogs::Tipo::Erro, dialogs::Ok);
        DesabilitaPesquisa();
    }
}

void TURXfrmAncestralVEK::actdbAncestralCancelarExecute()
{
    // The database work is rolled back first, then the base class drops the typed record.
    dm().CancelaTransacao();
    TURXfrmAncestral::actdbAncestralCancelarExecute();
    HabilitaPesquisa();
}

void TURXfrmAncestralVEK::actdbAncestralExcluirComMensagemExecute()
{
    // The base call holds both the question and the deletion, so the transaction has to be open
    // before it.
    dm().IniciaTransacao();
    try {
        TURXfrmAncestral::actdbAncestralExcluirComMensagemExecute();
    } catch (...) {
        dm().CancelaTransacao(); // before the error box
        // Unlike a failed save, a failed deletion is passed on to the caller after the rollback.
        throw;
    }
    dm().ConfirmaTransacao(); // a refused confirmation commits the empty transaction
    HabilitaPesquisa();
}

// Commits as soon as the base class calls this hook, so the commit at the end of the delete
// handler may find nothing left to do.
void TURXfrmAncestralVEK::AposExclusaoAplicada() { dm().ConfirmaTransacao(); }

bool TURXfrmAncestralVEK::ConfirmaDescarteEdicao()
{
    if (!EmEdicao())
        return true;
    // Enter keeps what was typed.
    return dialogs::MessageDlg(PerguntaDescarteEdicao, dialogs::Tipo::Aviso, dialogs::Sim | dialogs::Nao, dialogs::Nao)
           == dialogs::Sim;
}

void TURXfrmAncestralVEK::actAncestralFecharExecute()
{
    // The close asks about typed data first; FormClose then commits. A user
    // who keeps typing keeps the record's unit of work open.
    TURXfrmAncestral::actAncestralFecharExecute();
}
