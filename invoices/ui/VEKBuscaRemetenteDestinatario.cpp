/*
 * Runs a modal search over one of three party lists and leaves the chosen row current in that
 * list's dataset for the caller. Creation drops old filters and reads the sender list, since the
 * kind of search is not known yet. Showing turns the caller's settings into m_regra, which names
 * the dataset, filter, order and labels, and ties the grid to them. A double-click accepts the
 * row. The datasets belong to shared data modules, so a filter set here outlasts the window until
 * ReabrePesquisas removes it.
 */
#include "VEKBuscaRemetenteDestinatario.h"
#include "invoices/VEKdmDestinatario.h"
#include "invoices/VEKdmRemetente.h"
#include "invoices/VEKdmTransportador.h"
#include "log/Log.h"
#include "registers/ui/VEKRemetenteDestinatarioTransportador.h"
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace vek;
using busca::ConjuntoBusca;
using dataset::ConjuntoDados;

TfrmBuscaRemetenteDestinatario::TfrmBuscaRemetenteDestinatario(QWidget *parent) : TURXfrmAncestralVEK(parent)
{
    setObjectName(QStringLiteral("frmBuscaRemetenteDestinatario"));
    setWindowTitle(QStringLiteral("..: Busca Remetente / Destinatário / Transportador"));
    resize(900, 480);

    // Only a search: the record buttons have no place here.
    pnlBaseBotosAncestralVEK->hide();
    pnlBaseBotosAncestralVEK->setEnabled(false);

    auto *layout = new QVBoxLayout(AreaCliente());
    layout->setContentsMargins(0, 0, 0, 0);
    dbgrdRemetenteDestinatarioTransportador = new QTableView(AreaCliente());
    dbgrdRemetenteDestinatarioTransportador->setObjectName(QStringLiteral("dbgrdRemetenteDestinatarioTransportador"));
    dbgrdRemetenteDestinatarioTransportador->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdRemetenteDestinatarioTransportador->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdRemetenteDestinatarioTransportador->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdRemetenteDestinatarioTransportador->verticalHeader()->hide();
    auto *cabecalho = dbgrdRemetenteDestinatarioTransportador->horizontalHeader();
    cabecalho->setDefaultAlignment(Qt::AlignCenter);
    QFont negrito = cabecalho->font();
    negrito.setBold(true);
    cabecalho->setFont(negrito);
    layout->addWidget(dbgrdRemetenteDestinatarioTransportador);
    connect(dbgrdRemetenteDestinatarioTransportador, &QTableView::doubleClicked, this,
            [this] { Executa([this] { dbgrdRemetenteDestinatarioTransportadorDblClick(); }); });

    auto botao = [this](const char *nome, const QString &texto, const QString &dica) {
        auto *b = new QToolButton(pnlAncestralBase);
        b->setObjectName(QLatin1String(nome));
        b->setText(texto);
        b->setToolTip(dica);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_layoutBaseEsquerda->addWidget(b);
        return b;
    };
    btn1 = botao("btn1", QStringLiteral("Cadastro"), QStringLiteral("Cadastro de Remetente / Destinatário / Transportador"));
    btnAjuda = botao("btnAjuda", QStringLiteral("Ajuda"), QStringLiteral("Ajuda"));
    connect(btn1, &QToolButton::clicked, this, [this] { Executa([this] { btn1Click(); }); });
    connect(btnAjuda, &QToolButton::clicked, this, [this] { Executa([this] { btnAjudaClick(); }); });
    btnAncestralAjuda->hide();

    AbreCadastroPartes = [](QWidget *pai) {
        auto janela = TURXfrmAncestral::Cria<TfrmRemetenteDestinatarioTransportador>(pai);
        janela->exec();
    };
}

// Gives null when the kind's data module was not created. The callers decide what that means:
// AplicaTipoBusca throws, and a double-click does nothing.
ConjuntoDados *TfrmBuscaRemetenteDestinatario::conjunto(ConjuntoBusca c) const
{
    switch (c) {
    case ConjuntoBusca::Remetentes: return dmRemetente() ? &dmRemetente()->cdsRemetente : nullptr;
    case ConjuntoBusca::Destinatarios: return dmDestinatario() ? &dmDestinatario()->cdsDestinatario : nullptr;
    case ConjuntoBusca::Transportadores: return dmTransportador() ? &dmTransportador()->cdsTransportador : nullptr;
    }
    return nullptr;
}

ConjuntoDados *TfrmBuscaRemetenteDestinatario::ConjuntoBuscado() const { return conjunto(m_regra.conjunto); }

void TfrmBuscaRemetenteDestinatario::ReabrePesquisas()
{
    const std::pair<TdmCopiaParte *, ConjuntoBusca> modulos[] = {{dmRemetente(), ConjuntoBusca::Remetentes},
                                                                 {dmDestinatario(), ConjuntoBusca::Destinatarios},
                                                                 {dmTransportador(), ConjuntoBusca::Transportadores}};
    // The searched list is read by the base window's creation or by
    // AplicaTipoBusca; the other two only lose their filters (reading them
    // again, each a join over the register, showed nothing to this window).
    for (const auto &[m, qual] : modulos) {
        if (!m)
            continue;
        // conjunto asks the same module that was just tested, so c is not null here.
        ConjuntoDados *c = conjunto(qual);
        c->defineFiltrado(false);
        c->defineFiltro({});
    }
}

