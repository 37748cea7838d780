// Sembrio, Varnisto and VEKOffline loaded with QLibrary and called through
// their C exports against local fakes of the department's services.
#include "ServicoAjudaNoticiasFalso.h"
#include "ServicoSequenciaFalso.h"
#include "platform/inifile/IniFile.h"
#include "wslibs/comum/ExportacaoWeb.h"

#include <QLibrary>
#include <QProcess>
#include <algorithm>
#include <memory>
#include <vector>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>

namespace {

// The two services have separate namespaces; each goes to its own fake and to its own section of
// the settings.
const QString kNs = QStringLiteral("http://ws.teste.example/");
const QString kNsSeq = QStringLiteral("http://servicos.sequencias.teste.example/");

QString biblioteca(const char *nome) { return QStringLiteral(VEK_DIR_BIBLIOTECAS "/%1.so").arg(QLatin1String(nome)); }

// One loaded library and its LiberaTexto.
struct Biblioteca {
    // While this holds the library, pointers taken from it are valid; they must not be used after
    // the object is gone.
    QLibrary lib;
    // Text handed out by an export has to go back through the same library that allocated it, so
    // each object keeps its own release function.
    LiberaTextoFn libera = nullptr;
    // A library that does not load ends the whole test program, since none of the tests using it
    // could go on. A missing LiberaTexto leaves libera null, which exportacoes() checks.
    explicit Biblioteca(const char *nome) : lib(biblioteca(nome))
    {
        if (!lib.load())
            qFatal("%s", qPrintable(lib.errorString()));
        libera = reinterpret_cast<LiberaTextoFn>(lib.resolve("LiberaTexto"));
    }
    ~Biblioteca() { lib.unload(); }
    // The cast is unchecked: F has to match the C signature of the export exactly. An unknown name
    // gives a null pointer.
    template <typename F> F funcao(const char *nome) { return reinterpret_cast<F>(lib.resolve(nome)); }
    // Takes the text out of the slot and releases it with the library.
    QString toma(char *texto)
    {
        // The text is copied before it is released. "<nulo>" keeps a slot that was left null apart
        // from an empty answer.
        const QString t = texto ? QString::fromUtf8(texto) : QStringLiteral("<nulo>");
        libera(texto);
        return t;
    }
};

// A port of 127.0.0.1 where nothing listens.
QString portaFechada()
{
    // Port 0 lets the system pick a free port. Its number is noted before close(), and afterwards
    // a connection to it is refused instead of running into a time limit.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return QStringLiteral("127.0.0.1:%1").arg(p);
}

} // namespace

// The libraries are loaded into the test process itself, except where the C caller is started.
// init() and cleanup() surround each test and each data row, so settings and recorded requests do
// not carry over.
class TestBibliotecasWeb : public QObject {
    Q_OBJECT

    QTemporaryDir m_casa;
    // Both fakes are created in init() and deleted in cleanup(); outside of that the pointers must
    // not be used.
    ServicoAjudaNoticiasFalso *m_web = nullptr;
    ServicoSequenciaFalso *m_seq = nullptr;

    // Can be called again within a test to replace a value that init() wrote, as falhas() does
    // with the time limit.
    void configura(const QString &secao, const QString &chave, const QString &valor)
    {
        vek::ini::IniFile(m_casa.filePath(QStringLiteral("VEKOFFLINE.ini"))).escreve(secao, chave, valor);
    }

private slots:
    // Set once for the whole process: the libraries loaded here look for their settings through
    // it, and the C callers inherit it as child processes.
    void initTestCase()
    {
        qputenv("VEKOFFLINE_HOME", QFile::encodeName(m_casa.path()));
    }

