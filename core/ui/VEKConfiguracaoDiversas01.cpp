/*
 * Runs the general settings window, from loading the stored parameters to saving them, testing the
 * database and services, and cleaning the base. FormShow first fills the values that loading
 * depends on, the local IP and the default backup folder, then loads the parameters and the
 * service hosts into the widgets. The widgets hold the edits until btnSalvarClick gathers them
 * over the stored settings, writes both stores and ends the program. The service grid mirrors
 * m_servicos row by row, and that list is formed anew from the host boxes at each edit. Two flags,
 * m_testeEmAndamento and m_limpezaEmAndamento, guard the window while long work pumps events.
 */
#include "VEKConfiguracaoDiversas01.h"
#include "Espera.h"
#include "VEKSelecionaArquivo.h"
#include "core/VEKConfiguracaoSistemaRN.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKUtils.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include "platform/system/Rede.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QScopeGuard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vek;
using ui::CursorEspera;

namespace {

// Parts the sentences inside the message boxes; the longer memo texts use plain "\n" instead.
const QString kQuebra = QStringLiteral("\n\r");

// Builds a titled box of radio buttons whose group ids are the positions in itens. Those ids are
// what the parameters store as text, so changing the order of the items changes the meaning of
// values already saved.
QGroupBox *grupoRadios(QWidget *pai, const char *nome, const QString &titulo, const QStringList &itens,
                       QButtonGroup *&grupo)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(QLatin1String(nome));
    auto *l = new QVBoxLayout(g);
    // The group is a child of the box, so it lives as long as the buttons it holds and the caller
    // frees nothing.
    grupo = new QButtonGroup(g);
    for (int i = 0; i < itens.size(); ++i) {
        auto *r = new QRadioButton(itens[i], g);
        // The id is given explicitly because QButtonGroup would otherwise number the buttons with
        // negative ids of its own, and defineIndice and indiceComoTexto could not work by
        // position.
        grupo->addButton(r, i);
        l->addWidget(r);
    }
    return g;
}

// The index the stored text gives; a text that is not an integer is a
// corrupt parameters table.
int indiceDe(const QString &texto)
{
    // Blanks around the number are accepted, so " 2 " gives 2, while an empty text fails the
    // conversion and throws like any other non-number. CarregaConfiguracao catches the exception
    // and tells the user.
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(("'" + texto + "' is not a valid integer value").toStdString());
    return v;
}

// Checks the button with this id. An id that no button has, such as -1, clears the whole group
// instead, which AtualizaBackupAutomatico uses to show that there is no choice.
void defineIndice(QButtonGroup *grupo, int indice)
{
    if (QAbstractButton *b = grupo->button(indice)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the loop and put back afterwards.
    grupo->setExclusive(false);
    for (QAbstractButton *b : grupo->buttons())
        b->setChecked(false);
    grupo->setExclusive(true);
}

// The reverse of indiceDe. With nothing checked checkedId() is -1, which is raised to 0, so a
// cleared group is stored as "0" and can be read back as a valid index.
QString indiceComoTexto(const QButtonGroup *grupo)
{
    return QString::number(std::max(0, grupo->checkedId()));
}

// Draws the colored dot for a status letter. A letter other than S, N or L, the empty text
// included, gives the gray one.
QIcon iconeStatus(const QString &ativo)
{
    // green available, red unavailable, yellow being tested, gray not tested
    QColor cor(Qt::gray);
    if (ativo == QLatin1String("S"))
        cor = QColor(0x2E, 0xA0, 0x43);
    else if (ativo == QLatin1String("N"))
        cor = QColor(0xD0, 0x30, 0x30);
    else if (ativo == QLatin1String("L"))
        cor = QColor(0xE8, 0xC0, 0x20);
    // The circle is 12 pixels wide inside a 14 pixel square, which leaves a one pixel margin so
    // the smoothed outline is not cut at the edges.
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setBrush(cor);
    pintor.setPen(cor.darker(130));
    pintor.drawEllipse(1, 1, 12, 12);
    return QIcon(p);
}

} // namespace

namespace {

// A path box filled only through its "Pesquisar": it looks read-only, takes
// no caret and says where the path comes from, so typing is not lost in
// silence.
void caminhoSomenteLeitura(QLineEdit *caixa)
{
    caixa->setReadOnly(true);
    caixa->setFocusPolicy(Qt::NoFocus);
    QPalette p = caixa->palette();
    // The box takes the window's background color in place of the white of an editable field; the
    // change is made on a copy of the palette and set back on this box alone.
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    caixa->setPalette(p);
    caixa->setPlaceholderText(QStringLiteral("Escolha com o botão \"Pesquisar\""));
    caixa->setToolTip(QStringLiteral("Somente leitura: escolha com o botão \"Pesquisar\"."));
}

} // namespace

