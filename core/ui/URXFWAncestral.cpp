/*
 * Drives a record window over one dataset, which a descendant attaches to dsAncestral. Button and
 * menu actions go through Executa to virtual handlers, which work on the dataset and then call
 * AtualizaEstado; that recomputes the state flags and enables or disables the actions from them.
 * State changes reported by the data source also switch the bound controls between read-only and
 * editable. m_bloqueiaFechamento links saving with closing: a failed save sets it, and closeEvent
 * then refuses to close until a save, a cancel or the close action clears it. The dataset must be
 * attached before FormCreate runs, since that opens it.
 */
#include "URXFWAncestral.h"
#include "Espera.h"
#include "core/CamposObrigatorios.h"
#include "core/MensagensErro.h"
#include "core/ui/TamanhoJanela.h"
#include "platform/dataset/Exportacao.h"
#include "platform/db/Erro.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;
using ui::CursorEspera;

namespace {

// A box with its own caption and icon.
dialogs::Botao caixa(const QString &texto, const QString &titulo, dialogs::Tipo tipo, dialogs::Botoes botoes)
{
    dialogs::Mensagem m;
    m.tipo = tipo;
    m.titulo = titulo;
    m.texto = texto;
    m.botoes = botoes;
    return dialogs::dialogos().mostra(m);
}

// Bound controls with this tag are skipped by AtualizaSomenteLeitura, grids included, so the
// read-only setting and focus policy they were given survive every state change.
constexpr int kTagSempreEditavel = 30;

} // namespace

