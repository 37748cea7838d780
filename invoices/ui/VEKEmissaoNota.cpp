// The invoice window's frame: tabs and their order, the list of invoices,
// identification, initial and additional data, navigation, modes.
#include "VEKEmissaoNota.h"
#include "registers/VEKdmStatus.h"
#include "GrupoOpcoes.h"
#include "VEKBuscaRemetenteDestinatario.h"
#include "VEKEmissaoNotaComum.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/CalculoNota.h"
#include "invoices/FluxoEmissaoNota.h"
#include "invoices/RegrasCreditoPresumido.h"
#include "invoices/TotalizadorNota.h"
#include "invoices/VEKValidaEmissaoNota.h"
#include "invoices/VEKdmDestinatario.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmRemetente.h"
#include "invoices/VEKdmRequerente.h"
#include "invoices/VEKdmTransportador.h"
#include "core/Relogio.h"
#include "core/ui/VEKFiltrosDigitacao.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKdmCFOP.h"
#include "registers/ui/VEKProdutos.h"
#include "registers/VEKdmGruposProdutos.h"
#include "registers/VEKdmTipoCirculacao.h"
#include "registers/VEKdmTipoNaturezaOperacao.h"
#include "registers/VEKdmTipoNotaFiscal.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace vek;
using namespace vek::emissao;
using dataset::ConjuntoDados;
using dataset::FonteDados;

namespace vek::emissao {

namespace {

// A bound edit that shows numbers in their display format ("15,70", not
// "15,7"), which is also the form the typing filters rebuild.
class VinculoEdicaoValor : public dataset::VinculoEdicao {
public:
    VinculoEdicaoValor(QLineEdit *e, FonteDados *f, const QString &campo) : VinculoEdicao(e, f, campo), m_e(e)
    {
        // During the base constructor a virtual call reaches only the base's own carrega. Loading
        // again here, with m_e set, gives the edit its display format from the start.
        recarrega();
    }

protected:
    void carrega() override
    {
        // The base fills the edit first, and only a non-null number with a format is then
        // overwritten. Null values, texts and numbers without a format stay as the base showed
        // them.
        VinculoEdicao::carrega();
        const dataset::Campo *c = campo();
        if (c && c->ehNumero() && !c->formato.isEmpty() && !c->ehNulo())
            m_e->setText(c->textoExibicao());
    }

private:
    QLineEdit *m_e;
};

} // namespace

QLineEdit *edicao(QWidget *pai, const QString &nome, FonteDados *f, const QString &campo, int maximo)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    // The binding is not kept in a variable; later code finds it again from the edit with
    // dataset::Vinculo::de.
    new VinculoEdicaoValor(e, f, campo);
    if (maximo > 0)
        e->setMaxLength(maximo);
    return e;
}

// Makes an edit with no field behind it. LimpaEdits knows such boxes by their missing binding and
// clears them, while bound edits are left to their dataset.
QLineEdit *caixa(QWidget *pai, const QString &nome, bool habilitada)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setEnabled(habilitada);
    return e;
}

// Makes a combo that stores the column chave in the field and shows the column mostrado. The CFOP
// list, for instance, stores COD_CFOP and shows EXIBICAO. conjunto is null when its data module
// was not created, which AbreTabelas tests before opening the list.
QComboBox *lista(QWidget *pai, const QString &nome, FonteDados *f, const QString &campo, ConjuntoDados *conjunto,
                 const QString &chave, const QString &mostrado)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(nome);
    new dataset::VinculoComboConsulta(c, f, campo, conjunto, chave, mostrado);
    return c;
}

QToolButton *botao(QWidget *pai, const QString &nome, const QString &texto, const QString &dica)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setToolTip(dica.isEmpty() ? texto : dica);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

void filtroDigitacao(QLineEdit *e, TipoDigitacao tipo)
{
    new TFiltroDigitacao(tipo, e);
    // QLineEdit::setText emits textChanged but not textEdited. Sending the change on while the
    // edit has the focus lets listeners for user typing see a text that a filter has rebuilt; a
    // load without focus stays silent. An ordinary keystroke emits both signals itself, so those
    // listeners may get the same text twice and must bear it.
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
        if (e->hasFocus())
            emit e->textEdited(t);
    });
}

// The label takes column c and the widget starts at c + 1, spanning largura columns: the CFOP
// list, at column 0 with a span of 3, covers columns 1 to 3. The widget must already have its
// parent, because the label is created under the same one.
void linha(QGridLayout *g, int l, int c, const QString &texto, QWidget *w, int largura)
{
    auto *r = new QLabel(texto, w->parentWidget());
    r->setBuddy(w);
    g->addWidget(r, l, c, Qt::AlignRight);
    g->addWidget(w, l, c + 1, 1, largura);
}

} // namespace vek::emissao

