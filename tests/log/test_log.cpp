// The log component on real files in a temporary program folder, the viewer
// mirror against a real local server, and the line helpers.
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "log/VisualizadorLog.h"
#include "platform/dialogs/Dialogos.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <stdexcept>

using Variante = TConfigApp::Variante;
// Lets the data tables store the enum in a column and QFETCH read it back. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(TConfigApp::Variante)

namespace {

// The same text as the literal in TdmTeste::Grava(). instanciaDoProcesso() looks for it in the
// line that Grava() logs, so the two must change together.
const QString kGuid = QStringLiteral("{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}");

// Builds the bytes a log file should hold: one byte per character and CR LF after every line, the
// last one included. An empty list gives a null array, which gravacao() reads as "no file".
QByteArray crlf(const QStringList &linhas)
{
    QByteArray bytes;
    for (const QString &l : linhas)
        bytes += l.toLatin1() + "\r\n";
    return bytes;
}

// Both ends count: ("L", 8, 10) gives L8, L9, L10.
QStringList numeradas(const QString &prefixo, int de, int ate)
{
    QStringList linhas;
    for (int i = de; i <= ate; ++i)
        linhas << prefixo + QString::number(i);
    return linhas;
}

// Catch sites as the program has them.
struct TdmTeste {
    static void Grava()
    {
        try {
            throw std::runtime_error("falhou");
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}", e);
        }
    }
    std::source_location emLambda() const
    {
        // The location is taken inside the lambda, yet localLegivel() expects the name of the
        // method around it, since a log line naming the lambda would not help its reader.
        return [] { return std::source_location::current(); }();
    }
    // A compiler may spell the template argument into the function name; the readable form must be
    // plain TdmTeste::modelo.
    template <typename T>
    static std::source_location modelo(T)
    {
        return std::source_location::current();
    }
    // The pointer return type and the qualifiers after the parameters are there to be stripped
    // from the name; the returned value has no use.
    int *ponteiro() const noexcept
    {
        loc = std::source_location::current();
        return nullptr;
    }
    // Mutable because ponteiro(), a const method, stores its location here.
    mutable std::source_location loc;
};

} // namespace

namespace vek::db {
// Stands in a named namespace, which the readable name leaves out, and gives two awkward names: a
// constructor, which has no return type, and operator(), whose own name contains parentheses, so a
// cut at the first one would lose it.
struct Conexao {
    Conexao() : loc(std::source_location::current()) {}
    std::source_location loc;
    bool operator()(int) { loc = std::source_location::current(); return true; }
};
} // namespace vek::db

// Without a class around it, only the function name is expected.
static std::source_location funcaoLivre()
{
    return std::source_location::current();
}

