/*
 * Drives the main window from the login to the exit. EfetuaLogin settles whether the user may
 * enter, PrimeiraExibicao fills the window and starts the timers, and menu choices go through
 * Executa, which checks the item's rules, runs the action and refreshes the status bar. The bar is
 * drawn from m_estado, a cached reading, so a tick can redraw it without a query. Two flags guard
 * the way out: m_saindo marks a departure under way, m_compactando a closed database. Other
 * windows are attached through Ligacoes and DefineAbertura, and an unset hook is passed over.
 */
#include "VEKPrincipal.h"
#include "core/ui/TamanhoJanela.h"
#include "URXFWSobre.h"
#include "VEKAlteraSenha.h"
#include "VEKBackupRestore.h"
#include "VEKConfiguracaoDiversas01.h"
#include "VEKLogin.h"
#include "VEKNoticiasAplicativo.h"
#include "VEKPrincipaisInstrucoesUso.h"
#include "VEKSembrio.h"
#include "VEKUsuarios.h"
#include "core/EncerraPrograma.h"
#include "core/IniciaAtualizador.h"
#include "core/Relogio.h"
#include "core/URXFWUtils.h"
#include "core/VEKBuscaXMLVersaoSistema.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKBackupRestoreRN.h"
#include "core/VEKLibDB.h"
#include "core/VEKLoginRN.h"
#include "core/VEKMenuPrincipal.h"
#include "core/VEKPrincipalRN.h"
#include "core/VEKUsuariosRN.h"
#include "core/VEKUtils.h"
#include "core/VEKdmParamentros.h"
#include "core/VEKdmSembrio.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/dialogs/MensagemStatus.h"
#include "platform/system/ExecucaoDesenvolvedor.h"
#include "platform/system/PastaPrograma.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <malloc.h>

using namespace vek;
using dialogs::MessageDlg;
using dialogs::Tipo;

namespace {

const QString kCRLF = QStringLiteral("\n\r");

// Keeps a timer still while its handler runs, so a slow tick never piles up.
struct TimerParado {
    // Remembers whether the timer was running, so a handler called by hand before the first start
    // does not set it going: PrimeiraExibicao calls AtualizaRelogio that way.
    explicit TimerParado(QTimer *t) : timer(t), ativo(t->isActive()) { timer->stop(); }
    ~TimerParado()
    {
        // start() counts a whole interval anew. A 1000 ms timer whose handler takes 300 ms
        // therefore fires about every 1300 ms.
        if (ativo)
            timer->start();
    }
    QTimer *timer;
    bool ativo;
};

QLabel *rotulo(QWidget *pai, const QString &nome, const QString &texto = QString())
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// A panel of the status bar: when the bar is short of room its text is
// shortened in the middle instead of cut off (the whole text is its tooltip).
class PainelStatus : public QLabel {
public:
    using QLabel::QLabel;
    // QLabel asks for room for its whole text, which would keep a long path from ever shrinking.
    // Here the minimum is capped at twelve average characters: at 7 pixels each that is 84, while
    // a text of 50 pixels still asks for 50.
    QSize minimumSizeHint() const override
    {
        const QSize inteiro = QLabel::minimumSizeHint();
        return {std::min(inteiro.width(), fontMetrics().averageCharWidth() * 12), inteiro.height()};
    }

protected:
    // Takes the place of QLabel's own painting, so the frame has to be drawn here too. Only the
    // painted text is shortened; text() still returns the whole.
    void paintEvent(QPaintEvent *) override
    {
        QPainter pintor(this);
        drawFrame(&pintor);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        pintor.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                        fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
    }
};

QString textoSemUsuarios()
{
    const QString sep = kCRLF + kCRLF;
    return QString(24, QLatin1Char(' ')) + QStringLiteral("!!!    ATENÇÃO    !!!") + sep +
           QStringLiteral("Não existe nenhum usuário local cadastrado em sua base de dados.Com a finalidade de "
                          "proteger seus dados, orientamos que seja cadastrado, pelo menos, um usuário com o perfil "
                          "de ADMINISTRADOR. Para não exibir mais esta mensagem, vá em:") +
           sep + QStringLiteral("\"UTILITÁRIOS - CONFIGURAÇÕES GERAIS\" ") + sep +
           QStringLiteral("e na aba \"MULTI-USUÁRIOS\" marque a opção \"NÃO\" em seguida click no botão de SALVAR. ") +
           sep + QStringLiteral("Deseja realizar este cadastro agora?");
}

} // namespace