// Without a state object the window works on the process-wide one. Either way the window only
// points at it, so the state must outlive the window.
TfrmEmissaoNota::TfrmEmissaoNota(QWidget *parent, EstadoEmissaoNota *estado)
    : TURXfrmAncestralVEK(parent), m_estado(estado ? estado : &estadoEmissaoNota())
{
    setObjectName(QStringLiteral("frmEmissaoNota"));
    setWindowTitle(QStringLiteral("..: Emissão Nota Fiscal"));
    // With its title bar it fits a 1280x720 screen (and so 1366x768).
    resize(kLarguraJanela, kAlturaJanela);

    auto fonte = [this](const char *nome, ConjuntoDados *c) {
        auto *f = new FonteDados(this, c);
        f->setObjectName(QLatin1String(nome));
        return f;
    };
    // Each source takes its dataset from the module that exists at this moment. A missing module
    // leaves the source without a set, and one created later is not picked up here, so the data
    // modules come before the window.
    dsAncestral->defineConjunto(dmNotaFiscal() ? &dmNotaFiscal()->cdsNotaFiscal : nullptr);
    dsLkpItemNota = fonte("dsLkpItemNota", dmItensNota() ? &dmItensNota()->cdsItens_Nota : nullptr);
    dsRemetente = fonte("dsRemetente", dmRemetente() ? &dmRemetente()->cdsRemetenteNF : nullptr);
    dsDestinatario = fonte("dsDestinatario", dmDestinatario() ? &dmDestinatario()->cdsDestinatarioNF : nullptr);
    dsTransportador = fonte("dsTransportador", dmTransportador() ? &dmTransportador()->cdsTransportadorNF : nullptr);

    // Plates are typed in either national form; the box takes the hyphen.
    if (ConjuntoDados *n = dsAncestral->conjunto())
        if (dataset::Campo *placa = n->procuraCampo(QStringLiteral("TRANSP_PLACA")))
            placa->mascara.clear();

    // ---- top bar: recovery and the modes' buttons after the record buttons
    auto *topo = qobject_cast<QHBoxLayout *>(pnlBaseBotosAncestralVEK->layout());
    // Ends up as the index of the trailing stretch: with six buttons and the stretch the count is
    // 7, so insertion starts at 6 and each new widget pushes the stretch further right.
    const int antes = topo ? topo->count() - 1 : 0; // before the trailing stretch, when there is one
    btnRecuperarNota = botao(pnlBaseBotosAncestralVEK, QStringLiteral("btnRecuperarNota"), QStringLiteral("Recuperar Nota"));
    auto *rotuloNumero = new QLabel(QStringLiteral("Nº Nota Fiscal:."), pnlBaseBotosAncestralVEK);
    rotuloNumero->setObjectName(QStringLiteral("lblRecuperaNota"));
    medtRecuperaNota = new QLineEdit(pnlBaseBotosAncestralVEK);
    medtRecuperaNota->setObjectName(QStringLiteral("medtRecuperaNota"));
    // Nine digits and two separators make the 11 characters allowed below; the underscore marks a
    // position not yet filled.
    medtRecuperaNota->setInputMask(QStringLiteral("999.999.999;_"));
    medtRecuperaNota->setMaxLength(11);
    medtRecuperaNota->setAlignment(Qt::AlignCenter);
    medtRecuperaNota->setToolTip(QStringLiteral("Número Nota Fiscal"));
    medtRecuperaNota->setFixedWidth(110);
    sBtnCancelarNotaEmitida = botao(pnlBaseBotosAncestralVEK, QStringLiteral("sBtnCancelarNotaEmitida"),
                                    QStringLiteral("Cancelar Nota Fiscal"));
    sBtnCancelarNotaEmitida->setProperty("HelpContext", 7);
    sBtnConsultaNotaFiscal = botao(pnlBaseBotosAncestralVEK, QStringLiteral("sBtnConsultaNotaFiscal"),
                                   QStringLiteral("Consultar Nota Fiscal"));
    sBtnReimprimirNF = botao(pnlBaseBotosAncestralVEK, QStringLiteral("sBtnReimprimirNF"), QStringLiteral("Reimprimir Nota Fiscal"));
    sBtnReimprimirDAE = botao(pnlBaseBotosAncestralVEK, QStringLiteral("sBtnReimprimirDAE"), QStringLiteral("Reimprimir DAE"));
    sBtnCancelarNotaEmitida->hide();
    sBtnConsultaNotaFiscal->hide();
    if (topo) {
        int i = antes;
        for (QWidget *w : {static_cast<QWidget *>(btnRecuperarNota), static_cast<QWidget *>(rotuloNumero),
                           static_cast<QWidget *>(medtRecuperaNota), static_cast<QWidget *>(sBtnCancelarNotaEmitida),
                           static_cast<QWidget *>(sBtnConsultaNotaFiscal), static_cast<QWidget *>(sBtnReimprimirNF),
                           static_cast<QWidget *>(sBtnReimprimirDAE)})
            topo->insertWidget(i++, w);
    }

    // ---- bottom bar: the window's own help button
    btnAjuda = botao(pnlAncestralBase, QStringLiteral("btnAjuda"), QStringLiteral("Ajuda"), QStringLiteral("Ajuda"));
    m_layoutBaseEsquerda->addWidget(btnAjuda);
    btnAncestralAjuda->hide();
    connect(btnAjuda, &QToolButton::clicked, this, [this] {
        Guarda("{6A1D2C44-7B0E-4F8B-9B2F-3E5C1D7A9E01}", [this] {
            // The topic is chosen at the click, because the mode can be set after the window is
            // built: 7 for cancellation, 8 for consultation and 6 otherwise.
            setProperty("HelpContext", m_modo == ModoCancelamento ? 7 : m_modo == ModoConsulta ? 8 : 6);
            SolicitaAjuda();
        });
    });

    // ---- the ten tabs
    auto *layout = new QVBoxLayout(AreaCliente());
    layout->setContentsMargins(0, 0, 0, 0);
    pgc1 = new QTabWidget(AreaCliente());
    pgc1->setObjectName(QStringLiteral("pgc1"));
    // Nine captions side by side: compact tabs, none elided.
    pgc1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
    pgc1->setElideMode(Qt::ElideNone);
    // Clicks, the wheel and the arrow keys reach the tab bar, while the tab widget itself handles
    // Ctrl+Tab. Both are watched so that filtraTrocaPagina can stop a page change by either way.
    pgc1->installEventFilter(this);
    pgc1->tabBar()->installEventFilter(this);
    layout->addWidget(pgc1);
    struct Aba {
        const char *nome;
        const char *titulo;
        int ajuda;
    };
    // The position in this table is the tab index used by abas, the tags and the navigation bars.
    // The object names do not follow it: ts9 is index 6, ts7 is index 7 and ts8 is index 8. A tab
    // moved here needs its montagem call below moved too.
    static const Aba kAbas[] = {{"ts1", "Cadastro / Pesquisa Nota Pendente", 6},
                                {"ts2", "Identificação", 11},
                                {"ts3", "Dados Iniciais", 13},
                                {"ts4", "Remetente", 15},
                                {"ts5", "Destinatário", 20},
                                {"ts6", "Dados Complementares", 24},
                                {"ts9", "Transporte", 26},
                                {"ts7", "Dados Produtos / Serviços", 28},
                                {"ts8", "Dados Imposto", 31},
                                {"ts10", "Dados Adicionais", 33}};
    for (const Aba &a : kAbas) {
        auto *w = new QWidget(pgc1);
        w->setObjectName(QLatin1String(a.nome));
        w->setProperty("HelpContext", a.ajuda);
        pgc1->addTab(w, QString::fromUtf8(a.titulo));
        abas << w;
    }
    montaLista(abas[0]);
    montaIdentificacao(abas[1]);
    montaDadosIniciais(abas[2]);
    montaParte(abas[3], QStringLiteral("edtRem"), QStringLiteral("btnPesquisaRemetente"),
               QStringLiteral("Pesquisa Remetente   "));
    montaParte(abas[4], QStringLiteral("edtDest"), QStringLiteral("btnPesquisaDestinatario"),
               QStringLiteral("Pesquisa Destinatário   "));
    montaComplementares(abas[5]);
    montaTransporte(abas[6]);
    montaProdutos(abas[7]);
    montaImpostos(abas[8]);
    montaAdicionais(abas[9]);
    // Runs after the pages are built, because each bar is added to the layout its page already
    // has. The list, index 0, gets no bar. sBtnGravar and sBtnEmitirNota come into being in the
    // last round, so nothing may use them before this loop ends.
    for (int i = 1; i < abas.size(); ++i)
        navegacao(abas[i], i);
    marcaTags();

    ligaAcoes();

    // Both dialogs are opened through function members, so they can be replaced without changing
    // the code that calls them. The search counts as successful only when exec returns Accepted.
    ExecutaBusca = [](TfrmBuscaRemetenteDestinatario &busca) { return busca.exec() == QDialog::Accepted; };
    AbreCadastroProdutos = [](QWidget *pai) {
        auto janela = TURXfrmAncestral::Cria<TfrmProdutos>(nullptr, nullptr, pai);
        janela->setWindowTitle(QStringLiteral("..: Cadastro de Produtos"));
        janela->exec();
    };
}

TfrmEmissaoNota::~TfrmEmissaoNota() = default;

// Stops a std::exception at the handler's edge and logs it under the given identifier, because
// exceptions must not travel through Qt's event delivery. The rest of the action is skipped, but
// what it did before the throw stays done; nothing is rolled back and the caller is not told.
void TfrmEmissaoNota::Guarda(const char *guid, const std::function<void()> &acao)
{
    try {
        acao();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(QLatin1String(guid), MensagemDe(e));
    }
}

