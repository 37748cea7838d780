// Whole runs of the updater Quorvel: the program in a temporary program
// folder with a fresh database, its libraries beside it, the help/news
// service faked on 127.0.0.1.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "ServicoAjudaNoticiasFalso.h"
#include "core/IniciaAtualizador.h"
#include "log/VisualizadorLog.h"
#include "platform/inifile/IniFile.h"
#include "platform/text/Win1252.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <functional>

namespace {

// The same text goes to the fake service and to the Namespace key of the settings, so that
// requests and service agree on it.
const QString kNs = QStringLiteral("http://ws.teste.example/");

// Builds a successful news reply whose records are numbered from 1; zero gives an empty list. The
// count must stay at 9 or below, because the day is a fixed "0" followed by the number: 3 gives
// 2023-05-03, while 10 would give 2023-05-010.
QString noticias(int quantas)
{
    QString registros;
    // One arg(i) fills each %1 of the record, so record 2 has the date 2023-05-02, the id 2,
    // "Título 2" and "Mensagem 2".
    for (int i = 1; i <= quantas; ++i)
        registros += QStringLiteral("<mensagem><dataInclusao>2023-05-0%1T10:00:00</dataInclusao>"
                                    "<nomeAplicativo>VEKOFFLINE</nomeAplicativo><idAtualizacao>%1</idAtualizacao>"
                                    "<tituloMensagem>Título %1</tituloMensagem><mensagem>Mensagem %1</mensagem>"
                                    "</mensagem>")
                         .arg(i);
    return QStringLiteral("<dronval><resultado>SUCESSO</resultado><mensagensAplicativo>%1</mensagensAplicativo>"
                          "</dronval>")
        .arg(registros);
}

// One help text for field 101; ajuda() looks that field up in the database after the run.
const QString kAjuda = QStringLiteral(
    "<dronval><resultado>SUCESSO</resultado><sembrio>"
    "<campo><dtInicioVigencia>2020-04-01T09:00:00</dtInicioVigencia><cdCampoAplicativo>101</cdCampoAplicativo>"
    "<dsConteudoAjuda>Emitente</dsConteudoAjuda><obsSembrio>Quem emite a nota.</obsSembrio></campo>"
    "</sembrio></dronval>");

// What roda() hands back. The initial values stand for a run that did not start or did not end in
// time; no test expects -1, so such a run fails at the comparison of the exit code.
struct Resultado {
    int codigo = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    // Whole lines with their time stamps; textos() cuts those off. Stays empty when the run did
    // not start or hung.
    QStringList log;
};

// The test's own log viewer: collects the mirrored lines.
class VisualizadorFalso : public QObject {
public:
    // Filled from socket events, so it grows while the event loop runs; a test has to wait for the
    // lines rather than read them straight after the program ends.
    QStringList linhas;
    QLocalServer servidor;
    // Listens from construction on, so the object has to exist before the updater starts. A
    // constructor cannot report through QVERIFY to the test, hence qFatal when the socket cannot
    // be opened.
    VisualizadorFalso()
    {
        // A socket file left behind by a run that died would make listen() fail with the address
        // in use.
        QLocalServer::removeServer(vek::log::caminhoVisualizador());
        // Socket options take effect at listen(), so they are set before it. This one limits
        // access to the user who runs the test.
        servidor.setSocketOptions(QLocalServer::UserAccessOption);
        if (!servidor.listen(vek::log::caminhoVisualizador()))
            qFatal("viewer: %s", qPrintable(servidor.errorString()));
        // Passing this as the context ends the connection together with the object, so the lambda
        // cannot run on a destroyed viewer.
        connect(&servidor, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections; the loop takes them until none
            // is left.
            while (QLocalSocket *s = servidor.nextPendingConnection()) {
                // The bytes are read when the sender hangs up, so a message that arrives in pieces
                // is still read as a whole, one for each connection.
                connect(s, &QLocalSocket::disconnected, this, [this, s] {
                    const QByteArray b = s->readAll();
                    // The text is UTF-16 with 4 bytes in front and 2 behind that are not part of
                    // it. A message of 26 bytes therefore holds (26 - 6) / 2 = 10 units; one of 6
                    // bytes or less has no text and adds no line.
                    if (b.size() > 6)
                        linhas.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 4),
                                                         (b.size() - 6) / 2));
                    // The socket is still emitting the signal that led here, so it is deleted
                    // later from the event loop and not on the spot.
                    s->deleteLater();
                });
            }
        });
    }
};

} // namespace