TfrmPrincipalVEK::TfrmPrincipalVEK(TdmPrincipal &dm, QWidget *parent, Montagem montagem)
    : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmPrincipalVEK"));
    setWindowTitle(dm.ConfigApp().RetornaCaptionFormPrincipal());
    vek::ui::ajustaNaTela(this, QSize(1024, 680));
    vek::ui::instalaPosicionamentoJanelas();

    // The defaults for effects outside the window are held in function members. They are set
    // before the interface is built, so they are in place when a menu item can first call them.
    ConexaoInternet = [] { return ExisteConexaoInternet(); };
    IniciaAtualizador = [](const QStringList &argumentos) { return iniciaAtualizador(argumentos); };
    Pausa = [](int ms) { QThread::msleep(ulong(ms)); };
    EncerraAplicacao = [] { QCoreApplication::exit(0); };
    // The mode comes from the caller: ExecutaBackup passes 1 and the restore action passes 2. The
    // default folder is the one PreparaCriacao creates.
    AbreBackupRestore = [this](int modo) {
        TfrmBackupRestore janela(this);
        janela.Modo = modo;
        janela.PastaBackup = sys::caminhoNaPasta(QStringLiteral("Backup"));
        janela.exec();
    };
    // The folder dialog is handed over as a callback, so the rule class can ask for a folder
    // without opening a window itself. A cancelled dialog returns an empty string.
    AgendaBackup = [this] {
        TPrincipalRN(&m_dm).AgendaBackup([this](const QString &titulo) {
            return QFileDialog::getExistingDirectory(this, titulo, sys::caminhoNaPasta(QStringLiteral("Backup")));
        });
    };
    CompactaBase = [this] { TPrincipalRN(&m_dm).CompactaBase(); };

    // The three timers are only created and connected here. PrimeiraExibicao starts them, so none
    // of them ticks during the login.
    tPrincipal = new QTimer(this);
    tPrincipal->setObjectName(QStringLiteral("tPrincipal"));
    tPrincipal->setInterval(1000);
    connect(tPrincipal, &QTimer::timeout, this, [this] { AtualizaRelogio(); });
    tmrAtualizaStatusBar = new QTimer(this);
    tmrAtualizaStatusBar->setObjectName(QStringLiteral("tmrAtualizaStatusBar"));
    tmrAtualizaStatusBar->setInterval(1000);
    connect(tmrAtualizaStatusBar, &QTimer::timeout, this, [this] {
        TimerParado parado(tmrAtualizaStatusBar);
        // Nothing may leave an event handler: the exception would end the
        // event loop that runs (a tool's wait in the compaction, a dialog).
        try {
            // Other machines change the emitters' numbers too: a fresh read
            // now and then, never on every tick.
            if (++m_ticks % kTicksLeituraStatus == 0)
                AtualizaCacheStatus();
            // Redraws from the cached state on each tick; the database is read only on the ticks
            // picked out above.
            AtualizaBarraStatus();
            // A good tick forgets the last error, so the same failure is logged again if it
            // returns after a recovery.
            m_erroBarraStatus.clear();
        } catch (const std::exception &e) {
            // Once per failure, not once per read.
            if (m_erroBarraStatus != QString::fromStdString(e.what())) {
                m_erroBarraStatus = QString::fromStdString(e.what());
                VEK_LOG_ERRO("{6A0C2E95-3B7D-4F18-9E4A-C1D85B27F306}", e);
            }
        } catch (...) {
            VEK_LOG_ERRO("{6A0C2E95-3B7D-4F18-9E4A-C1D85B27F306}", QStringLiteral("falha desconhecida na barra de status"));
        }
    });
    tmrOptimizar = new QTimer(this);
    tmrOptimizar->setObjectName(QStringLiteral("tmrOptimizar"));
    tmrOptimizar->setInterval(10000);
    connect(tmrOptimizar, &QTimer::timeout, this, [this] { Otimiza(); });

    // Installed on the application, so eventFilter sees the events of all its objects; it is there
    // for the application's own Quit event.
    qApp->installEventFilter(this);
    // With any other value the widgets do not exist yet, and their pointers must not be used until
    // PrimeiraExibicao calls MontaInterface.
    if (montagem == Montagem::Completa)
        MontaInterface();
}

