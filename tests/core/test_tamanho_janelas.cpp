// Every window of the program on the smallest screen it is used on (1366×768,
// or the size in VEK_TELA, e.g. "1280x720"): its frame (the window and a
// title bar of up to 40 px) fits the screen, it opens inside the screen's
// available area centred on the window it opens over (its title bar never
// off-screen nor over the main window's menu by being put in a corner), and
// it keeps its size while it is used. The invoice window
// has a test of its own. With VEK_FOTOS=<folder> each window is saved there
// as a picture.
#include "AmbienteUsuarios.h"
#include "ServicoSequenciaFalso.h"
#include "app/MenusPrincipal.h"
#include "app/ModulosPrograma.h"
#include "core/VEKLibDB.h"
#include "core/VEKdmSembrio.h"
#include "core/ui/VEKEsqueciSenha.h"
#include "core/ui/VEKLogin.h"
#include "core/ui/VEKMensagensNovoBackup.h"
#include "core/ui/VEKPrincipal.h"
#include "core/ui/VEKProgressoAtualizacao.h"
#include "core/ui/VEKSembrio.h"
#include "exchange/ConfiguracaoServicoSequencia.h"
#include "invoices/ui/VEKBuscaRemetenteDestinatario.h"
#include "invoices/ui/VEKVisualizacaoRelatorio.h"
#include "platform/report/Relatorio.h"
#include "registers/VEKdmEmitente.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace vek;

namespace {

// What a window manager's title bar may take above a window.
constexpr int kBarraTitulo = 40;

QSize tamanhoTela()
{
    const QStringList partes = qEnvironmentVariable("VEK_TELA", QStringLiteral("1366x768")).split(u'x');
    return partes.size() == 2 ? QSize(partes[0].toInt(), partes[1].toInt()) : QSize(1366, 768);
}

void fotografa(QWidget *janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_FOTOS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    janela->grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

// Where the window is on the screen, and how big, title bar included.
struct Medida {
    QString nome;
    QRect moldura;   // the window with its title bar
    QRect molduraPai; // the window it opens over (none for the main window)
    QRect disponivel;
    QSize aoAbrir, depois;
};

Medida mede(QWidget *w)
{
    Medida m;
    m.nome = w->objectName();
    // The sizes the window system has already been asked for arrive first.
    QCoreApplication::processEvents();
    // Qt places a window by its frame: without a window manager (offscreen)
    // its position is where the title bar would start, above the window.
    const QRect g = w->geometry();
    m.moldura = QRect(g.topLeft(), g.size() + QSize(0, kBarraTitulo));
    if (QWidget *pai = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        m.molduraPai = pai->frameGeometry();
    m.disponivel = w->screen() ? w->screen()->availableGeometry() : QRect();
    m.aoAbrir = w->size();
    // Timers and the first layout passes run as they would for a user; a
    // register window also starts and drops a new record (its edits enable).
    QTest::qWait(300);
    const auto acao = [w](const char *nome) {
        for (QAction *a : w->actions())
            if (a->objectName() == QLatin1String(nome))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    const auto *botao = w->findChild<QWidget *>(QStringLiteral("sBtnIncluir"));
    if (QAction *incluir = acao("actdbAncestralIncluir"); incluir && incluir->isEnabled() && botao && botao->isVisible()) {
        incluir->trigger();
        QTest::qWait(150);
        if (w->size() != m.aoAbrir)
            m.depois = w->size();
        if (QAction *cancelar = acao("actdbAncestralCancelar"); cancelar && cancelar->isEnabled())
            cancelar->trigger();
        QTest::qWait(50);
    }
    if (m.depois.isEmpty())
        m.depois = w->size();
    return m;
}

// A one-page report for the preview window.
class RelatorioVazio : public report::Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Nota Fiscal"); }
    int paginas() const override { return 1; }
    void desenhaPagina(report::Pagina &, int) override {}
};

} // namespace

class TestTamanhoJanelas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        preparaMotorTestes();
        QCOMPARE(QGuiApplication::primaryScreen()->size(), tamanhoTela());
    }