    void init()
    {
        // Drops keys changed by the previous test, such as the shorter limit of falhas() or the
        // closed port of servidorInalcancavel().
        QFile::remove(m_casa.filePath(QStringLiteral("VEKOFFLINE.ini")));
        m_web = new ServicoAjudaNoticiasFalso(kNs, this);
        m_seq = new ServicoSequenciaFalso(kNsSeq, this);
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("ServidorAjuda"), m_web->servidor());
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("ServidorNoticias"), m_web->servidor());
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("Namespace"), kNs);
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("TempoLimite"), QStringLiteral("3000"));
        // The test and intranet hosts lead to the same fake, as sequencia() calls both kinds. The
        // internet exports are looked up by name and not called, so they get no host.
        configura(QStringLiteral("ServicoSequencia"), QStringLiteral("HostTeste"), m_seq->host());
        configura(QStringLiteral("ServicoSequencia"), QStringLiteral("HostIntranet"), m_seq->host());
        configura(QStringLiteral("ServicoSequencia"), QStringLiteral("Namespace"), kNsSeq);
        configura(QStringLiteral("ServicoSequencia"), QStringLiteral("TempoLimite"), QStringLiteral("3000"));
    }

    // Deleting the fakes here, and not leaving it to their parent, closes their servers before the
    // next test starts its own.
    void cleanup()
    {
        delete m_web;
        delete m_seq;
    }

    // Only the documented symbols are exported.
    void exportacoes()
    {
        // The three libraries are loaded side by side, and each must bring its own LiberaTexto.
        Biblioteca s("Sembrio"), v("Varnisto"), k("VEKOffline");
        QVERIFY(s.libera && v.libera && k.libera);
        QVERIFY(s.lib.resolve("RetornaSembrio"));
        QVERIFY(v.lib.resolve("RetornaMensagensAtualizacao"));
        // Each prefix is joined with each operation, nine names in all: "internet" and
        // "InstalarSequencia" give "internetInstalarSequencia".
        for (const char *prefixo : {"internet", "intranet", "homologacao"})
            for (const char *op : {"RecuperarSequenciasDisponiveis", "InstalarSequencia", "CancelarSequencia"})
                QVERIFY2(k.lib.resolve((QByteArray(prefixo) + op).constData()), op);
        // An internal function must not be found, neither under its C++ name nor under its plain
        // one. Both lookups have to return null.
        QVERIFY(!s.lib.resolve("_ZN3vek7wslibs8executaEPPcRKSt8functionIF7QStringvEE"));
        QVERIFY(!s.lib.resolve("executa"));
    }

    // Besides the arguments a and b, each row gives the names of the request fields in which they
    // must arrive.
    void respostaIntegra_data()
    {
        QTest::addColumn<QString>("biblioteca");
        QTest::addColumn<QString>("operacao");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("campoA");
        QTest::addColumn<QString>("campoB");
        QTest::newRow("ajuda") << "Sembrio" << ServicoAjudaNoticiasFalso::kAjuda << "21" << "15/03/2020"
                               << "codTipoPeldraUrx" << "ultimaDataAtualizacao";
        QTest::newRow("noticias") << "Varnisto" << ServicoAjudaNoticiasFalso::kNoticias << "VEKOFFLINE"
                                  << "1.04.01" << "NomeApp" << "VersaoApp";
    }
    // The answer comes back exactly as sent; the request names its
    // parameters and values as the service expects; each call reads the
    // service description again.
    void respostaIntegra()
    {
        QFETCH(QString, biblioteca);
        QFETCH(QString, operacao);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, campoA);
        QFETCH(QString, campoB);
        // Holds what a parser or a trimming step would change on the way: an XML declaration, an
        // entity, quotes, accents, a tab and a final line break.
        const QString resposta = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dronval><resultado>SUCESSO</resultado>"
            "<texto>Ação &amp; \"aspas\" <b>€ ç \t fim</b></texto></dronval>\n");
        m_web->resposta(operacao, resposta);
        Biblioteca lib(biblioteca.toLatin1().constData());
        // Both exports take a slot and two texts, so one function type and one call serve both
        // rows.
        const auto f = lib.funcao<ExportTexto2Fn>(operacao == ServicoAjudaNoticiasFalso::kAjuda
                                                      ? "RetornaSembrio"
                                                      : "RetornaMensagensAtualizacao");
        // The second call runs in the library that is already loaded, so it also shows that
        // nothing left from the first one disturbs it.
        for (int vez = 1; vez <= 2; ++vez) {
            char *r = nullptr;
            // The temporary byte arrays live until the end of this statement, so the pointers are
            // valid for the whole call.
            const int codigo = f(&r, a.toUtf8().constData(), b.toUtf8().constData());
            // Taken before the comparisons, because a failing QCOMPARE leaves the function and the
            // text would not be released.
            const QString texto = lib.toma(r);
            QCOMPARE(codigo, int(kWebOk));
            QCOMPARE(texto.toUtf8(), resposta.toUtf8());
        }
        // One description read for each of the two calls; keeping it between calls would give 1.
        QCOMPARE(m_web->contagem(QStringLiteral("wsdl")), 2);
        const auto chamadas = m_web->chamadas();
        QCOMPARE(chamadas.size(), 2);
        QCOMPARE(chamadas[0].operacao, operacao);
        QCOMPARE(chamadas[0].campos.value(campoA), a);
        QCOMPARE(chamadas[0].campos.value(campoB), b);
        QVERIFY(chamadas[0].corpo.contains(("xmlns:ns1=\"" + kNs + "\"").toUtf8())
                || chamadas[0].corpo.contains(kNs.toUtf8()));
    }

    void falhas_data()
    {
        QTest::addColumn<QString>("biblioteca");
        QTest::addColumn<QString>("operacao");
        // The mode travels through the data table as an int and is cast back to the enum in
        // falhas().
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("esperado"); // part of the error text
        const int falha = int(ServicoAjudaNoticiasFalso::Modo::Falha);
        const int http = int(ServicoAjudaNoticiasFalso::Modo::ErroHttp);
        const int trava = int(ServicoAjudaNoticiasFalso::Modo::Trava);
        QTest::newRow("falha SOAP da ajuda") << "Sembrio" << ServicoAjudaNoticiasFalso::kAjuda << falha
                                             << "Data inválida para consulta";
        QTest::newRow("falha SOAP das notícias") << "Varnisto" << ServicoAjudaNoticiasFalso::kNoticias << falha
                                                 << "Data inválida para consulta";
        QTest::newRow("HTTP 500") << "Varnisto" << ServicoAjudaNoticiasFalso::kNoticias << http << "500";
        // Here the service description itself fails, so the error arises before the operation can
        // be called.
        QTest::newRow("descrição inacessível") << "Sembrio" << QStringLiteral("wsdl") << http << "500";
        // The fake takes the request and does not answer, so the call ends through the time limit
        // set in falhas().
        QTest::newRow("serviço parado") << "Sembrio" << ServicoAjudaNoticiasFalso::kAjuda << trava
                                        << "não respondeu";
    }
    // Every failure comes back as kWebFalha with a message; nothing is thrown.
    void falhas()
    {
        QFETCH(QString, biblioteca);
        QFETCH(QString, operacao);
        QFETCH(int, modo);
        QFETCH(QString, esperado);
        // Replaces the 3000 from init(), so that the row with the stalled service ends sooner.
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("TempoLimite"), QStringLiteral("500"));
        // Set for each row, but only the rows with a SOAP fault expect this text back; the others
        // look for the HTTP status or the time-limit message.
        m_web->modo(operacao, ServicoAjudaNoticiasFalso::Modo(modo), QStringLiteral("Data inválida para consulta"));
        Biblioteca lib(biblioteca.toLatin1().constData());
        const auto f = lib.funcao<ExportTexto2Fn>(biblioteca == u"Sembrio" ? "RetornaSembrio"
                                                                           : "RetornaMensagensAtualizacao");
        char *r = nullptr;
        // Both libraries get the same arguments; their content does not matter, as the fake fails
        // or stalls regardless of it.
        const int codigo = f(&r, "21", "01/01/2017");
        const QString texto = lib.toma(r);
        QCOMPARE(codigo, int(kWebFalha));
        QVERIFY2(texto.contains(esperado), qPrintable(texto));
    }

    void servidorInalcancavel()
    {
        // Overrides the address from init(); the fake keeps running but is not the one addressed.
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("ServidorNoticias"),
                  QStringLiteral("http://") + portaFechada());
        Biblioteca lib("Varnisto");
        char *r = nullptr;
        // Both texts are null here, so the call also has to cope with missing arguments on its way
        // to the refused connection.
        QCOMPARE(lib.funcao<ExportTexto2Fn>("RetornaMensagensAtualizacao")(&r, nullptr, nullptr), int(kWebFalha));
        QVERIFY(!lib.toma(r).isEmpty());
    }

    // Without a slot there is nowhere to put an answer or a message, so the call returns a status
    // of its own and must not contact the service. Releasing null must be harmless as well.
    void semSlot()
    {
        Biblioteca lib("Sembrio");
        QCOMPARE(lib.funcao<ExportTexto2Fn>("RetornaSembrio")(nullptr, "21", "01/01/2017"), int(kWebSemSlot));
        lib.libera(nullptr);
        QCOMPARE(m_web->pedidos().size(), 0);
    }

    // A caller without a Qt application object (a plain C program).
    void chamadorSemQt()
    {
        m_web->resposta(ServicoAjudaNoticiasFalso::kNoticias, QStringLiteral("<dronval>ok</dronval>"));
        QProcess p;
        // The caller prints the status, a line break and the text, so a successful call is
        // expected as "0\n" followed by the reply.
        p.start(QStringLiteral(VEK_CHAMADOR_C), {biblioteca("Varnisto"), "RetornaMensagensAtualizacao", "VEKOFFLINE", "1.04.01"});
        QVERIFY(p.waitForStarted());
        // The fake answers from this process, so the wait has to keep events running; a blocking
        // waitForFinished() would leave the child without its answer.
        QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, 10000);
        // The caller exits with 10, 11 or 12 when arguments, the library or an export are missing.
        // 0 means that the call was made, whatever status it printed.
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("0\n<dronval>ok</dronval>"));
    }

    // Callers without Qt that free the library at once, many together: none
    // may fall in code the library's network threads still run when it is
    // freed (about one in ten did, more often on a loaded machine).
    void chamadoresSemQtLiberamABiblioteca()
    {
        m_web->resposta(ServicoAjudaNoticiasFalso::kNoticias, QStringLiteral("<dronval>ok</dronval>"));
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> chamadores;
        // The number makes a rare failure likely to show: if one caller in ten fell, 24 of them
        // would pass together in about 0.9^24, or 8 of 100 runs.
        for (int i = 0; i < 24; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(VEK_CHAMADOR_C),
                     {biblioteca("Varnisto"), "RetornaMensagensAtualizacao", "VEKOFFLINE", "1.04.01"});
            QVERIFY(p->waitForStarted());
            chamadores.push_back(std::move(p));
        }
        // One wait for the whole group, with events running so that the fake can serve the callers
        // while they overlap.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(chamadores.begin(), chamadores.end(),
                                             [](const auto &p) { return p->state() == QProcess::NotRunning; }),
                                 60000);
        for (const auto &p : chamadores) {
            // A caller that falls while it frees the library shows up here as CrashExit, even if
            // it had already printed the right answer.
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }

    // The version page of the fake, as the main program will read it.
    void paginaVersao()
    {
        const QString pagina = QStringLiteral("<dronval><resultado>SUCESSO</resultado><tabela><registro>"
                                              "<codigo>21</codigo><versao>1.06.00</versao></registro></tabela></dronval>");
        m_web->resposta(ServicoAjudaNoticiasFalso::kVersao, pagina);
        // Declared before the reply so that it is destroyed after it. The manager is the reply's
        // parent and would otherwise delete it first, and the unique_ptr a second time.
        QNetworkAccessManager rede;
        std::unique_ptr<QNetworkReply> r(rede.get(QNetworkRequest(QUrl(m_web->servidor() + QStringLiteral("/versao")))));
        // The request is asynchronous and the fake runs in this same thread, so events have to be
        // processed until the reply is complete.
        QTRY_VERIFY(r->isFinished());
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(r->readAll(), pagina.toUtf8());
        QCOMPARE(m_web->contagem(ServicoAjudaNoticiasFalso::kVersao), 1);
    }

    // The homologation kind (document/literal) and the intranet kind
    // (RPC/encoded) of the sequence library.
    void sequencia()
    {
        m_seq->resposta(QStringLiteral("recuperarSequenciasNumericasDisponiveis"),
                        QStringLiteral("<dronval><resultado>SUCESSO</resultado></dronval>"));
        m_seq->resposta(QStringLiteral("cancelarSequenciaNumerica"), QStringLiteral("<dronval>ok</dronval>"));
        Biblioteca lib("VEKOffline");
        using Recupera = int (*)(char **, const char *, const char *, const char *, const char *);
        using Cancela = int (*)(char **, int64_t, int64_t, int64_t, const char *, const char *, const char *);
        char *r = nullptr;
        // The homologation kind; the requester's number must arrive in an element of its own, and
        // the body must carry the configured namespace.
        QCOMPARE(lib.funcao<Recupera>("homologacaoRecuperarSequenciasDisponiveis")(&r, "11222333000181", "usuario",
                                                                                  "segredo", "QK"),
                 int(kWebOk));
        QCOMPARE(lib.toma(r), QStringLiteral("<dronval><resultado>SUCESSO</resultado></dronval>"));
        auto chamadas = m_seq->chamadas();
        QCOMPARE(chamadas.size(), 1);
        QVERIFY(chamadas[0].corpo.contains("<identificacaoSolicitante>11222333000181</identificacaoSolicitante>"));
        QVERIFY(chamadas[0].corpo.contains(kNsSeq.toUtf8()));

        // Clears the recorded requests, so that the count of 1 and first() below refer to the
        // intranet call alone.
        m_seq->limpa();
        // The range limits do not fit in 32 bits, whose largest unsigned value is 4294967295. Cut
        // to 32 bits, 5000000001 would arrive as 705032705, and the check for the full number
        // below would fail.
        QCOMPARE(lib.funcao<Cancela>("intranetCancelarSequencia")(&r, 5000000001LL, 5000000010LL, 77, "usuario",
                                                                  "segredo", "QK"),
                 int(kWebOk));
        QCOMPARE(lib.toma(r), QStringLiteral("<dronval>ok</dronval>"));
        chamadas = m_seq->chamadas();
        QCOMPARE(chamadas.size(), 1);
        const QByteArray corpo = chamadas[0].corpo;
        // The intranet kind is recognised by this namespace and by the type written beside each
        // value; the homologation call is checked against the configured namespace instead.
        QVERIFY2(corpo.contains("http://DefaultNamespace"), corpo.constData());
        QVERIFY2(corpo.contains("xsd:long"), corpo.constData());
        QVERIFY(corpo.contains(">5000000001<"));
        QVERIFY(corpo.contains("identificadorSequenciaNumerica"));
        // The first request of the call is for the service description; the operation follows it.
        QVERIFY(m_seq->pedidos().first().caminho.endsWith("?WSDL"));

        // The fault text must reach the caller's slot unchanged, with nothing added in front or
        // behind.
        m_seq->modo(QStringLiteral("instalarSequenciaNumerica"), ServicoSequenciaFalso::Modo::Falha,
                    QStringLiteral("Sequência já instalada"));
        using Instala = int (*)(char **, int64_t, const char *, const char *, const char *, const char *);
        QCOMPARE(lib.funcao<Instala>("homologacaoInstalarSequencia")(&r, 12, "1A2B", "usuario", "segredo", "QK"),
                 int(kWebFalha));
        QCOMPARE(lib.toma(r), QStringLiteral("Sequência já instalada"));
    }
};

QTEST_GUILESS_MAIN(TestBibliotecasWeb)
#include "test_bibliotecas_web.moc"