void TfrmPrincipalVEK::MontaInterface()
{
    // lbData doubles as the mark that the interface is built, which lets PrimeiraExibicao call
    // this again after a complete construction without making a second set of widgets.
    if (lbData)
        return;
    auto *centro = new QWidget(this);
    auto *geral = new QVBoxLayout(centro);
    geral->setContentsMargins(0, 0, 0, 0);
    lbData = rotulo(centro, QStringLiteral("lbData"), QStringLiteral("Data e hora do seu computador: xx/xx/xxxx xx:xx:xx"));
    lbData->setAlignment(Qt::AlignCenter);
    QFont negrito = lbData->font();
    negrito.setBold(true);
    lbData->setFont(negrito);
    geral->addWidget(lbData);
    lbVersaoTeste = rotulo(centro, QStringLiteral("lbVersaoTeste"), QStringLiteral("* * *  V e r s ã o  d e  T e s t e  * * *"));
    lbVersaoTeste->setAlignment(Qt::AlignCenter);
    lbVersaoTeste->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lbVersaoTeste->hide();
    geral->addWidget(lbVersaoTeste);

    auto *corpo = new QHBoxLayout;
    geral->addLayout(corpo, 1);
    auto *esquerda = new QFrame(centro);
    esquerda->setObjectName(QStringLiteral("frwDPainel_Esquerda"));
    esquerda->setFrameShape(QFrame::StyledPanel);
    esquerda->setFixedWidth(260);
    esquerda->setStyleSheet(QStringLiteral("#frwDPainel_Esquerda { background: #1f4e79; } #frwDPainel_Esquerda QLabel { color: white; }"));
    auto *pe = new QVBoxLayout(esquerda);
    auto *logo = rotulo(esquerda, QStringLiteral("imgLogo"), QStringLiteral("Nota Fiscal\nTessira"));
    QFont grande = logo->font();
    grande.setPointSize(grande.pointSize() * 2);
    grande.setBold(true);
    logo->setFont(grande);
    logo->setAlignment(Qt::AlignCenter);
    pe->addWidget(logo);
    auto *linha = new QFrame(esquerda);
    linha->setFrameShape(QFrame::HLine);
    linha->setStyleSheet(QStringLiteral("border-top: 1px dotted white;"));
    pe->addWidget(linha);
    lbSigla = rotulo(esquerda, QStringLiteral("lbSigla"));
    lbSigla->setFont(grande);
    lbSigla->setAlignment(Qt::AlignCenter);
    pe->addWidget(lbSigla);
    lbVersao = rotulo(esquerda, QStringLiteral("lbVersao"));
    lbVersao->setAlignment(Qt::AlignCenter);
    pe->addWidget(lbVersao);
    pe->addSpacing(16);
    lblTextoUltimaTransmissao =
        rotulo(esquerda, QStringLiteral("lblTextoUltimaTransmissao"), QStringLiteral("Data da Última Transmissão de Notas Fiscais:"));
    lblUltimaTransmissao = rotulo(esquerda, QStringLiteral("lblUltimaTransmissao"));
    lblTxtUltimoBkpRealizado =
        rotulo(esquerda, QStringLiteral("lblTxtUltimoBkpRealizado"), QStringLiteral("Data do Último Backup Realizado:"));
    lblUltimoBkpRealizado = rotulo(esquerda, QStringLiteral("lblUltimoBkpRealizado"));
    lblOtimizacao = rotulo(esquerda, QStringLiteral("lblOtimização"));
    // These labels start hidden because they have nothing to say yet; AtualizaBarraStatus and
    // AtualizaOtimizacao show them when there is a date or a notice.
    for (QLabel *l : {lblTextoUltimaTransmissao, lblUltimaTransmissao, lblTxtUltimoBkpRealizado, lblUltimoBkpRealizado,
                      lblOtimizacao}) {
        l->setWordWrap(true);
        l->hide();
        pe->addWidget(l);
    }
    lblUltimaTransmissao->setFont(negrito);
    lblUltimoBkpRealizado->setFont(negrito);
    lblOtimizacao->setStyleSheet(QStringLiteral("color: #ffd24d;"));
    pe->addStretch(1);
    corpo->addWidget(esquerda);

    auto *area = new QWidget(centro);
    auto *pa = new QVBoxLayout(area);
    pa->addStretch(1);
    auto *titulo = rotulo(area, QStringLiteral("lblTituloSistema"), QStringLiteral("Nota Fiscal Tessira"));
    titulo->setFont(grande);
    titulo->setAlignment(Qt::AlignCenter);
    pa->addWidget(titulo);
    lblMensagem = rotulo(area, QStringLiteral("lblMensagem"), QStringLiteral("Atualizar a data e hora do seu computador como DD/MM/AAAA."));
    auto *lbl7 = rotulo(area, QStringLiteral("lbl7"), QStringLiteral("• Clique em Instruções de Uso para mais informações sobre o aplicativo."));
    auto *lbl1 = rotulo(area, QStringLiteral("lbl1"), QStringLiteral("• Consulte a aba Novidades para se informar sobre as mudanças ocorridas nesta versão"));
    for (QLabel *l : {lblMensagem, lbl7, lbl1}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        pa->addWidget(l);
    }
    lblMensagem->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    pa->addStretch(2);
    corpo->addWidget(area, 1);
    setCentralWidget(centro);

    auto *barra = statusBar();
    barra->setObjectName(QStringLiteral("stbPrincipal"));
    // The position in stbPrincipal is the index into m_estado.paineis(), so both must keep the
    // same order. Panel 3, the database path, gets twice the stretch of the others.
    for (int i = 0; i < 5; ++i) {
        // The emitter's name and the database's path may be long; the user,
        // the count and the address are short and always shown whole.
        QLabel *painel = i == 0 || i == 3 ? new PainelStatus(barra) : new QLabel(barra);
        painel->setObjectName(QStringLiteral("stbPrincipal%1").arg(i));
        painel->setFrameShape(QFrame::StyledPanel);
        stbPrincipal.append(painel);
        barra->addWidget(painel, i == 3 ? 2 : 1);
    }


    CriaMenu();
}

TfrmPrincipalVEK::~TfrmPrincipalVEK() = default;

void TfrmPrincipalVEK::CriaMenu()
{
    // Maps each menu's name to its object for the passes below. Their order matters: submenus look
    // up their menu here and items look up either, and a name that is not found gives a null
    // pointer that would be used at once.
    QHash<QString, QMenu *> menus;
    for (const MenuPrincipal &m : menusPrincipais()) {
        QMenu *menu = menuBar()->addMenu(m.legenda);
        menu->setObjectName(m.nome);
        menus.insert(m.nome, menu);
    }
    for (const SubmenuPrincipal &s : submenusPrincipais()) {
        QMenu *sub = menus.value(s.menu)->addMenu(s.legenda);
        sub->setObjectName(s.nome);
        // The submenu and the entry that opens it are separate objects, so the entry gets its own
        // name with a suffix and a search by name can tell them apart.
        sub->menuAction()->setObjectName(s.nome + QStringLiteral("Item"));
        menus.insert(s.nome, sub);
        if (s.marcador)
            m_marcados.append(sub->menuAction());
    }
    for (const ItemMenuPrincipal &item : itensMenuPrincipal()) {
        QAction *acao = nullptr;
        if (item.menu.isEmpty()) {
            acao = menuBar()->addAction(item.legenda);
        } else {
            // The submenu wins when an item names both, so the menu is only the parent of items
            // placed directly in it.
            QMenu *menu = menus.value(item.submenu.isEmpty() ? item.menu : item.submenu);
            if (item.separadorAntes)
                menu->addSeparator();
            acao = menu->addAction(item.legenda);
        }
        acao->setObjectName(item.acao);
        if (!item.atalho.isEmpty()) {
            // PortableText reads the key names the same way in any language; the native format
            // would depend on the translation in use.
            acao->setShortcut(QKeySequence(item.atalho, QKeySequence::PortableText));
            // The menu bar's own items (news) have no menu to live in.
            addAction(acao);
        }
        if (item.marcador)
            m_marcados.append(acao);
        // Copied so that the lambda owns its text and does not depend on the table entry of this
        // pass.
        const QString nome = item.acao;
        connect(acao, &QAction::triggered, this, [this, nome] { Executa(nome); });
        m_acoes.insert(nome, acao);
    }
}

QAction *TfrmPrincipalVEK::Acao(const QString &acao) const { return m_acoes.value(acao); }

QList<QAction *> TfrmPrincipalVEK::ItensMarcados() const { return m_marcados; }

void TfrmPrincipalVEK::HabilitaItensMarcados(bool habilitar)
{
    for (QAction *a : m_marcados) {
        // Enables or disables the entry itself; for a submenu's entry the steps below carry the
        // same state to its items.
        a->setEnabled(habilitar);
        // The shortcuts of a submenu's items live on the window: they follow
        // their submenu.
        if (QMenu *sub = a->menu())
            for (QAction *item : sub->actions())
                item->setEnabled(habilitar);
    }
}