// The actions are created before the panels because the buttons take them as their default action.
// No dataset is attached yet at this point, so the record actions start disabled and stay so until
// AtualizaEstado runs.
TURXfrmAncestral::TURXfrmAncestral(QWidget *parent) : QDialog(parent)
{
    dsAncestral = new dataset::FonteDados(this);
    dsAncestral->setObjectName(QStringLiteral("dsAncestral"));
    // The lambda makes a virtual call, so once the window is fully built a descendant's
    // dsAncestralStateChange is the one that runs.
    connect(dsAncestral, &dataset::FonteDados::estadoMudou, this, [this] { dsAncestralStateChange(); });

    actdbAncestralIncluir = criaAcao("actdbAncestralIncluir", true, QStringLiteral("Incluir"),
                                     QStringLiteral("Inserir novo registro"), &TURXfrmAncestral::actdbAncestralIncluirExecute);
    actdbAncestralGravar = criaAcao("actdbAncestralGravar", true, QStringLiteral("Salvar"),
                                    QStringLiteral("Salvar registro atual"), &TURXfrmAncestral::actdbAncestralGravarExecute);
    actdbAncestralCancelar = criaAcao("actdbAncestralCancelar", true, QStringLiteral("Cancelar"),
                                      QStringLiteral("Cancelar"), &TURXfrmAncestral::actdbAncestralCancelarExecute);
    actdbAncestralExcluir = criaAcao("actdbAncestralExcluir", true, QStringLiteral("Excluir"),
                                     QStringLiteral("Excluir registro atual"), &TURXfrmAncestral::actdbAncestralExcluirExecute);
    actdbAncestralExcluirComMensagem =
        criaAcao("actdbAncestralExcluirComMensagem", true, QStringLiteral("Excluir"), QStringLiteral("Excluir registro atual"),
                 &TURXfrmAncestral::actdbAncestralExcluirComMensagemExecute);
    actdbAncestralEditar = criaAcao("actdbAncestralEditar", true, QStringLiteral("Editar"),
                                    QStringLiteral("Editar registro atual"), &TURXfrmAncestral::actdbAncestralEditarExecute);
    actdbAncestralAtualizar = criaAcao("actdbAncestralAtualizar", true, QStringLiteral("Atualizar"),
                                       QStringLiteral("Atualizar"), &TURXfrmAncestral::actdbAncestralAtualizarExecute);
    actdbAncestralPrimeiro = criaAcao("actdbAncestralPrimeiro", true, QStringLiteral("Primeiro"),
                                      QStringLiteral("Primeiro"), &TURXfrmAncestral::actdbAncestralPrimeiroExecute);
    actdbAncestralAnterior = criaAcao("actdbAncestralAnterior", true, QStringLiteral("Anterior"),
                                      QStringLiteral("Anterior"), &TURXfrmAncestral::actdbAncestralAnteriorExecute);
    actdbAncestralProximo = criaAcao("actdbAncestralProximo", true, QStringLiteral("Próximo"),
                                     QStringLiteral("Próximo"), &TURXfrmAncestral::actdbAncestralProximoExecute);
    actdbAncestralUltimo = criaAcao("actdbAncestralUltimo", true, QStringLiteral("Último"), QStringLiteral("Último"),
                                    &TURXfrmAncestral::actdbAncestralUltimoExecute);
    actAncestralPesquisar = criaAcao("actAncestralPesquisar", false, QStringLiteral("Pesquisar"),
                                     QStringLiteral("Pesquisar"), nullptr);
    // HabilitaAcoes never touches this action and no handler is connected to it here: a descendant
    // that offers a search has to connect and enable it itself.
    actAncestralPesquisar->setEnabled(false);
    actAncestralFechar = criaAcao("actAncestralFechar", false, QStringLiteral("Fechar"), QStringLiteral("Fechar"),
                                  &TURXfrmAncestral::actAncestralFecharExecute);
    actAncestralAjuda = criaAcao("actAncestralAjuda", false, QStringLiteral("Ajuda"), QStringLiteral("Ajuda"), nullptr);
    actAncestralExportar = criaAcao("actAncestralExportar", false, QStringLiteral("Exportar"),
                                    QStringLiteral("Exportar para arquivo"), &TURXfrmAncestral::actAncestralExportarExecute);

    m_layout = new QVBoxLayout(this);
    m_areaCliente = new QWidget(this);
    m_areaCliente->setObjectName(QStringLiteral("pnlAncestralCliente"));
    // Stretch 1 here against 0 for the bottom panel: extra window height goes to the client area.
    m_layout->addWidget(m_areaCliente, 1);

    pnlAncestralBase = new QWidget(this);
    pnlAncestralBase->setObjectName(QStringLiteral("pnlAncestralBase"));
    auto *base = new QHBoxLayout(pnlAncestralBase);
    base->setContentsMargins(0, 0, 0, 0);
    m_layoutBaseEsquerda = new QHBoxLayout;
    base->addLayout(m_layoutBaseEsquerda);
    // Takes the spare width, keeping m_layoutBaseEsquerda's widgets at the left edge and the help
    // and close buttons at the right.
    base->addStretch(1);
    pnlAncestralBaseDireita = new QWidget(pnlAncestralBase);
    pnlAncestralBaseDireita->setObjectName(QStringLiteral("pnlAncestralBaseDireita"));
    auto *direita = new QHBoxLayout(pnlAncestralBaseDireita);
    direita->setContentsMargins(0, 0, 0, 0);
    auto botao = [](QWidget *pai, const char *nome, QAction *acao) {
        auto *b = new QToolButton(pai);
        b->setObjectName(QLatin1String(nome));
        b->setDefaultAction(acao);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFocusPolicy(Qt::NoFocus); // the focused field stays the subject of help and saves
        return b;
    };
    btnAncestralAjuda = botao(pnlAncestralBaseDireita, "btnAncestralAjuda", actAncestralAjuda);
    btnAncestralFechar = botao(pnlAncestralBaseDireita, "btnAncestralFechar", actAncestralFechar);
    direita->addWidget(btnAncestralAjuda);
    direita->addWidget(btnAncestralFechar);
    base->addWidget(pnlAncestralBaseDireita);
    m_layout->addWidget(pnlAncestralBase);
}

TURXfrmAncestral::~TURXfrmAncestral() = default;

// With `tabela` true the action starts disabled and waits for HabilitaAcoes; the others start
// enabled. `manipulador` may be null, and then triggering the action runs nothing from here.
// Because it points to a virtual member, calling it through `this` reaches a descendant's
// override, and Executa turns an exception from it into an error box.
QAction *TURXfrmAncestral::criaAcao(const char *nome, bool tabela, const QString &texto, const QString &dica,
                                    void (TURXfrmAncestral::*manipulador)())
{
    auto *a = new QAction(texto, this);
    a->setObjectName(QLatin1String(nome));
    a->setToolTip(dica);
    a->setStatusTip(dica);
    a->setProperty("Categoria", tabela ? QStringLiteral("Tabela") : QStringLiteral("Outros"));
    a->setEnabled(!tabela);
    addAction(a);
    if (manipulador)
        connect(a, &QAction::triggered, this, [this, manipulador] { Executa([this, manipulador] { (this->*manipulador)(); }); });
    return a;
}