// Gives null for a name that no child has. Callers such as preparaAbas use the result without a
// test, so an object name may be changed only together with the places that ask for it.
QWidget *TfrmEmissaoNota::controle(const QString &nome) const { return findChild<QWidget *>(nome); }

// The gate the handlers pass before they write a field: the invoice dataset exists, is open and is
// in an editing state. A true answer also proves that Conjunto() is not null, on which several
// callers rely.
bool TfrmEmissaoNota::escrevendo() const
{
    const ConjuntoDados *n = Conjunto();
    return n && n->ativo() && n->emEdicao();
}

TTotalizadorNota &TfrmEmissaoNota::totalizador()
{
    // Built on first use and then reused while m_totalizador holds it, so callers share one
    // object.
    if (!m_totalizador)
        m_totalizador = std::make_unique<TTotalizadorNota>(TTotalizadorNota::DoProcesso());
    return *m_totalizador;
}

// ---------------------------------------------------------------- pages

void TfrmEmissaoNota::navegacao(QWidget *aba, int indice)
{
    auto *barra = new QHBoxLayout;
    barra->addStretch();
    // The number is the tab index plus one, padded to two digits: index 1 gives sBtnAntAba02, and
    // the last page, index 9, gives sBtnAntAba10.
    const QString n = QStringLiteral("%1").arg(indice + 1, 2, 10, QLatin1Char('0'));
    auto *ant = botao(aba, QStringLiteral("sBtnAntAba") + n, QStringLiteral("Anterior"));
    connect(ant, &QToolButton::clicked, this, [this] { AnteriorSheet(); });
    barra->addWidget(ant);
    // abas must already hold all the pages, or an earlier one would be taken for the last and get
    // the save and emit buttons instead of "Próximo".
    if (indice < abas.size() - 1) {
        auto *prx = botao(aba, QStringLiteral("sBtnPrxAba") + n, QStringLiteral("Próximo"));
        connect(prx, &QToolButton::clicked, this, [this] { ProximaSheet(); });
        barra->addWidget(prx);
    } else {
        sBtnGravar = botao(aba, QStringLiteral("sBtnGravar"), QStringLiteral("Gravar"));
        sBtnEmitirNota = botao(aba, QStringLiteral("sBtnEmitirNota"), QStringLiteral("Emitir"));
        auto *visualizar = botao(aba, QStringLiteral("sBtnVisualizar"), QStringLiteral("Visualizar"));
        visualizar->hide();
        barra->addWidget(sBtnGravar);
        barra->addWidget(sBtnEmitirNota);
        barra->addWidget(visualizar);
    }
    // The page's own layout has to be a box layout; with a grid at the top the cast would give
    // null. Pages that need a grid put it inside a vertical box.
    qobject_cast<QBoxLayout *>(aba->layout())->addLayout(barra);
}

void TfrmEmissaoNota::montaLista(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    dbgrdNotasCadastradas = new QTableView(aba);
    dbgrdNotasCadastradas->setObjectName(QStringLiteral("dbgrdNotasCadastradas"));
    dbgrdNotasCadastradas->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdNotasCadastradas->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdNotasCadastradas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    new dataset::VinculoGrade(dbgrdNotasCadastradas, dsAncestral,
                              {{QStringLiteral("NUMERO_NOTA"), {}, QColor(Qt::red), true},
                               {QStringLiteral("VERSAO"), QStringLiteral("VERSÃO"), QColor(Qt::blue), true},
                               {QStringLiteral("STATUS_NOTA"), QStringLiteral("STATUS"), QColor(0x80, 0, 0), true},
                               {QStringLiteral("TIPO_NOTA"), QStringLiteral("TIPO NOTA"), {}, false},
                               {QStringLiteral("NATUREZA_OPER"), {}, {}, false},
                               {QStringLiteral("DESC_REMETENTE"), {}, {}, false},
                               {QStringLiteral("REMETENTE_CPF_CNPJ"), QStringLiteral("CPF /CNPJ"), {}, false},
                               {QStringLiteral("DESC_DESTINATARIO"), {}, {}, false},
                               {QStringLiteral("DESTINATARIO_CPF_CNPJ"), QStringLiteral("CPF /CNPJ"), {}, false}});
    l->addWidget(dbgrdNotasCadastradas);
    connect(dbgrdNotasCadastradas, &QTableView::clicked, this, [this] {
        Guarda("{0C7E5B11-2D44-4B7A-8E63-55A2B1F4C9D2}", [this] {
            const ConjuntoDados *n = Conjunto();
            // A click copies the row's number to the recovery box. A row without a number leaves
            // what the box already held.
            const QString numero = n ? n->valor(QStringLiteral("NUMERO_NOTA")).texto().trimmed() : QString();
            if (!numero.isEmpty())
                medtRecuperaNota->setText(numero);
        });
    });
}

void TfrmEmissaoNota::montaIdentificacao(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    auto *g = new QGridLayout;
    l->addLayout(g);
    // These lists use the same column as key and as text, so the invoice stores the description
    // itself and not a code. That is why dblkcbxNaturezaOperacaoExit has to look the numeric kind
    // up by DESCRICAO.
    auto *requerente = lista(aba, QStringLiteral("dblkcbxTipoRequerente"), dsAncestral, QStringLiteral("DESC_TIPO_REQUERENTE"),
                             dmRequerente() ? &dmRequerente()->cdsTipo_Requerente : nullptr,
                             QStringLiteral("DESC_TIPO_REQUERENTE"), QStringLiteral("DESC_TIPO_REQUERENTE"));
    auto *tipoNota = lista(aba, QStringLiteral("dblkcbxTipoNotaFiscal"), dsAncestral, QStringLiteral("TIPO_NOTA"),
                           dmTipoNotaFiscal() ? &dmTipoNotaFiscal()->cdsTipo_Nota_Fiscal : nullptr,
                           QStringLiteral("DESC_TIPO_NOTA_FISCAL"), QStringLiteral("DESC_TIPO_NOTA_FISCAL"));
    auto *circulacao = lista(aba, QStringLiteral("dblkcbxTipoCirculacao"), dsAncestral, QStringLiteral("DESC_TIPO_CIRC"),
                             dmTipoCirculacao() ? &dmTipoCirculacao()->cdsTipo_Circulacao : nullptr,
                             QStringLiteral("DESC_TIPO_CIRCULACAO"), QStringLiteral("DESC_TIPO_CIRCULACAO"));
    circulacao->setEnabled(false);
    auto *natureza = lista(aba, QStringLiteral("dblkcbxNaturezaOperacao"), dsAncestral, QStringLiteral("NATUREZA_OPER"),
                           dmTipoNaturezaOperacao() ? &dmTipoNaturezaOperacao()->cdsTipo_Natureza_Operacao : nullptr,
                           QStringLiteral("DESCRICAO"), QStringLiteral("DESCRICAO"));
    linha(g, 0, 0, QStringLiteral("Tipo de Requerente:."), requerente);
    linha(g, 1, 0, QStringLiteral("Tipo de Nota Fiscal:."), tipoNota);
    linha(g, 2, 0, QStringLiteral("Tipo de Circulação:."), circulacao);
    linha(g, 3, 0, QStringLiteral("Natureza da Operação:."), natureza);
    g->setColumnStretch(1, 1);
    l->addStretch();

    // Leaving a choice mirrors it on "Dados Iniciais".
    const std::pair<QComboBox *, const char *> espelhos[] = {{requerente, "edtTipoRequerente"},
                                                             {tipoNota, "edtTipoNotaFiscal"},
                                                             {circulacao, "edtTipoCirculacao"},
                                                             {natureza, "edtNaturezaOperacao"}};
    // The requester and the nature decide whether a presumed credit may be chosen.
    for (QComboBox *c : {requerente, natureza})
        connect(c, &QComboBox::activated, this,
                [this] { Guarda("{AFC1E367-8092-44B5-9F61-7D8E9FA0B1C6}", [this] { AvaliaCreditoPresumido(); }); });
    // Qt runs the slots of one signal in the order they were connected. For the requester this
    // means the presumed credit first, then this handler, then the mirror connected below.
    connect(requerente, &QComboBox::activated, this,
            [this] { Guarda("{B0D2F478-91A3-45C6-A072-8E9FA0B1C2D7}", [this] { dblkcbxTipoRequerenteClick(); }); });
    connect(natureza, &QComboBox::activated, this,
            [this] { Guarda("{C1E30589-A2B4-46D7-B183-9FA0B1C2D3E8}", [this] { dblkcbxNaturezaOperacaoExit(); }); });
    for (const auto &[combo, nome] : espelhos) {
        // The mirror box is looked up by name when the choice is made, because montaDadosIniciais
        // runs after this method and has not built it yet. An empty choice leaves the former text
        // in the box.
        const QString destino = QLatin1String(nome);
        connect(combo, &QComboBox::activated, this, [this, combo, destino] {
            if (auto *e = findChild<QLineEdit *>(destino); e && !combo->currentText().isEmpty())
                e->setText(combo->currentText());
        });
    }
}