    void cabeNaTela_data()
    {
        QTest::addColumn<QString>("abertura"); // a menu action, or "direta:<window>"
        QTest::addColumn<QString>("janela");
        for (const auto &[acao, janela] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"actManterUsuarios", "frmUsuarios"},
                 {"actAlterarSenha", "frmAlterarSenha"},
                 {"actConfiguracoes", "frmConfiguracoes01"},
                 {"actRestaurarBackup", "frmBackupRestore"},
                 {"actSobre", "frmSobre"},
                 {"actInstrucoesUso", "frmPricipaisInstrucoesUso"},
                 {"actManualAjuda", "frmSembrio"},
                 {"actRemetDestTransp", "frmRemetenteDestinatarioTransportador"},
                 {"actProdutos", "frmProdutos"},
                 {"actManterEmitentes", "frmCadastroEmitente"},
                 {"actTrocarEmitente", "frmSelecionaEmitente"},
                 {"actExportarNota", "frmExportarNotasFiscais"},
                 {"actReceberSequencia", "frmSolicitaSequencia"},
                 {"actCancelarSequencia", "frmCancelaSequencia"},
                 {"actTransmitirNotas", "frmTransmissaoNota"},
                 {"direta:login", "frmLogin"},
                 {"direta:esqueciSenha", "frmEsqueciSenha"},
                 {"direta:progresso", "frmProgressoAtualizacao"},
                 {"direta:avisoBackup", "frmMensagensBackup"},
                 {"direta:buscaPartes", "frmBuscaRemetenteDestinatario"},
                 {"direta:previa", "frmVisualizacaoRelatorio"},
                 {"direta:principal", "frmPrincipalVEK"}})
            QTest::newRow(janela) << QString::fromLatin1(acao) << QString::fromLatin1(janela);
    }

    void cabeNaTela()
    {
        QFETCH(QString, abertura);
        QFETCH(QString, janela);
        AmbienteUsuarios a;
        a.roteiro.responde(dialogs::Nao);
        ServicoSequenciaFalso servico(troca::ConfiguracaoServicoSequencia().namespaceServico);
        const QString ini = TdmPrincipal::CaminhoIni();
        ExisteArquivoIni(ini);
        for (const char *chave : {"HostInternet", "HostIntranet", "HostWebIntranet", "HostTeste"})
            SetValoresIni(ini, QStringLiteral("ServicoSequencia"), QString::fromLatin1(chave), servico.host());
        ModulosPrograma modulos(a.dm);
        TdmSembrio sembrio(a.dm);
        defineDmSembrio(&sembrio);
        auto semSembrio = qScopeGuard([] { defineDmSembrio(nullptr); });
        TfrmPrincipalVEK principal(a.dm);
        LigaMenusPrincipal(principal);
        principal.ConexaoInternet = [] { return true; };
        principal.IniciaAtualizador = [](const QStringList &) { return true; };
        principal.Pausa = [](int) {};
        principal.Ligacoes.notasNaoTransmitidas = [] { return false; };
        a.dm.SetCodUsuarioLogado(QStringLiteral("0"));
        a.dm.SetCodEmitenteAtual(a.dados.emitente());
        // The program's main window is maximized; the others open over it.
        principal.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&principal));

        Medida medida;
        QPointer<QWidget> vista;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, this, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == vista || w->objectName() != janela)
                return;
            vista = w;
            vigia.stop();
            medida = mede(w);
            fotografa(w, janela);
            w->close();
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->done(QDialog::Rejected);
        });
        vigia.start(20);
        if (abertura == QLatin1String("direta:principal")) {
            vigia.stop();
            principal.showNormal();
            QTest::qWait(50);
            medida = mede(&principal);
            fotografa(&principal, janela);
        } else if (abertura == QLatin1String("direta:login")) {
            TfrmLogin w(&principal);
            w.exec();
        } else if (abertura == QLatin1String("direta:esqueciSenha")) {
            TfrmEsqueciSenha w(&principal);
            w.exec();
        } else if (abertura == QLatin1String("direta:progresso")) {
            TfrmProgressoAtualizacao w(&principal);
            w.DefineAtrasoInicio(60'000); // the look, not the run
            w.exec();
        } else if (abertura == QLatin1String("direta:avisoBackup")) {
            TfrmMensagensBackup w(&dmEmitente()->cdsEmitentesComNotasPendentes,
                                  &dmEmitente()->cdsEmitentesComSequencias, &principal);
            w.exec();
        } else if (abertura == QLatin1String("direta:previa")) {
            RelatorioVazio relatorio;
            TfrmVisualizacaoRelatorio w(relatorio, nullptr, &principal);
            w.exec();
        } else if (abertura == QLatin1String("direta:buscaPartes")) {
            auto w = TURXfrmAncestral::Cria<TfrmBuscaRemetenteDestinatario>(&principal);
            w->exec();
        } else {
            QVERIFY2(principal.Acao(abertura), qPrintable(abertura));
            principal.Acao(abertura)->trigger();
        }
        vigia.stop();
        QCOMPARE(medida.nome, janela);
        const QRect &area = medida.disponivel;
        QVERIFY2(medida.moldura.width() <= area.width() && medida.moldura.height() <= area.height(),
                 qPrintable(QStringLiteral("%1x%2 (com a barra de título) numa tela de %3x%4")
                                .arg(medida.moldura.width())
                                .arg(medida.moldura.height())
                                .arg(area.width())
                                .arg(area.height())));
        QVERIFY2(area.contains(medida.moldura),
                 qPrintable(QStringLiteral("moldura em %1,%2 %3x%4")
                                .arg(medida.moldura.x())
                                .arg(medida.moldura.y())
                                .arg(medida.moldura.width())
                                .arg(medida.moldura.height())));
        // Centred on the window below, moved only as far as the area needs.
        if (!medida.molduraPai.isNull()) {
            QRect esperada = medida.moldura;
            esperada.moveCenter(medida.molduraPai.center());
            esperada.moveLeft(qMax(area.left(), qMin(esperada.left(), area.right() + 1 - esperada.width())));
            esperada.moveTop(qMax(area.top(), qMin(esperada.top(), area.bottom() + 1 - esperada.height())));
            const QPoint desvio = medida.moldura.topLeft() - esperada.topLeft();
            QVERIFY2(qAbs(desvio.x()) <= 1 && qAbs(desvio.y()) <= 1,
                     qPrintable(QStringLiteral("moldura em %1,%2; centrada sobre a janela de baixo: %3,%4")
                                    .arg(medida.moldura.x())
                                    .arg(medida.moldura.y())
                                    .arg(esperada.x())
                                    .arg(esperada.y())));
        }
        QCOMPARE(medida.depois, medida.aoAbrir);
        principal.hide();
    }
};

// The screen is given to the platform before the application starts.
int main(int argc, char *argv[])
{
    QTemporaryDir pasta;
    const QSize tela = tamanhoTela();
    const QString config = pasta.filePath(QStringLiteral("tela.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(QStringLiteral(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
        "screens": [{"name": "tela", "x": 0, "y": 0, "width": %1, "height": %2,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(tela.width())
                .arg(tela.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTamanhoJanelas teste;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&teste, argc, argv);
}

#include "test_tamanho_janelas.moc"

