// Program folder, machine address, restart marker, developer run and the
// single instance (with real helper processes).
#include "platform/system/ArquivoPrivado.h"
#include "platform/system/ExecucaoDesenvolvedor.h"
#include "platform/system/FusoHorario.h"
#include "platform/system/InstanciaUnica.h"
#include "platform/system/MarcadorReinicio.h"
#include "platform/system/PastaPrograma.h"
#include "platform/system/Rede.h"
#include "platform/system/SinaisEncerramento.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace vek::sys;

// Lets a test data column hold a list of interfaces, which escolheIpv4_data needs. The macro
// specialises a global Qt template, so it stands outside the namespaces and names the type in
// full.
Q_DECLARE_METATYPE(QList<vek::sys::InterfaceRede>)

namespace {

using F = QNetworkInterface::InterfaceFlag;
// An interface qualifies only with both flags; the rows of escolheIpv4_data leave out one or the
// other to have it skipped.
const QNetworkInterface::InterfaceFlags kAtiva = QNetworkInterface::InterfaceFlags(F::IsUp) | F::IsRunning;

// Builds an interface that need not exist on this machine. The addresses keep the order given,
// which matters because the first IPv4 one is expected to be chosen.
InterfaceRede interfaceRede(QNetworkInterface::InterfaceFlags flags, const QStringList &enderecos)
{
    InterfaceRede i;
    i.flags = flags;
    for (const QString &e : enderecos)
        i.enderecos.append(QHostAddress(e));
    return i;
}

// Restores an environment variable when the test ends.
class Ambiente {
public:
    // Whether the variable was set is kept apart from its value, since qgetenv gives an empty
    // array both for an unset variable and for an empty one.
    explicit Ambiente(const char *nome)
        : m_nome(nome), m_tinha(qEnvironmentVariableIsSet(nome)), m_valor(qgetenv(nome)) {}
    // Runs also when a failed QVERIFY or QCOMPARE returns from the test early, so the next test
    // does not inherit the change.
    ~Ambiente()
    {
        if (m_tinha)
            qputenv(m_nome, m_valor);
        else
            qunsetenv(m_nome);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_nome;
    bool m_tinha;
    QByteArray m_valor;
};

// The helper is looked for in the folder named by VEK_TEST_BIN or, with that unset or empty,
// beside this test's own executable.
QString programaAuxiliar()
{
    QString bin = qEnvironmentVariable("VEK_TEST_BIN");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath();
    return QDir(bin).filePath(QStringLiteral("instancia_unica_aux"));
}

// Reads the helper's output until it holds `esperado` or the helper ends.
bool aguardaLinha(QProcess &p, const QByteArray &esperado, QByteArray *lido)
{
    // Up to 100 waits of 100 ms, so about 10 s. The text is appended to what `lido` holds from
    // earlier calls: a line that has already arrived is found without waiting, and the caller can
    // compare the whole output at the end.
    for (int i = 0; i < 100 && !lido->contains(esperado); ++i) {
        // A wait that times out is no reason to stop while the helper is running. One that has
        // ended will write no more, and the read after the loop takes what is left.
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
            break;
        *lido += p.readAllStandardOutput();
    }
    *lido += p.readAllStandardOutput();
    return lido->contains(esperado);
}

} // namespace

// Functions with a pure form (escolheIpv4, ehEstaMaquina, tracerPid) are tested with made-up data;
// those that depend on the environment get temporary folders and variables, mostly put back by
// Ambiente. Locks and signals need real processes: the tests start instancia_unica_aux, wait with
// aguardaLinha for the line that says it is ready, then act on it and compare its whole output.
// Each of these tests gives its processes a runtime folder of its own, so that a running program
// or another test cannot hold the lock.
class TestSystem : public QObject {
    Q_OBJECT

private slots:
    void pastaProgramaSemVariavel_data();
    void pastaProgramaSemVariavel();
    void pastaProgramaComVariavel();

    void escolheIpv4_data();
    void escolheIpv4();
    void ipMaquinaEhIpv4();
    void ehEstaMaquina_data();
    void ehEstaMaquina();

    void fusoHorarioLidoUmaVez();
    void marcadorReinicio();
    void marcadorReinicioBootAtualReal();
    void arquivosPrivados();
    void segredos_data();
    void segredos();

    void tracerPid_data();
    void tracerPid();
    void execucaoDesenvolvedorComRastreador();