void TfrmEmissaoNota::montaDadosIniciais(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    auto *ident = new QGroupBox(QStringLiteral("DADOS IDENTIFICAÇÃO:. "), aba);
    auto *gi = new QGridLayout(ident);
    // These four boxes have no field of their own. They are filled from the lists on the previous
    // page, which find them by these object names.
    linha(gi, 0, 0, QStringLiteral("Tipo de Requerente:."), caixa(ident, QStringLiteral("edtTipoRequerente")));
    linha(gi, 1, 0, QStringLiteral("Tipo de Nota Fiscal:."), caixa(ident, QStringLiteral("edtTipoNotaFiscal")));
    linha(gi, 2, 0, QStringLiteral("Natureza da Operação:."), caixa(ident, QStringLiteral("edtNaturezaOperacao")));
    linha(gi, 3, 0, QStringLiteral("Tipo de Circulação:."), caixa(ident, QStringLiteral("edtTipoCirculacao")));
    gi->setColumnStretch(1, 1);
    l->addWidget(ident);

    auto *compl_ = new QGroupBox(QStringLiteral("COMPLEMENTOS:."), aba);
    auto *gc = new QGridLayout(compl_);
    auto *cfop = lista(compl_, QStringLiteral("dblkcbbDESC_CFOP"), dsAncestral, QStringLiteral("COD_CFOP"),
                       dmCFOP() ? &dmCFOP()->cdsCFOP : nullptr, QStringLiteral("COD_CFOP"), QStringLiteral("EXIBICAO"));
    linha(gc, 0, 0, QStringLiteral("CFOP:."), cfop, 3);
    JvDBDateEdit1 = new QDateEdit(compl_);
    JvDBDateEdit1->setObjectName(QStringLiteral("JvDBDateEdit1"));
    JvDBDateEdit1->setMinimumWidth(130);
    auto *data = new dataset::VinculoData(JvDBDateEdit1, dsAncestral, QStringLiteral("DATA_SAIDA_ENTRADA"));
    // The range is inclusive and is worked out when the page is built: on the 25th of a month with
    // 31 days it runs from the 25th to the 4th of the next month.
    data->defineIntervalo(vek::hoje(), vek::hoje().addDays(10));
    linha(gc, 1, 0, QStringLiteral("Data Saída/Entrada:."), JvDBDateEdit1);
    jvtmdtHoraSaida = new QLineEdit(compl_);
    jvtmdtHoraSaida->setObjectName(QStringLiteral("jvtmdtHoraSaida"));
    jvtmdtHoraSaida->setToolTip(QStringLiteral("Formato de horas: HH:mm (ex: 03:59)"));
    jvtmdtHoraSaida->setMaxLength(5);
    jvtmdtHoraSaida->setFixedWidth(80);
    // The hour has no binding, so no dataset checks it or clears it. The filter checks it when the
    // box loses the focus, and preparaAbas empties it for a new invoice.
    jvtmdtHoraSaida->installEventFilter(this);
    linha(gc, 2, 0, QStringLiteral("Hora Saída:."), jvtmdtHoraSaida);
    gc->addWidget(new QLabel(QStringLiteral("padrão HH:mm (ex: 03:59)"), compl_), 2, 2);
    gc->setColumnStretch(3, 1);
    l->addWidget(compl_);
    l->addStretch();
}

void TfrmEmissaoNota::montaAdicionais(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    auto *compl_ = new QGroupBox(QStringLiteral("COMPLEMENTOS:."), aba);
    auto *g = new QGridLayout(compl_);
    auto *gta = edicao(compl_, QStringLiteral("dbedtDADOS_ADIC_GTA"), dsAncestral, QStringLiteral("DADOS_ADIC_GTA"));
    dataset::defineCaixa(gta, dataset::Caixa::Maiusculas);
    auto *licenca = edicao(compl_, QStringLiteral("dbedtDADOS_ADIC_LIC_AMBIENTAL"), dsAncestral,
                           QStringLiteral("DADOS_ADIC_LIC_AMBIENTAL"));
    dataset::defineCaixa(licenca, dataset::Caixa::Maiusculas);
    linha(g, 0, 0, QStringLiteral("GTA:."), gta);
    linha(g, 0, 2, QStringLiteral("Licença Ambiental:."), licenca);
    l->addWidget(compl_);

    auto *info = new QGroupBox(QStringLiteral("INFORMAÇÕES COMPLEMENTARES:. "), aba);
    auto *li = new QVBoxLayout(info);
    auto *memo = new QPlainTextEdit(info);
    memo->setObjectName(QStringLiteral("dbmmoDADOS_ADICS_COMPLEM"));
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { color: navy; font-weight: bold; }"));
    new dataset::VinculoMemo(memo, dsAncestral, QStringLiteral("DADOS_ADICS_COMPLEM"), 500);
    // When the box loses the focus, eventFilter recognises it by its object name and runs
    // dbmmoDADOS_ADICS_COMPLEMExit, so both the name and this call are needed.
    memo->installEventFilter(this);
    li->addWidget(memo);
    l->addWidget(info, 1);

    auto *inc = new QGroupBox(QStringLiteral("INCONSISTÊNCIAS:. "), aba);
    auto *lc = new QVBoxLayout(inc);
    mmoInconsistencias = new QPlainTextEdit(inc);
    mmoInconsistencias->setObjectName(QStringLiteral("mmoInconsistencias"));
    mmoInconsistencias->setReadOnly(true);
    mmoInconsistencias->setStyleSheet(QStringLiteral("QPlainTextEdit { color: red; font-weight: bold; }"));
    lc->addWidget(mmoInconsistencias);
    l->addWidget(inc, 1);
}