void TfrmPrincipalVEK::DefineAbertura(const QString &acao, Abertura abertura)
{
    // Inserting under a name already present replaces the former opening, so the last registration
    // counts.
    m_aberturas.insert(acao, std::move(abertura));
}

// Tells the user about a refusal itself, so callers only have to stop.
bool TfrmPrincipalVEK::UsuarioPrivilegiado()
{
    if (TUsuariosRN().UsuarioLogadoTemPrivilegio())
        return true;
    MessageDlg(QStringLiteral("Usuário sem privilégio para usar esta funcionalidade."), Tipo::Aviso, dialogs::Ok);
    return false;
}

bool TfrmPrincipalVEK::VerificaRegras(const ItemMenuPrincipal &item)
{
    TPrincipalRN rn(&m_dm);
    // The rules run in the order of the table and the first refusal ends the check, so the ones
    // after it have no effect at all. The updater and integrity rules never refuse: they do their
    // work on the way to the action.
    for (RegraMenu regra : item.regras) {
        switch (regra) {
        case RegraMenu::Privilegio:
            if (!UsuarioPrivilegiado())
                return false;
            break;
        case RegraMenu::Emitente:
            // Offers the remedy: choosing an emitter when some are registered, registering one
            // when there are none. The original action is refused even if the user accepts, and
            // has to be chosen again afterwards.
            if (!rn.HaEmitenteSelecionado()) {
                if (MessageDlg(QStringLiteral("Não existe emitente cadastrado ou selecionado. Deseja realizar este "
                                              "procedimento?"),
                               Tipo::Aviso, dialogs::Sim | dialogs::Nao) == dialogs::Sim)
                    Executa(rn.ExistemEmitentes() ? QStringLiteral("actTrocarEmitente")
                                                  : QStringLiteral("actManterEmitentes"));
                return false;
            }
            break;
        case RegraMenu::Internet:
            if (!ConexaoInternet()) {
                MessageDlg(item.avisoInternet, Tipo::Aviso, dialogs::Ok);
                return false;
            }
            break;
        case RegraMenu::Atualizador:
            // The result is not looked at, so the action goes on even if the updater did not
            // start. The pause that may follow blocks the window's thread by default, since Pausa
            // sleeps.
            IniciaAtualizador(argumentosAtualizadorNoticias());
            if (item.pausaAtualizador > 0)
                Pausa(item.pausaAtualizador);
            break;
        case RegraMenu::Integridade:
            rn.IntegridadeBase();
            break;
        }
    }
    return true;
}

void TfrmPrincipalVEK::Executa(const QString &acao)
{
    // The lookup gives null for a name outside the menu table, and such a name is ignored.
    const ItemMenuPrincipal *item = itemMenuPrincipal(acao);
    // A shortcut may still come while the compaction has the database closed.
    if (!item || m_compactando)
        return;
    // Leaving is handled before the rules, so no missing emitter or privilege can hold the user
    // inside, and before the refresh, which would be pointless after RotinaSaida.
    if (acao == QLatin1String("actSair")) {
        if (MessageDlg(QStringLiteral("Deseja SAIR do sistema?"), Tipo::Confirmacao, dialogs::Sim | dialogs::Nao) ==
            dialogs::Sim)
            RotinaSaida();
        return;
    }
    if (!VerificaRegras(*item))
        return;
    ExecutaAcao(acao);
    // Whatever the window changed (emitter, user, numbers) shows at once.
    try {
        // Reads again at once instead of waiting for the timer's next reading. A failure here is
        // only logged, because the action itself has already been carried out.
        AtualizaCacheStatus();
        AtualizaBarraStatus();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0B5E1F0A-54D2-4C55-8E43-2D1C8F6B7A90}", e);
    }
}

bool TfrmPrincipalVEK::Pergunta(const std::function<bool(const QString &)> &f)
{
    // An unset hook answers no. For the checks that block or warn, that means the action goes
    // ahead: without semEmissaoNoventaDias and transmissaoAtrasada, actEmitirNota opens the window
    // directly.
    return f && f(m_dm.CodEmitenteAtual());
}