    void pedeAtivacaoSemPrimeira();
    void instanciaUnicaEntreProcessos();
    void travaDeProcessoMortoNaoBloqueia();
    void pastaExecucaoAlheia_data();
    void pastaExecucaoAlheia();
    void travaSemDonoNaoBloqueia_data();
    void travaSemDonoNaoBloqueia();
    void sinalDeEncerramento_data();
    void sinalDeEncerramento();
};

void TestSystem::pastaProgramaSemVariavel_data()
{
    // An empty variable counts as no variable: both rows expect the folder of the executable.
    QTest::addColumn<bool>("definida");
    QTest::newRow("unset") << false;
    QTest::newRow("empty") << true;
}

void TestSystem::pastaProgramaSemVariavel()
{
    QFETCH(bool, definida);
    Ambiente guarda("VEKOFFLINE_HOME");
    if (definida)
        qputenv("VEKOFFLINE_HOME", "");
    else
        qunsetenv("VEKOFFLINE_HOME");
    QCOMPARE(pastaPrograma(), QCoreApplication::applicationDirPath());
    QCOMPARE(caminhoNaPasta(QStringLiteral("VEKOFFLINE.ini")),
             QCoreApplication::applicationDirPath() + QStringLiteral("/VEKOFFLINE.ini"));
}

void TestSystem::pastaProgramaComVariavel()
{
    Ambiente guarda("VEKOFFLINE_HOME");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    qputenv("VEKOFFLINE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/")));
    QCOMPARE(pastaPrograma(), dir.path()); // no trailing separator
    QCOMPARE(caminhoNaPasta(QStringLiteral("Dados/VEKOFFLINE.GDB")), dir.path() + QStringLiteral("/Dados/VEKOFFLINE.GDB"));

    // A relative value is made absolute.
    const QString antes = QDir::currentPath();
    // The value "casa" has a meaning only against the current folder, so this must precede the
    // call to pastaPrograma().
    QDir::setCurrent(dir.path());
    QVERIFY(QDir().mkdir(QStringLiteral("casa")));
    qputenv("VEKOFFLINE_HOME", "casa");
    // Kept in a variable so that the current folder is put back before the comparison, which
    // leaves the function if it fails.
    const QString pasta = pastaPrograma();
    QDir::setCurrent(antes);
    QCOMPARE(pasta, dir.path() + QStringLiteral("/casa"));
}

void TestSystem::escolheIpv4_data()
{
    QTest::addColumn<QList<InterfaceRede>>("interfaces");
    QTest::addColumn<QString>("ip");

    const auto lo = interfaceRede(kAtiva | F::IsLoopBack, {"127.0.0.1", "::1"});
    QTest::newRow("loopback skipped")
        << QList<InterfaceRede>{lo, interfaceRede(kAtiva, {"192.168.0.10"})} << "192.168.0.10";
    QTest::newRow("down interface skipped")
        << QList<InterfaceRede>{lo, interfaceRede(F::IsRunning, {"10.0.0.1"}), interfaceRede(kAtiva, {"10.0.0.2"})}
        << "10.0.0.2";
    QTest::newRow("up but not running skipped")
        << QList<InterfaceRede>{interfaceRede(F::IsUp, {"10.0.0.1"}), interfaceRede(kAtiva, {"10.0.0.2"})}
        << "10.0.0.2";
    QTest::newRow("IPv6 skipped within an interface")
        << QList<InterfaceRede>{interfaceRede(kAtiva, {"fe80::1", "2001:db8::5", "172.16.1.4", "172.16.1.5"})}
        << "172.16.1.4";
    QTest::newRow("IPv6-only interface skipped")
        << QList<InterfaceRede>{interfaceRede(kAtiva, {"fe80::1"}), interfaceRede(kAtiva, {"192.168.1.2"})}
        << "192.168.1.2";
    QTest::newRow("first qualifying interface wins")
        << QList<InterfaceRede>{lo, interfaceRede(kAtiva, {"192.168.0.10"}), interfaceRede(kAtiva, {"10.8.0.1"})}
        << "192.168.0.10";
    QTest::newRow("127.x on a plain interface is not the machine's address")
        << QList<InterfaceRede>{interfaceRede(kAtiva, {"127.0.1.1"}), interfaceRede(kAtiva, {"10.1.1.1"})}
        << "10.1.1.1";
    QTest::newRow("only loopback") << QList<InterfaceRede>{lo} << "127.0.0.1";
    QTest::newRow("none") << QList<InterfaceRede>{} << "127.0.0.1";
    QTest::newRow("all down") << QList<InterfaceRede>{interfaceRede({}, {"192.168.0.10"})} << "127.0.0.1";
}

void TestSystem::escolheIpv4()
{
    QFETCH(QList<InterfaceRede>, interfaces);
    QFETCH(QString, ip);
    // The slot of the same name hides the function inside this class, hence the full name.
    QCOMPARE(vek::sys::escolheIpv4(interfaces), ip);
}

void TestSystem::ipMaquinaEhIpv4()
{
    // Whatever this machine has, the answer is an IPv4 address in dotted form.
    const QString ip = ipMaquina();
    QHostAddress endereco;
    QVERIFY2(endereco.setAddress(ip), qPrintable(ip));
    QCOMPARE(endereco.protocol(), QAbstractSocket::IPv4Protocol);
    // Called without an address of its own to compare with, the function must recognise what
    // ipMaquina() reports.
    QVERIFY(vek::sys::ehEstaMaquina(ip));
}