// Every test, and every row of a table, works in a temporary folder of its own, which
// VEKOFFLINE_HOME names as the program folder, with scripted dialogs that record the messages. The
// tests drive a TConfigApp through its setters, CriaArqLog, WriteArqLog and FechaArqLog, then
// compare the raw bytes left on disk, the GeraLog state and the messages shown.
class TestLog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<vek::dialogs::DialogosRoteirizados> m_dialogos;

    QString caminho(const QString &nome) const { return m_pasta->filePath(nome); }
    // A missing file, a folder of that name and an empty file all give empty bytes. Where the
    // difference matters the test checks the existence as well.
    QByteArray conteudo(const QString &nome) const
    {
        QFile f(caminho(nome));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole content. A failing QVERIFY leaves only this helper; the calling test runs
    // on with the failure recorded.
    void grava(const QString &nome, const QByteArray &bytes) const
    {
        QFile f(caminho(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The System filter also lists entries such as broken links, so an empty list means more than
    // "no regular files".
    QStringList entradas() const
    {
        return QDir(m_pasta->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }
    QStringList textosMostrados() const
    {
        QStringList textos;
        for (const auto &m : m_dialogos->mostradas())
            textos << m.texto;
        return textos;
    }

private slots:
    // QtTest calls this before every test function and every data row. The folder variable must be
    // set before a TConfigApp works out its path.
    void init()
    {
        m_pasta = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pasta->isValid());
        qputenv("VEKOFFLINE_HOME", m_pasta->path().toLocal8Bit());
        m_dialogos = std::make_unique<vek::dialogs::DialogosRoteirizados>();
    }

    // Runs after a failed test too. The process-wide log instance is removed first, so nothing can
    // log while the dialogs and then the folder go away.
    void cleanup()
    {
        vek::log::instala(nullptr);
        m_dialogos.reset();
        m_pasta.reset();
    }

    // The file after a run: properties set in the order a stored form sets
    // them (or the name set again once the limit is known), CriaArqLog when
    // the program calls it, then the lines.
    void gravacao_data()
    {
        QTest::addColumn<Variante>("variante");
        QTest::addColumn<bool>("geraLog");
        QTest::addColumn<int>("limite");
        QTest::addColumn<bool>("nomeDepoisDoLimite");
        QTest::addColumn<QByteArray>("existente"); // null: no file
        QTest::addColumn<bool>("cria");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QByteArray>("esperado"); // null: no file

        const QByteArray dez = crlf(numeradas("L", 1, 10));
        const auto P = Variante::Principal;
        const auto A = Variante::Atualizador;

        QTest::newRow("principal: sem limite o arquivo cresce")
            << P << true << 0 << false << dez << true << numeradas("w", 1, 5)
            << crlf(numeradas("L", 1, 10) + numeradas("w", 1, 5));
        QTest::newRow("atualizador: sem limite o arquivo cresce")
            << A << true << 0 << false << dez << false << numeradas("w", 1, 5)
            << crlf(numeradas("L", 1, 10) + numeradas("w", 1, 5));
        QTest::newRow("principal: arquivo novo")
            << P << true << 0 << false << QByteArray() << true << QStringList{"a", "b"} << crlf({"a", "b"});
        QTest::newRow("atualizador: arquivo novo")
            << A << true << 0 << false << QByteArray() << false << QStringList{"a", "b"} << crlf({"a", "b"});
        // The main program trims only in CriaArqLog: L1..L10 becomes L8..L10, then five lines are
        // added without another trim and the file ends with eight, above its limit of 3.
        QTest::newRow("principal: limite 3, CriaArqLog deixa 3 e as gravacoes nao aparam")
            << P << true << 3 << false << dez << true << numeradas("w", 1, 5)
            << crlf(numeradas("L", 8, 10) + numeradas("w", 1, 5));
        // Even after CriaArqLog the updater counts from zero. w1..w3 bring the count to 3 and the
        // file to six lines; w4 passes the limit and cuts the file to w2..w4.
        QTest::newRow("atualizador: limite 3, CriaArqLog deixa 3, a 4a gravacao apara")
            << A << true << 3 << false << dez << true << numeradas("w", 1, 4)
            << crlf(numeradas("w", 2, 4));
        // The updater compares its own count, not the length of the file: three writes do not
        // exceed 3, so all 13 lines stay.
        QTest::newRow("atualizador: limite 3, 3 gravacoes ainda nao aparam")
            << A << true << 3 << false << dez << false << numeradas("w", 1, 3)
            << crlf(numeradas("L", 1, 10) + numeradas("w", 1, 3));
        QTest::newRow("atualizador: limite 3, 4a gravacao apara")
            << A << true << 3 << false << dez << false << numeradas("w", 1, 4) << crlf(numeradas("w", 2, 4));
        // Once over the limit, the count stays at the limit after each trim: w5 leaves w3..w5 and
        // w6 leaves w4..w6.
        QTest::newRow("atualizador: limite 3, cada gravacao seguinte apara")
            << A << true << 3 << false << dez << false << numeradas("w", 1, 6) << crlf(numeradas("w", 4, 6));
        // Setting the name with the limit already known counts the file: 2 lines, w1 makes 3, w2
        // makes 4 and trims the oldest, L1.
        QTest::newRow("atualizador: nome em execucao conta as linhas existentes")
            << A << true << 3 << true << crlf({"L1", "L2"}) << false << QStringList{"w1", "w2"}
            << crlf({"L2", "w1", "w2"});
        // The same file and writes as above, but the name came before the limit, so the count is
        // only 2 after w2 and all four lines stay.
        QTest::newRow("atualizador: nome na carga comeca a contar do zero")
            << A << true << 3 << false << crlf({"L1", "L2"}) << false << QStringList{"w1", "w2"}
            << crlf({"L1", "L2", "w1", "w2"});
        // Without a trim the file is not rewritten: the lone LF stays and the new line is added
        // straight after the unfinished "b".
        QTest::newRow("principal: limite maior que o arquivo nao mexe nele")
            << P << true << 3 << false << QByteArray("a\nb") << true << QStringList{"w1"}
            << QByteArray("a\nbw1\r\n");
        // CR LF, LF and CR each end a line, giving four lines, of which the last two stay. 0x81
        // has no character in Windows-1252, so it survives only if the trim copies bytes instead
        // of decoding text.
        QTest::newRow("principal: aparar guarda os bytes e termina linhas em CR LF")
            << P << true << 2 << false << QByteArray("a\r\nb\nc\x81\rd") << true << QStringList{"w1"}
            << QByteArray("c\x81\r\nd\r\nw1\r\n");
        QTest::newRow("principal: ATENCAO em WIN1252")
            << P << true << 0 << false << QByteArray() << true << QStringList{QStringLiteral("ATENÇÃO")}
            << QByteArray("ATEN\xC7\xC3O\r\n");
        QTest::newRow("atualizador: ATENCAO em WIN1252")
            << A << true << 0 << false << QByteArray() << false << QStringList{QStringLiteral("ATENÇÃO")}
            << QByteArray("ATEN\xC7\xC3O\r\n");
        QTest::newRow("principal: GeraLog falso nao cria arquivo")
            << P << false << 0 << false << QByteArray() << true << QStringList{"a"} << QByteArray();
        QTest::newRow("atualizador: GeraLog falso nao cria arquivo")
            << A << false << 0 << false << QByteArray() << true << QStringList{"a"} << QByteArray();
        // With logging off, even CriaArqLog leaves the ten lines alone, although the limit is 3.
        QTest::newRow("atualizador: GeraLog falso nao apara nem grava")
            << A << false << 3 << false << dez << true << QStringList{"a"} << dez;
    }

    void gravacao()
    {
        QFETCH(Variante, variante);
        QFETCH(bool, geraLog);
        QFETCH(int, limite);
        QFETCH(bool, nomeDepoisDoLimite);
        QFETCH(QByteArray, existente);
        QFETCH(bool, cria);
        QFETCH(QStringList, linhas);
        QFETCH(QByteArray, esperado);

        const QString nome = QStringLiteral("teste.log");
        // Null and empty differ here: null means that no file exists before the run.
        if (!existente.isNull())
            grava(nome, existente);

        TConfigApp config(variante);
        config.SetGeraLog(geraLog);
        // The limit is still unset at this first call, so existing lines are not counted; the
        // optional second call below, made after the limit, is what counts them.
        config.SetNomeArqLog(nome);
        config.SetMaxNumLinhas(limite);
        if (nomeDepoisDoLimite)
            config.SetNomeArqLog(nome);
        if (cria)
            config.CriaArqLog();
        for (const QString &l : linhas)
            config.WriteArqLog(l);

        // Checked apart from the content, because conteudo() gives empty bytes for a missing file
        // too.
        QCOMPARE(QFile::exists(caminho(nome)), !esperado.isNull());
        QCOMPARE(conteudo(nome), esperado);
        QCOMPARE(config.GeraLog(), geraLog);
        QVERIFY(m_dialogos->mostradas().isEmpty());
    }

    // FechaArqLog trims by the file's real length, in the updater too.
    void fechaArqLogApara()
    {
        grava("teste.log", crlf(numeradas("L", 1, 10)));
        TConfigApp config(Variante::Atualizador);
        config.SetGeraLog(true);
        config.SetNomeArqLog("teste.log");
        config.SetMaxNumLinhas(3);
        // One write is under the limit of 3, so it does not trim. The file holds 11 lines until
        // FechaArqLog keeps the last three.
        config.WriteArqLog("w1");
        config.FechaArqLog();
        QCOMPARE(conteudo("teste.log"), crlf({"L9", "L10", "w1"}));
    }

    // A blank name gives the message once; nothing is written afterwards,
    // not even when the main program switches logging on again.
    void nomeEmBranco_data()
    {
        QTest::addColumn<Variante>("variante");
        QTest::addColumn<bool>("nomeEmExecucao"); // set after the limit
        QTest::addColumn<bool>("cria");
        QTest::addColumn<bool>("religa");

        QTest::newRow("atualizador: na gravacao") << Variante::Atualizador << false << false << false;
        // CriaArqLog finds the blank name, shows the message and switches logging off; switching
        // it on again must bring neither a second message nor a file.
        QTest::newRow("principal: no CriaArqLog, log religado")
            << Variante::Principal << false << true << true;
        QTest::newRow("principal: nome em execucao com limite")
            << Variante::Principal << true << false << false;
        QTest::newRow("atualizador: nome em execucao com limite")
            << Variante::Atualizador << true << false << false;
    }

    void nomeEmBranco()
    {
        QFETCH(Variante, variante);
        QFETCH(bool, nomeEmExecucao);
        QFETCH(bool, cria);
        QFETCH(bool, religa);

        TConfigApp config(variante);
        config.SetGeraLog(true);
        config.SetNomeArqLog(QStringLiteral("   "));
        // With a limit, the second name set below is examined at once, so the message comes from
        // the setter. With 0 the blank name is noticed only by CriaArqLog or the first write.
        config.SetMaxNumLinhas(nomeEmExecucao ? 3 : 0);
        if (nomeEmExecucao)
            config.SetNomeArqLog(QString());
        if (cria)
            config.CriaArqLog();
        if (religa)
            config.SetGeraLog(true);
        // Several writes, so a message shown on each one would appear in the list compared below.
        for (int i = 0; i < 3; ++i)
            config.WriteArqLog(QStringLiteral("linha"));

        QCOMPARE(textosMostrados(),
                 QStringList{QStringLiteral("Não foi informado o nome do arquivo de Log de controle da aplicação!")});
        // The blank name switches logging off, so it is on at the end only where the test itself
        // switched it on again.
        QCOMPARE(config.GeraLog(), religa);
        QCOMPARE(entradas(), QStringList());
    }

    // A name set at run time that cannot be read switches logging off
    // without a message (a folder stands in the file's place).
    void nomeIlegivelDesligaLog()
    {
        QVERIFY(QDir(m_pasta->path()).mkdir("ilegivel.log"));
        TConfigApp config(Variante::Atualizador);
        config.SetGeraLog(true);
        // The limit must come before the name: that makes the name setter open the file to count
        // its lines, and the folder makes this open fail.
        config.SetMaxNumLinhas(3);
        config.SetNomeArqLog("ilegivel.log");
        QVERIFY(!config.GeraLog());
        QVERIFY(m_dialogos->mostradas().isEmpty());
    }

    // A line that cannot be written raises nothing. The main program keeps
    // logging on and writes the next line once the obstacle is gone; the
    // updater switches off on a failed open and drops a line it failed to
    // write, keeping logging on.
    void arquivoInacessivel_data()
    {
        QTest::addColumn<Variante>("variante");
        QTest::addColumn<bool>("pasta"); // a folder in place of the file; else no byte more fits
        QTest::addColumn<bool>("geraLogDepois");

        QTest::newRow("principal: pasta no lugar") << Variante::Principal << true << true;
        QTest::newRow("principal: disco cheio") << Variante::Principal << false << true;
        QTest::newRow("atualizador: pasta no lugar") << Variante::Atualizador << true << false;
        QTest::newRow("atualizador: disco cheio") << Variante::Atualizador << false << true;
    }

    void arquivoInacessivel()
    {
        QFETCH(Variante, variante);
        QFETCH(bool, pasta);
        QFETCH(bool, geraLogDepois);

        const QString nome = QStringLiteral("teste.log");
        // A full disk: the process may write no byte more to any file (the
        // signal of the limit ignored, the write fails with EFBIG).
        struct LimiteArquivo {
            // The limits and the signal handler belong to the whole process, so the earlier ones
            // are kept here to be put back.
            rlimit anterior {};
            void (*sinal)(int) = SIG_DFL;
            bool ativo = false;
            void ativa()
            {
                getrlimit(RLIMIT_FSIZE, &anterior);
                // The default action of SIGXFSZ ends the process; ignored, the write just returns
                // an error that the log has to handle.
                sinal = std::signal(SIGXFSZ, SIG_IGN);
                // Only the soft limit becomes 0. The hard one keeps its value, so the process may
                // raise the soft limit again without special rights.
                rlimit zero = anterior;
                zero.rlim_cur = 0;
                // Set before the call that may fail, so desativa() restores the signal handler in
                // that case too.
                ativo = true;
                QVERIFY(setrlimit(RLIMIT_FSIZE, &zero) == 0);
            }
            // May be called twice: the test calls it to free the disk, and the destructor calls it
            // again without effect.
            void desativa()
            {
                if (!ativo)
                    return;
                setrlimit(RLIMIT_FSIZE, &anterior);
                std::signal(SIGXFSZ, sinal);
                ativo = false;
            }
            // A failing QVERIFY returns early from the test; without this, the tests that follow
            // could not write a byte either.
            ~LimiteArquivo() { desativa(); }
        } limite;
        if (pasta)
            QVERIFY(QDir(m_pasta->path()).mkdir(nome));
        else
            limite.ativa();

        TConfigApp config(variante);
        config.SetGeraLog(true);
        config.SetNomeArqLog(nome);
        if (variante == Variante::Principal) {
            config.CriaArqLog();
            config.SetGeraLog(true); // as the main data module does at start
        }
        // An exception is caught and turned into a flag, so it fails this row at the QVERIFY below
        // with a clear check.
        bool lancou = false;
        try {
            config.WriteArqLog(QStringLiteral("primeira"));
            config.FechaArqLog();
        } catch (...) {
            lancou = true;
        }
        QVERIFY(!lancou);
        QCOMPARE(config.GeraLog(), geraLogDepois);
        if (!pasta)
            QCOMPARE(conteudo(nome), QByteArray());

        if (pasta)
            QVERIFY(QDir(caminho(nome)).removeRecursively());
        else
            limite.desativa();
        // "primeira" is gone for good: no variant keeps a failed line to try again, so only
        // "segunda" can be in the file, and only if logging is still on.
        config.WriteArqLog(QStringLiteral("segunda"));
        QCOMPARE(conteudo(nome), geraLogDepois ? QByteArray("segunda\r\n") : QByteArray());
        QVERIFY(m_dialogos->mostradas().isEmpty());
    }

    // The viewer, when it listens, gets "<sigla> - <line>" as UTF-16LE with
    // its NUL after a 32-bit length; only the updater's lines, and only while
    // logging is on (even before the name is checked).
    // A link planted in the log's place is not followed: its target gets no
    // line, the link stays, and the program goes on (the main program keeps
    // trying, the updater switches logging off, as on any failed open).
    void linkNoLugarDoLog_data()
    {
        QTest::addColumn<Variante>("variante");
        QTest::addColumn<bool>("geraLogDepois");
        QTest::addColumn<int>("maxLinhas");
        QTest::newRow("principal") << Variante::Principal << true << 0;
        // The target has three lines. With a limit of 1, a trim that followed the link would
        // shorten it, which the rows without a limit could not show.
        QTest::newRow("principal com limite") << Variante::Principal << true << 1;
        QTest::newRow("atualizador") << Variante::Atualizador << false << 0;
        QTest::newRow("atualizador com limite") << Variante::Atualizador << false << 1;
    }

    void linkNoLugarDoLog()
    {
        QFETCH(Variante, variante);
        QFETCH(bool, geraLogDepois);
        QFETCH(int, maxLinhas);
        // A second folder, so the target lies outside the program folder.
        QTemporaryDir outro;
        const QString alvo = outro.filePath(QStringLiteral("alheio"));
        const QByteArray original("linha 1\r\nlinha 2\r\nlinha 3\r\n");
        {
            QFile f(alvo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        const QString nome = QStringLiteral("VEKOffline.log");
        QVERIFY(QFile::link(alvo, caminho(nome)));

        TConfigApp config(variante);
        config.SetGeraLog(true);
        // Set before the name, so with a limit the name setter also meets the link, ahead of the
        // writes and of FechaArqLog.
        config.SetMaxNumLinhas(maxLinhas);
        config.SetNomeArqLog(nome);
        if (variante == Variante::Principal) {
            config.CriaArqLog();
            config.SetGeraLog(true); // as the main data module does at start
        }
        config.WriteArqLog(QStringLiteral("restauração concluída"));
        config.WriteArqLog(QStringLiteral("outra linha"));
        config.FechaArqLog();
        QCOMPARE(config.GeraLog(), geraLogDepois);
        // The link must still be a link: replacing it by a regular file would leave the target
        // intact and yet pass the content check.
        QVERIFY(QFileInfo(caminho(nome)).isSymLink());
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
        QVERIFY(TConfigApp::mensagemLink(caminho(nome)).contains(caminho(nome) + QStringLiteral(" é um link simbólico")));
    }

    void visualizador_data()
    {
        QTest::addColumn<Variante>("variante");
        QTest::addColumn<bool>("geraLog");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("recebe");

        QTest::newRow("atualizador") << Variante::Atualizador << true << "QuorvelLog.txt" << true;
        // Without a name nothing can be written to a file, yet the viewer still gets the line.
        QTest::newRow("atualizador sem nome") << Variante::Atualizador << true << "" << true;
        QTest::newRow("atualizador com GeraLog falso") << Variante::Atualizador << false << "QuorvelLog.txt" << false;
        QTest::newRow("principal nunca espelha") << Variante::Principal << true << "VEKOffline.log" << false;
    }

    void visualizador()
    {
        QFETCH(Variante, variante);
        QFETCH(bool, geraLog);
        QFETCH(QString, nome);
        QFETCH(bool, recebe);

        const QString soquete = vek::log::caminhoVisualizador();
        QVERIFY(soquete.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath())));
        QLocalServer visualizador;
        visualizador.setSocketOptions(QLocalServer::UserAccessOption);
        // A run that ended badly can leave its socket file behind, and listen() would then fail
        // because the address is taken.
        QLocalServer::removeServer(soquete);
        QVERIFY2(visualizador.listen(soquete), qPrintable(visualizador.errorString()));

        // Built by the factories, which set the sigla; the updater's "QV" is the prefix expected
        // in the text received.
        auto config = variante == Variante::Atualizador ? TConfigApp::criaAtualizador()
                                                        : TConfigApp::criaPrincipal();
        config->SetGeraLog(geraLog);
        config->SetNomeArqLog(nome);
        if (variante == Variante::Principal)
            config->CriaArqLog();
        // The accented letters tell the two outputs apart: one byte each in the file, two in the
        // viewer's UTF-16.
        const QString linha = QStringLiteral("04/09/2023 10:00:00 - AÇÃO concluída");
        config->WriteArqLog(linha);

        // The connection is queued before WriteArqLog returns.
        if (!recebe) {
            // No waiting time is needed: a connection would already be in the queue, so an
            // immediate look is enough to prove that there is none.
            QVERIFY(!visualizador.waitForNewConnection(0));
            return;
        }
        QVERIFY(visualizador.waitForNewConnection(5000));
        QLocalSocket *conexao = visualizador.nextPendingConnection();
        // The message may arrive in pieces, so the loop reads until the sender closes or stays
        // silent for 5 seconds. The read after the loop takes what came together with the closing.
        QByteArray recebido = conexao->readAll();
        while (conexao->state() == QLocalSocket::ConnectedState && conexao->waitForReadyRead(5000))
            recebido += conexao->readAll();
        recebido += conexao->readAll();

        QStringEncoder utf16le(QStringConverter::Utf16LE);
        // The encoder writes no byte order mark, so the text starts directly with "Q"; the two
        // zero bytes are the UTF-16 NUL.
        const QByteArray texto = utf16le.encode(QStringLiteral("QV - ") + linha) + QByteArray(2, '\0');
        QByteArray tamanho(4, '\0');
        // The length counts bytes, not characters, includes the NUL and leaves out its own four
        // bytes.
        qToLittleEndian<quint32>(quint32(texto.size()), tamanho.data());
        QCOMPARE(recebido, tamanho + texto);
        // Here 5 characters of prefix, 36 of line and the NUL give 2 x 42 = 84 bytes.
        QCOMPARE(texto.size(), 2 * (QStringLiteral("QV - ").size() + linha.size() + 1));
        // Writing to the file went on as usual.
        if (!nome.isEmpty())
            QCOMPARE(conteudo(nome), QByteArray("04/09/2023 10:00:00 - A\xC7\xC3O conclu\xED" "da\r\n"));
    }

    // Fixes the values that each program starts with. The captions expected in caption_data()
    // repeat the version, release, sigla and system name, so a new version changes both places.
    void fabricas()
    {
        const auto principal = TConfigApp::criaPrincipal();
        QCOMPARE(principal->objectName(), QStringLiteral("ConfigApp"));
        QCOMPARE(principal->variante(), Variante::Principal);
        QCOMPARE(principal->Versao(), QStringLiteral("1.04.01"));
        QCOMPARE(principal->Release(), QStringLiteral(" - 04/09/2023"));
        QCOMPARE(principal->VersaoTeste(), false);
        QCOMPARE(principal->GeraLog(), true);
        QCOMPARE(principal->GetNomeArqLog(), QStringLiteral("VEKOffline.log"));
        QCOMPARE(principal->MaxNumLinhas(), 0);
        QCOMPARE(principal->SiglaSistema(), QStringLiteral("'"));
        QCOMPARE(principal->NomeSistema(), QStringLiteral("VEK ZEZEDIV"));
        // The bare file name is resolved against the folder in VEKOFFLINE_HOME, here the temporary
        // one.
        QCOMPARE(principal->caminhoArqLog(), caminho("VEKOffline.log"));

        const auto atualizador = TConfigApp::criaAtualizador();
        QCOMPARE(atualizador->objectName(), QStringLiteral("ConfigApp"));
        QCOMPARE(atualizador->variante(), Variante::Atualizador);
        QCOMPARE(atualizador->Versao(), QStringLiteral("2.0.0"));
        QCOMPARE(atualizador->Release(), QString());
        QCOMPARE(atualizador->VersaoTeste(), false);
        QCOMPARE(atualizador->GeraLog(), true);
        QCOMPARE(atualizador->GetNomeArqLog(), QStringLiteral("QuorvelLog.txt"));
        QCOMPARE(atualizador->MaxNumLinhas(), 0);
        QCOMPARE(atualizador->SiglaSistema(), QStringLiteral("QV"));
        QCOMPARE(atualizador->NomeSistema(), QStringLiteral("Quorvel URX"));
    }

    // The release follows the version directly and brings its own " - ", so the updater's empty
    // release leaves no loose dash. The test mark comes last, after two blanks.
    void caption_data()
    {
        QTest::addColumn<Variante>("variante");
        QTest::addColumn<bool>("teste");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("principal") << Variante::Principal << false
                                   << QStringLiteral("' - VEK ZEZEDIV - Versão 1.04.01 - 04/09/2023");
        QTest::newRow("principal, versao teste")
            << Variante::Principal << true
            << QStringLiteral("' - VEK ZEZEDIV - Versão 1.04.01 - 04/09/2023  (VERSÃO TESTE)");
        QTest::newRow("atualizador") << Variante::Atualizador << false
                                     << QStringLiteral("QV - Quorvel URX - Versão 2.0.0");
        QTest::newRow("atualizador, versao teste")
            << Variante::Atualizador << true << QStringLiteral("QV - Quorvel URX - Versão 2.0.0  (VERSÃO TESTE)");
    }

    void caption()
    {
        QFETCH(Variante, variante);
        QFETCH(bool, teste);
        QFETCH(QString, esperado);
        auto config = variante == Variante::Principal ? TConfigApp::criaPrincipal()
                                                      : TConfigApp::criaAtualizador();
        config->SetVersaoTeste(teste);
        QCOMPARE(config->RetornaCaptionFormPrincipal(), esperado);
    }

    void linhas_data()
    {
        QTest::addColumn<QDateTime>("quando");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("info");

        QTest::newRow("tarde") << QDateTime(QDate(2023, 9, 4), QTime(14, 5, 9))
                               << QStringLiteral("04/09/2023 14:05:09 - TdmNotaFiscal::GravaNota "
                                                 "[{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}] - falhou")
                               << QStringLiteral("04/09/2023 14:05:09 - Sistema iniciado");
        // Exactly at midnight the time is left out of both kinds of line; the next row shows that
        // a single second brings it back.
        QTest::newRow("meia-noite") << QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                                    << QStringLiteral("01/01/2024 - TdmNotaFiscal::GravaNota "
                                                      "[{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}] - falhou")
                                    << QStringLiteral("01/01/2024 - Sistema iniciado");
        QTest::newRow("um segundo depois") << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 1))
                                           << QStringLiteral("01/01/2024 00:00:01 - TdmNotaFiscal::GravaNota "
                                                             "[{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}] - falhou")
                                           << QStringLiteral("01/01/2024 00:00:01 - Sistema iniciado");
    }

    void linhas()
    {
        QFETCH(QDateTime, quando);
        QFETCH(QString, erro);
        QFETCH(QString, info);
        QCOMPARE(vek::log::linhaErro(QStringLiteral("TdmNotaFiscal::GravaNota"), kGuid, QStringLiteral("falhou"),
                                     quando),
                 erro);
        QCOMPARE(vek::log::linhaInfo(QStringLiteral("Sistema iniciado"), quando), info);
    }

    // localDe() turns the compiler's function name into Class::method: return type, parameters,
    // template arguments and namespaces go, including the unnamed one around TdmTeste.
    void localLegivel()
    {
        TdmTeste t;
        t.ponteiro();
        QCOMPARE(vek::log::localDe(t.loc), QStringLiteral("TdmTeste::ponteiro"));
        QCOMPARE(vek::log::localDe(t.emLambda()), QStringLiteral("TdmTeste::emLambda"));
        QCOMPARE(vek::log::localDe(TdmTeste::modelo(1)), QStringLiteral("TdmTeste::modelo"));
        vek::db::Conexao c;
        QCOMPARE(vek::log::localDe(c.loc), QStringLiteral("Conexao::Conexao"));
        // The call overwrites the location that the constructor stored, so the same field serves
        // both checks.
        c(1);
        QCOMPARE(vek::log::localDe(c.loc), QStringLiteral("Conexao::operator()"));
        QCOMPARE(vek::log::localDe(funcaoLivre()), QStringLiteral("funcaoLivre"));
    }

    // The helpers go to the installed instance and do nothing without one.
    void instanciaDoProcesso()
    {
        // Holds whatever test ran before, since cleanup() removes the instance.
        QVERIFY(!vek::log::atual());
        // This line and the one from Grava() must vanish without an error. The exact count of
        // lines below shows that they were not kept for later either.
        vek::log::info(QStringLiteral("sem instancia"));
        TdmTeste::Grava();

        auto config = TConfigApp::criaPrincipal();
        config->CriaArqLog();
        // Only the raw pointer is handed over; config still owns the object.
        vek::log::instala(config.get());
        QCOMPARE(vek::log::atual(), config.get());
        vek::log::info(QStringLiteral("Sistema iniciado"));
        TdmTeste::Grava();
        // The macro takes a ready text as well as an exception, and the line names the function in
        // which the macro stands.
        VEK_LOG_ERRO("{00000000-0000-0000-0000-000000000001}", QStringLiteral("texto"));

        const QStringList linhas = QString::fromLatin1(conteudo("VEKOffline.log")).split("\r\n");
        // Three lines, each ended by CR LF, split into three texts and an empty one after the last
        // ending.
        QCOMPARE(linhas.size(), 4);
        QCOMPARE(linhas.last(), QString());
        // The time is optional because a line written exactly at midnight has none.
        const QString data = QStringLiteral(R"(^\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)? - )");
        QVERIFY2(QRegularExpression(data + "Sistema iniciado$").match(linhas[0]).hasMatch(), qPrintable(linhas[0]));
        // Escaped because the brackets and braces around the GUID mean something else in a regular
        // expression.
        QVERIFY2(QRegularExpression(data + QRegularExpression::escape("TdmTeste::Grava [" + kGuid + "] - falhou") + "$")
                     .match(linhas[1])
                     .hasMatch(),
                 qPrintable(linhas[1]));
        QVERIFY2(linhas[2].endsWith(" - TestLog::instanciaDoProcesso [{00000000-0000-0000-0000-000000000001}] - texto"),
                 qPrintable(linhas[2]));

        // Destroying the installed object also uninstalls it, so the last call finds no instance
        // instead of a dangling pointer.
        config.reset();
        QVERIFY(!vek::log::atual());
        vek::log::info(QStringLiteral("depois"));
    }
};

// TestLog is declared in this source file, so its moc code is included after it, as the next line
// does.
QTEST_MAIN(TestLog)
#include "test_log.moc"