// ---------------------------------------------------------------- state

bool TURXfrmAncestral::EmEdicao() const
{
    const ConjuntoDados *c = Conjunto();
    return c && c->emEdicao();
}

// Counts two kinds of unsaved work: changes the dataset holds but has not applied, and a record
// still being edited, which may not be in that count yet. FormClose relies on both to decide
// whether to offer a save.
bool TURXfrmAncestral::ExistemAlteracoesPendentes() const
{
    const ConjuntoDados *c = Conjunto();
    return c && (c->quantidadeAlteracoes() != 0 || c->emEdicao());
}

// Has to be called after anything that moves, edits or reopens the dataset, as the flags are a
// snapshot and not live. Without an open dataset m_vazio is true and the other flags are false,
// which disables all the record actions. `c` is dereferenced only behind m_ativo, so a null
// dataset is fine.
void TURXfrmAncestral::AtualizaEstado()
{
    const ConjuntoDados *c = Conjunto();
    m_ativo = c && c->ativo();
    m_vazio = !m_ativo || c->posicao() < 0;
    m_navegando = m_ativo && c->estado() == Estado::Navegacao;
    m_pendente = m_ativo && c->quantidadeAlteracoes() != 0;
    m_inicio = m_ativo && c->noInicio();
    m_fim = m_ativo && c->noFim();
    HabilitaAcoes();
}

// Works from the flags alone, so call AtualizaEstado when the dataset may have changed. Example:
// browsing the first of several records with nothing pending gives m_navegando and m_inicio true,
// m_vazio and m_fim false; insert, edit, delete, refresh, next, last and export are on, while
// save, cancel, first and previous are off. Starting an edit makes m_navegando false, which leaves
// only save and cancel on among these.
void TURXfrmAncestral::HabilitaAcoes()
{
    actdbAncestralIncluir->setEnabled(m_ativo && m_navegando);
    actdbAncestralGravar->setEnabled(m_ativo && !m_navegando);
    actdbAncestralCancelar->setEnabled(m_ativo && !m_navegando);
    const bool registro = m_ativo && m_navegando && !m_vazio;
    actdbAncestralExcluir->setEnabled(registro);
    actdbAncestralExcluirComMensagem->setEnabled(registro);
    actdbAncestralEditar->setEnabled(registro);
    actdbAncestralAtualizar->setEnabled(m_ativo && m_navegando && !m_pendente);
    actdbAncestralPrimeiro->setEnabled(registro && !m_inicio);
    actdbAncestralAnterior->setEnabled(registro && !m_inicio);
    actdbAncestralProximo->setEnabled(registro && !m_fim);
    actdbAncestralUltimo->setEnabled(registro && !m_fim);
    actAncestralExportar->setEnabled(registro);
}

// Ordinary controls are read-only only while the dataset is browsing; in any other state, or with
// no dataset, the flag passed is false. Grids stay read-only throughout, even during an edit. The
// search covers bindings at any depth below the window, so controls inside nested panels are
// included.
void TURXfrmAncestral::AtualizaSomenteLeitura()
{
    const ConjuntoDados *c = Conjunto();
    const bool navegando = c && c->estado() == Estado::Navegacao;
    for (dataset::Vinculo *v : findChildren<dataset::Vinculo *>()) {
        if (dataset::tagDe(v->controle()) == kTagSempreEditavel)
            continue;
        if (v->ehGrade()) {
            v->defineSomenteLeitura(true);
            v->controle()->setFocusPolicy(Qt::ClickFocus); // out of the tab order
        } else {
            v->defineSomenteLeitura(navegando);
        }
    }
}

dataset::Campo *TURXfrmAncestral::RetornaCampoControle(const QWidget *controle)
{
    const dataset::Vinculo *v = dataset::Vinculo::de(controle);
    return v ? v->campoEditado() : nullptr;
}