void TfrmBuscaRemetenteDestinatario::AplicaTipoBusca()
{
    m_regra = busca::RegraDaBusca({.tipoBusca = TipoBusca,
                                   .tipoNota = TipoNota,
                                   .tipoIdentificacao = TipoIdentificacao,
                                   .codigoParte1 = CodigoParte1,
                                   .codigoParte2 = CodigoParte2});
    ConjuntoDados *c = ConjuntoBuscado();
    if (!c)
        throw dataset::Erro(QStringLiteral("Módulo de dados das partes não criado."));
    // The list the window's creation has just read is filtered as it is;
    // any other time (back from the register window) it is read afresh.
    const bool recemLida = std::exchange(m_listaLidaNaCriacao, nullptr) == c && c->ativo();
    // For a recipient search the list read at creation is the sender's, so this one is closed,
    // filtered and opened. The exchange above also empties the mark, so a second call reads the
    // list again even when senders are searched.
    if (!recemLida)
        c->fecha();
    // The former filter is off while its text is replaced, and the new one is in force before a
    // closed list is opened.
    c->defineFiltrado(false);
    c->defineFiltro(m_regra.filtro);
    c->defineFiltrado(true);
    if (!recemLida)
        c->abre();
    if (!m_regra.ordem.isEmpty())
        c->defineOrdem(m_regra.ordem);
    // Comes after the filter and the order, so the current row is the first of the list as the
    // user sees it.
    c->primeiro();
    // The search panel lists the fields by these labels.
    if (dataset::Campo *f = c->procuraCampo(m_regra.campoNome))
        f->rotulo = m_regra.tituloNome;
    if (dataset::Campo *f = c->procuraCampo(QStringLiteral("CPF_CNPJ")))
        f->rotulo = QStringLiteral("CPF / CNPJ");
    // FormCreate left this source on the sender's dataset; it must move to the searched one before
    // the new grid binding is built on it.
    dsAncestral->defineConjunto(c);

    // The grid is bound again with the kind's name column.
    delete dataset::Vinculo::de(dbgrdRemetenteDestinatarioTransportador);
    // The former binding is deleted first so that two of them do not serve the same grid. Of the
    // four columns, the name is the one that changes with the kind.
    auto *vinculo = new dataset::VinculoGrade(
        dbgrdRemetenteDestinatarioTransportador, dsAncestral,
        {{m_regra.campoNome, m_regra.tituloNome, {}, false},
         {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF / CNPJ"), {}, false},
         {QStringLiteral("IE"), QStringLiteral("INSC. ESTADUAL"), {}, false},
         {QStringLiteral("LOGRADOURO_CONCATENADO"), QStringLiteral("LOGRADOURO"), {}, false}});
    // The name is what the user looks for: it takes the spare width.
    vinculo->defineColunaPrincipal(m_regra.campoNome);
    dbgrdRemetenteDestinatarioTransportador->setProperty("HelpContext", m_regra.contextoAjuda);
}

void TfrmBuscaRemetenteDestinatario::FormCreate()
{
    // The filters go before the base creation opens the list; otherwise the senders would be read
    // under the filter of an earlier search.
    ReabrePesquisas();
    dsAncestral->defineConjunto(dmRemetente() ? &dmRemetente()->cdsRemetente : nullptr);
    m_parteSelecionada = false;
    TURXfrmAncestralVEK::FormCreate();
    m_listaLidaNaCriacao = dsAncestral->conjunto();
}

void TfrmBuscaRemetenteDestinatario::FormShow()
{
    try {
        // Comes before the base class's show step, so that step finds dsAncestral on the searched
        // list. If it throws, the show step and the focus are skipped.
        AplicaTipoBusca();
        TURXfrmAncestralVEK::FormShow();
        if (dbgrdRemetenteDestinatarioTransportador->isEnabled())
            dbgrdRemetenteDestinatarioTransportador->setFocus();
    } catch (const std::exception &e) {
        // The window stays open: the user can still close it.
        VEK_LOG_ERRO("{A11C5F90-0C0D-40AE-A540-F5DD8AC20E71}", MensagemDe(e));
    }
}

void TfrmBuscaRemetenteDestinatario::FormClose()
{
    // The caller reads the picked row: the dataset stays open.
    tmr1->stop();
    // Makes the result agree with ParteSelecionada however the window was closed.
    if (!m_parteSelecionada)
        setResult(QDialog::Rejected);
}

void TfrmBuscaRemetenteDestinatario::dbgrdRemetenteDestinatarioTransportadorDblClick()
{
    // An empty list has no current row to hand over, so the window stays open.
    ConjuntoDados *c = ConjuntoBuscado();
    if (!c || c->vazio())
        return;
    // FormClose turns the result into Rejected while this flag is false, so it must be set before
    // accept.
    m_parteSelecionada = true;
    tmr1->stop();
    accept();
}

void TfrmBuscaRemetenteDestinatario::btn1Click()
{
    if (AbreCadastroPartes)
        AbreCadastroPartes(this);
    // Runs whether or not a register window was opened, and puts the user on the first row rather
    // than on the one selected before.
    AplicaTipoBusca();
}

void TfrmBuscaRemetenteDestinatario::btnAjudaClick() { SolicitaAjuda(); }