void TfrmPrincipalVEK::ExecutaAcao(const QString &acao)
{
    // Runs the opening registered for the name and does nothing when there is none, so an item
    // without its window stays harmless.
    const auto abre = [this](const QString &nome) {
        if (const Abertura a = m_aberturas.value(nome))
            a();
    };
    // One window serves three actions and is told which by the mode: 0 to issue, 1 to cancel, 2 to
    // consult.
    const auto emissao = [this](int modo) {
        if (m_abreEmissao)
            m_abreEmissao(modo);
    };
    if (acao == QLatin1String("actManterUsuarios")) {
        auto janela = TURXfrmAncestral::Cria<TfrmUsuarios>(nullptr, this);
        janela->exec();
    } else if (acao == QLatin1String("actAlterarSenha")) {
        TfrmAlterarSenha janela(-1, this);
        janela.exec();
    } else if (acao == QLatin1String("actTrocarEmitente")) {
        abre(acao);
        // The warning concerns the current emitter's numbers, so it is repeated after the window
        // that may have changed the emitter.
        AvisoSequencia();
    } else if (acao == QLatin1String("actEmitirNota")) {
        // The ninety-day question comes first because an emitter can meet both conditions; asked
        // the other way round, the user would read only the seven-day message and miss that the
        // sequence must be cancelled.
        if (Pergunta(Ligacoes.semEmissaoNoventaDias))
            MessageDlg(QStringLiteral("O sistema não emite notas há 90 dias (ou mais). Para emitir uma nova nota, será "
                                      "necessário cancelar a sequência atual, transmitir as notas pendentes e "
                                      "solicitar uma nova sequência."),
                       Tipo::Aviso, dialogs::Ok);
        else if (Pergunta(Ligacoes.transmissaoAtrasada))
            MessageDlg(QStringLiteral("Você possui notas fiscais pendentes de transmissão há 07 dias (ou mais). Favor "
                                      "realizar a transmissão das notas pendentes."),
                       Tipo::Aviso, dialogs::Ok);
        else
            emissao(0);
    } else if (acao == QLatin1String("actCancelarNota")) {
        emissao(1);
    } else if (acao == QLatin1String("actConsultarNota")) {
        emissao(2);
    } else if (acao == QLatin1String("actCancelarSequencia")) {
        // Unlike the questions above, this hook takes no emitter code. While it is unset the
        // cancelling window opens without the check.
        if (Ligacoes.notasNaoTransmitidas && Ligacoes.notasNaoTransmitidas())
            MessageDlg(QStringLiteral("Existem notas PENDENTES. Transmita as notas emitidas antes de cancelar a "
                                      "sequência."),
                       Tipo::Aviso, dialogs::Ok);
        else
            abre(acao);
    } else if (acao == QLatin1String("actEfetuarBackup")) {
        ExecutaBackup();
    } else if (acao == QLatin1String("actRestaurarBackup")) {
        AbreBackupRestore(2);
    } else if (acao == QLatin1String("actConfiguracoes")) {
        auto janela = TURXfrmAncestral::Cria<TfrmConfiguracoes01>(this);
        janela->exec();
        // The notice on the left panel is computed again when the settings window closes, since
        // the refresh in Executa covers the status bar and its dates but not this label.
        AtualizaOtimizacao();
    } else if (acao == QLatin1String("actManualAjuda")) {
        // Nothing opens when the help's data module does not exist.
        if (TdmSembrio *sembrio = dmSembrio()) {
            TfrmSembrio janela(*sembrio, this);
            janela.DefineManual();
            janela.DefineCampoAjuda(30);
            janela.exec();
        }
    } else if (acao == QLatin1String("actSobre")) {
        TfrmSobre janela(this);
        janela.exec();
    } else if (acao == QLatin1String("actInstrucoesUso")) {
        TfrmPricipaisInstrucoesUso janela(this);
        janela.exec();
    } else if (acao == QLatin1String("actNovidades")) {
        // The news come only through the updater: without it the user learns
        // why the list stays as it is.
        if (const QString falta = faltaAtualizador(kBibliotecaNoticias); !falta.isEmpty())
            MessageDlg(QStringLiteral("Não foi possível atualizar as novidades: ") + falta, Tipo::Aviso, dialogs::Ok);
        TfrmNoticiasAplicativo janela(this, &m_dm);
        janela.exec();
    } else {
        // Whatever is not handled above is left to the openings registered through DefineAbertura.
        abre(acao);
    }
}

void TfrmPrincipalVEK::actManterUsuariosExecute() { Executa(QStringLiteral("actManterUsuarios")); }
void TfrmPrincipalVEK::actAlterarSenhaExecute() { Executa(QStringLiteral("actAlterarSenha")); }

void TfrmPrincipalVEK::AvisoSequencia()
{
    bool ok = false;
    const QString livres = TPrincipalRN(&m_dm).RetornaQtdeNumerosDisponiveis();
    // The quantity arrives as text. " 12 " is trimmed to 12 and goes on to the question; an empty
    // or non-numeric text leaves ok false, and 0 fails the second test, so neither brings up a
    // warning.
    const qint64 n = livres.trimmed().toLongLong(&ok);
    if (!ok || n <= 0 || !Pergunta(Ligacoes.sequenciaQuaseEsgotada))
        return;
    MessageDlg(QStringLiteral("ATENÇÃO") + kCRLF +
                   QStringLiteral("Você já utilizou 90% ou mais da sua sequencia numérica disponível para emissão de nota.") +
                   kCRLF + QStringLiteral("TOTAL DISPONÍVEL: ") + livres.trimmed(),
               Tipo::Aviso, dialogs::Ok);
}

void TfrmPrincipalVEK::ExecutaBackup()
{
    TPrincipalRN rn(&m_dm);
    bool permitido = true;
    // Only a pending first backup can be refused, and only when invoices are pending and a free
    // number remains. With pending invoices but no number left, the backup is allowed.
    if (rn.PrimeiroBackupPendente()) {
        if (Ligacoes.avisoBackup)
            Ligacoes.avisoBackup();
        // The clean start of the new version needs every invoice transmitted
        // or every number cancelled first.
        if (rn.ExistemNotasPendentes(0) && rn.ExisteNumeroLivre())
            permitido = false;
    }
    if (permitido)
        AbreBackupRestore(1);
    // The marked items follow the same answer: a refusal locks them, and an allowed backup unlocks
    // what PrimeiraExibicao had locked. This runs after the backup window closes, whatever was
    // done in it.
    HabilitaItensMarcados(permitido);
}