void TestSystem::ehEstaMaquina_data()
{
    QTest::addColumn<QString>("ipServidor");
    QTest::addColumn<bool>("esta");
    QTest::newRow("own address") << "192.168.0.10" << true;
    QTest::newRow("own address with blanks") << "  192.168.0.10 " << true;
    QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("LocalHost") << " LocalHost" << true;
    QTest::newRow("other machine") << "192.168.0.11" << false;
    QTest::newRow("prefix of own address") << "192.168.0.1" << false;
    // A server address left empty or blank does not mean this machine.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
}

void TestSystem::ehEstaMaquina()
{
    QFETCH(QString, ipServidor);
    QFETCH(bool, esta);
    // The machine's address is passed in, so the rows do not depend on where the test runs.
    QCOMPARE(vek::sys::ehEstaMaquina(ipServidor, QStringLiteral("192.168.0.10")), esta);
}

// Local times keep their zone when the zone is named once for the process;
// a zone already chosen stays.
void TestSystem::fusoHorarioLidoUmaVez()
{
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        QSKIP("no /etc/localtime on this machine");
    const QByteArray antes = qgetenv("TZ");
    const bool tinha = qEnvironmentVariableIsSet("TZ");
    // January and July show different offsets where the zone has summer time, in either
    // hemisphere; the date in 1999 reaches into the zone's past rules. Equal lists therefore mean
    // more than equal offsets today.
    auto offsets = [] {
        QList<int> r;
        for (const QDateTime &d : {QDateTime(QDate(2024, 1, 15), QTime(12, 0)), QDateTime(QDate(2024, 7, 15), QTime(12, 0)),
                                   QDateTime(QDate(1999, 10, 10), QTime(0, 30))})
            r << d.offsetFromUtc();
        return r;
    };
    qunsetenv("TZ");
    // The C library keeps the zone it has read; tzset makes it take up the variable just removed,
    // so that the offsets below are those of a process without TZ.
    tzset();
    const QList<int> semTz = offsets();
    const QByteArray zona = QTimeZone::systemTimeZoneId();
    vek::sys::leFusoHorarioUmaVez();
    // The colon tells the C library that a file follows; with TZ set it need not look at that file
    // again for each conversion.
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    QCOMPARE(offsets(), semTz);
    QCOMPARE(QTimeZone::systemTimeZoneId(), zona);

    // A zone somebody has chosen must survive the same call.
    qputenv("TZ", "America/Sao_Paulo");
    vek::sys::leFusoHorarioUmaVez();
    QCOMPARE(qgetenv("TZ"), QByteArray("America/Sao_Paulo"));

    if (tinha)
        qputenv("TZ", antes);
    else
        qunsetenv("TZ");
    tzset();
}

void TestSystem::marcadorReinicio()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("REINICIAR_SISTEMA_VEK"));
    // Two made-up boot ids: passing them in lets the test play a restart without one.
    const QString boot1 = QStringLiteral("6f1c0d8e-0000-4000-8000-000000000001");
    const QString boot2 = QStringLiteral("6f1c0d8e-0000-4000-8000-000000000002");

    // Absent.
    QVERIFY(!MarcadorReinicio::existe(dir.path(), boot1));

    // Written in this boot: present, and stays.
    QVERIFY(MarcadorReinicio::cria(dir.path(), boot1));
    QVERIFY(QFile::exists(arquivo));
    QVERIFY(MarcadorReinicio::existe(dir.path(), boot1));
    // Asked twice, since the question may delete the marker: within the same boot it must not.
    QVERIFY(MarcadorReinicio::existe(dir.path(), boot1));

    // Seen after a restart: stale, removed.
    QVERIFY(!MarcadorReinicio::existe(dir.path(), boot2));
    QVERIFY(!QFile::exists(arquivo));
    // Asking with the second id has deleted the file, so the first id no longer finds it either.
    QVERIFY(!MarcadorReinicio::existe(dir.path(), boot1));

    // A marker without a boot id (unreadable, emptied) is stale too.
    {
        // The inner scope closes the file, which leaves an empty marker on disk before it is asked
        // about.
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(!MarcadorReinicio::existe(dir.path(), boot1));
    QVERIFY(!QFile::exists(arquivo));

    // Removal.
    QVERIFY(MarcadorReinicio::cria(dir.path(), boot1));
    QVERIFY(MarcadorReinicio::remove(dir.path()));
    QVERIFY(!MarcadorReinicio::existe(dir.path(), boot1));
    // Removing a marker that is not there counts as success: the result says that none is left.
    QVERIFY(MarcadorReinicio::remove(dir.path())); // already gone

    // A folder that cannot hold it.
    QVERIFY(!MarcadorReinicio::cria(dir.filePath(QStringLiteral("nao/existe")), boot1));
}

void TestSystem::marcadorReinicioBootAtualReal()
{
    if (MarcadorReinicio::idBoot().isEmpty())
        QSKIP("no kernel boot id on this machine");
    QTemporaryDir dir;
    QVERIFY(MarcadorReinicio::cria(dir.path()));
    QVERIFY(MarcadorReinicio::existe(dir.path()));
    // Leaving out the id must mean the id of the running boot: the marker written without one is
    // found both ways.
    QVERIFY(MarcadorReinicio::existe(dir.path(), MarcadorReinicio::idBoot()));
}