// Every bound control carries the index of its tab.
void TfrmEmissaoNota::marcaTags()
{
    for (int i = 0; i < abas.size(); ++i) {
        for (QWidget *w : abas[i]->findChildren<QWidget *>()) {
            // MostraCampo reads this tag to know which page to open. A control bound after this
            // pass is not tagged by it.
            if (dataset::Vinculo::de(w))
                dataset::defineTag(w, i);
        }
    }
}

void TfrmEmissaoNota::AbreTabelas()
{
    if (TdmItensNota *i = dmItensNota())
        i->FiltraItensNota({}, {}, m_estado->SQNotaAtual, 2);
    // The party copies of the invoice (none yet for a new one).
    for (TdmCopiaParte *m : {static_cast<TdmCopiaParte *>(dmRemetente()), static_cast<TdmCopiaParte *>(dmDestinatario()),
                             static_cast<TdmCopiaParte *>(dmTransportador())})
        if (m)
            m->AbreCopias(m_estado->SQNotaAtual, 1);
    // Lists that are already open are not read again. Each opening has its own guard, so one that
    // fails is logged and the others are still opened.
    for (QComboBox *c : findChildren<QComboBox *>()) {
        auto *v = qobject_cast<dataset::VinculoComboConsulta *>(dataset::Vinculo::de(c));
        if (v && v->lista() && !v->lista()->ativo())
            Guarda("{9E0F1A2B-3C4D-4E5F-8061-7A8B9C0D1E2F}", [v] { v->lista()->abre(); });
    }
}

transporte::ValoresTransporte TfrmEmissaoNota::valoresTransporte() const
{
    // Takes a copy of the stored transport fields for m_transporte.Carrega, so the rules work on
    // plain values and not on the dataset. Without an open invoice the answer is a default value
    // and no field is read.
    transporte::ValoresTransporte v;
    const ConjuntoDados *n = Conjunto();
    if (!n || !n->ativo())
        return v;
    const auto t = [n](const QString &c) { return n->valor(c).texto().trimmed(); };
    const auto m = [n](const QString &c) { return Money::deValor(n->valor(c)); };
    // A null key counts as 0, so the rules receive a plain number.
    const auto k = [n](const QString &c) { return n->valor(c).ehNulo() ? 0 : int(n->valor(c).inteiro()); };
    using namespace transporte;
    v.tipo = t(campo::Tipo);
    v.jaContratado = t(campo::JaContratado);
    v.fretePorConta = t(campo::FretePorConta);
    v.identificacao = t(campo::Identificacao);
    v.placa = t(campo::Placa);
    v.renavam = t(campo::Renavam);
    v.quantidade = m(campo::VolQuant);
    v.numero = m(campo::VolNumero);
    v.especie = t(campo::VolEspecie);
    v.marca = t(campo::VolMarca);
    v.pesoBruto = m(campo::VolPesoBrt);
    v.pesoLiquido = m(campo::VolPesoLiq);
    v.frete = m(campo::Frete);
    v.aliquotaFrete = k(campo::AliqFrete);
    v.creditoFrete = k(campo::CredFrete);
    v.icmsFrete = m(campo::IcmsFrete);
    v.somarFrete = t(campo::SomarFrete);
    return v;
}

void TfrmEmissaoNota::PreparaEscrita(bool novaNota)
{
    // The tables come first: preparaAbas shows the party copies and tests whether there are items,
    // and it would find closed sets or those of another invoice.
    AbreTabelas();
    preparaAbas(novaNota);
}

// Puts the pages in their starting state for a new invoice or a saved one. The steps depend on
// each other: party objects before the copies are shown, default answers before the transport
// rules read them, and items before the totals.
void TfrmEmissaoNota::preparaAbas(bool novaNota)
{
    MostraAbasEdicao();
    abas[0]->setEnabled(false);
    // Index 1 is the first editing page; MostraAbasEdicao has just hidden the list at index 0.
    pgc1->setCurrentIndex(1);
    HabilitaRecuperacao();
    // Must come before the saved copies are shown, because ObjTransportador is dereferenced
    // further down.
    m_estado->CriaObjetosPartes();
    if (novaNota) {
        // The defaults go into the fields before Carrega, which reads them back through
        // valoresTransporte. In the other order the rules would start from the values held before
        // the defaults.
        MarcaRadioGruposNao();
        ZeraValoresNota();
        jvtmdtHoraSaida->clear();
    }
    // A fresh rules object drops the choices left by the invoice shown before; its values then
    // come from the current record.
    m_transporte = transporte::TRegrasTransporte();
    m_transporte.Carrega(valoresTransporte());
    if (novaNota) {
        BloqueiaTransporte();
        m_transporte.EscolheJaContratado(m_transporte.Valores().jaContratado);
        AplicaEstadoTransporte();
    } else {
        // A saved invoice: its party copies shown, its transport as stored.
        // The start municipality stays as saved (it may differ from the
        // sender's).
        const std::pair<FonteDados *, int> copias[] = {{dsRemetente, 1}, {dsDestinatario, 2}};
        for (const auto &[fonte, tipo] : copias)
            if (ConjuntoDados *c = fonte->conjunto(); c && c->ativo() && !c->vazio())
                ExibeParte(tipo, *c, true);
        // Stays at its default when the invoice has no carrier copy, and AbreNotaGravada is called
        // all the same, so the stored transport is still set up.
        transporte::DadosTransportador transportador;
        if (ConjuntoDados *c = dsTransportador->conjunto(); c && c->ativo() && !c->vazio()) {
            ExibeTransportador(*c);
            transportador = dadosTransportador(*m_estado->ObjTransportador);
        }
        m_transporte.AbreNotaGravada(transportador, FreteAplicavel());
        AplicaEstadoTransporte();
    }
    if (novaNota) {
        // A new invoice starts without presumed credit: both answers "NÃO", locked.
        dbrgrpDESTI_IND_COOP->setEnabled(false);
        dbrgrpDESTI_IND_COOP1->setEnabled(false);
        controle(QStringLiteral("dblkcbxTipoDestinatarioRessarcido"))->setEnabled(false);
        controle(QStringLiteral("dbedtVLR_RESSARCIMENTO"))->setEnabled(false);
        controle(QStringLiteral("lblInfCredPresumido"))->setEnabled(false);
    } else {
        RestauraCreditoPresumido();
    }
    RecarregaListaItens();
    DesabilitaCamposItem();
    AtualizaBotoesItens();
    lblInclusaoEdicaoEmAndamento->hide();
    // An invoice that already has items counts as confirmed, while a new one starts unconfirmed.
    // AbreTabelas must have filtered the items by the current invoice for this to be right.
    m_estado->ItensConfirmados = dmItensNota() && !dmItensNota()->cdsItens_Nota.vazio();
    AtualizaTotaisNota();
}

void TfrmEmissaoNota::HabilitaRecuperacao()
{
    const ConjuntoDados *n = Conjunto();
    const bool livre = !n || !n->ativo() || !n->emEdicao();
    // The checks stop at the first false, so the issued invoices are counted only when nothing is
    // being written and the module exists. Recovery then needs at least one of them.
    const bool habilita = livre && dmNotaFiscal() && dmNotaFiscal()->ContaNotasEmitidas() > 0;
    btnRecuperarNota->setEnabled(habilita);
    medtRecuperaNota->setEnabled(habilita);
}