// Work due before a login is checked. EfetuaLogin calls it directly in a developer run and
// otherwise hands it to the login window, which runs it after its first paint or at the latest on
// confirming.
void TfrmPrincipalVEK::PreparaCriacao()
{
    // Stays outside the try because mkpath reports a failure by its result and does not throw; a
    // folder that already exists counts as success.
    QDir().mkpath(sys::caminhoNaPasta(QStringLiteral("Backup")));
    try {
        TPrincipalRN rn(&m_dm);
        // Writing the settings signs them anew: a table changed outside the
        // program must reach the login's check unsigned, never be laundered.
        // Only a first configuration writes them; on every other start the
        // table is left for the login's own check.
        if (dmParamentros() && TPrincipalRN::PrimeiraConfiguracaoPendente() &&
            dmParamentros()->ValidaURXCRCParametros())
            rn.VerificaPrimeiraConfiguracao();
        if (dmParamentros())
            dmParamentros()->CarregaParametros();
        // The cleaning is for the server alone; other machines skip it and leave these folders as
        // they are.
        if (TPrincipalRN::EhServidor()) {
            // Leftovers of a backup or restore that did not finish: only the
            // folders the program itself writes (the backup folder may be
            // anyone's, and its Temp theirs).
            QDir(TdmPrincipal::PastaTrabalhoBackup()).removeRecursively();
            QDir(sys::caminhoNaPasta(QStringLiteral("Dados/tempDados"))).removeRecursively();
            // In the backup folders only the archives of killed backups
            // (nothing is writing them: the kernel's lock tells).
            DescartaBackupsInterrompidos(
                GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::DiretorioBackup));
            // The program's own folder is searched besides the configured one, because the backup
            // window opens with it as its default.
            DescartaBackupsInterrompidos(sys::caminhoNaPasta(QStringLiteral("Backup")));
        }
    } catch (const std::exception &e) {
        // The login still runs: it reads the settings itself.
        VEK_LOG_ERRO("{9A41C6E3-7F25-4B0D-8D1E-3C5B7A2F6E18}", e);
    }
}

void TfrmPrincipalVEK::EfetuaLogin()
{
    // The destructor writes the heading to the log on each way out of this method: an accepted
    // login, a refusal, and the exceptions that end the program.
    struct Cabecalho {
        ~Cabecalho()
        {
            const TConfigApp *c = log::atual();
            const QString igual(127, QLatin1Char('='));
            log::info(igual);
            log::info(QString(46, QLatin1Char(' ')) + QStringLiteral("VEKOFFLINE ") + (c ? c->Versao() : QString()) +
                      QStringLiteral(" - LOG ") + agora().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
            log::info(igual);
        }
    } cabecalho;
    // Cleared first, so a return or an exception on the way leaves the login as not accepted.
    m_loginAceito = false;
    // Only a developer run logs in by itself: a setting in the database never
    // opens the program without a password.
    if (sys::execucaoDesenvolvedor()) {
        PreparaCriacao();
        // Invalid simply returns with the login not accepted. The two altered results show their
        // message and throw, which carries the exit code out past whoever called this.
        switch (TLoginRN().LoginAutomatico()) {
        case TLoginRN::Resultado::Aceito:
            m_loginAceito = true;
            return;
        case TLoginRN::Resultado::Invalido:
            return;
        case TLoginRN::Resultado::UsuarioAlterado:
            MessageDlg(TLoginRN::MensagemUsuarioAlterado(), Tipo::Erro, dialogs::Ok);
            throw EncerraPrograma(CodigoSaida::InicioRecusado);
        case TLoginRN::Resultado::BaseAlterada:
            MessageDlg(TLoginRN::MensagemBaseAlterada(), Tipo::Erro, dialogs::Ok);
            throw EncerraPrograma(CodigoSaida::InicioRecusado);
        }
        return;
    }
    PreparaLogin();
    // Taken out of the member so that the window, with whatever was typed in it, is destroyed when
    // this method ends. A later login gets a new one from PreparaLogin.
    const std::unique_ptr<TfrmLogin> login = std::move(m_login);
    // Set before exec(), because the window looks for this work from its first paint on.
    login->DefinePreparo([this] { PreparaCriacao(); });
    login->exec();
    // Must be tested apart from LoginEfetuado: leaving through Sair gives only false there, while
    // a failed integrity check has to stop the program.
    if (login->Encerramento())
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    m_loginAceito = login->LoginEfetuado();
}

void TfrmPrincipalVEK::PreparaLogin()
{
    // May be called ahead of EfetuaLogin to have the window ready; a second call keeps the one
    // already built. A developer run shows no login window, so none is made.
    if (!m_login && !sys::execucaoDesenvolvedor())
        m_login = std::make_unique<TfrmLogin>(this);
}

void TfrmPrincipalVEK::PrimeiraExibicao()
{
    // Does nothing when the constructor already built the interface; otherwise the labels used
    // below come into being here.
    MontaInterface();
    const QString versao = TURXUtils::RetornaVersao();
    setWindowTitle(TURXUtils::RetornaSiglaSistema() + QStringLiteral(" - ") + TURXUtils::RetornaNomeSistema() +
                   QStringLiteral(" - Versão: ") + versao);
    lbSigla->setText(TURXUtils::RetornaSiglaSistema());
    lbVersao->setText(QStringLiteral("Versão: ") + versao);
    lbVersaoTeste->setVisible(TURXUtils::RetornaVersaoTeste());
    // Drawn once by hand because the timer's first tick comes only a second after its start, and
    // until then the label would show its placeholder text.
    AtualizaRelogio();
    tPrincipal->start();

    TPrincipalRN rn(&m_dm);
    if (Ligacoes.reabreEmitentes)
        Ligacoes.reabreEmitentes();
    if (m_dm.RetornaQtdeUsuarios() < 1 &&
        MessageDlg(textoSemUsuarios(), Tipo::Informacao, dialogs::Sim | dialogs::Nao) == dialogs::Sim)
        Executa(QStringLiteral("actManterUsuarios"));

    // With no emitter registered the current code is set to a fixed marker, and the questions
    // about sequences and pending invoices, which need an emitter, are skipped. It is tested after
    // the user offer above, not before.
    if (!rn.ExistemEmitentes()) {
        m_dm.SetCodEmitenteAtual(TPrincipalRN::kEmitenteInexistente);
    } else {
        // A true answer from the hook means that the program should end. The return matters, since
        // asking the application to exit does not stop this method, which would go on to show
        // warnings and start timers.
        if (Ligacoes.selecionaEmitenteLogin && Ligacoes.selecionaEmitenteLogin()) {
            EncerraAplicacao();
            return;
        }
        AvisoSequencia();
        if (Pergunta(Ligacoes.pendentesQuinzeDias))
            MessageDlg(QStringLiteral("Existem notas pendentes para transmissão há pelo menos 15 dias."), Tipo::Aviso,
                       dialogs::Ok);
    }

    if (sys::execucaoDesenvolvedor() && ConexaoInternet())
        VerificacoesOnline();

    // A failed reading leaves the bar without fresh data but must not stop the start; the timer
    // started below tries again.
    try {
        AtualizaCacheStatus();
        AtualizaBarraStatus();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5D7B3A61-0E2F-4B8C-A1D4-93C6E2F7B815}", e);
    }
    // Started after the questions above, so the periodic readings do not run while those dialogs
    // wait for an answer.
    tmrAtualizaStatusBar->start();
    tmrOptimizar->start();

    if (rn.PrimeiroBackupPendente()) {
        if (Ligacoes.avisoBackup)
            Ligacoes.avisoBackup();
        // After an upgrade the marked items stay locked until ExecutaBackup allows the backup and
        // unlocks them.
        HabilitaItensMarcados(false);
    } else {
        HabilitaItensMarcados(true);
    }
    AtualizaOtimizacao();
    dialogs::mostraMensagemStatus(QString());
}