namespace {

// Mode bits of the path itself, with lstat so that a link is not followed; -1 when it cannot be
// read. The mask keeps the special bits as well, so a comparison with 0600 also says that none of
// them is set.
int modoDe(const QString &caminho)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// An unreadable file gives a text of its own, so that it does not pass for an empty one.
QByteArray bytesDe(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ilegível>");
}

} // namespace

// Files written in the program's folders: a link in a file's place is never
// followed (its target keeps its bytes), a FIFO is refused at once, private
// files are 0600 whatever the umask, the restart marker replaces a link.
void TestSystem::arquivosPrivados()
{
    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("alheio"));
    {
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("de outro");
    }
    // Readable by all to begin with, so that the 0600 found further down can only come from
    // abreParaGravar.
    QVERIFY(::chmod(QFile::encodeName(alvo).constData(), 0644) == 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(alvo, link));
    QFile f;
    QVERIFY(!abreParaGravar(f, link, QIODevice::WriteOnly | QIODevice::Append, false));
    // errno is read right after the refused open, since a later system call could overwrite it.
    // ELOOP is what tells a link from other failures.
    QCOMPARE(errno, ELOOP);
    QCOMPARE(motivoFalha(ELOOP), QStringLiteral("é um link simbólico"));
    QVERIFY(ehLinkSimbolico(link));
    QVERIFY(!ehLinkSimbolico(alvo));

    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // An ordinary open of a FIFO for writing waits for a reader, and there is none here: without
    // the refusal the test would hang.
    QVERIFY(!abreParaGravar(f, fifo, QIODevice::WriteOnly, true));

    // Under this mask an ordinary new file would be 0644 and a new folder 0755, so the 0600 and
    // 0700 expected below must be set by the functions themselves.
    const mode_t umaskAnterior = ::umask(022);
    const QString novo = dir.filePath(QStringLiteral("novo"));
    QVERIFY(abreParaGravar(f, novo, QIODevice::WriteOnly | QIODevice::Truncate, true));
    QCOMPARE(f.write("abc"), qint64(3));
    f.close();
    // The same call on a file that exists: the text is kept, "+" goes to its end, and the mode
    // drops from 0644 to 0600.
    QVERIFY(abreParaGravar(f, alvo, QIODevice::WriteOnly | QIODevice::Append, true));
    f.write("+");
    f.close();
    QVERIFY(criaPastaPrivada(dir.filePath(QStringLiteral("a/b"))));
    ::umask(umaskAnterior);
    QCOMPARE(modoDe(novo), 0600);
    QCOMPARE(bytesDe(novo), QByteArray("abc"));
    QCOMPARE(modoDe(alvo), 0600); // an existing one brought to the owner alone
    QCOMPARE(bytesDe(alvo), QByteArray("de outro+"));
    QCOMPARE(modoDe(dir.filePath(QStringLiteral("a/b"))), 0700);

    // A work folder found as a link goes as a link.
    const QString pastaLink = dir.filePath(QStringLiteral("trabalho"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("a")), pastaLink));
    // A link is refused even though it leads to a folder of our own.
    QVERIFY(!criaPastaPrivada(pastaLink));
    // With a slash at its end a path names the folder behind the link, so a plain removal could
    // reach the contents of "a". The link alone has to go.
    QVERIFY(removePastaTrabalho(pastaLink + QStringLiteral("/")));
    // Both checks are needed: exists() follows links and is also false for one whose target is
    // gone.
    QVERIFY(!QFileInfo::exists(pastaLink) && !ehLinkSimbolico(pastaLink));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("a/b"))).isDir());

    // The restart marker: a link in its place is replaced, its target kept.
    const QString marcador = MarcadorReinicio::caminho(dir.path());
    QVERIFY(QFile::link(alvo, marcador));
    QVERIFY(MarcadorReinicio::cria(dir.path(), QStringLiteral("boot-1")));
    QVERIFY(!ehLinkSimbolico(marcador));
    QCOMPARE(bytesDe(alvo), QByteArray("de outro+"));
    QVERIFY(MarcadorReinicio::existe(dir.path(), QStringLiteral("boot-1")));
}

// A secret file: its first line when only its owner may use it; refused,
// named with the command that mends it, when group or others may.
void TestSystem::segredos_data()
{
    // Each refused row opens a different way in: 0640 and 0644 reading, 0602 writing by others,
    // 0610 only execution by the group. 0400 shows that the owner need not have write permission.
    QTest::addColumn<int>("modo");
    QTest::addColumn<bool>("recusado");
    QTest::newRow("0600") << 0600 << false;
    QTest::newRow("0400") << 0400 << false;
    QTest::newRow("0640") << 0640 << true;
    QTest::newRow("0644") << 0644 << true;
    QTest::newRow("0602") << 0602 << true;
    QTest::newRow("0610") << 0610 << true;
}