void TfrmEmissaoNota::habilitaBotoesNotaGravada(bool habilitados)
{
    // FormShow passes whether the filtered list has rows: with an empty list there is no invoice
    // to reprint or cancel.
    for (QToolButton *b : {sBtnReimprimirNF, sBtnReimprimirDAE, sBtnCancelarNotaEmitida})
        b->setEnabled(habilitados);
}

// Another requester: the sender picked for the former one is dropped.
void TfrmEmissaoNota::dblkcbxTipoRequerenteClick()
{
    if (!escrevendo())
        return;
    FiltraCFOP();
    FiltraTiposNotaMEI();
    // The former sender is held in three places: the boxes on screen, the state object and these
    // two invoice fields. They are cleared together, or the invoice could keep a sender that the
    // screen no longer shows.
    LimpaExibicaoRemetente();
    m_estado->LimpaRemetente();
    Conjunto()->defineValor(QStringLiteral("DESC_REMETENTE"), db::Valor());
    Conjunto()->defineValor(QStringLiteral("REMETENTE_CPF_CNPJ"), db::Valor());
}

// A transport service (nature 13) has no freight of its own and sells
// only the transport group (11).
void TfrmEmissaoNota::dblkcbxNaturezaOperacaoExit()
{
    // n is read before it is tested, but it is used only after escrevendo has answered true, which
    // proves it is not null. A null nature ends the handler without touching the freight or the
    // groups.
    ConjuntoDados *n = Conjunto();
    if (!escrevendo() || n->valor(QStringLiteral("NATUREZA_OPER")).ehNulo())
        return;
    const QString natureza = n->valor(QStringLiteral("NATUREZA_OPER")).texto().trimmed();
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("edtNaturezaOperacao")))
        e->setText(natureza);
    // Stays 0 when the list of natures is closed or has no such description. The code then takes
    // the ordinary branch below, with no group filter and the freight boxes enabled.
    int tipo = 0;
    if (TdmTipoNaturezaOperacao *m = dmTipoNaturezaOperacao(); m && m->cdsTipo_Natureza_Operacao.ativo()) {
        const db::Valor v = m->cdsTipo_Natureza_Operacao.procura({QStringLiteral("DESCRICAO")}, {natureza},
                                                               QStringLiteral("SQ_TIPO_NAT_OPERACAO"));
        tipo = v.ehNulo() ? 0 : int(v.inteiro());
    }
    ConjuntoDados *grupos = dmGruposProdutos() ? &dmGruposProdutos()->cdsLkpGrupos_Produtos : nullptr;
    auto *aliquota = controle(transporte::controle::AliqFrete);
    auto *credito = controle(transporte::controle::CredFrete);
    // The values are written as well as locked, so a freight entered before the nature was changed
    // does not stay in the invoice.
    if (tipo == 13) {
        n->defineValor(transporte::campo::IcmsFrete, Money().paraValor());
        n->defineValor(transporte::campo::AliqFrete, calculo::kChaveAliquota);
        n->defineValor(transporte::campo::CredFrete, calculo::kChaveCredito);
        aliquota->setEnabled(false);
        credito->setEnabled(false);
        if (grupos) {
            grupos->defineFiltro(
                ConjuntoDados::filtroIgual(QStringLiteral("COD_GRUPO"), TValidaEmissaoNota::kGrupoServicoTransporte));
            grupos->defineFiltrado(true);
        }
    } else {
        // Undoes the filter and the locks when the nature changes back. The freight values
        // replaced in the other branch are not brought back; the user enters them again.
        if (grupos)
            grupos->defineFiltrado(false);
        aliquota->setEnabled(true);
        credito->setEnabled(true);
    }
}

// ---------------------------------------------------------------- navigation

void TfrmEmissaoNota::ProximaSheet()
{
    if (!podeTrocarPagina())
        return;
    const int n = pgc1->count();
    // Goes round past hidden tabs. With ten tabs, index 9 current and the list hidden, step 1
    // gives 0, which is skipped, and step 2 gives 1. The last step returns to the current tab, so
    // the search ends even if no other is visible.
    for (int passo = 1; passo <= n; ++passo) {
        const int i = (pgc1->currentIndex() + passo) % n;
        if (pgc1->isTabVisible(i)) {
            pgc1->setCurrentIndex(i);
            return;
        }
    }
}

void TfrmEmissaoNota::AnteriorSheet()
{
    if (!podeTrocarPagina())
        return;
    const int n = pgc1->count();
    for (int passo = 1; passo <= n; ++passo) {
        // Adding n keeps the number from going negative before the remainder: from index 1 of ten
        // tabs, step 1 gives the hidden 0 and step 2 gives (1 - 2 + 10) % 10 = 9.
        const int i = (pgc1->currentIndex() - passo + n) % n;
        if (pgc1->isTabVisible(i)) {
            pgc1->setCurrentIndex(i);
            return;
        }
    }
}

void TfrmEmissaoNota::MostraSomenteLista()
{
    // The list is made visible and current before the others are hidden. Hiding the current tab
    // would make Qt choose another page on its own and pass through it on the way.
    pgc1->setTabVisible(0, true);
    pgc1->setCurrentIndex(0);
    for (int i = 1; i < pgc1->count(); ++i)
        pgc1->setTabVisible(i, false);
}

void TfrmEmissaoNota::MostraAbasEdicao()
{
    // All pages are shown before the list is hidden, so that when the list is the current tab Qt
    // has a visible page to move to.
    for (int i = 0; i < pgc1->count(); ++i)
        pgc1->setTabVisible(i, true);
    pgc1->setTabVisible(0, false);
}

void TfrmEmissaoNota::LimpaEdits()
{
    // Leaves out bound edits, whose text belongs to the dataset, the two boxes that hold what the
    // user is looking for, and the inner edit of a combo, whose text belongs to the combo.
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        if (!dataset::Vinculo::de(e) && e != edtValorPesquisar && e != medtRecuperaNota
            && !qobject_cast<QComboBox *>(e->parentWidget()))
            e->clear();
    }
}

void TfrmEmissaoNota::MarcaRadioGruposNao()
{
    // The yes/no groups answer "NÃO" (the others keep their stored choice).
    for (TGrupoOpcoes *g : findChildren<TGrupoOpcoes *>()) {
        auto *v = qobject_cast<VinculoGrupoOpcoes *>(dataset::Vinculo::de(g));
        // A yes/no group is known by its second item being "NÃO"; the test on the size keeps at(1)
        // within the list.
        if (!v || g->Itens().size() < 2 || g->Itens().at(1) != transporte::kNao)
            continue;
        // While writing, the answer goes to the field; otherwise only the button is set, which
        // runs no handler. The field receives the item's text, so a yes/no group must store its
        // texts and not codes of its own.
        if (escrevendo() && v->campoEditado())
            v->campoEditado()->defineValor(transporte::kNao);
        else
            g->DefineItemIndex(1);
    }
}

void TfrmEmissaoNota::LiberaCamposObrigatorios()
{
    // Covers the invoice, its items and the three party copies. Only fields with tag 0 are
    // released, so giving a field another tag keeps it required.
    for (FonteDados *f : {dsAncestral, dsLkpItemNota, dsRemetente, dsDestinatario, dsTransportador}) {
        if (ConjuntoDados *c = f ? f->conjunto() : nullptr)
            for (dataset::Campo *campo : c->campos())
                if (campo->tag == 0)
                    campo->obrigatorio = false;
    }
}