// QTest calls init() before and cleanup() after each test function and each data row, so every run
// gets its own program folder, settings, database and fake service. The runtime folder and the
// engine set up in initTestCase() are what the tests share.
class TestQuorvel : public QObject {
    Q_OBJECT

    QTemporaryDir m_execucao;
    // Replaced for each test; the helpers below dereference it, so they work between init() and
    // cleanup() and not outside them.
    std::unique_ptr<ProgramaTeste> m_p;
    // Answers from the test's thread, so a test that waits for the updater has to keep the event
    // loop turning.
    std::unique_ptr<ServicoAjudaNoticiasFalso> m_web;

    QString caminho(const QString &relativo) const { return QDir(m_p->pasta()).filePath(relativo); }

    // Writes one key into a settings file of the program folder. The file name is a parameter
    // because the sibling programs read their own, such as MULVETA.ini and ROPLI.ini.
    void configura(const QString &secao, const QString &chave, const QString &valor, const QString &ini = "VEKOFFLINE.ini")
    {
        vek::ini::IniFile(caminho(ini)).escreve(secao, chave, valor);
    }

    // Puts a file into the program folder under the given name, which need not be its own:
    // falhas() installs the fake trelvik as Varnisto.so. The updater itself goes this way too, and
    // the copy keeps its execute permission.
    void instalaBiblioteca(const QString &origem, const QString &nome)
    {
        // QFile::copy refuses to overwrite, so a file installed earlier under this name has to go
        // first.
        QFile::remove(caminho(nome));
        QVERIFY(QFile::copy(origem, caminho(nome)));
    }