void TestSystem::segredos()
{
    QFETCH(int, modo);
    QFETCH(bool, recusado);
    QTemporaryDir dir;
    // The blank and the apostrophe are there for the shell command in the message, which must
    // quote them.
    const QString arquivo = dir.filePath(QStringLiteral("pasta d'água/senha"));
    QVERIFY(QDir().mkpath(QFileInfo(arquivo).absolutePath()));
    // An absent file gives an empty result and not an exception; that is kept for a file which is
    // there but open to others.
    QVERIFY(!leSegredo(arquivo)); // absent
    {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The blanks around the text, the carriage return and the second line must all be gone
        // from the result: "segredo".
        f.write("  segredo \r\nsegunda linha\n");
    }
    QCOMPARE(::chmod(QFile::encodeName(arquivo).constData(), mode_t(modo)), 0);
    try {
        const auto lido = leSegredo(arquivo);
        // Reached only when leSegredo did not throw, so a mode that should be refused fails here.
        QVERIFY(!recusado);
        QCOMPARE(lido.value_or(QString()), QStringLiteral("segredo"));
    } catch (const SegredoExposto &e) {
        QVERIFY2(recusado, qPrintable(e.mensagem()));
        QCOMPARE(e.arquivo(), arquivo);
        // The mode is written in octal behind a fixed 0: for 0640 the text reads "(permissões
        // 0640)".
        QVERIFY2(e.mensagem().contains(QStringLiteral("(permissões 0%1)").arg(modo, 0, 8)), qPrintable(e.mensagem()));
        // Within single quotes the shell knows no escape, so the apostrophe closes the quotes,
        // stands escaped and opens them again: d'água becomes d'\''água. The command can then be
        // pasted as it is.
        QVERIFY2(e.mensagem().endsWith(QStringLiteral("chmod 600 '") + dir.path() +
                                       QStringLiteral("/pasta d'\\''água/senha'")),
                 qPrintable(e.mensagem()));
    }
}

void TestSystem::tracerPid_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("pid");
    // Lines as they surround the field in /proc/<pid>/status, so the value has to be found by its
    // name and not by its place.
    const QString antes = QStringLiteral("Name:\tgdb-alvo\nState:\tt (tracing stop)\nTgid:\t4242\nPPid:\t4200\n");
    const QString depois = QStringLiteral("Uid:\t1000\t1000\t1000\t1000\n");
    QTest::newRow("not traced") << antes + "TracerPid:\t0\n" + depois << qint64(0);
    QTest::newRow("traced") << antes + "TracerPid:\t4200\n" + depois << qint64(4200);
    QTest::newRow("blanks") << antes + "TracerPid:   77  \n" << qint64(77);
    QTest::newRow("missing") << antes + depois << qint64(0);
    // No digits are picked out of a damaged value: "x12" gives 0 and not 12.
    QTest::newRow("garbage") << antes + "TracerPid:\tx12\n" << qint64(0);
    // The name must begin the line; otherwise the 5 of XTracerPid would be taken.
    QTest::newRow("other field ending the same") << "XTracerPid:\t5\nTracerPid:\t0\n" << qint64(0);
    QTest::newRow("empty") << QString() << qint64(0);
}

void TestSystem::tracerPid()
{
    QFETCH(QString, status);
    QFETCH(qint64, pid);
    QCOMPARE(vek::sys::tracerPid(status), pid);
}

void TestSystem::execucaoDesenvolvedorComRastreador()
{
    // A helper forks a child that its parent traces: the child sees the
    // tracer, and is a developer run only in a developer build.
    QProcess p;
    p.start(programaAuxiliar(), {QStringLiteral("depurador")});
    QVERIFY2(p.waitForFinished(10000), qPrintable(p.errorString()));
    const QByteArray saida = p.readAllStandardOutput().trimmed();
    if (saida == "sem-ptrace")
        QSKIP("ptrace is not allowed here");
    // First the tracer, then the developer run. In an ordinary build the child is traced all the
    // same, but that alone does not make it a developer run.
    const QByteArray esperado = compilacaoDesenvolvedor() ? "depurado 1 1" : "depurado 1 0";
    QCOMPARE(saida, esperado);

    // This test itself runs untraced (unless a developer attached a debugger).
    if (!sobDepurador())
        QVERIFY(!execucaoDesenvolvedor());
}