// Creates the pages, connects the signals and gives the replaceable functions their real versions.
// No stored value is read here: the widgets get theirs in FormShow, so the checks set below are
// only starting states.
TfrmConfiguracoes01::TfrmConfiguracoes01(QWidget *parent) : TURXfrmAncestralVEK(parent)
{
    setObjectName(QStringLiteral("frmConfiguracoes01"));
    setWindowTitle(QStringLiteral("..: Configurações Gerais"));
    setProperty("HelpContext", 90);
    // The window edits a settings object; the parameters table is its data
    // source only for the base window's sake.
    auto *cdsParametros = new dataset::ConjuntoDados(QStringLiteral("cdsParametros"), this);
    // Without a data module the dataset keeps its SQL but gets no provider, so the window can
    // still be built.
    if (TdmPrincipal *dm = dmPrincipal())
        cdsParametros->defineProvedor(dm->Provedor());
    cdsParametros->defineSql(QStringLiteral("SELECT * FROM PARAMETROS ORDER BY CAMPO"));
    dsAncestral->defineConjunto(cdsParametros);
    // A settings form, not a record list: no record controls.
    pnlBaseBotosAncestralVEK->hide();
    pnlBaseBotosAncestralVEK->setEnabled(false);
    pnlAncestralVEK_Base_Pesquisa->hide();
    pnlAncestralVEK_Base_Pesquisa->setEnabled(false);
    for (QToolButton *b : {sBtnPrimeiro, sBtnAnterior, sBtnProximo, sBtnUltimo}) {
        b->hide();
        b->setEnabled(false);
    }

    auto *layout = new QVBoxLayout(AreaCliente());
    pgc1 = new QTabWidget(AreaCliente());
    pgc1->setObjectName(QStringLiteral("pgc1"));
    pgc1->setUsesScrollButtons(false); // every page caption in view
    layout->addWidget(pgc1, 1);
    // Adds a page to pgc1 and returns it. A help number of 0 means that the page gets no
    // HelpContext property of its own, as with the connectivity and clean-up pages.
    auto pagina = [this](const char *nome, const QString &titulo, int ajuda) {
        auto *w = new QWidget(pgc1);
        w->setObjectName(QLatin1String(nome));
        if (ajuda)
            w->setProperty("HelpContext", ajuda);
        pgc1->addTab(w, titulo);
        return w;
    };

    // ---- backup
    tsBackup = pagina("tsBackup", QStringLiteral("Configurações Backup"), 91);
    auto *lBackup = new QVBoxLayout(tsBackup);
    grpDiretorioBkp = new QGroupBox(QStringLiteral("Diretório para o backup:."), tsBackup);
    grpDiretorioBkp->setObjectName(QStringLiteral("grpDiretorioBkp"));
    auto *lDir = new QHBoxLayout(grpDiretorioBkp);
    edtDiretorioBkp = new QLineEdit(grpDiretorioBkp);
    edtDiretorioBkp->setObjectName(QStringLiteral("edtDiretorioBkp"));
    edtDiretorioBkp->setReadOnly(true);
    btnPesquisar = new QPushButton(QStringLiteral("Pesquisar"), grpDiretorioBkp);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    lDir->addWidget(edtDiretorioBkp, 1);
    lDir->addWidget(btnPesquisar);
    caminhoSomenteLeitura(edtDiretorioBkp);
    lBackup->addWidget(grpDiretorioBkp);
    grpDataUltimoBkp = new QGroupBox(QStringLiteral("Data do último backup:."), tsBackup);
    grpDataUltimoBkp->setObjectName(QStringLiteral("grpDataUltimoBkp"));
    auto *lUltimo = new QHBoxLayout(grpDataUltimoBkp);
    edtDataUltimoBkp = new QLineEdit(grpDataUltimoBkp);
    edtDataUltimoBkp->setObjectName(QStringLiteral("edtDataUltimoBkp"));
    // Display only: MontaParametros does not read this box, so the stored date survives a save.
    edtDataUltimoBkp->setEnabled(false);
    lUltimo->addWidget(edtDataUltimoBkp);
    lBackup->addWidget(grpDataUltimoBkp);
    // Não has id 0 and Sim has id 1. AtualizaBackupAutomatico tests for 1, so the order of these
    // two items must stay.
    rgBkpAutomatico = grupoRadios(tsBackup, "rgBkpAutomatico", QStringLiteral("Realizar Backup Automaticamente?"),
                                  {QStringLiteral("Não"), QStringLiteral("Sim")}, bgBkpAutomatico);
    rgMomentoBkpAutomatico =
        grupoRadios(tsBackup, "rgMomentoBkpAutomatico", QStringLiteral("Efetuar backup:. "),
                    {QStringLiteral("Iniciar sistema"), QStringLiteral("Finalizar sistema")}, bgMomentoBkpAutomatico);
    // The ids run from 0 for each execution to 4 for monthly, so a stored "2" selects
    // Semanalmente.
    rgFrequencia = grupoRadios(tsBackup, "rgFrequencia", QStringLiteral("Frequência:."),
                               {QStringLiteral("Em cada execução do sistema"), QStringLiteral("Diariamente"),
                                QStringLiteral("Semanalmente"), QStringLiteral("Quinzenalmente"),
                                QStringLiteral("Mensalmente")},
                               bgFrequencia);
    // Still carrying their values, no longer shown.
    for (QGroupBox *g : {rgBkpAutomatico, rgMomentoBkpAutomatico, rgFrequencia}) {
        // Hidden groups still belong to the load and save cycle: CarregaConfiguracao sets them and
        // MontaParametros writes them back.
        g->hide();
        lBackup->addWidget(g);
    }
    btnDefault = new QPushButton(QStringLiteral("Configuração Padrão"), tsBackup);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    auto *lPadrao = new QHBoxLayout;
    lPadrao->addStretch(1);
    lPadrao->addWidget(btnDefault);
    lBackup->addLayout(lPadrao);
    lBackup->addStretch(1);

    // ---- database
    tsEscolheBase = pagina("tsEscolheBase", QStringLiteral("Seleção de Base de Dados"), 92);
    auto *lBase = new QVBoxLayout(tsEscolheBase);
    chkSelecionaBase = new QCheckBox(QStringLiteral("Base Local"), tsEscolheBase);
    chkSelecionaBase->setObjectName(QStringLiteral("chkSelecionaBase"));
    chkSelecionaBase->setChecked(true);
    lBase->addWidget(chkSelecionaBase);
    pnlBaseLocal = new QWidget(tsEscolheBase);
    pnlBaseLocal->setObjectName(QStringLiteral("pnlBaseLocal"));
    auto *lLocal = new QFormLayout(pnlBaseLocal);
    dirlstPastas = new QLineEdit(pnlBaseLocal);
    dirlstPastas->setObjectName(QStringLiteral("dirlstPastas"));
    dirlstPastas->setReadOnly(true);
    lLocal->addRow(QStringLiteral("Pasta:."), dirlstPastas);
    fllstListaArquivos = new QListWidget(pnlBaseLocal);
    fllstListaArquivos->setObjectName(QStringLiteral("fllstListaArquivos"));
    fllstListaArquivos->setMaximumHeight(90);
    lLocal->addRow(QStringLiteral("Arquivos (*.gdb):."), fllstListaArquivos);
    lBase->addWidget(pnlBaseLocal);
    pnlBaseRede = new QWidget(tsEscolheBase);
    pnlBaseRede->setObjectName(QStringLiteral("pnlBaseRede"));
    auto *lRede = new QFormLayout(pnlBaseRede);
    edtIP = new QLineEdit(pnlBaseRede);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    // Fifteen characters are exactly the length of the longest dotted IPv4 address, four groups of
    // three digits and three dots.
    edtIP->setMaxLength(15);
    lRede->addRow(QStringLiteral("IP Servidor de base:."), edtIP);
    edtCaminhoAlias = new QLineEdit(pnlBaseRede);
    edtCaminhoAlias->setObjectName(QStringLiteral("edtCaminhoAlias"));
    edtCaminhoAlias->setMaxLength(60);
    lRede->addRow(QStringLiteral("Alias / Caminho Completo do Arquivo"), edtCaminhoAlias);
    // Read back as text when testing and saving, so an emptied box counts as a missing port and
    // not as port 0.
    edtPorta = new QSpinBox(pnlBaseRede);
    edtPorta->setObjectName(QStringLiteral("edtPorta"));
    edtPorta->setRange(0, 100000);
    edtPorta->setMaximumWidth(110);
    lRede->addRow(QStringLiteral("Porta:."), edtPorta);
    lBase->addWidget(pnlBaseRede);
    btnTestarConexao = new QPushButton(QStringLiteral("Testar Conexão"), tsEscolheBase);
    btnTestarConexao->setObjectName(QStringLiteral("actTestarConexao"));
    auto *lTeste = new QHBoxLayout;
    lTeste->addStretch(1);
    lTeste->addWidget(btnTestarConexao);
    lBase->addLayout(lTeste);
    lBase->addStretch(1);

    // ---- transmitter
    ts1 = pagina("ts1", QStringLiteral("Transmissão de Arquivos"), 93);
    auto *lTrans = new QVBoxLayout(ts1);
    auto *grpCorvix = new QGroupBox(QStringLiteral("Diretório do CORVIX:. "), ts1);
    auto *lCorvix = new QHBoxLayout(grpCorvix);
    edtCaminhoCorvix = new QLineEdit(grpCorvix);
    edtCaminhoCorvix->setObjectName(QStringLiteral("edtCaminhoCorvix"));
    edtCaminhoCorvix->setReadOnly(true);
    btn1 = new QPushButton(QStringLiteral("Pesquisar"), grpCorvix);
    btn1->setObjectName(QStringLiteral("btn1"));
    lCorvix->addWidget(edtCaminhoCorvix, 1);
    lCorvix->addWidget(btn1);
    caminhoSomenteLeitura(edtCaminhoCorvix);
    lTrans->addWidget(grpCorvix);
    lTrans->addStretch(1);

    // ---- login
    ts2 = pagina("ts2", QStringLiteral("Multi-Usuários"), 94);
    auto *lLogin = new QVBoxLayout(ts2);
    rgSolicitarLogin = grupoRadios(ts2, "rgSolicitarLogin", QStringLiteral("Solicitar login ao entrar no sistema?"),
                                   {QStringLiteral("Não"), QStringLiteral("Sim")}, bgSolicitarLogin);
    // Sim is the state until the stored value is loaded, and it stays if loading fails before
    // reaching this field.
    bgSolicitarLogin->button(1)->setChecked(true);
    lLogin->addWidget(rgSolicitarLogin);
    lLogin->addStretch(1);

    // ---- addresses
    ts3 = pagina("ts3", QStringLiteral("Teste de Conectividade"), 0);
    auto *lConect = new QVBoxLayout(ts3);
    grpEnderecosServicos = new QGroupBox(QStringLiteral("Endereços dos serviços:. "), ts3);
    grpEnderecosServicos->setObjectName(QStringLiteral("grpEnderecosServicos"));
    auto *lEnderecos = new QGridLayout(grpEnderecosServicos);
    int posicaoEndereco = 0;
    // Adds a labeled box to the grid, two pairs to a line, and returns the box. The label is tied
    // to it only as its buddy, which is how mostraEnderecos later finds the label of the
    // pre-production host.
    auto endereco = [&](const char *nome, const QString &rotulo, const QString &dica) {
        auto *e = new QLineEdit(grpEnderecosServicos);
        e->setObjectName(QLatin1String(nome));
        e->setMaxLength(200);
        e->setPlaceholderText(dica);
        auto *l = new QLabel(rotulo, grpEnderecosServicos);
        l->setBuddy(e);
        const int linha = posicaoEndereco / 2, coluna = (posicaoEndereco % 2) * 2;
        lEnderecos->addWidget(l, linha, coluna);
        lEnderecos->addWidget(e, linha, coluna + 1);
        ++posicaoEndereco;
        return e;
    };
    // The calls fill the grid from left to right, so their order is the order on screen. The hint
    // shows the form expected: the news and help servers carry their scheme, the other hosts do
    // not.
    edtHostInternet = endereco("edtHostInternet", QStringLiteral("Serviços (Internet):."), QStringLiteral("servidor[:porta]"));
    edtHostIntranet = endereco("edtHostIntranet", QStringLiteral("Serviços (Intranet):."), QStringLiteral("servidor[:porta]"));
    edtServidorNoticias =
        endereco("edtServidorNoticias", QStringLiteral("Notícias:."), QStringLiteral("https://servidor[:porta]"));
    edtHostWebIntranet =
        endereco("edtHostWebIntranet", QStringLiteral("Portal (Intranet):."), QStringLiteral("servidor[:porta]"));
    edtServidorAjuda = endereco("edtServidorAjuda", QStringLiteral("Ajuda:."), QStringLiteral("https://servidor[:porta]"));
    edtHostTeste = endereco("edtHostTeste", QStringLiteral("Pré-produção:."), QStringLiteral("servidor[:porta]"));
    lEnderecos->setColumnStretch(1, 1);
    lEnderecos->setColumnStretch(3, 1);
    lConect->addWidget(grpEnderecosServicos);
    auto *legenda = new QHBoxLayout;
    // The legend uses buttons as plain labels with an icon: flat, without focus and connected to
    // nothing. The letters are the same ones that the rows keep in ATIVO.
    for (const auto &[ativo, texto] : {std::pair{"S", "Ativo"}, std::pair{"L", "Em Análise"}, std::pair{"N", "Indisponível"}}) {
        auto *b = new QPushButton(iconeStatus(QLatin1String(ativo)), QString::fromUtf8(texto), ts3);
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        legenda->addWidget(b);
    }
    legenda->addStretch(1);
    PngSpeedButton2 = new QPushButton(QStringLiteral("Verifica Status"), ts3);
    PngSpeedButton2->setObjectName(QStringLiteral("PngSpeedButton2"));
    legenda->addWidget(PngSpeedButton2);
    lConect->addLayout(legenda);
    // Starts without rows; mostraServicos sizes it to m_servicos. Column 0 shows only the dot and
    // keeps the status letter as item data.
    dbgrdStatusWebService = new QTableWidget(0, 4, ts3);
    dbgrdStatusWebService->setObjectName(QStringLiteral("dbgrdStatusWebService"));
    dbgrdStatusWebService->setHorizontalHeaderLabels(
        {QStringLiteral("Status"), QStringLiteral("Protocolo"), QStringLiteral("Descrição"), QStringLiteral("Url")});
    dbgrdStatusWebService->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdStatusWebService->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdStatusWebService->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdStatusWebService->verticalHeader()->hide();
    dbgrdStatusWebService->horizontalHeader()->setStretchLastSection(true);
    dbgrdStatusWebService->setColumnWidth(0, 55);
    dbgrdStatusWebService->setColumnWidth(1, 75);
    dbgrdStatusWebService->setColumnWidth(2, 250);
    lConect->addWidget(dbgrdStatusWebService, 2);
    mmo1 = new QPlainTextEdit(ts3);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setReadOnly(true);
    lConect->addWidget(mmo1, 1);
    // Puts half a second between the click and the test. The timer repeats by default, so
    // tmrVerificaTimer has to stop it.
    tmrVerifica = new QTimer(this);
    tmrVerifica->setObjectName(QStringLiteral("tmrVerifica"));
    tmrVerifica->setInterval(500);

    // ---- clean-up
    ts4 = pagina("ts4", QStringLiteral("Limpeza Base"), 0);
    auto *lLimpeza = new QVBoxLayout(ts4);
    auto *grpLimpeza = new QGroupBox(QStringLiteral("Limpeza e desfragmentação de base:. "), ts4);
    auto *lGrp = new QVBoxLayout(grpLimpeza);
    auto *explica = new QLabel(
        QStringLiteral("Este procedimento tem por finalidade excluir notas emitidas há mais de 90 dias, liberando espaço "
                       "e melhorando o desempenho da sua base de dados. Escolha um melhor horário de acordo com suas "
                       "necessidades e solicite que todos os usuários conectados realizem o processo de fechar o "
                       "programa."),
        grpLimpeza);
    explica->setWordWrap(true);
    lGrp->addWidget(explica);
    jvxpbExportarNF = new QProgressBar(grpLimpeza);
    jvxpbExportarNF->setObjectName(QStringLiteral("jvxpbExportarNF"));
    lGrp->addWidget(jvxpbExportarNF);
    lblExpurgoPDF = new QLabel(grpLimpeza);
    lblExpurgoPDF->setObjectName(QStringLiteral("lblExpurgoPDF"));
    lblExpurgoXML = new QLabel(grpLimpeza);
    lblExpurgoXML->setObjectName(QStringLiteral("lblExpurgoXML"));
    for (QLabel *l : {lblExpurgoPDF, lblExpurgoXML}) {
        l->setWordWrap(true);
        // Selectable, so the user can copy the folder path out of the label.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lGrp->addWidget(l);
    }
    pbtbtnLimpezaDeBase = new QPushButton(QStringLiteral("Limpeza de Base"), grpLimpeza);
    pbtbtnLimpezaDeBase->setObjectName(QStringLiteral("pbtbtnLimpezaDeBase"));
    auto *lBotao = new QHBoxLayout;
    lBotao->addStretch(1);
    lBotao->addWidget(pbtbtnLimpezaDeBase);
    lGrp->addLayout(lBotao);
    lLimpeza->addWidget(grpLimpeza);
    lLimpeza->addStretch(1);

    // Placed in the base window's lower panel and not on a page, so it serves all pages. The
    // clean-up disables that panel and with it this button.
    btnSalvar = new QPushButton(QStringLiteral("&Salvar Configurações"), pnlAncestralBase);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSalvar->setDefault(true);
    m_layoutBaseEsquerda->addWidget(btnSalvar);

    connect(btnPesquisar, &QPushButton::clicked, this, [this] { Executa([this] { btnPesquisarClick(); }); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { Executa([this] { btnDefaultClick(); }); });
    // Uses clicked, which fires for the user but not for setChecked. CarregaConfiguracao can
    // therefore set the box without starting a second load that would overwrite the fields.
    connect(chkSelecionaBase, &QCheckBox::clicked, this, [this] { Executa([this] { chkSelecionaBaseClick(); }); });
    connect(btnTestarConexao, &QPushButton::clicked, this, [this] { Executa([this] { actTestarConexaoExecute(); }); });
    connect(btn1, &QPushButton::clicked, this, [this] { Executa([this] { btn1Click(); }); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { Executa([this] { btnSalvarClick(); }); });
    // The overload without arguments is named because start also takes a number of milliseconds,
    // and the signal's checked flag must not end up there. Another click while the timer waits
    // starts the wait again.
    connect(PngSpeedButton2, &QPushButton::clicked, tmrVerifica, qOverload<>(&QTimer::start));
    connect(tmrVerifica, &QTimer::timeout, this, [this] { Executa([this] { tmrVerificaTimer(); }); });
    connect(dbgrdStatusWebService, &QTableWidget::itemSelectionChanged, this, [this] { dbgrdStatusWebServiceCellClick(); });
    // textEdited reports typing only. Filling the boxes in mostraEnderecos does not rebuild the
    // list once per box; FormShow calls mostraServicos once when all are filled.
    for (QLineEdit *e : {edtHostInternet, edtHostIntranet, edtHostWebIntranet, edtHostTeste, edtServidorNoticias,
                         edtServidorAjuda})
        connect(e, &QLineEdit::textEdited, this, [this] { mostraServicos(); });
    connect(pbtbtnLimpezaDeBase, &QPushButton::clicked, this, [this] { Executa([this] { pbtbtnLimpezaDeBaseClick(); }); });
    // idClicked also comes from the user alone, so code that checks a button of this group has to
    // call AtualizaBackupAutomatico itself, as btnDefaultClick and CarregaTela do.
    connect(bgBkpAutomatico, &QButtonGroup::idClicked, this, [this] { AtualizaBackupAutomatico(); });
    connect(actAncestralAjuda, &QAction::triggered, this, [] { SolicitaAjuda(); });

    // These functions are members so that a caller can replace them after construction. The code
    // that uses them treats an empty one as no answer: no folder, no file, no administrator or no
    // reply.
    EscolhePasta = [this](const QString &titulo, const QString &inicial) {
        return SelecionaPasta(titulo, inicial, this);
    };
    EscolheTransmissor = [this](const QString &inicial) {
        // The chooser opens with the file name CORVIX already joined to the starting folder.
        return SelecionaArquivo(QDir(inicial).filePath(QStringLiteral("CORVIX")),
                                QStringLiteral("Aplicativos URXQK (CORVIX.EXE CORVIX)"), QString(), this);
    };
    EncerraPrograma = [] { QCoreApplication::quit(); };
    // Asks the database whether at least one user has profile 1. Without a data module the answer
    // is no, which makes btnSalvarClick refuse to turn the login on.
    ExisteAdministrador = [] {
        TdmPrincipal *dm = dmPrincipal();
        return dm && dm->RetornaValorConsulta(QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE COD_PERFIL = 1"),
                                              qint64(0))
                             .inteiro() > 0;
    };
    VerificaURL = [](const QString &endereco, bool seguro) {
        return TConfiguracaoSistemaRN().VerificaURL(endereco, seguro);
    };
    resize(980, 560);
}

TfrmConfiguracoes01::~TfrmConfiguracoes01() = default;

// Returns the Backup folder beneath the program folder in native separators, creating it on the
// way. An existing folder is left as it is.
QString TfrmConfiguracoes01::RetornaDiretorioBackupPadrao()
{
    const QString pasta = sys::caminhoNaPasta(QStringLiteral("Backup"));
    QDir().mkpath(pasta);
    return QDir::toNativeSeparators(pasta);
}

// The order matters. The local IP and the default folder are needed by CarregaTela, which compares
// the stored server with the first and fills an empty backup folder with the second. The host
// boxes must be filled before mostraServicos forms the addresses from them.
void TfrmConfiguracoes01::FormShow()
{
    pgc1->setCurrentIndex(0);
    mostraBaseLocal();
    m_ipLocal = RetornaIPLocal();
    m_diretorioPadrao = RetornaDiretorioBackupPadrao();
    CarregaTela();
    mostraEnderecos();
    mostraServicos();
    // The bar and the two folder labels belong to one clean-up, so a window shown again does not
    // carry the result of an earlier run.
    jvxpbExportarNF->reset();
    lblExpurgoPDF->clear();
    lblExpurgoXML->clear();
    lblExpurgoPDF->hide();
    lblExpurgoXML->hide();
}

// The base window decides first, and a running clean-up can then only turn its answer into a
// refusal, never into a permission.
void TfrmConfiguracoes01::FormCloseQuery(bool &podeFechar)
{
    TURXfrmAncestralVEK::FormCloseQuery(podeFechar);
    // A clean-up that started runs to its end, with the window showing it.
    if (m_limpezaEmAndamento)
        podeFechar = false;
}

// Lists the database files of the Dados folder and selects one. It reads the folder again at each
// call, so files that came or went since the last call are taken into account.
void TfrmConfiguracoes01::mostraBaseLocal()
{
    const QString pasta = sys::caminhoNaPasta(QStringLiteral("Dados"));
    dirlstPastas->setText(QDir::toNativeSeparators(pasta));
    fllstListaArquivos->clear();
    const QStringList arquivos =
        QDir(pasta).entryList({QStringLiteral("*.gdb"), QStringLiteral("*.GDB")}, QDir::Files, QDir::Name);
    fllstListaArquivos->addItems(arquivos);
    // This match ignores case, so a file named vekoffline.gdb is found as well.
    const auto padrao = fllstListaArquivos->findItems(QStringLiteral("VEKOFFLINE.GDB"), Qt::MatchFixedString);
    // Without the usual file the first one is selected. In an empty list row 0 does not exist, so
    // there is no current item and arquivoBaseSelecionado gives an empty text.
    fllstListaArquivos->setCurrentRow(padrao.isEmpty() ? 0 : fllstListaArquivos->row(padrao.first()));
}

// Joins the folder shown with the selected file name. An empty result means that nothing is
// selected, which the connection test reports as a field not filled in.
QString TfrmConfiguracoes01::arquivoBaseSelecionado() const
{
    const QListWidgetItem *item = fllstListaArquivos->currentItem();
    return item ? QDir::toNativeSeparators(QDir(dirlstPastas->text()).filePath(item->text())) : QString();
}

// The second call reads which automatic backup button is checked, so it has to come after the load
// that checks it.
void TfrmConfiguracoes01::CarregaTela()
{
    CarregaConfiguracao(0);
    AtualizaBackupAutomatico();
}

// Fills the network fields from stored settings, or with starting values when no server address is
// stored: this machine's IP, port 3050 and the alias VEK. The address alone decides, so a stored
// port or path without an address is not shown.
void TfrmConfiguracoes01::preencheRede(const TParametros &p)
{
    if (!p.IpServidor().isEmpty()) {
        edtIP->setText(p.IpServidor());
        // A stored port that is not a number becomes 0.
        edtPorta->setValue(p.Porta().toInt());
        edtCaminhoAlias->setText(p.CaminhoBanco());
    } else {
        edtIP->setText(m_ipLocal);
        edtPorta->setValue(3050);
        edtCaminhoAlias->setText(QStringLiteral("VEK"));
    }
}

void TfrmConfiguracoes01::limpaRede()
{
    edtIP->clear();
    edtPorta->setValue(0);
    // Setting the value to 0 would leave "0" on screen; clear() then empties the visible text,
    // which is what the test and the save read.
    edtPorta->clear();
    edtCaminhoAlias->clear();
}

// Mode 0 loads the whole window from the stored settings. Modes 1 and 2 follow a click on the Base
// Local box and touch only the database fields: 1 empties the network side and lists the local
// files, 2 empties the local side and fills the network one.
void TfrmConfiguracoes01::CarregaConfiguracao(int modo)
{
    if (modo == 1) {
        limpaRede();
        mostraBaseLocal();
        return;
    }
    if (modo == 2) {
        dirlstPastas->clear();
        fllstListaArquivos->clear();
        std::unique_ptr<TParametros> p;
        try {
            p = TConfiguracaoSistemaRN().ObtemConfiguracaoSistema();
        } catch (const std::exception &) {
            // Settings that cannot be read do not block the switch to a network base: an empty
            // object takes their place and the user can type the server by hand.
            p = std::make_unique<TParametros>();
        }
        preencheRede(*p);
        return;
    }
    try {
        std::unique_ptr<TParametros> p = TConfiguracaoSistemaRN().ObtemConfiguracaoSistema();
        // indiceDe throws on a value that is not an integer, which ends the load at that field:
        // those before it already show the stored values, those after it keep what they had. A
        // number without a button, such as "9", does not throw and leaves the group unchecked.
        defineIndice(bgBkpAutomatico, indiceDe(p->RealizarBackupAutomatico()));
        defineIndice(bgMomentoBkpAutomatico, indiceDe(p->QuandoRealizarBackup()));
        defineIndice(bgFrequencia, indiceDe(p->IntervaloBackup()));
        edtDiretorioBkp->setText(p->DiretorioBackup().isEmpty() ? m_diretorioPadrao : p->DiretorioBackup());
        edtDataUltimoBkp->setText(p->UltimoBackup());
        const QString ip = p->IpServidor().trimmed();
        // The base is local when the stored address equals the IP found in FormShow or when
        // ehEstaMaquina accepts it; any other address opens the network side.
        const bool local = ip == m_ipLocal || sys::ehEstaMaquina(ip, m_ipLocal);
        // setChecked does not fire the clicked handler, so the panels and fields that go with the
        // choice are set here by hand.
        chkSelecionaBase->setChecked(local);
        pnlBaseLocal->setEnabled(local);
        pnlBaseRede->setEnabled(!local);
        if (local) {
            mostraBaseLocal();
            limpaRede();
        } else {
            preencheRede(*p);
        }
        edtCaminhoCorvix->setText(p->CaminhoCORVIX());
        defineIndice(bgSolicitarLogin, indiceDe(p->SolicitarLoginLocal()));
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{ECCFE889-E73F-4C5C-A8CA-CEB824266920}", MensagemDe(e));
        dialogs::MessageDlg(QStringLiteral("A base encontra-se corrompida."), dialogs::Tipo::Erro, dialogs::Ok);
    }
}

// Enables the panel of the chosen side and reloads the database fields. What was typed on the side
// being left is dropped: going back to the network shows the stored server again.
void TfrmConfiguracoes01::chkSelecionaBaseClick()
{
    const bool local = chkSelecionaBase->isChecked();
    pnlBaseLocal->setEnabled(local);
    pnlBaseRede->setEnabled(!local);
    CarregaConfiguracao(local ? 1 : 2);
}

void TfrmConfiguracoes01::AtualizaBackupAutomatico()
{
    if (bgBkpAutomatico->checkedId() == 1) {
        // The list type is written out because the pointers are of different classes and the
        // compiler could not deduce a common one.
        for (QWidget *w : std::initializer_list<QWidget *>{edtDiretorioBkp, rgMomentoBkpAutomatico, rgFrequencia,
                                                            btnPesquisar})
            w->setEnabled(true);
        return;
    }
    // "Não": the folder stays editable, the schedule has no choice.
    edtDiretorioBkp->clear();
    // No button has id -1, so both groups are cleared. indiceComoTexto later turns that into "0"
    // for each of them when saving.
    defineIndice(bgMomentoBkpAutomatico, -1);
    defineIndice(bgFrequencia, -1);
    rgMomentoBkpAutomatico->setEnabled(false);
    rgFrequencia->setEnabled(false);
    edtDiretorioBkp->setEnabled(true);
}

// Sets automatic backup on, at the end of the program and in each execution, which a save stores
// as "1", "1" and "0". Nothing is written until the user saves.
void TfrmConfiguracoes01::btnDefaultClick()
{
    edtDiretorioBkp->setText(m_diretorioPadrao.isEmpty() ? RetornaDiretorioBackupPadrao() : m_diretorioPadrao);
    // Sim must be checked before the call below: with Não still checked, AtualizaBackupAutomatico
    // would empty the folder just filled in and disable the two schedule groups.
    bgBkpAutomatico->button(1)->setChecked(true);
    AtualizaBackupAutomatico();
    bgMomentoBkpAutomatico->button(1)->setChecked(true);
    bgFrequencia->button(0)->setChecked(true);
}

void TfrmConfiguracoes01::btnPesquisarClick()
{
    const QString pasta =
        EscolhePasta ? EscolhePasta(QStringLiteral("DEFINA SEU DIRETÓRIO PADRÃO PARA BACKUP:."), edtDiretorioBkp->text())
                     : QString();
    if (!pasta.isEmpty())
        edtDiretorioBkp->setText(QDir::toNativeSeparators(pasta) + QDir::separator());
}

void TfrmConfiguracoes01::btn1Click()
{
    // The search starts in the program folder, whatever path is shown, and an empty answer leaves
    // that path alone.
    const QString arquivo = EscolheTransmissor ? EscolheTransmissor(sys::pastaPrograma()) : QString();
    if (!arquivo.isEmpty())
        edtCaminhoCorvix->setText(QDir::toNativeSeparators(arquivo));
}

// Tests the connection described on screen, saved or not, through a temporary object that is
// dropped afterwards. A local base takes this machine's IP, port 3050 and the selected file.
void TfrmConfiguracoes01::actTestarConexaoExecute()
{
    TParametros p;
    if (chkSelecionaBase->isChecked()) {
        p.SetIpServidor(m_ipLocal);
        p.SetPorta(QStringLiteral("3050"));
        p.SetCaminhoBanco(arquivoBaseSelecionado());
    } else {
        p.SetIpServidor(edtIP->text().trimmed());
        p.SetPorta(edtPorta->text().trimmed());
        p.SetCaminhoBanco(edtCaminhoAlias->text().trimmed());
    }
    // All three values are needed. The local side can fail here too, when no IP was found or no
    // database file is selected.
    if (p.IpServidor().isEmpty() || p.Porta().isEmpty() || p.CaminhoBanco().isEmpty()) {
        dialogs::MessageDlg(QStringLiteral("Os campos não foram devidamente preenchidos."), dialogs::Tipo::Aviso,
                            dialogs::Ok);
        return;
    }
    CursorEspera cursor;
    const bool ok = TConfiguracaoSistemaRN().TestaConexao(p);
    // The wait cursor is taken off before the result is shown, so it does not cover the message
    // box.
    cursor.restaura();
    if (ok)
        dialogs::MessageDlg(QStringLiteral("Banco conectado com sucesso!"), dialogs::Tipo::Informacao, dialogs::Ok);
    else
        dialogs::MessageDlg(QStringLiteral("Falha ao conectar ao banco selecionado."), dialogs::Tipo::Erro, dialogs::Ok);
}

// Gathers the screen into a settings object for btnSalvarClick and writes nothing itself. The
// caller owns the result.
std::unique_ptr<TParametros> TfrmConfiguracoes01::MontaParametros()
{
    // Over the stored settings: a new empty object would also empty the last
    // backup date and the online version, which this window does not edit.
    std::unique_ptr<TParametros> p;
    try {
        p = TConfiguracaoSistemaRN().ObtemConfiguracaoSistema();
    } catch (const std::exception &) {
        // If the stored settings cannot be read, the save still goes on from an empty object with
        // the values on screen.
        p = std::make_unique<TParametros>();
    }
    p->SetIntervaloBackup(indiceComoTexto(bgFrequencia));
    p->SetQuandoRealizarBackup(indiceComoTexto(bgMomentoBkpAutomatico));
    p->SetRealizarBackupAutomatico(indiceComoTexto(bgBkpAutomatico));
    const QString pasta = edtDiretorioBkp->text().trimmed();
    // An empty box is never stored as such: the default folder takes its place, worked out again
    // if FormShow left none.
    p->SetDiretorioBackup(pasta.isEmpty() ? (m_diretorioPadrao.isEmpty() ? RetornaDiretorioBackupPadrao() : m_diretorioPadrao)
                                          : pasta);
    if (chkSelecionaBase->isChecked()) {
        p->SetCaminhoBanco(arquivoBaseSelecionado());
        p->SetPorta(QStringLiteral("3050"));
        // The server address is stored even for a local base, because CarregaConfiguracao
        // recognizes a local base by comparing that address with this machine's.
        p->SetIpServidor(m_ipLocal.isEmpty() ? RetornaIPLocal() : m_ipLocal);
    } else {
        p->SetCaminhoBanco(edtCaminhoAlias->text().trimmed());
        p->SetPorta(edtPorta->text().trimmed());
        p->SetIpServidor(edtIP->text().trimmed());
    }
    p->SetCaminhoCORVIX(edtCaminhoCorvix->text());
    p->SetSolicitarLoginLocal(indiceComoTexto(bgSolicitarLogin));
    p->SetPrimeiraConfiguracao(QStringLiteral("False"));
    return p;
}

// Saves in a fixed order: the login check first, so that a refusal leaves both the INI and the
// parameters untouched, then the service hosts, then the parameters. The program is ended only
// when all of it worked.
void TfrmConfiguracoes01::btnSalvarClick()
{
    try {
        std::unique_ptr<TParametros> p = MontaParametros();
        // Users are counted only when the login is being asked for. Without an administrator a
        // required login could leave nobody able to manage the users.
        if (p->SolicitarLoginLocal() == QLatin1String("1") && !(ExisteAdministrador && ExisteAdministrador())) {
            dialogs::MessageDlg(
                QStringLiteral("Não existem usuários cadastrados com o perfil \"ADMINISTRADOR\" ") + kQuebra +
                    QStringLiteral("impedindo alterar a opção \"Solicitar login ao entrar no sistema\" para \"Sim\".") +
                    kQuebra +
                    QStringLiteral("Acesso o menu \"CADASTROS - USUÁRIOS - MANTER USUÁRIOS\" para cadastrar um usuário "
                                   "de perfil \"ADMINISTRADOR\"."),
                dialogs::Tipo::Aviso, dialogs::Ok);
            return;
        }
        // The service hosts go into the INI the callers read.
        EnderecosDaTela().grava(TdmPrincipal::CaminhoIni());
        // A false result is turned into an exception, so a refused save and one that throws end in
        // the same log entry and message.
        if (!TConfiguracaoSistemaRN().GravaConfiguracaoSistema(*p))
            throw std::runtime_error("GravaConfiguracaoSistema falhou");
        dialogs::MessageDlg(QStringLiteral("Configuração salva com sucesso.") + kQuebra +
                                QStringLiteral("Devido alteração nas configurações locais, será necessário finalizar a "
                                               "aplicação para que as mesmas entrem em vigor."),
                            dialogs::Tipo::Informacao, dialogs::Ok);
        // By default this asks the event loop to quit, which happens after the user has closed the
        // message above.
        if (EncerraPrograma)
            EncerraPrograma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{D8F1D75E-9A7B-4AE1-92FB-0D73C093815B}", MensagemDe(e));
        dialogs::MessageDlg(QStringLiteral("Falha no processo de salvar configuração."), dialogs::Tipo::Erro,
                            dialogs::Ok);
    }
}

// Loads the service hosts, keeps them in m_enderecos and shows them. The kept copy is what
// EnderecosDaTela falls back on for boxes left empty.
void TfrmConfiguracoes01::mostraEnderecos()
{
    m_enderecos = vek::EnderecosServicos::carrega();
    edtHostInternet->setText(m_enderecos.sequencia.hostInternet);
    edtHostIntranet->setText(m_enderecos.sequencia.hostIntranet);
    edtHostWebIntranet->setText(m_enderecos.sequencia.hostWebIntranet);
    edtHostTeste->setText(m_enderecos.sequencia.hostTeste);
    edtServidorNoticias->setText(m_enderecos.servidorNoticias);
    edtServidorAjuda->setText(m_enderecos.servidorAjuda);
    // Only a test build calls the pre-production host.
    edtHostTeste->setVisible(m_enderecos.sequencia.versaoTeste);
    // The label was not kept in a member, so it is searched for by its buddy; hiding only the box
    // would leave a caption without a field.
    for (QLabel *rotulo : grpEnderecosServicos->findChildren<QLabel *>())
        if (rotulo->buddy() == edtHostTeste)
            rotulo->setVisible(m_enderecos.sequencia.versaoTeste);
}

// Starts from the loaded addresses and replaces those whose box has text after trimming. Emptying
// a box therefore brings back the loaded host instead of storing an empty one, and values without
// a box, such as versaoTeste, pass through unchanged.
vek::EnderecosServicos TfrmConfiguracoes01::EnderecosDaTela() const
{
    vek::EnderecosServicos e = m_enderecos;
    const auto le = [](const QLineEdit *edit, QString &destino) {
        const QString v = edit->text().trimmed();
        if (!v.isEmpty())
            destino = v;
    };
    le(edtHostInternet, e.sequencia.hostInternet);
    le(edtHostIntranet, e.sequencia.hostIntranet);
    le(edtHostWebIntranet, e.sequencia.hostWebIntranet);
    le(edtHostTeste, e.sequencia.hostTeste);
    le(edtServidorNoticias, e.servidorNoticias);
    le(edtServidorAjuda, e.servidorAjuda);
    return e;
}

// Rebuilds the list and the grid together, so that grid row i always stands for m_servicos[i],
// which the test and the row details rely on. Test results of the former list are dropped, since
// they belonged to other addresses.
void TfrmConfiguracoes01::mostraServicos()
{
    // The addresses the program calls, formed from the hosts shown: what is
    // tested is what is used (the rows of TBWEB_SERVICE are not).
    m_servicos = EnderecosDaTela().Servicos();
    dbgrdStatusWebService->setRowCount(int(m_servicos.size()));
    for (int i = 0; i < m_servicos.size(); ++i) {
        const TWebService &w = m_servicos[i];
        auto *status = new QTableWidgetItem(iconeStatus(w.ATIVO), QString());
        status->setData(Qt::UserRole, w.ATIVO);
        // The table takes ownership of each item and deletes the one it replaces, so repeated
        // calls do not pile up items.
        dbgrdStatusWebService->setItem(i, 0, status);
        dbgrdStatusWebService->setItem(i, 1, new QTableWidgetItem(w.DS_HTTP_HTTPS));
        dbgrdStatusWebService->setItem(i, 2, new QTableWidgetItem(w.DS_WEB_SERVICE));
        dbgrdStatusWebService->setItem(i, 3, new QTableWidgetItem(w.DS_URL_WEB_SERVICE));
    }
    // The text explained a row of the former list, so it goes away with it.
    mmo1->clear();
}

// Tests the services one after the other and shows each result as it comes. It runs on the
// window's own thread, so the screen is refreshed only where events are processed between two
// calls.
void TfrmConfiguracoes01::tmrVerificaTimer()
{
    // Stopped before the tests, so that one click gives one run and not another every half second.
    tmrVerifica->stop();
    CursorEspera cursor;
    // The list is formed from the hosts: no edit while it is walked.
    grpEnderecosServicos->setEnabled(false);
    // The guard also enables the boxes again when a test throws. Until then typing is blocked,
    // because an edit would call mostraServicos and replace the list while w still refers to one
    // of its entries.
    const auto reativa = qScopeGuard([this] { grpEnderecosServicos->setEnabled(true); });
    bool seguro = false;
    for (int i = 0; i < m_servicos.size(); ++i) {
        TWebService &w = m_servicos[i];
        // The statuses live in this window only; the table is never written.
        m_testeEmAndamento = true;
        w.ATIVO = QStringLiteral("L");
        dbgrdStatusWebService->item(i, 0)->setIcon(iconeStatus(w.ATIVO));
        dbgrdStatusWebService->item(i, 0)->setData(Qt::UserRole, w.ATIVO);
        m_testeEmAndamento = false;
        // Without this the yellow dot would not be painted before the call that follows has ended.
        QCoreApplication::processEvents();
        const QString endereco =
            (w.DS_HTTP_HTTPS.toLower() + QStringLiteral("://") + w.DS_URL_WEB_SERVICE).trimmed();
        // Each row's own protocol decides, not the rows before it.
        seguro = w.DS_HTTP_HTTPS.trimmed().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        // With no VerificaURL set, the service counts as not answering.
        const bool responde = VerificaURL && VerificaURL(endereco, seguro);
        m_testeEmAndamento = true;
        w.ATIVO = responde ? QStringLiteral("S") : QStringLiteral("N");
        dbgrdStatusWebService->item(i, 0)->setIcon(iconeStatus(w.ATIVO));
        dbgrdStatusWebService->item(i, 0)->setData(Qt::UserRole, w.ATIVO);
        m_testeEmAndamento = false;
    }
    // The selected row may have a new status although the selection did not change, so its
    // explanation is written again here.
    dbgrdStatusWebServiceCellClick();
}

// Explains the status of the selected row in the memo. Only S and N have a text; a service not yet
// tested or still being tested leaves the memo empty.
void TfrmConfiguracoes01::dbgrdStatusWebServiceCellClick()
{
    if (m_testeEmAndamento)
        return;
    mmo1->clear();
    const int linha = dbgrdStatusWebService->currentRow();
    // currentRow() is -1 with no selection, and the upper check keeps the index inside m_servicos
    // if the grid and the list differ for a moment while being rebuilt.
    if (linha < 0 || linha >= m_servicos.size())
        return;
    const TWebService &w = m_servicos[linha];
    if (w.ATIVO == QLatin1String("S")) {
        mmo1->setPlainText(QStringLiteral("Serviço ") + w.DS_WEB_SERVICE + QStringLiteral(" encontra-se disponível."));
    } else if (w.ATIVO == QLatin1String("N")) {
        QString texto = QStringLiteral("Serviço ") + w.DS_WEB_SERVICE +
                        QStringLiteral(" não encontra-se disponível. Este problema pode ser um erro decorrente de uma "
                                       "manutenção nos servidores da URX/QK. Caso este erro persista, verifique as suas "
                                       "configurações de rede e veja se exite algum bloqueio para acesso a URL com erro. "
                                       "Solicite suporte à TI da sua empresa repassando esta mensagem. ") +
                        QStringLiteral("\n\n");
        if (w.DS_HTTP_HTTPS == QLatin1String("https"))
            texto += QStringLiteral("Muitas vezes por diretivas e políticas de cada empresa, as portas de HTTPS são "
                                    "bloqueadas. Copie a url abaixo, coloque em seu navegador e refaça a configuração em "
                                    "seu firewall permitindo o acesso a esta. Se necessário, faça a instalação dos "
                                    "certificados que o próprio navegador irá lhe solicitar.") +
                     QStringLiteral("\n\n");
        texto += QStringLiteral("Url indisponível: ") + w.DS_URL_WEB_SERVICE;
        mmo1->setPlainText(texto);
    }
}

// Refuses while others are connected, asks twice, then runs the clean-up with the rest of the
// window switched off and reports the result. Without a data module it does nothing.
void TfrmConfiguracoes01::pbtbtnLimpezaDeBaseClick()
{
    TdmPrincipal *dm = dmPrincipal();
    if (!dm)
        return;
    int outras = 0;
    // The call also fills in the number of other connections, which the message shows.
    if (dm->ExistemOutrasConexoes(&outras)) {
        dialogs::MessageDlg(QStringLiteral("Existem ") + QString::number(outras) +
                                QStringLiteral(" usuários conectados a esta base. Solicite que os mesmos finalizem a "
                                               "aplicação para poder realizar o processo de limpeza e desfragmentação "
                                               "da base de dados."),
                            dialogs::Tipo::Erro, dialogs::Ok);
        return;
    }
    // Each warning needs its own Sim. The default button is Não, so pressing Enter without reading
    // ends the procedure before anything is touched.
    for (const QString &aviso :
         {QStringLiteral("O processo de limpeza e desfragmentação da base de dados poderá demorar dependendo da "
                         "quantidade de notas existentes em sua base."),
          QStringLiteral("Uma vez iniciado o processo não será possível interrompê-lo.")}) {
        if (dialogs::MessageDlg(QStringLiteral("!!! ATENÇÃO !!!") + kQuebra + aviso + kQuebra +
                                    QStringLiteral("Deseja continuar o procedimento?"),
                                dialogs::Tipo::Aviso, dialogs::Sim | dialogs::Nao, dialogs::Nao)
            != dialogs::Sim)
            return;
    }
    CursorEspera cursor;
    lblExpurgoPDF->hide();
    lblExpurgoXML->hide();
    // A range of 0 to 0 would make the bar show a busy animation; 0 to 1 at value 0 shows it empty
    // until the first progress report.
    jvxpbExportarNF->setRange(0, 1);
    jvxpbExportarNF->setValue(0);
    // Declared outside the block because the labels and the final message use it after the window
    // has been switched on again.
    TLimpezaBaseRN::Resultado r;
    {
        // The window keeps painting its bar while the clean-up runs, and
        // takes no other order meanwhile: the run cannot be stopped, so the
        // window stays (closing is refused), its other pages and buttons are
        // off, and a second click cannot start a run inside this one.
        struct EmAndamento {
            TfrmConfiguracoes01 &j;
            QList<std::pair<QWidget *, bool>> estados; // each switched-off widget and how it was
            explicit EmAndamento(TfrmConfiguracoes01 &janela) : j(janela)
            {
                // Set first, so a request to close is already refused when the widgets start to be
                // switched off.
                j.m_limpezaEmAndamento = true;
                // The lower panel carries the save button. The clean-up page itself stays enabled
                // so that its bar and labels look active; only its button is switched off.
                QList<QWidget *> fora{j.pbtbtnLimpezaDeBase, j.pnlAncestralBase};
                for (int i = 0; i < j.pgc1->count(); ++i)
                    if (j.pgc1->widget(i) != j.ts4)
                        fora << j.pgc1->widget(i);
                // The states are all noted before anything is disabled, so that a page or button
                // that was already off is not switched on by the destructor.
                for (QWidget *w : fora)
                    estados.append({w, w->isEnabled()});
                for (int i = 0; i < j.pgc1->count(); ++i)
                    if (j.pgc1->widget(i) != j.ts4)
                        j.pgc1->setTabEnabled(i, false); // the page and its tab
                j.pbtbtnLimpezaDeBase->setEnabled(false);
                j.pnlAncestralBase->setEnabled(false);
            }
            // Runs at the end of the block, also when the clean-up throws, so an error cannot
            // leave the window locked and impossible to close.
            ~EmAndamento()
            {
                for (const auto &[w, ligado] : std::as_const(estados)) {
                    // indexOf gives -1 for the button and the lower panel, which are not pages. A
                    // page is restored through its tab, which enables the tab and the page
                    // together.
                    const int aba = j.pgc1->indexOf(w);
                    if (aba >= 0)
                        j.pgc1->setTabEnabled(aba, ligado);
                    else
                        w->setEnabled(ligado);
                }
                j.m_limpezaEmAndamento = false;
            }
        } emAndamento(*this);
        // This Executa belongs to the clean-up and not to the window. It calls back with the rows
        // done and the total: 3 of 12 shows a quarter of the bar, and a total of 0 is raised to 1
        // to avoid the busy animation.
        r = TLimpezaBaseRN(dm).Executa([this](int feitas, int total) {
            jvxpbExportarNF->setRange(0, std::max(1, total));
            jvxpbExportarNF->setValue(feitas);
            // Paints the new position. It also delivers clicks and close requests, which is why
            // the block above has to switch the other controls off.
            QCoreApplication::processEvents();
        });
    }
    lblExpurgoPDF->setText(QStringLiteral("Caminho arquivos de PDF arquivados: ") + QDir::toNativeSeparators(r.pastaPDF));
    lblExpurgoXML->setText(QStringLiteral("Caminho arquivos de XML arquivados: ") + QDir::toNativeSeparators(r.pastaXML));
    // Only a folder that is there is named.
    lblExpurgoPDF->setVisible(QFileInfo(r.pastaPDF).isDir());
    lblExpurgoXML->setVisible(QFileInfo(r.pastaXML).isDir());
    // As in the connection test, the normal cursor is back before the message box opens.
    cursor.restaura();
    // Invoices kept because their files could not be written are told, with
    // why, never passed as a success.
    dialogs::MessageDlg(TLimpezaBaseRN::MensagemConclusao(r),
                        r.semArquivo == 0 ? dialogs::Tipo::Informacao : dialogs::Tipo::Aviso, dialogs::Ok);
}