    // Starts the updater, calls durante once it is running, waits for the end and collects exit
    // code and log. A program that does not start within 5 seconds or does not end within 20 gives
    // the initial Resultado.
    Resultado roda(const QStringList &argumentos, const std::function<void(QProcess &)> &durante = {})
    {
        QProcess processo;
        // Starts from this process's environment, which carries the XDG_RUNTIME_DIR set in
        // initTestCase() on to the updater.
        auto ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("VEKOFFLINE_HOME"), m_p->pasta());
        // These two are for the fake trelvik library: the file it answers from and the file where
        // it notes the date it was asked for. indiceRopli() writes the first and reads the second.
        ambiente.insert(QStringLiteral("TRELVIK_FALSO_RESPOSTA"), caminho(QStringLiteral("trelvik.xml")));
        ambiente.insert(QStringLiteral("TRELVIK_FALSO_REGISTRO"), caminho(QStringLiteral("trelvik.data")));
        processo.setProcessEnvironment(ambiente);
        processo.start(caminho(QStringLiteral("Quorvel")), argumentos);
        Resultado r;
        if (!processo.waitForStarted(5000))
            return r;
        // Calling an empty std::function throws, and most tests pass none.
        if (durante)
            durante(processo);
        // The fakes answer from this thread: wait with events.
        QDeadlineTimer prazo(20000);
        while (processo.state() != QProcess::NotRunning && !prazo.hasExpired())
            QTest::qWait(20);
        // A hung updater is killed and waited for, so that it no longer holds files in the folder
        // that cleanup() gives up.
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished();
            return r; // hung: codigo -1
        }
        r.codigo = processo.exitCode();
        r.status = processo.exitStatus();
        // Read after the process has ended, so the closing line is already in the file.
        r.log = leLog();
        return r;
    }

    // The log is Windows-1252 text with "\r\n" line ends. Splitting at exactly that pair leaves
    // the odd "\n\r" of the closing line in its text: "Atualização.\n\r\r\n" is cut after the
    // first "\r", which is why the tests expect the line to end in "\n\r".
    QStringList leLog() const
    {
        return vek::text::deWin1252(m_p->leArquivo(QStringLiteral("QuorvelLog.txt")))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // The text of each line after its time stamp.
    static QStringList textos(const QStringList &linhas)
    {
        // The cut keeps the separator: "10:00:00 - Texto" becomes " - Texto", so expected texts
        // start with " - ". In a line without one, indexOf gives -1 and mid(-1) returns the whole
        // line.
        QStringList r;
        for (const QString &l : linhas)
            r.append(l.mid(l.indexOf(QStringLiteral(" - "))));
        return r;
    }

private slots:
    void initTestCase()
    {
        preparaMotorTestes();
        // The updater mirrors its log to the viewer's socket in the runtime
        // folder: a folder of this test's own keeps the lines away from a
        // viewer another test runs meanwhile, and theirs away from ours.
        QVERIFY(m_execucao.isValid());
        // Has to be set before the first viewer or updater is created, as both sides must arrive
        // at the same socket path.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_execucao.path()));
    }

    // The fake service is created before the settings are written, because its address goes into
    // them.
    void init()
    {
        m_p = std::make_unique<ProgramaTeste>();
        m_web = std::make_unique<ServicoAjudaNoticiasFalso>(kNs);
        m_p->escreveIni(QStringLiteral("127.0.0.1"));
        // Help and news share one fake; the tests tell them apart by the operation name, kAjuda or
        // kNoticias.
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("ServidorAjuda"), m_web->servidor());
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("ServidorNoticias"), m_web->servidor());
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("Namespace"), kNs);
        // Short on purpose: the stalled-service row of falhas() ends when this limit runs out,
        // which must happen well within the 20 seconds roda() waits. sigterm() raises it for the
        // opposite reason.
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("TempoLimite"), QStringLiteral("1500"));
        // As installed: the updater and its libraries in the program folder.
        instalaBiblioteca(QStringLiteral(VEK_QUORVEL), QStringLiteral("Quorvel"));
        instalaBiblioteca(QStringLiteral(VEK_DIR_BIBLIOTECAS "/Sembrio.so"), QStringLiteral("Sembrio.so"));
        instalaBiblioteca(QStringLiteral(VEK_DIR_BIBLIOTECAS "/Varnisto.so"), QStringLiteral("Varnisto.so"));
    }

    // QTest calls this after a failed test as well, so the next one starts fresh. The order is the
    // reverse of init().
    void cleanup()
    {
        m_web.reset();
        m_p.reset();
    }

    // "0 21": the news of VEKOFFLINE, asked with the program's name and
    // version, replace the stored ones; every line also goes to the viewer.
    void noticias021()
    {
        // Has to listen before the run starts, or the mirrored lines would find no viewer.
        VisualizadorFalso visualizador;
        m_web->resposta(ServicoAjudaNoticiasFalso::kNoticias, noticias(3));
        // Kept to show at the end that a normal run leaves the settings file unchanged, byte for
        // byte.
        const QByteArray iniAntes = m_p->leArquivo(QStringLiteral("VEKOFFLINE.ini"));
        const Resultado r = roda({"0", "21"});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.codigo, 0);
        // The whole log is compared, so an additional line fails the test as well as a missing
        // one.
        QCOMPARE(textos(r.log), QStringList({" - Iniciou processo de atualizações.", " - Conectou base VEKOFFLINE.",
                                             " - Atualizando Caixa de Mensagens.",
                                             " - Fim do Processo de Atualização.\n\r"}));
        const auto chamadas = m_web->chamadas();
        QCOMPARE(chamadas.size(), 1);
        QCOMPARE(chamadas[0].campos.value(QStringLiteral("NomeApp")), QStringLiteral("VEKOFFLINE"));
        QCOMPARE(chamadas[0].campos.value(QStringLiteral("VersaoApp")), QStringLiteral("1.04.01"));
        DadosTeste d(*m_p);
        // The updater has already exited, so the query sees what it committed. Without ORDER BY
        // the rows would have no guaranteed order to compare.
        QCOMPARE(d.coluna(QStringLiteral("SELECT DS_TITULO FROM TB_MENSAGENS_ONLINE ORDER BY COD_MENSAGEM")),
                 QStringList({"Título 1", "Título 2", "Título 3"}));
        QCOMPARE(m_p->leArquivo(QStringLiteral("VEKOFFLINE.ini")), iniAntes);
        // The lines come in through socket events that may still be pending when the process is
        // gone. Four is the number of log lines compared above.
        QTRY_COMPARE(visualizador.linhas.size(), 4);
        // A mirrored line has "QV - " in front of the text that goes to the log file.
        QVERIFY(visualizador.linhas[0].startsWith(QStringLiteral("QV - ")));
        QVERIFY(visualizador.linhas[0].endsWith(QStringLiteral(" - Iniciou processo de atualizações.")));
    }

    void ajuda_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("dataPedida");
        QTest::newRow("1 21 15/03/2020") << QStringList({"1", "21", "15/03/2020"}) << "15/03/2020";
        // No date argument and no stored help text: the request then asks from 01/01/2017.
        QTest::newRow("1 21 com a tabela vazia") << QStringList({"1", "21"}) << "01/01/2017";
    }
    // The help texts, asked from the date given or from the stored ones.
    void ajuda()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, dataPedida);
        m_web->resposta(ServicoAjudaNoticiasFalso::kAjuda, kAjuda);
        const Resultado r = roda(argumentos);
        QCOMPARE(r.codigo, 0);
        const auto chamadas = m_web->chamadas();
        QCOMPARE(chamadas.size(), 1);
        // The second program argument, 21 in both rows, travels as this field.
        QCOMPARE(chamadas[0].campos.value(QStringLiteral("codTipoPeldraUrx")), QStringLiteral("21"));
        QCOMPARE(chamadas[0].campos.value(QStringLiteral("ultimaDataAtualizacao")), dataPedida);
        QVERIFY(textos(r.log).contains(QStringLiteral(" - Atualizando Help Aplicativos.")));
        DadosTeste d(*m_p);
        // The reply says "Emitente" and the table must hold "EMITENTE": the title is stored in
        // capitals.
        QCOMPARE(d.coluna(QStringLiteral("SELECT DS_TITULO_AJUDA FROM TB_SEMBRIO WHERE CD_CAMPO_APLICATIVO = 101")),
                 QStringList({"EMITENTE"}));
    }

    // preparo is a keyword that falhas() turns into a set-up step, empty for none. linhaErro is a
    // part of the expected message. These failures end with code 1, whereas semBase() expects 2.
    void falhas_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("linhaErro");
        QTest::addColumn<int>("codigo");
        QTest::newRow("programa desconhecido") << QStringList({"0", "5"}) << "" << "Código de programa desconhecido: 5" << 1;
        QTest::newRow("sem argumentos") << QStringList() << "" << "não é um valor inteiro válido" << 1;
        QTest::newRow("operação desconhecida") << QStringList({"7", "21"}) << "" << "Operação desconhecida: 7" << 1;
        QTest::newRow("biblioteca ausente") << QStringList({"0", "21"}) << "semVarnisto" << "Erro Ao carregar DLL" << 1;
        // This library is there and loads, but lacks the export, so the run fails one step later
        // than with the missing library and reports another message.
        QTest::newRow("biblioteca sem a exportação") << QStringList({"0", "21"}) << "varnistoErrado"
                                                     << "não exporta RetornaMensagensAtualizacao" << 1;
        QTest::newRow("serviço parado") << QStringList({"0", "21"}) << "trava" << "não respondeu" << 1;
        QTest::newRow("falha do serviço") << QStringList({"1", "21"}) << "falha" << "Data inválida" << 1;
        // Needs no set-up, because init() does not install trelvik.so.
        QTest::newRow("índice sem trelvik") << QStringList({"2", "21"}) << "" << "Erro Ao carregar DLL" << 1;
    }
    // Every failure is logged, the run still writes its closing line and
    // the exit code says it failed; no box, no wait.
    void falhas()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, preparo);
        QFETCH(QString, linhaErro);
        QFETCH(int, codigo);
        // The set-up must be done before roda(), since the updater finds its libraries and the
        // service as they are at that moment.
        if (preparo == u"semVarnisto")
            QFile::remove(caminho(QStringLiteral("Varnisto.so")));
        else if (preparo == u"varnistoErrado")
            instalaBiblioteca(QStringLiteral(VEK_TRELVIK_FALSO), QStringLiteral("Varnisto.so"));
        else if (preparo == u"trava")
            m_web->modo(ServicoAjudaNoticiasFalso::kNoticias, ServicoAjudaNoticiasFalso::Modo::Trava);
        else if (preparo == u"falha")
            m_web->modo(ServicoAjudaNoticiasFalso::kAjuda, ServicoAjudaNoticiasFalso::Modo::Falha,
                        QStringLiteral("Data inválida"));
        const Resultado r = roda(argumentos);
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.codigo, codigo);
        const QStringList t = textos(r.log);
        // At least the opening line, the error and the closing line. Checked first because first()
        // and last() must not be called on an empty list.
        QVERIFY2(t.size() >= 3, qPrintable(r.log.join(u'\n')));
        QCOMPARE(t.first(), QStringLiteral(" - Iniciou processo de atualizações."));
        QCOMPARE(t.last(), QStringLiteral(" - Fim do Processo de Atualização.\n\r"));
        QVERIFY2(r.log.join(u'\n').contains(linhaErro), qPrintable(r.log.join(u'\n')));
        // An unknown program number must be refused before the service is contacted. value(1)
        // gives an empty string for the row without arguments, where an index would be out of
        // range.
        if (argumentos.value(1) == u"5")
            QCOMPARE(m_web->pedidos().size(), 0);
    }

    // The settings file or the database cannot be opened: logged with the
    // error's GUID, the run stops at once; no settings are written for
    // another program.
    void semBase_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("guid");
        // Program 1 reads MULVETA.ini, which init() does not create. Program 21 has its settings
        // file, and there the missing database makes the run fail.
        QTest::newRow("MULVETA.ini ausente") << "1" << "7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE";
        QTest::newRow("base ausente") << "21" << "825F84EF-50D0-4E9F-BF84-385B5AF42153";
    }
    // Unlike in falhas(), the log must not have the closing line here, and the exit code is 2.
    void semBase()
    {
        QFETCH(QString, programa);
        QFETCH(QString, guid);
        configura(QStringLiteral("Caminho Banco"), QStringLiteral("Database"), caminho(QStringLiteral("Dados/NAOEXISTE.GDB")));
        const QByteArray iniAntes = m_p->leArquivo(QStringLiteral("VEKOFFLINE.ini"));
        const Resultado r = roda({"0", programa});
        QCOMPARE(r.codigo, 2);
        QVERIFY2(r.log.join(u'\n').contains(guid), qPrintable(r.log.join(u'\n')));
        QVERIFY(!r.log.join(u'\n').contains(QStringLiteral("Fim do Processo")));
        QVERIFY(!QFile::exists(caminho(QStringLiteral("MULVETA.ini"))));
        QCOMPARE(m_p->leArquivo(QStringLiteral("VEKOFFLINE.ini")), iniAntes);
    }

    // Without VEKOFFLINE.ini the defaults are written, pointing at the
    // program's own database, and the run connects to it.
    void iniPadrao()
    {
        // init() wrote this file; with it gone, whatever is found below was written by the
        // updater.
        QFile::remove(caminho(QStringLiteral("VEKOFFLINE.ini")));
        const Resultado r = roda({"7", "21"}); // connects, then refuses the operation: no network
        QVERIFY(textos(r.log).contains(QStringLiteral(" - Conectou base VEKOFFLINE.")));
        const vek::ini::IniFile ini(caminho(QStringLiteral("VEKOFFLINE.ini")));
        // Both paths are normalised, so a doubled slash or a ".." does not count as a difference.
        QCOMPARE(QDir::cleanPath(ini.le(u"Caminho Banco", u"Database")), QDir::cleanPath(m_p->banco()));
        QCOMPARE(ini.le(u"Parametros", u"PrimeiraConfiguracao"), QStringLiteral("True"));
        // The keys only the main program knows are left for it to write.
        QVERIFY(!ini.conteudo().contains("CodTipoApp="));
        QVERIFY(!ini.conteudo().contains("Versao="));
        QVERIFY(m_p->leArquivo(QStringLiteral("VEKOFFLINE.ini")).contains("\r\n"));
    }

    // MULVETA's settings name the database in [System] CaminhoFisico; the
    // [Caminho Banco] key of the other programs is not read there.
    void mulvetaLeCaminhoFisico()
    {
        // The right database stands in one key and a missing one in the other, so a run that read
        // the wrong key could not log the connection.
        configura(QStringLiteral("System"), QStringLiteral("CaminhoFisico"), m_p->banco(), QStringLiteral("MULVETA.ini"));
        configura(QStringLiteral("Caminho Banco"), QStringLiteral("Database"), caminho(QStringLiteral("Dados/NAOEXISTE.GDB")),
                  QStringLiteral("MULVETA.ini"));
        // Operation 7 is unknown, so the run gets as far as the connection and then stops without
        // needing the service.
        const Resultado r = roda({"7", "1"});
        QVERIFY2(textos(r.log).contains(QStringLiteral(" - Conectou base MULVETA.")), qPrintable(r.log.join(u'\n')));
    }

    // The good-payer index of a sibling program (ROPLI) through the outside
    // library, asked from the newest stored date.
    void indiceRopli()
    {
        // A copy of the program's database stands in for ROPLI's, with the index table added to
        // it.
        const QString banco = caminho(QStringLiteral("Dados/ROPLIBASE.GDB"));
        QVERIFY(QFile::copy(m_p->banco(), banco));
        {
            // The block ends this object before the updater opens the same database file.
            DadosTeste d(banco);
            d.executa(QStringLiteral("CREATE TABLE TB_INDICE_ECONOMICO (DT_TRELVIK DATE, VLR_TRELVIK DOUBLE PRECISION)"));
            // The newest stored date; the library must be asked from it, so 2022-01-31 comes back
            // below as "31/01/2022".
            d.executa(QStringLiteral("INSERT INTO TB_INDICE_ECONOMICO VALUES ('2022-01-31', 1.1)"));
        }
        configura(QStringLiteral("Caminho Banco"), QStringLiteral("Database"), banco, QStringLiteral("ROPLI.ini"));
        instalaBiblioteca(QStringLiteral(VEK_TRELVIK_FALSO), QStringLiteral("trelvik.so"));
        // The same path that roda() passes in TRELVIK_FALSO_RESPOSTA.
        QFile resposta(caminho(QStringLiteral("trelvik.xml")));
        QVERIFY(resposta.open(QIODevice::WriteOnly));
        resposta.write("<dronval><resultado>SUCESSO</resultado><trelvik>"
                       "<campo><data>2022-02-28T00:00:00</data><valor>1.23</valor></campo></trelvik></dronval>");
        // Closing flushes the buffered text to disk, where the other process has to find it.
        resposta.close();
        const Resultado r = roda({"2", "3"});
        QCOMPARE(r.codigo, 0);
        QVERIFY(textos(r.log).contains(QStringLiteral(" - Conectou base ROPLI.")));
        // Written by the fake library: the date it received from the updater.
        QCOMPARE(m_p->leArquivo(QStringLiteral("trelvik.data")), QByteArray("31/01/2022"));
        DadosTeste d(banco);
        QCOMPARE(d.valor(QStringLiteral("SELECT VLR_TRELVIK FROM TB_INDICE_ECONOMICO WHERE DT_TRELVIK = '2022-02-28'")).real(),
                 1.23);
    }

    // A stop signal while the library waits for a stalled service: the run
    // ends at once, closed and logged with the signal's name.
    void sigterm_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::addColumn<QString>("nome");
        QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
        QTest::newRow("SIGINT") << SIGINT << "SIGINT";
        QTest::newRow("SIGHUP") << SIGHUP << "SIGHUP";
    }
    void sigterm()
    {
        QFETCH(int, sinal);
        QFETCH(QString, nome);
        // Longer than roda() waits, so the service limit cannot be what ends the run in time.
        configura(QStringLiteral("ServicosWeb"), QStringLiteral("TempoLimite"), QStringLiteral("60000"));
        m_web->modo(ServicoAjudaNoticiasFalso::kNoticias, ServicoAjudaNoticiasFalso::Modo::Trava);
        QElapsedTimer relogio;
        relogio.start();
        // Called by roda() once the process has started, while the updater works.
        const Resultado r = roda({"0", "21"}, [this, sinal](QProcess &p) {
            // Waits until the request has reached the fake, so the signal arrives while the
            // library waits for the answer and not during start-up. The wait also runs the events
            // the fake needs to take the request.
            QTRY_VERIFY_WITH_TIMEOUT(m_web->contagem(ServicoAjudaNoticiasFalso::kNoticias) == 1, 10000);
            ::kill(pid_t(p.processId()), sinal);
        });
        // Covers the whole run, including up to 10 seconds until the request arrives, and stays
        // below the 20 seconds after which roda() kills the process.
        QVERIFY(relogio.elapsed() < 15000);
        // A process killed by the signal itself would report CrashExit; NormalExit shows that the
        // updater caught it and left on its own. The code is the same for the three signals, and
        // the logged name tells them apart.
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.codigo, 143);
        QVERIFY2(textos(r.log).contains(QStringLiteral(" - Processo interrompido pelo sistema (%1).").arg(nome)),
                 qPrintable(textos(r.log).join(QLatin1Char('|'))));
        QCOMPARE(textos(r.log).last(), QStringLiteral(" - Fim do Processo de Atualização.\n\r"));
    }

    // The main program's starter: the updater of the program folder,
    // detached, with its arguments as a list.
    void iniciaDetached()
    {
        // With the updater moved away, the starter must return false for this folder.
        QFile::rename(caminho(QStringLiteral("Quorvel")), caminho(QStringLiteral("Quorvel.bak")));
        QVERIFY(!iniciaAtualizador({"0", "5"}, m_p->pasta()));
        QFile::rename(caminho(QStringLiteral("Quorvel.bak")), caminho(QStringLiteral("Quorvel")));
        qint64 pid = 0;
        // A shell would split this argument at the semicolon and run the second half; passed as a
        // list it reaches the updater in one piece.
        QVERIFY(iniciaAtualizador({"0", "5; touch injetado"}, m_p->pasta(), &pid));
        QVERIFY(pid > 0);
        // A detached process has no QProcess to wait on, so the log is polled for the closing
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(leLog().join(u'\n').contains(QStringLiteral("Fim do Processo")), 15000);
        // The message quotes the entire argument, which proves that it was not split.
        QVERIFY(leLog().join(u'\n').contains(QStringLiteral("'5; touch injetado' não é um valor inteiro válido")));
        QVERIFY(!QFile::exists(caminho(QStringLiteral("injetado"))));
    }

    // Without an updater in the program folder (`make run` keeps it apart
    // from the build's programs) the one beside the running executable
    // runs, on the program folder's settings; a library missing beside
    // both is named in the user's words.
    void atualizadorAoLadoDoExecutavel()
    {
        QVERIFY(QFile::rename(caminho(QStringLiteral("Quorvel")), caminho(QStringLiteral("Quorvel.bak"))));
        // Puts the updater back when the function is left, also when a failed QVERIFY returns
        // early. It runs before cleanup(), while m_p still exists.
        struct Volta {
            std::function<void()> f;
            ~Volta() { f(); }
        } volta{[this] { QFile::rename(caminho(QStringLiteral("Quorvel.bak")), caminho(QStringLiteral("Quorvel"))); }};
        // Precondition of the test: the build places an updater beside the test program.
        const QString daCompilacao = QCoreApplication::applicationDirPath() + QStringLiteral("/Quorvel");
        QVERIFY(QFileInfo(daCompilacao).isExecutable());
        QCOMPARE(localizaAtualizador(), daCompilacao);
        // An empty string means that nothing is missing.
        QCOMPARE(faltaAtualizador(kBibliotecaNoticias), QString());
        QCOMPARE(faltaAtualizador(kBibliotecaAjuda), QString());
        QVERIFY2(faltaAtualizador(QStringLiteral("Inexistente")).startsWith(
                     QStringLiteral("a biblioteca Inexistente.so do atualizador não foi encontrada em ")),
                 qPrintable(faltaAtualizador(QStringLiteral("Inexistente"))));
        // No log yet, so the closing line awaited below can only come from the run started here.
        // It also shows that the log goes to the program folder although the executable lies
        // elsewhere.
        QVERIFY(!QFile::exists(caminho(QStringLiteral("QuorvelLog.txt"))));
        // No folder is passed, unlike in iniciaDetached(), so the starter has to find the updater
        // itself.
        QVERIFY(iniciaAtualizador({"0", "5"}));
        QTRY_VERIFY_WITH_TIMEOUT(leLog().join(u'\n').contains(QStringLiteral("Fim do Processo")), 15000);
    }
};

// The guiless main gives the tests a QCoreApplication: an event loop for sockets and processes,
// with no display needed.
QTEST_GUILESS_MAIN(TestQuorvel)
#include "test_quorvel.moc"