void TestSystem::pedeAtivacaoSemPrimeira()
{
    Ambiente guarda("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QCOMPARE(InstanciaUnica::pastaExecucao(), dir.path());
    // Nobody listens in this new folder, so the request has to report failure.
    QVERIFY(!InstanciaUnica::pedeAtivacao(500));

    // A folder that does not exist is not used: a folder of our own in the
    // temporary folder is, created for the user alone.
    Ambiente guardaTemp("TMPDIR");
    // The fallback is looked for under TMPDIR; a temporary one keeps the test out of the folder a
    // real program may be using.
    QTemporaryDir temp;
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("falta"))));
    // The user's id is part of the name, so that users who share the temporary folder do not get
    // the same one.
    const QString propria = temp.filePath(QStringLiteral("VEKOFFLINE-%1").arg(::getuid()));
    QCOMPARE(InstanciaUnica::pastaExecucao(), propria);
    QFileInfo info(propria);
    QVERIFY(info.isDir());
    QCOMPARE(info.ownerId(), ::getuid());
    // Qt's permission flags use one hexadecimal digit for each class, unlike the octal mode of
    // chmod: 0x0070 is the group, 0x0007 the others.
    QCOMPARE(int(info.permissions() & 0x0077), 0); // nothing for group and others
    QVERIFY(!InstanciaUnica::pedeAtivacao(500));

    // Nor is a runtime folder that others may write.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::Permissions(0x7777)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    // The runtime folder exists this time but is open to all, so the choice falls on the private
    // folder made before, which is used again.
    QCOMPARE(InstanciaUnica::pastaExecucao(), propria);
}

// Without a runtime folder the lock lives in a fixed name in the shared
// temporary folder. Another user who takes that name first must neither
// block the start nor receive the lock and socket.
void TestSystem::pastaExecucaoAlheia_data()
{
    QTest::addColumn<QString>("forma");
    QTest::addColumn<bool>("usada"); // the fixed name is still used (made private)
    QTest::newRow("de outro usuário") << "alheia" << false;
    QTest::newRow("link para outra pasta") << "link" << false;
    QTest::newRow("arquivo no lugar") << "arquivo" << false;
    QTest::newRow("nossa, aberta a todos") << "aberta" << true;
}

void TestSystem::pastaExecucaoAlheia()
{
    QFETCH(QString, forma);
    QFETCH(bool, usada);
    Ambiente guardaXdg("XDG_RUNTIME_DIR");
    Ambiente guardaTemp("TMPDIR");
    // The last fallback lies under the home folder, so that is replaced as well and the user's own
    // cache stays untouched.
    Ambiente guardaCasa("HOME");
    QTemporaryDir temp, casa;
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    qputenv("HOME", QFile::encodeName(casa.path()));
    const QString fixa = temp.filePath(QStringLiteral("VEKOFFLINE-%1").arg(::getuid()));
    const QByteArray f = QFile::encodeName(fixa);
    if (forma == QLatin1String("alheia")) {
        if (::geteuid() != 0)
            QSKIP("só root cria uma pasta de outro usuário; o link e o arquivo cobrem o caso");
        QVERIFY(QDir().mkpath(fixa));
        QCOMPARE(::chown(f.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(f.constData(), 0777), 0);
    } else if (forma == QLatin1String("link")) {
        // The folder behind the link is our own: being a link is the only thing that can rule it
        // out.
        QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("outra"))));
        QVERIFY(QFile::link(temp.filePath(QStringLiteral("outra")), fixa));
    } else if (forma == QLatin1String("arquivo")) {
        QFile arq(fixa);
        QVERIFY(arq.open(QIODevice::WriteOnly));
    } else {
        // Our own folder with too wide a mode is the one case that can be mended: it is closed to
        // the others and used.
        QVERIFY(QDir().mkpath(fixa));
        QCOMPARE(::chmod(f.constData(), 0777), 0);
    }

    const QString pasta = InstanciaUnica::pastaExecucao();
    if (usada) {
        QCOMPARE(pasta, fixa);
        QCOMPARE(int(QFileInfo(fixa).permissions() & 0x0077), 0);
    } else {
        // When the fixed name cannot be used, the folder under the home directory takes its place,
        // with the same demand that group and others have no access.
        QCOMPARE(pasta, casa.filePath(QStringLiteral(".cache/VEKOFFLINE/execucao")));
        QCOMPARE(int(QFileInfo(pasta).permissions() & 0x0077), 0);
    }
    InstanciaUnica instancia;
    // Choosing the folder is not enough: the lock must really be taken in it, whichever it was,
    // and the two checks below place the file there.
    QVERIFY(instancia.adquire());
    QVERIFY(QFile::exists(InstanciaUnica::caminhoBase() + QStringLiteral(".lock")));
    QVERIFY(InstanciaUnica::caminhoBase().startsWith(pasta + QLatin1Char('/')));
}

// The lock is the kernel's, not the file's content: a lock file left behind,
// whatever it says (nothing, a live process's id, garbage), never blocks.
void TestSystem::travaSemDonoNaoBloqueia_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    // The id, program path and host name of this test, which is running: a lock judged by what the
    // file says would take it for held.
    const QByteArray vivo = QByteArray::number(qint64(::getpid())) + '\n'
                            + QFile::encodeName(QCoreApplication::applicationFilePath()) + '\n'
                            + QSysInfo::machineHostName().toUtf8() + '\n';
    QTest::newRow("vazia (queda de energia)") << QByteArray();
    QTest::newRow("id de um processo vivo") << vivo;
    // The length is given because the text contains a zero byte; without it the array would end
    // after two bytes.
    QTest::newRow("lixo") << QByteArray("\x01\xff\x00lixo", 7);
}