// False for a MEI requester or for the transport nature, where the freight does not apply. Without
// an open invoice the answer is true.
bool TfrmEmissaoNota::FreteAplicavel() const
{
    const ConjuntoDados *n = Conjunto();
    if (!n || !n->ativo())
        return true;
    return n->valor(QStringLiteral("DESC_TIPO_REQUERENTE")).texto().trimmed() != kRequerenteMei
           && n->valor(QStringLiteral("NATUREZA_OPER")).texto().trimmed() != calculo::kNaturezaTransporte;
}

void TfrmEmissaoNota::MostraCampo(const QString &campo)
{
    // Stops at the first control whose field has this name, in any letter case. The page is opened
    // before the focus is set, and a disabled control still gets its page shown. A name that no
    // control is bound to changes nothing.
    for (QWidget *w : findChildren<QWidget *>()) {
        const dataset::Vinculo *v = dataset::Vinculo::de(w);
        const dataset::Campo *c = v ? v->campoEditado() : nullptr;
        if (c && c->nome().compare(campo, Qt::CaseInsensitive) == 0) {
            pgc1->setCurrentIndex(dataset::tagDe(w));
            if (w->isEnabled())
                w->setFocus();
            return;
        }
    }
}

bool TfrmEmissaoNota::ValidaHora() { return validaHora(false); }

namespace {
bool horaAceita(const QString &texto)
{
    // The hour needs both digits: "03:59" and "23:59" pass, "3:59" and "24:00" do not. An empty
    // text is accepted, so the hour may be left out.
    static const QRegularExpression hora(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return texto.isEmpty() || hora.match(texto).hasMatch();
}
const QString kMensagemHora = QStringLiteral("Formato de horas: HH:mm (ex: 03:59)");
} // namespace

QWidget *TfrmEmissaoNota::paginaDe(QWidget *controle) const
{
    // Climbs from the control through its parents until it meets one of the tabs, so it works at
    // any depth of boxes and groups. A control outside the tabs gives null.
    for (QWidget *p = controle; p; p = p->parentWidget())
        if (abas.contains(p))
            return p;
    return nullptr;
}

// Checks the hour and brings the user back to the box when it is refused. saida is true when the
// box has just lost the focus and false when a page change or another caller asks. The last
// refused text is kept in m_horaRecusada so that one mistake does not bring two messages.
bool TfrmEmissaoNota::validaHora(bool saida)
{
    const QString t = jvtmdtHoraSaida->text().trimmed();
    if (horaAceita(t)) {
        // Forgetting the refused text lets the same mistake be reported again if it is typed
        // later.
        m_horaRecusada.clear();
        return true;
    }
    // With "25:00" typed and another tab clicked, podeTrocarPagina reports it first; the message
    // takes the focus, the box's exit comes here with the same text and says nothing more. The
    // answer is still false.
    if (saida && t == m_horaRecusada)
        return false;
    // Set before the message is shown, because the message itself takes the focus from the box and
    // brings this method in again.
    m_horaRecusada = t;
    QWidget *pagina = paginaDe(jvtmdtHoraSaida);
    if (saida && pgc1->currentIndex() != pgc1->indexOf(pagina)) {
        // The box lost the focus because its page is being hidden by a
        // change not asked through the checked ways: going back while the
        // tab bar and the pages are half switched would leave the bar
        // marking one page and another shown. Back once the change is done.
        QMetaObject::invokeMethod(
            this,
            [this, pagina] {
                // The call is queued on this window, so Qt drops it if the window is destroyed
                // first. The page is shown before the box gets the focus, since a control on a
                // hidden page cannot take it.
                pgc1->setCurrentWidget(pagina);
                jvtmdtHoraSaida->setFocus();
                dialogs::MessageDlg(kMensagemHora, dialogs::Tipo::Aviso, dialogs::Ok);
            },
            Qt::QueuedConnection);
        return false;
    }
    dialogs::MessageDlg(kMensagemHora, dialogs::Tipo::Aviso, dialogs::Ok);
    // From "Emitir" the box's tab may be hidden behind another.
    if (pagina)
        pgc1->setCurrentWidget(pagina);
    jvtmdtHoraSaida->setFocus();
    return false;
}

bool TfrmEmissaoNota::podeTrocarPagina()
{
    // The hour is checked only while an invoice is being written and its page is the one shown;
    // every other move is free.
    if (!escrevendo() || pgc1->currentWidget() != paginaDe(jvtmdtHoraSaida))
        return true;
    // Said here, before the page moves (its page is the one shown); the
    // box's own exit stays quiet about the same text when the message takes
    // the focus.
    return validaHora(false);
}

// True means that the event is swallowed and the page stays. Only events that would change the
// page reach podeTrocarPagina, so a refused hour is not reported for other clicks and keys.
bool TfrmEmissaoNota::filtraTrocaPagina(QObject *objeto, QEvent *evento)
{
    QTabBar *barra = pgc1->tabBar();
    if (objeto == barra) {
        switch (evento->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto *m = static_cast<QMouseEvent *>(evento);
            const int aba = barra->tabAt(m->position().toPoint());
            // A click beside the tabs gives -1, and one on the current tab changes nothing, so
            // neither asks for the check.
            return aba >= 0 && aba != barra->currentIndex() && !podeTrocarPagina();
        }
        case QEvent::Wheel:
            return !podeTrocarPagina();
        case QEvent::KeyPress: {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            const bool troca = tecla == Qt::Key_Left || tecla == Qt::Key_Right || tecla == Qt::Key_Home
                               || tecla == Qt::Key_End || tecla == Qt::Key_PageUp || tecla == Qt::Key_PageDown;
            return troca && !podeTrocarPagina();
        }
        default:
            return false;
        }
    }
    if (objeto == pgc1 && evento->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(evento);
        const int tecla = k->key();
        // These keys change the page only together with Ctrl; a plain Tab just moves the focus and
        // passes through.
        const bool troca = (k->modifiers() & Qt::ControlModifier)
                           && (tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab || tecla == Qt::Key_PageUp
                               || tecla == Qt::Key_PageDown);
        return troca && !podeTrocarPagina();
    }
    return false;
}