void TfrmPrincipalVEK::VerificacoesOnline()
{
    const QString aguarde = kCRLF + QStringLiteral(" Por favor aguarde.");
    // These checks are a convenience of the start: an error in any of them skips the remaining
    // ones, is logged, and lets PrimeiraExibicao go on.
    try {
        dialogs::mostraMensagemStatus(QStringLiteral("Atualizando notícias referente ao aplicativo.") + aguarde);
        Pausa(1000);
        IniciaAtualizador(argumentosAtualizadorNoticias());
        Pausa(1500);
        dialogs::mostraMensagemStatus(QStringLiteral("Atualizando ajuda referente ao aplicativo.") + aguarde);
        Pausa(1000);
        IniciaAtualizador(argumentosAtualizadorAjuda());
        Pausa(1500);
        dialogs::mostraMensagemStatus(QStringLiteral("Verificando integridade da base.") + aguarde);
        Pausa(1000);
        TPrincipalRN(&m_dm).IntegridadeBase();
        dialogs::mostraMensagemStatus(QStringLiteral("Verificando se existe uma versão mais atualizada do sistema.") +
                                      aguarde);
        Pausa(1000);
        // Without an address there is nobody to ask, so the version check alone is left out; the
        // news, help and integrity steps have already run.
        if (Ligacoes.enderecoVersaoOnline.isEmpty())
            return;
        QNetworkAccessManager rede;
        QNetworkRequest pedido{QUrl(Ligacoes.enderecoVersaoOnline + QStringLiteral(
                                                                        "/ganto/ctrl/GANTO/PELDRA/LOGIN?ACAO=VERIFICAR&versao=1.06.00"))};
        pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // Zero turns off Qt's own transfer timeout, leaving the timer below as the limit on the
        // wait.
        pedido.setTransferTimeout(0);
        QNetworkReply *resposta = rede.get(pedido);
        // A local loop makes the request look synchronous: execution stays at exec() while the
        // window still handles its events, until finished() ends it.
        QEventLoop laco;
        QTimer conexao;
        conexao.setSingleShot(true);
        // Only the connection has a limit; a slow page is read to its end.
        QObject::connect(&conexao, &QTimer::timeout, resposta, [resposta] {
            if (resposta->bytesAvailable() == 0 && !resposta->isFinished())
                resposta->abort();
        });
        // The arrival of the headers stops the timer. A server that answers after 1 second and
        // sends its page over 20 is read to the end; one that sends nothing within 3 seconds is
        // aborted, which also emits finished() and so frees the loop.
        QObject::connect(resposta, &QNetworkReply::metaDataChanged, &conexao, &QTimer::stop);
        QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        conexao.start(3000);
        laco.exec();
        // The page and the error are copied before deleteLater, so nothing below depends on the
        // reply any more.
        const QByteArray pagina = resposta->readAll();
        const bool erro = resposta->error() != QNetworkReply::NoError;
        const QString texto = resposta->errorString();
        resposta->deleteLater();
        if (erro)
            throw std::runtime_error(texto.toStdString());
        TBuscaVersaoSistema busca;
        busca.LeVersaoPagina(pagina);
        // A false answer means that the version read from the page is newer than this program, and
        // only then is the user told.
        if (!busca.VerificaVersaoSistema())
            MessageDlg(QStringLiteral("Já existe uma versão mais atualizada do sistema.") + kCRLF +
                           QStringLiteral(" Entre no site da URX/QK e baixe a nova versão para poder emitir novas notas "
                                          "fiscais."),
                       Tipo::Aviso, dialogs::Ok);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{1EAB0DE7-8642-4A74-9A54-C453D44A391E}", e);
    }
}

void TfrmPrincipalVEK::AtualizaCacheStatus()
{
    // While the database is closed (the compaction, a restore, the reconnect
    // of the attachment count) the bar keeps what it read last.
    if (!m_dm.Conectado())
        return;
    // The state is replaced only after a complete reading. If the reading throws, the previous
    // values stay and the bar goes on showing them.
    m_estado = LeEstadoBarraStatus(m_dm);
}

void TfrmPrincipalVEK::AtualizaBarraStatus()
{
    // Works from memory alone, so it can run on each tick and while the database is closed.
    const QStringList paineis = m_estado.paineis();
    for (int i = 0; i < stbPrincipal.size(); ++i) {
        // value(i) gives an empty text for a position the list lacks, so a shorter list blanks the
        // remaining panels instead of failing.
        stbPrincipal[i]->setText(paineis.value(i));
        stbPrincipal[i]->setToolTip(paineis.value(i));
    }
    const QString backup = m_estado.textoUltimoBackup();
    // The caption and its date appear and vanish together; an emitter without a backup shows
    // neither.
    lblTxtUltimoBkpRealizado->setVisible(!backup.isEmpty());
    lblUltimoBkpRealizado->setVisible(!backup.isEmpty());
    lblUltimoBkpRealizado->setText(backup);
    const QString transmissao = m_estado.textoUltimaTransmissao();
    lblTextoUltimaTransmissao->setVisible(!transmissao.isEmpty());
    lblUltimaTransmissao->setVisible(!transmissao.isEmpty());
    lblUltimaTransmissao->setText(transmissao);
}