void TestSystem::travaSemDonoNaoBloqueia()
{
    QFETCH(QByteArray, conteudo);
    Ambiente guarda("XDG_RUNTIME_DIR");
    QTemporaryDir dir;
    // Set before caminhoBase() is asked, which builds the path from the runtime folder; the file
    // must lie where adquire() will look.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QFile trava(InstanciaUnica::caminhoBase() + QStringLiteral(".lock"));
    QVERIFY(trava.open(QIODevice::WriteOnly));
    trava.write(conteudo);
    trava.close();

    InstanciaUnica primeira;
    // A mask of 0 takes nothing away from the modes of new files, so the private socket checked
    // below cannot be owed to the mask.
    const mode_t mascara = ::umask(0);
    // Kept in a variable so that the mask is restored before the check, which leaves the function
    // if it fails.
    const bool adquirida = primeira.adquire();
    ::umask(mascara);
    QVERIFY(adquirida);
    // The file now says who holds it, nothing of what it said before.
    QVERIFY(trava.open(QIODevice::ReadOnly));
    // The whole content is compared: text left over from a longer former content would show behind
    // the id.
    QCOMPARE(trava.readAll(), QByteArray::number(qint64(::getpid())) + '\n');
    // Only this user reaches the socket, whatever the process's mask.
    const QString socket = InstanciaUnica::caminhoBase() + QStringLiteral(".sock");
    QCOMPARE(int(QFileInfo(socket).permissions() & 0x0077), 0);
    // And it is really held now: a second one in another process is refused.
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QProcess outra;
    outra.setProcessEnvironment(amb);
    // The 100 ms count only if the helper wrongly becomes the first instance; it then ends by
    // itself with exit code 1.
    outra.start(programaAuxiliar(), {QStringLiteral("instancia"), QStringLiteral("100")});
    QVERIFY(outra.waitForStarted(15000));
    // The activation request is answered on this thread's event loop.
    QDeadlineTimer prazo(15000);
    // waitForFinished would block this thread, and `primeira`, which lives here, could not answer
    // the helper. qWait runs the event loop between the looks at the state.
    while (outra.state() != QProcess::NotRunning && !prazo.hasExpired())
        QTest::qWait(20);
    QCOMPARE(outra.readAllStandardOutput(), QByteArray("segunda\nativacao pedida\n"));
}

void TestSystem::instanciaUnicaEntreProcessos()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());

    QProcess primeira;
    primeira.setProcessEnvironment(amb);
    primeira.start(programaAuxiliar(), {QStringLiteral("instancia"), QStringLiteral("20000")});
    QByteArray saidaPrimeira;
    // The second helper may start only now; before this line it is open which of the two gets the
    // lock.
    QVERIFY2(aguardaLinha(primeira, "primeira\n", &saidaPrimeira), saidaPrimeira.constData());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("VEKOfflineAppMutex-%1.lock").arg(::getuid()))));

    QProcess segunda;
    segunda.setProcessEnvironment(amb);
    segunda.start(programaAuxiliar(), {QStringLiteral("instancia"), QStringLiteral("20000")});
    // Blocking is fine here, since the first instance answers from a process of its own.
    QVERIFY(segunda.waitForFinished(15000));
    QCOMPARE(segunda.exitCode(), 0);
    QCOMPARE(segunda.readAllStandardOutput(), QByteArray("segunda\nativacao pedida\n"));

    QVERIFY2(aguardaLinha(primeira, "ativada\n", &saidaPrimeira), saidaPrimeira.constData());
    QVERIFY(primeira.waitForFinished(15000));
    QCOMPARE(primeira.exitCode(), 0);
    // One activation and nothing else: the second start made the first one neither print twice nor
    // lose its place.
    QCOMPARE(saidaPrimeira, QByteArray("primeira\nativada\n"));

    // The first one has ended normally: the next start is first again.
    QProcess terceira;
    terceira.setProcessEnvironment(amb);
    terceira.start(programaAuxiliar(), {QStringLiteral("instancia"), QStringLiteral("20000")});
    QByteArray saidaTerceira;
    QVERIFY2(aguardaLinha(terceira, "primeira\n", &saidaTerceira), saidaTerceira.constData());
    // As first instance it would otherwise wait up to 20 s for an activation that nobody sends.
    terceira.kill();
    terceira.waitForFinished(15000);
}