// Only turns highlighting on and never off: a field that stops being required later keeps its
// mark. Controls whose binding yields no editable field are passed over.
void TURXfrmAncestral::DestacaCamposObrigatorios(QWidget *janela)
{
    for (dataset::Vinculo *v : janela->findChildren<dataset::Vinculo *>()) {
        if (!v->destacavel())
            continue;
        const dataset::Campo *c = RetornaCampoControle(v->controle());
        if (c && c->obrigatorio)
            v->destaca(true);
    }
}

// Checks the values the dataset holds, so text still being typed must be written to it first, as
// actdbAncestralGravarExecute does with atualizaRegistro. Returns quietly when there is no dataset
// or nothing is missing.
void TURXfrmAncestral::VerificaCamposObrigatorios()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    QList<CampoObrigatorio> campos;
    for (const dataset::SituacaoCampo &s : c->situacaoCampos())
        campos << CampoObrigatorio{s.nome, s.rotulo, s.obrigatorio, s.valor, {}};
    const CampoObrigatorio *vazio = primeiroCampoVazio(campos);
    if (!vazio)
        return;
    // Set before the throw so that the block also holds for callers that reach this check without
    // going through the save handler.
    m_bloqueiaFechamento = true;
    c->focaControle(c->campo(vazio->nome));
    throw dataset::Erro(QStringLiteral("Campo ( ") + vazio->rotuloExibido()
                        + QStringLiteral(" ) de preenchimento obrigatorio!"));
}

// A null source or one without a dataset is ignored. A dataset in the middle of an edit gets an
// error box and no file, while a failed write throws, so the caller must be ready for both.
void TURXfrmAncestral::ExportaTabela(dataset::FonteDados *fonte)
{
    const ConjuntoDados *c = fonte ? fonte->conjunto() : nullptr;
    if (!c)
        return;
    if (c->estado() != Estado::Navegacao) {
        caixa(QStringLiteral("Para exportar a tabela é necessário terminar a manutenção dos dados antes."),
              QStringLiteral("Falha na Exportação"), dialogs::Tipo::Erro, dialogs::Ok);
        return;
    }
    const QByteArray dados = dataset::textoExportacao(*c);
    const QString arquivo = sys::caminhoNaPasta(c->nome() + QStringLiteral(".txt"));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an earlier export intact. The conditions stop at the first failure, and
    // errorString is read after it.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        throw dataset::Erro(QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, f.errorString()));
    caixa(QStringLiteral("Tabela exportada com sucesso!"), QStringLiteral("Finalização da Exportação"),
          dialogs::Tipo::Informacao, dialogs::Ok);
}

// The program's own exception types are tried first because they carry their text as a QString;
// for anything else what() is read as UTF-8.
QString TURXfrmAncestral::MensagemDe(const std::exception &e)
{
    if (const auto *x = dynamic_cast<const dataset::Erro *>(&e))
        return x->mensagem();
    if (const auto *x = dynamic_cast<const db::Erro *>(&e))
        return x->mensagem();
    if (const auto *x = dynamic_cast<const ECampoObrigatorio *>(&e))
        return x->mensagem();
    return QString::fromUtf8(e.what());
}

QString TURXfrmAncestral::MensagemUsuarioDe(const std::exception &e)
{
    const QString conhecida = mensagemConhecida(e);
    return conhecida.isEmpty() ? MensagemDe(e) : conhecida;
}

void TURXfrmAncestral::MostraExcecao(const std::exception &e)
{
    caixa(MensagemUsuarioDe(e), dialogs::tituloAplicacao(), dialogs::Tipo::Erro, dialogs::Ok);
}

// Keeps exceptions from travelling up into Qt's event loop, which does not support them. Only
// types derived from std::exception are caught; anything else thrown by a handler still escapes.
void TURXfrmAncestral::Executa(const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const std::exception &e) {
        MostraExcecao(e);
    }
}

// Only an explicit "Sim" counts as consent; any other result of the box leaves the record alone.
bool TURXfrmAncestral::ConfirmaExclusao()
{
    return caixa(QStringLiteral("Confirma a exclusão do registro?"), QStringLiteral("Exclusão"),
                 dialogs::Tipo::Confirmacao, dialogs::Sim | dialogs::Nao)
           == dialogs::Sim;
}