void TfrmPrincipalVEK::AtualizaOtimizacao()
{
    // Starts as false so that a failed query hides the notice instead of leaving an old one on
    // screen.
    bool antigas = false;
    try {
        antigas = ExistemNotasAntigas(m_dm, hoje());
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{8E2A4C07-6B1F-4D93-B5A2-7C0E9F3D1A64}", e);
    }
    lblOtimizacao->setVisible(antigas);
    lblOtimizacao->setText(antigas ? textoOtimizacaoBase() : QString());
}

void TfrmPrincipalVEK::AtualizaRelogio()
{
    // Also covers the direct call made before the timer's first start, where the guard finds it
    // stopped and leaves it so.
    TimerParado parado(tPrincipal);
    const QLocale local;
    const QDateTime agora = vek::agora();
    lbData->setText(QStringLiteral("Data e hora do seu computador: ") + local.toString(agora.date(), QLocale::ShortFormat) +
                    QLatin1Char(' ') + local.toString(agora.time(), QStringLiteral("HH:mm:ss")));
}

void TfrmPrincipalVEK::Otimiza()
{
    TimerParado parado(tmrOptimizar);
    // The heap's free pages go back to the system; nothing visible happens.
    malloc_trim(0);
}

void TfrmPrincipalVEK::RotinaSaida()
{
    // Dialogs and events run during the exit, so a second request can arrive in the middle of it.
    // The flag is never cleared, because this routine always ends by closing the program.
    if (m_saindo)
        return;
    m_saindo = true;
    // The ending sits in a destructor so that it runs whether the steps below finish or throw. It
    // is declared outside the try, so it runs last, after the window has been unlocked and any
    // error logged.
    struct Fim {
        TfrmPrincipalVEK *janela;
        ~Fim()
        {
            // Override cursors form a stack and each restore removes one, so the loop goes on
            // until none is left, whatever number the steps above pushed.
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            // Lets the restored cursor and pending repaints show before the cleaning.
            // m_compactando is already false here, so a close arriving now is accepted through
            // m_saindo.
            QCoreApplication::processEvents();
            janela->tmrAtualizaStatusBar->stop();
            janela->tmrOptimizar->stop();
            // The program's work files of the run go with it.
            TURXUtils::LimpaDiretorio(QStringLiteral("Temp"));
            janela->EncerraAplicacao();
        }
    } fim{this};
    try {
        TPrincipalRN rn(&m_dm);
        rn.IntegridadeBase();
        // The question comes before the wait cursor and the compaction, while the database is
        // still open. Executa works as usual at this point because only m_compactando blocks it.
        if (rn.ExistemNotasPendentes(1) &&
            MessageDlg(QStringLiteral("Prezado(a),") + kCRLF +
                           QStringLiteral("Existem notas EMITIDAS/CANCELADAS pendentes de transmissão.") + kCRLF +
                           QStringLiteral("Deseja realizar a transmissão antes de sair do sistema? "),
                       Tipo::Confirmacao, dialogs::Sim | dialogs::Nao) == dialogs::Sim)
            Executa(QStringLiteral("actTransmitirNotas"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // No backup is scheduled while the first one after an upgrade is still due; that one has
        // to go through ExecutaBackup and its conditions.
        if (!rn.PrimeiroBackupPendente())
            AgendaBackup();
        // The database is closed while the tools run and the window's events
        // go on: it takes no input then (its handlers read the database) and
        // no close (that would end the tools' wait).
        struct Compactando {
            TfrmPrincipalVEK *janela;
            explicit Compactando(TfrmPrincipalVEK *j) : janela(j)
            {
                // The flag and the disabled window cover different ways in: disabling stops clicks
                // and keys, while the flag stops Executa calls and the close event, which can
                // arrive even at a disabled window.
                janela->m_compactando = true;
                janela->setEnabled(false);
            }
            ~Compactando()
            {
                janela->setEnabled(true);
                janela->m_compactando = false;
            }
        } compactando(this);
        // The window is unlocked as soon as this returns or throws, before the handler below logs
        // the error and before Fim ends the program.
        CompactaBase();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{C3F18B52-9D47-4E0A-8B6E-1A2D5F7C3E90}", e);
    }
}

void TfrmPrincipalVEK::closeEvent(QCloseEvent *evento)
{
    // Tested before m_saindo, because both flags are set during the compaction and the other order
    // would let the window close under the running tools.
    if (m_compactando) {
        evento->ignore();
        return;
    }
    if (m_saindo) {
        evento->accept();
        return;
    }
    // Refused until the user agrees, so that a No leaves the window open. On Yes the whole exit
    // routine runs before the event is accepted.
    evento->ignore();
    if (MessageDlg(QStringLiteral("Deseja SAIR do sistema?"), Tipo::Confirmacao, dialogs::Sim | dialogs::Nao) ==
        dialogs::Sim) {
        RotinaSaida();
        evento->accept();
    }
}

bool TfrmPrincipalVEK::eventFilter(QObject *objeto, QEvent *evento)
{
    // quit() closes every window before it ends the loop.
    if (objeto == qApp && evento->type() == QEvent::Quit)
        m_saindo = true;
    // The filter only takes note and passes the event on. With m_saindo set, closeEvent accepts
    // the close that follows without asking the user.
    return QMainWindow::eventFilter(objeto, evento);
}

void TfrmPrincipalVEK::trazParaFrente()
{
    // A minimized window has to be restored first: raise() changes only the stacking order and
    // would leave it minimized.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