// Page changes are judged first, then filtraAcoes, and either can swallow the event. The rules for
// leaving a box come last and let the event go on to the base class, because the control still has
// to handle its own loss of focus.
bool TfrmEmissaoNota::eventFilter(QObject *objeto, QEvent *evento)
{
    if (pgc1 && (objeto == pgc1 || objeto == pgc1->tabBar()) && filtraTrocaPagina(objeto, evento))
        return true;
    if (filtraAcoes(objeto, evento))
        return true;
    // The boxes are told apart by object name, so a renamed control silently loses its rule. Each
    // rule runs inside Guarda, which keeps an exception from leaving the event filter.
    if (evento->type() == QEvent::FocusOut) {
        const QString nome = objeto->objectName();
        // Typing reaches the field first; then the exit's rule.
        const auto gravaDigitado = [this] {
            // Sends pending text to the record, so that the calculation that follows reads what
            // the user has just typed and not the former value.
            if (escrevendo())
                Conjunto()->atualizaRegistro();
        };
        if (objeto == jvtmdtHoraSaida)
            Guarda("{3F5B7A20-61C4-4D1E-A0B9-7C2E4D6F8A13}", [this] { validaHora(true); });
        else if (nome == transporte::controle::Placa)
            Guarda("{8E2A4C61-5B3D-4F70-9C1E-2D4B6A8F0E35}", [this] { dbedtTRANSP_PLACAExit(); });
        else if (nome == QLatin1String("dbedtValor_Unitario") || nome == QLatin1String("dbedtQuantidade"))
            Guarda("{5A7C9E12-3B4D-4F60-8A1C-2E3F4A5B6C71}", [this] { CalculaTotalItem(); });
        else if (nome == transporte::controle::Frete)
            Guarda("{6B8DAF23-4C5E-4071-9B2D-3F4A5B6C7D82}", [this, gravaDigitado] {
                gravaDigitado();
                dbedtVLR_FRETEExit();
            });
        else if (nome == QLatin1String("dbedtCERTIF_CREDTO_PR"))
            Guarda("{7C9EB034-5D6F-4182-AC3E-4A5B6C7D8E93}", [this, gravaDigitado] {
                gravaDigitado();
                dbedtCERTIF_CREDTO_PRExit();
            });
        else if (nome == QLatin1String("dbmmoDADOS_ADICS_COMPLEM"))
            Guarda("{9EB0D256-7F81-43A4-8E50-6C7D8E9FA0B5}", [this, gravaDigitado] {
                gravaDigitado();
                dbmmoDADOS_ADICS_COMPLEMExit();
            });
        else if (nome == QLatin1String("dbedtVLR_SEGURO") || nome == QLatin1String("dbedtOUTRAS_DESP_ACESSORIAIS"))
            Guarda("{8DAFC145-6E70-4293-BD4F-5B6C7D8E9FA4}", [this, gravaDigitado] {
                gravaDigitado();
                if (escrevendo())
                    AtualizaTotaisNota();
            });
    }
    return TURXfrmAncestralVEK::eventFilter(objeto, evento);
}

void TfrmEmissaoNota::dbmmoDADOS_ADICS_COMPLEMExit()
{
    ConjuntoDados *n = Conjunto();
    if (!n || !n->emEdicao())
        return;
    const QString texto = n->valor(QStringLiteral("DADOS_ADICS_COMPLEM")).texto();
    // The field is written only when the cleaning changed something, so leaving the box does not
    // touch a text that is already tidy. If nothing remains, the field becomes null and not an
    // empty text.
    const QString limpo = credito::RemoveLinhasVazias(texto);
    if (limpo != texto)
        n->defineValor(QStringLiteral("DADOS_ADICS_COMPLEM"), limpo.isEmpty() ? db::Valor() : db::Valor(limpo));
}

// ---------------------------------------------------------------- life

void TfrmEmissaoNota::FormCreate()
{
    // The base window opens the list; the show reads the one of the mode.
    if (TdmNotaFiscal *nf = dmNotaFiscal())
        nf->EsvaziaNotas();
    TURXfrmAncestralVEK::FormCreate();
    // Runs after the base creation; FormShow repeats it in emission mode, once the list of the
    // mode has been read.
    LiberaCamposObrigatorios();
}

// Sets the window up again at each showing, according to m_modo: title, list, buttons and the
// state left by an earlier showing. Everything that depends on whether there are invoices comes
// after FiltraNotas has read the mode's list.
void TfrmEmissaoNota::FormShow()
{
    TURXfrmAncestralVEK::FormShow();
    m_estado->ItensConfirmados = false;
    lblInclusaoEdicaoEmAndamento->hide();
    pgc1->setCurrentIndex(0);
    const bool emissao = m_modo == ModoEmissao;
    static const char *kTitulos[] = {"..: Emissão Nota Fiscal", "..: Cancelamento Nota Fiscal", "..: Consulta de Nota Fiscal"};
    // The titles are in the order of the mode values, and qBound keeps an unexpected mode inside
    // the table: 5 is taken as 2.
    setWindowTitle(QString::fromUtf8(kTitulos[qBound(0, m_modo, 2)]));
    // Gives 6, 7 or 8, the same topics as the window's help button.
    dbgrdNotasCadastradas->setProperty("HelpContext", 6 + qBound(0, m_modo, 2));
    // The list's STATUS column looks its names up in the status table.
    if (TdmStatus *s = dmStatus(); s && !s->cdsStatus.ativo())
        Guarda("{2B7E4C91-5D3A-4F68-8E1B-6C9A0D2F4B73}", [s] { s->cdsStatus.abre(); });
    if (TdmNotaFiscal *nf = dmNotaFiscal())
        nf->FiltraNotas(m_modo == ModoCancelamento ? 2 : m_modo == ModoConsulta ? 3 : 0, {}, {});
    // Taken after the filter, so it tells whether this mode has invoices and not whether the table
    // has.
    const bool temNotas = Conjunto() && Conjunto()->ativo() && !Conjunto()->vazio();
    // The buttons that create and change invoices are shown in emission mode alone; the other two
    // modes put their own button in the bar.
    for (QWidget *b : {static_cast<QWidget *>(sBtnIncluir), static_cast<QWidget *>(sBtnlExcluirComMensagem),
                       static_cast<QWidget *>(sBtnEditar), static_cast<QWidget *>(sBtnSalvar),
                       static_cast<QWidget *>(sBtnCancelar), static_cast<QWidget *>(btnRecuperarNota),
                       static_cast<QWidget *>(medtRecuperaNota), static_cast<QWidget *>(sBtnReimprimirNF),
                       static_cast<QWidget *>(sBtnReimprimirDAE)})
        b->setVisible(emissao);
    if (QWidget *r = findChild<QWidget *>(QStringLiteral("lblRecuperaNota")))
        r->setVisible(emissao);
    sBtnCancelarNotaEmitida->setVisible(m_modo == ModoCancelamento);
    sBtnConsultaNotaFiscal->setVisible(m_modo == ModoConsulta);
    // The mode's own button takes the include button's place.
    if (auto *topo = qobject_cast<QHBoxLayout *>(pnlBaseBotosAncestralVEK->layout())) {
        // Inserting a widget that is already in the layout moves it, so showing the window again
        // does not add a second entry.
        if (m_modo == ModoCancelamento)
            topo->insertWidget(0, sBtnCancelarNotaEmitida);
        else if (m_modo == ModoConsulta)
            topo->insertWidget(0, sBtnConsultaNotaFiscal);
    }
    habilitaBotoesNotaGravada(temNotas);
    sBtnConsultaNotaFiscal->setEnabled(temNotas);
    if (emissao) {
        // The window can be shown more than once with the same state object, so an item edit left
        // open by an earlier showing is forgotten here and the final buttons are released.
        m_estado->EdicaoEmAndamento = false;
        sBtnEmitirNota->setEnabled(true);
        sBtnGravar->setEnabled(true);
        m_estado->AcaoItem = 0;
        LimpaEdits();
        LiberaCamposObrigatorios();
    }
    MostraSomenteLista();
    // In the other modes the recovery box is hidden, so the count of issued invoices is not asked
    // for.
    if (emissao)
        HabilitaRecuperacao();
    dbgrdNotasCadastradas->setFocus();
}