void TestSystem::travaDeProcessoMortoNaoBloqueia()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    const QString trava = dir.filePath(QStringLiteral("VEKOfflineAppMutex-%1.lock").arg(::getuid()));
    const QString socket = dir.filePath(QStringLiteral("VEKOfflineAppMutex-%1.sock").arg(::getuid()));

    QProcess morta;
    morta.setProcessEnvironment(amb);
    morta.start(programaAuxiliar(), {QStringLiteral("instancia"), QStringLiteral("20000")});
    QByteArray saida;
    QVERIFY2(aguardaLinha(morta, "primeira\n", &saida), saida.constData());
    morta.kill(); // SIGKILL: no clean-up
    QVERIFY(morta.waitForFinished(15000));
    // Confirms the starting point: the killed process has left both its files behind, and the next
    // start must cope with them.
    QVERIFY(QFile::exists(trava));
    QVERIFY(QFile::exists(socket));

    QProcess nova;
    nova.setProcessEnvironment(amb);
    nova.start(programaAuxiliar(), {QStringLiteral("instancia"), QStringLiteral("20000")});
    QByteArray saidaNova;
    // The kernel dropped the lock with the process that held it, so the file that remains does not
    // stop this one.
    QVERIFY2(aguardaLinha(nova, "primeira\n", &saidaNova), saidaNova.constData());

    // And it really holds the instance: a further start is refused and its
    // activation request reaches the new first instance.
    QProcess outra;
    outra.setProcessEnvironment(amb);
    outra.start(programaAuxiliar(), {QStringLiteral("instancia"), QStringLiteral("20000")});
    QVERIFY(outra.waitForFinished(15000));
    QCOMPARE(outra.readAllStandardOutput(), QByteArray("segunda\nativacao pedida\n"));
    // The request arrived, so the new instance listens on a socket of its own in place of the one
    // left behind.
    QVERIFY2(aguardaLinha(nova, "ativada\n", &saidaNova), saidaNova.constData());
    QVERIFY(nova.waitForFinished(15000));
    QCOMPARE(nova.exitCode(), 0);
}

// A stop signal becomes a request on the event loop: every loop ends (a
// modal dialog's first), loops started afterwards return at once, and the
// program returns 128 + the signal. A program that does not handle the
// request is ended by the signal as by default, never left running.
void TestSystem::sinalDeEncerramento_data()
{
    // `saida` is the helper's whole output, and its last number is the signal it reports: 15 for
    // SIGTERM, 2 for SIGINT, 1 for SIGHUP.
    QTest::addColumn<QString>("modo");
    QTest::addColumn<int>("sinal");
    QTest::addColumn<QByteArray>("saida");
    QTest::addColumn<bool>("nohup"); // started with SIGHUP ignored, which is sent first
    QTest::newRow("laço, SIGTERM") << "laco" << SIGTERM << QByteArray("pronto\nencerrado 15\n") << false;
    QTest::newRow("laço, SIGINT") << "laco" << SIGINT << QByteArray("pronto\nencerrado 2\n") << false;
    QTest::newRow("laço, SIGHUP") << "laco" << SIGHUP << QByteArray("pronto\nencerrado 1\n") << false;
    QTest::newRow("laço, SIGHUP ignorado (nohup)") << "laco" << SIGTERM << QByteArray("pronto\nencerrado 15\n")
                                                   << true;
    // The order of the lines is the point: the dialog's loop ends first, a loop started after the
    // request returns at once, and only then does the main loop end.
    QTest::newRow("diálogo, SIGTERM") << "laco-dialogo" << SIGTERM
                                     << QByteArray("pronto\ndialogo terminou\noutro laco retornou\nencerrado 15\n")
                                     << false;
    // No "encerrado" line: the signal ends the helper before it gets out of its event loop.
    QTest::newRow("sem atendimento") << "padrao" << SIGTERM << QByteArray("pronto\n") << false;
}

void TestSystem::sinalDeEncerramento()
{
    QFETCH(QString, modo);
    QFETCH(int, sinal);
    QFETCH(QByteArray, saida);
    QFETCH(bool, nohup);
    QProcess p;
    const QStringList argumentos{QStringLiteral("sinal"), modo};
    // nohup replaces itself with the helper and keeps the process id, so the signals below reach
    // the helper and not a parent in between.
    if (nohup)
        p.start(QStringLiteral("nohup"), QStringList{programaAuxiliar()} + argumentos);
    else
        p.start(programaAuxiliar(), argumentos);
    QByteArray lido;
    // The helper prints this after installing its handlers; a signal sent earlier could end it by
    // default and say nothing about them.
    QVERIFY2(aguardaLinha(p, "pronto\n", &lido), lido.constData());
    // A pending SIGHUP is delivered before the SIGTERM sent after it: had it
    // been heard, it would be the one reported.
    if (nohup)
        ::kill(pid_t(p.processId()), SIGHUP);
    ::kill(pid_t(p.processId()), sinal);
    // Well below the 20 s after which the helper gives up by itself, so an end within this time
    // comes from the signal.
    QVERIFY(p.waitForFinished(5000));
    lido += p.readAllStandardOutput();
    QCOMPARE(lido, saida);
    if (modo == QLatin1String("padrao")) {
        // QProcess reports a process ended by a signal as a crash, which is what tells the default
        // action from an orderly exit.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // 128 + the signal, as shells report it: 143 for SIGTERM, 130 for SIGINT.
        QCOMPARE(p.exitCode(), codigoSaidaSinal(sinal));
    }
}

// The tests need an event loop for the local socket and the helper processes but no window, so
// they run without a display.
QTEST_GUILESS_MAIN(TestSystem)
#include "test_system.moc"