// ---------------------------------------------------------------- window events

void TURXfrmAncestral::FormCreate()
{
    // Resets the flags by hand, so running FormCreate again on the same window starts from the
    // same state as the first time.
    m_bloqueiaFechamento = false;
    m_ativo = m_navegando = m_pendente = m_inicio = m_fim = false;
    m_vazio = true;
    ConjuntoDados *c = Conjunto();
    if (!c)
        throw dataset::Erro(QStringLiteral("ERRO: A tabela principal da tela não foi preenchida,"));
    // A data module may hand over a dataset that is already open; closing it first makes the
    // window start from a fresh open.
    if (c->ativo())
        c->fecha();
    c->abre();
    AtualizaEstado();
    QCoreApplication::processEvents();
}

void TURXfrmAncestral::FormShow() { DestacaCamposObrigatorios(this); }

// Answering no cancels the edit instead of keeping the window open. The calls name the base class,
// so they bypass a descendant's overrides of save and cancel; a descendant that needs its own
// steps here must override FormClose. An exception from the save goes on to closeEvent, which
// keeps the window open.
void TURXfrmAncestral::FormClose()
{
    CursorEspera cursor;
    if (Conjunto() && ExistemAlteracoesPendentes()) {
        if (caixa(QStringLiteral("Confirma a gravação do registro?"), QStringLiteral("Gravação"),
                  dialogs::Tipo::Confirmacao, dialogs::Sim | dialogs::Nao)
            == dialogs::Sim)
            TURXfrmAncestral::actdbAncestralGravarExecute();
        else
            TURXfrmAncestral::actdbAncestralCancelarExecute();
    }
}

// The block comes from a failed save or required-field check. Closing by the title bar or Escape
// is refused while it lasts; actAncestralFecharExecute clears it first.
void TURXfrmAncestral::FormCloseQuery(bool &podeFechar) { podeFechar = !m_bloqueiaFechamento; }

void TURXfrmAncestral::dsAncestralStateChange()
{
    AtualizaSomenteLeitura();
    AtualizaEstado();
}

void TURXfrmAncestral::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // they must not run FormShow again or move a window the user has placed.
    if (!evento->spontaneous()) {
        Executa([this] { FormShow(); });
        // FormShow fills lists that widen the window: placed again for the
        // size it opens with (before the window system shows it).
        vek::ui::posicionaNaTela(this);
    }
}

void TURXfrmAncestral::closeEvent(QCloseEvent *evento)
{
    // A close event arriving while the window is already closing goes straight to QDialog, so the
    // questions are not asked twice.
    if (m_fechando) {
        QDialog::closeEvent(evento);
        return;
    }
    // Each step runs only if the one before allowed it: the block, then the descendant's question,
    // then FormClose, which may save. Saving comes last so that nothing is written for a window
    // that then stays open by choice.
    bool podeFechar = true;
    try {
        FormCloseQuery(podeFechar);
        if (podeFechar)
            podeFechar = ConfirmaDescarteEdicao();
        if (podeFechar)
            FormClose();
    } catch (const std::exception &e) {
        // An error while closing (a save that fails) keeps the window open.
        MostraExcecao(e);
        podeFechar = false;
    }
    if (!podeFechar) {
        evento->ignore();
        return;
    }
    // QDialog::closeEvent calls the virtual reject(); with the flag set, reject() hides the
    // dialog. Without it, reject() would call close() and come back here.
    m_fechando = true;
    QDialog::closeEvent(evento); // hides through reject()
    m_fechando = false;
}

// Escape lands here without a close event, so it is turned into close() to pass the same checks as
// the title bar.
void TURXfrmAncestral::reject()
{
    if (m_fechando)
        QDialog::reject();
    else
        close();
}

// ---------------------------------------------------------------- record actions

void TURXfrmAncestral::actdbAncestralIncluirExecute()
{
    if (ConjuntoDados *c = Conjunto()) {
        c->anexa();
        AtualizaEstado();
    }
}

void TURXfrmAncestral::actdbAncestralEditarExecute()
{
    if (ConjuntoDados *c = Conjunto()) {
        c->edita();
        AtualizaEstado();
    }
}

// The order matters: pending input is written, required fields are checked on it, and only then is
// the record posted and applied. A failure at any step blocks closing, refreshes the actions and
// rethrows, so Executa or closeEvent can show the error.
void TURXfrmAncestral::actdbAncestralGravarExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    CursorEspera cursor;
    try {
        // What is still being typed counts: controls write first.
        c->atualizaRegistro();
        VerificaCamposObrigatorios();
        c->grava();
        c->aplicaAtualizacoes();
    } catch (...) {
        m_bloqueiaFechamento = true;
        AtualizaEstado();
        throw;
    }
    // Reached only when every step succeeded, which lifts a block left by an earlier failed
    // attempt.
    m_bloqueiaFechamento = false;
    AtualizaEstado();
}

void TURXfrmAncestral::actdbAncestralCancelarExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    c->cancela();
    AtualizaEstado();
    c->cancela();
    // With the edit given up there is nothing left to correct, so the window may close again.
    m_bloqueiaFechamento = false;
}

// Only removes the record from the dataset; it does not call aplicaAtualizacoes, unlike
// actdbAncestralExcluirComMensagemExecute.
void TURXfrmAncestral::actdbAncestralExcluirExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    if (ConfirmaExclusao())
        c->exclui();
    AtualizaEstado();
}

void TURXfrmAncestral::actdbAncestralExcluirComMensagemExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    try {
        if (ConfirmaExclusao()) {
            c->exclui();
            c->aplicaAtualizacoes();
            AposExclusaoAplicada();
            // Reported once it is true.
            caixa(QStringLiteral("Exclusão do registro efetuada com sucesso."), QStringLiteral("Exclusão"),
                  dialogs::Tipo::Personalizado, dialogs::Ok);
        } else {
            caixa(QStringLiteral("Exclusão do registro cancelada pelo usuário."), QStringLiteral("Exclusão"),
                  dialogs::Tipo::Personalizado, dialogs::Ok);
        }
    } catch (...) {
        // The delete may have gone through before applying it failed, so the actions are refreshed
        // from the dataset's actual state before the error is passed on.
        AtualizaEstado();
        throw;
    }
    AtualizaEstado();
}

void TURXfrmAncestral::actdbAncestralAtualizarExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    // Checked before anything is closed, so a refusal leaves the dataset and its pending changes
    // as they were.
    if (c->quantidadeAlteracoes() != 0)
        throw dataset::Erro(QStringLiteral("É necessário aplicar as alterações antes de efetuar esta operação"));
    // The position has to be taken before fecha, and can only be restored once abre has loaded the
    // records again.
    const dataset::Marcador m = c->marcador();
    c->fecha();
    c->abre();
    c->vaiParaMarcador(m);
    AtualizaEstado();
}

void TURXfrmAncestral::actdbAncestralPrimeiroExecute()
{
    if (ConjuntoDados *c = Conjunto()) {
        // The buttons are already disabled during an edit, but a descendant can call this handler
        // directly; the test keeps the record being edited current. The other three navigation
        // handlers do the same.
        if (!EmEdicao())
            c->primeiro();
        // Moving changes whether the record is the first or last, so the flags behind the
        // navigation buttons are recomputed.
        AtualizaEstado();
    }
}

void TURXfrmAncestral::actdbAncestralAnteriorExecute()
{
    if (ConjuntoDados *c = Conjunto()) {
        if (!EmEdicao())
            c->anterior();
        AtualizaEstado();
    }
}

void TURXfrmAncestral::actdbAncestralProximoExecute()
{
    if (ConjuntoDados *c = Conjunto()) {
        if (!EmEdicao())
            c->proximo();
        AtualizaEstado();
    }
}

void TURXfrmAncestral::actdbAncestralUltimoExecute()
{
    if (ConjuntoDados *c = Conjunto()) {
        if (!EmEdicao())
            c->ultimo();
        AtualizaEstado();
    }
}

void TURXfrmAncestral::actAncestralFecharExecute()
{
    // Lets the close button work after a failed save, when the title bar and Escape are refused.
    // FormClose still offers to save the pending record, and if that save fails again the block
    // returns and the window stays open.
    m_bloqueiaFechamento = false;
    close();
}

void TURXfrmAncestral::actAncestralExportarExecute() { ExportaTabela(dsAncestral); }
