/*
 * Checks an INI reader and writer against exact file bytes, covering lookups, edits, refused input
 * and unreadable paths. Each test or table row starts in a fresh temporary folder, plants a file
 * there when it needs one, runs IniFile on it and then compares the returned text, the bytes on
 * disk or the ErroIni message. Loading happens in the constructor, so read failures show up there,
 * while escreve reports bad names, bad values and write failures. Expected bytes are Windows-1252
 * and expected strings are Unicode, so the tables also pin the conversion in both directions.
 */
#include "platform/inifile/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using vek::ini::ErroIni;
using vek::ini::IniFile;

namespace {

// The connection INI as the program writes it, plus lines a hand edit leaves.
const QByteArray kBase =
    "[Caminho Banco]\r\n"
    "DriverName=Interbase\r\n"
    "Database=/opt/vek/Dados/VEKOFFLINE.GDB\r\n"
    "Interbase TransIsolation=ReadCommited\r\n"
    "\r\n"
    "[Parametros]\r\n"
    "Porta = 3050 \r\n"
    "Filtro=a=b\r\n"
    "Vazia=\r\n"
    "Cidade=S\xC3O JO\xC3O\r\n"
    "Descri\xE7\xE3o=x\r\n"
    "; comentario=1\r\n"
    "Aspas=\"  com brancos  \"\r\n";

// Writes raw bytes without text mode, so line ends and single-byte accents reach the disk exactly
// as the table gives them. Opening with WriteOnly also truncates whatever was there.
void gravaBytes(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// On failure it returns a marker text and not an empty array, so an unreadable file cannot pass
// for one that is expected to be empty.
QByteArray leBytes(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<não foi possível ler>");
    return f.readAll();
}

// The inode tells a file rewritten in place, which keeps its number, from one replaced by another
// file under the same name. Zero stands for a failed stat.
ino_t inodeDe(const QString &caminho)
{
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each table row, so no case sees a file left by another.
    void init();

    void le_data();
    void le();
    void le_arquivoAusenteEhVazioENaoCriado();

    void escreve_data();
    void escreve();
    void escreve_criaArquivoAusente();
    void escreve_semMudancaNaoRegrava();
    void escreve_mantemPermissoesENaoDeixaTemporarios();
    void escreve_guardaMudancaDeOutroPrograma();
    void escreve_recusaNomeOuValorInvalido_data();
    void escreve_recusaNomeOuValorInvalido();

    void erro_pastaNoLugarDoArquivo();
    void erro_pastaInexistenteAoGravar();
    void erro_arquivoIlegivel_data();
    void erro_arquivoIlegivel();
    void erro_linkSimbolicoNoLugar();

private:
    // Owns the folder: assigning a new one in init() destroys the previous object, which deletes
    // its directory and contents.
    std::unique_ptr<QTemporaryDir> m_pasta;
    // Only a path. Nothing exists there until a test creates it, which the tests on absent files
    // rely on.
    QString m_ini;
};

void TestIniFile::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pasta->isValid());
    m_ini = m_pasta->filePath(QStringLiteral("VEKOFFLINE.ini"));
}

void TestIniFile::le_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("exato") << kBase << "Caminho Banco" << "Database" << "/opt/vek/Dados/VEKOFFLINE.GDB";
    QTest::newRow("caixa diferente") << kBase << "CAMINHO BANCO" << "database"
                                     << "/opt/vek/Dados/VEKOFFLINE.GDB";
    QTest::newRow("chave com branco") << kBase << "caminho banco" << "interbase transisolation"
                                      << "ReadCommited";
    QTest::newRow("brancos em volta") << kBase << "Parametros" << "Porta" << "3050";
    // The line is split at its first equals sign, so "Filtro=a=b" gives the key Filtro and the
    // value "a=b".
    QTest::newRow("igual no valor") << kBase << "Parametros" << "Filtro" << "a=b";
    QTest::newRow("valor vazio") << kBase << "Parametros" << "Vazia" << "";
    // A missing key, a missing section and an empty value all read as empty text, so le() alone
    // cannot tell them apart.
    QTest::newRow("chave ausente") << kBase << "Parametros" << "Nada" << "";
    QTest::newRow("secao ausente") << kBase << "Outra" << "Porta" << "";
    QTest::newRow("chave de outra secao") << kBase << "Parametros" << "DriverName" << "";
    // The fixture holds the byte C3 for each Ã. Read as Windows-1252 it gives "SÃO JOÃO"; read as
    // UTF-8 the sequence would be invalid.
    QTest::newRow("valor acentuado") << kBase << "Parametros" << "Cidade" << "SÃO JOÃO";
    // Case is ignored for accented letters too, so the comparison has to happen on decoded text: Ç
    // and ç are different bytes in the file.
    QTest::newRow("chave acentuada sem caixa") << kBase << "PARAMETROS" << "DESCRIÇÃO" << "x";
    QTest::newRow("comentario nao e chave") << kBase << "Parametros" << "; comentario" << "";
    // Blanks around a value are trimmed, but surrounding quotes are removed without trimming
    // inside them, so the two spaces on each side survive.
    QTest::newRow("aspas retiradas") << kBase << "Parametros" << "Aspas" << "  com brancos  ";
    QTest::newRow("so LF") << QByteArray("[S]\nk=v\nz=w\n") << "S" << "z" << "w";
    QTest::newRow("sem quebra no fim") << QByteArray("[S]\r\nk=v") << "S" << "k" << "v";
    QTest::newRow("linhas brancas e recuos")
        << QByteArray("\r\n\r\n  [ S ]  \r\n\r\n  k  =  v  \r\n\r\n") << "S" << "k" << "v";
    QTest::newRow("tabulacoes") << QByteArray("[S]\r\nk=\tv\t\r\n") << "S" << "k" << "v";
    // When a key is repeated in a section, the first occurrence gives the value.
    QTest::newRow("primeira chave vence") << QByteArray("[S]\r\nk=1\r\nk=2\r\n") << "S" << "k" << "1";
    QTest::newRow("chave antes de secao ignorada") << QByteArray("k=0\r\n[S]\r\nk=1\r\n") << "S" << "k" << "1";
    QTest::newRow("arquivo vazio") << QByteArray() << "S" << "k" << "";
}

void TestIniFile::le()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, secao);
    QFETCH(QString, chave);
    QFETCH(QString, esperado);
    gravaBytes(m_ini, conteudo);
    QCOMPARE(IniFile(m_ini).le(secao, chave), esperado);
}

void TestIniFile::le_arquivoAusenteEhVazioENaoCriado()
{
    // An absent file counts as an empty INI and raises no error, and reading must not create it.
    const IniFile ini(m_ini);
    QCOMPARE(ini.le(u"Parametros", u"Porta"), QString());
    QVERIFY(!QFile::exists(m_ini));
}

void TestIniFile::escreve_data()
{
    QTest::addColumn<QByteArray>("antes");
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QByteArray>("depois");

    QByteArray porta = kBase;
    // The changed line is written without the blanks it had around the equals sign and at its end:
    // "Porta = 3050 " becomes "Porta=3051". All other bytes must stay as they were, comment and
    // quoted line included.
    porta.replace("Porta = 3050 \r\n", "Porta=3051\r\n");
    QTest::newRow("troca so a linha da chave") << kBase << "Parametros" << "Porta" << "3051" << porta;
    // Section and key are found regardless of case, and the spelling already in the file is kept,
    // so the expected bytes equal those of the row above.
    QTest::newRow("troca mantem a grafia do arquivo") << kBase << "PARAMETROS" << "PORTA" << "3051" << porta;

    QByteArray acentos = kBase;
    // In Windows-1252 ç is E7, ã is E3, the euro sign is 80 and the long dash is 97, one byte
    // each. The key's own accented bytes remain untouched.
    acentos.replace("Descri\xE7\xE3o=x\r\n", "Descri\xE7\xE3o=A\xE7\xE3o \x80 \x97\r\n");
    QTest::newRow("valor acentuado em 1252") << kBase << "Parametros" << "descrição" << "Ação € —" << acentos;

    QByteArray igual = kBase;
    igual.replace("Vazia=\r\n", "Vazia=x=y\r\n");
    QTest::newRow("valor com igual") << kBase << "Parametros" << "Vazia" << "x=y" << igual;

    // The line end follows the file: one that uses LF gets no CR on the edited line.
    QTest::newRow("troca em arquivo LF mantem o LF")
        << QByteArray("[S]\nk=1\nz=2\n") << "S" << "k" << "9" << QByteArray("[S]\nk=9\nz=2\n");

    QByteArray novaChave = kBase;
    // A new key goes right after the last line with content in its section, so the blank line
    // separating it from the next section stays below.
    novaChave.replace("ReadCommited\r\n\r\n", "ReadCommited\r\nTrim Char=False\r\n\r\n");
    QTest::newRow("chave nova no fim da secao, antes da linha branca")
        << kBase << "caminho banco" << "Trim Char" << "False" << novaChave;
    QTest::newRow("chave nova na ultima secao")
        << kBase << "Parametros" << "Versao" << "1.04.01" << kBase + "Versao=1.04.01\r\n";
    // The last line has no line end, so one must be added before the new key; otherwise the two
    // would run together as "k=1n=2".
    QTest::newRow("chave nova sem quebra no fim")
        << QByteArray("[S]\r\nk=1") << "S" << "n" << "2" << QByteArray("[S]\r\nk=1\r\nn=2\r\n");
    QTest::newRow("chave nova em secao vazia")
        << QByteArray("[S]\r\n[T]\r\n") << "S" << "n" << "2" << QByteArray("[S]\r\nn=2\r\n[T]\r\n");
    // A new section is set off by one blank line. The next rows cover its edges: a blank line
    // already there is not doubled, and a missing final line end is completed first.
    QTest::newRow("secao nova")
        << QByteArray("[S]\r\nk=1\r\n") << "T" << "n" << "2" << QByteArray("[S]\r\nk=1\r\n\r\n[T]\r\nn=2\r\n");
    QTest::newRow("secao nova depois de linha branca")
        << QByteArray("[S]\r\nk=1\r\n\r\n") << "T" << "n" << "2"
        << QByteArray("[S]\r\nk=1\r\n\r\n[T]\r\nn=2\r\n");
    QTest::newRow("secao nova sem quebra no fim")
        << QByteArray("[S]\r\nk=1") << "T" << "n" << "2" << QByteArray("[S]\r\nk=1\r\n\r\n[T]\r\nn=2\r\n");
    // With nothing before it, the new section starts at the first byte, without a leading blank
    // line.
    QTest::newRow("secao nova em arquivo vazio")
        << QByteArray() << "Caminho Banco" << "Database" << "x"
        << QByteArray("[Caminho Banco]\r\nDatabase=x\r\n");
}

void TestIniFile::escreve()
{
    QFETCH(QByteArray, antes);
    QFETCH(QString, secao);
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QFETCH(QByteArray, depois);
    gravaBytes(m_ini, antes);

    IniFile ini(m_ini);
    ini.escreve(secao, chave, valor);
    // Three views must agree after a write: the bytes on disk, the content held by the object that
    // wrote them, and the value a new object reads back.
    QCOMPARE(leBytes(m_ini), depois);
    QCOMPARE(ini.conteudo(), depois);
    QCOMPARE(IniFile(m_ini).le(secao, chave), valor);
}

void TestIniFile::escreve_criaArquivoAusente()
{
    IniFile ini(m_ini);
    ini.escreve(QStringLiteral("Parametros"), QStringLiteral("Porta"), QStringLiteral("3050"));
    // The same object writes twice, so the second call has to build on the file the first one
    // created, with the key added to the existing section.
    ini.escreve(QStringLiteral("Parametros"), QStringLiteral("Versao"), QStringLiteral("1.04.01"));
    QCOMPARE(leBytes(m_ini), QByteArray("[Parametros]\r\nPorta=3050\r\nVersao=1.04.01\r\n"));
}

void TestIniFile::escreve_semMudancaNaoRegrava()
{
    gravaBytes(m_ini, "[S]\r\nk=1\r\n");
    // The inode serves as the witness: writing the value already present must leave the same file
    // in place. When a real change is made, the temporary exists beside the old file until it
    // takes over the name, so the two cannot share a number.
    const ino_t antes = inodeDe(m_ini);
    IniFile(m_ini).escreve(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
    QCOMPARE(inodeDe(m_ini), antes);
    IniFile(m_ini).escreve(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2"));
    QVERIFY(inodeDe(m_ini) != antes); // replaced through a temporary file
}

void TestIniFile::escreve_mantemPermissoesENaoDeixaTemporarios()
{
    gravaBytes(m_ini, kBase);
    // Group read is included on purpose: a replacement file created with owner-only rights would
    // lose it unless the old permissions are carried over.
    const auto permissoes = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(m_ini, permissoes));

    IniFile ini(m_ini);
    ini.escreve(QStringLiteral("Parametros"), QStringLiteral("Porta"), QStringLiteral("3051"));
    // The second write adds a section, so both an edit and an insertion go through the replacement
    // before permissions and folder are checked.
    ini.escreve(QStringLiteral("Nova"), QStringLiteral("k"), QStringLiteral("v"));

    // Qt also reports the current user's rights in the User flags. They are masked out so that
    // only the owner, group and other bits are compared.
    QCOMPARE(QFile::permissions(m_ini) & ~(QFile::ReadUser | QFile::WriteUser), permissoes);
    // Hidden entries are listed as well, so a leftover temporary with a leading dot would be
    // noticed.
    QCOMPARE(QDir(m_pasta->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("VEKOFFLINE.ini")});
}

void TestIniFile::escreve_guardaMudancaDeOutroPrograma()
{
    gravaBytes(m_ini, "[S]\r\nk=1\r\n");
    // This object loads the file before the other one adds "outro". Its own write must therefore
    // start from what is on disk now: writing from the earlier content would drop that line.
    IniFile primeiro(m_ini);
    IniFile(m_ini).escreve(QStringLiteral("S"), QStringLiteral("outro"), QStringLiteral("x"));
    primeiro.escreve(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2"));
    QCOMPARE(leBytes(m_ini), QByteArray("[S]\r\nk=2\r\noutro=x\r\n"));
}

void TestIniFile::escreve_recusaNomeOuValorInvalido_data()
{
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    // A name made only of blanks counts as empty, since blanks around names are trimmed.
    QTest::newRow("secao vazia") << " " << "k" << "v";
    QTest::newRow("chave vazia") << "S" << "" << "v";
    // Written out, this would be "a=b=v", which reads back as key "a" with value "b=v".
    QTest::newRow("igual na chave") << "S" << "a=b" << "v";
    QTest::newRow("colchete na secao") << "a]b" << "k" << "v";
    QTest::newRow("chave parece secao") << "S" << "[k" << "v";
    QTest::newRow("chave parece comentario") << "S" << ";k" << "v";
    QTest::newRow("quebra na secao") << "a\nb" << "k" << "v";
    QTest::newRow("quebra na chave") << "S" << "a\rb" << "v";
    // Written as given, this value would end its line early and add a second one, "Porta=666", as
    // a key of its own.
    QTest::newRow("quebra no valor injeta chave") << "S" << "k" << "1\r\nPorta=666";
}

void TestIniFile::escreve_recusaNomeOuValorInvalido()
{
    QFETCH(QString, secao);
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    gravaBytes(m_ini, kBase);
    IniFile ini(m_ini);
    QVERIFY_THROWS_EXCEPTION(ErroIni, ini.escreve(secao, chave, valor));
    // Refusal comes before anything is written, so the file must still hold its original bytes.
    QCOMPARE(leBytes(m_ini), kBase);
}

void TestIniFile::erro_pastaNoLugarDoArquivo()
{
    // Creates a directory under the INI's own name, so the path exists but cannot be read as a
    // file.
    QVERIFY(QDir().mkpath(m_ini));
    try {
        IniFile ini(m_ini);
        // QFAIL records the failure and returns; it throws nothing, so the catch below cannot
        // swallow it.
        QFAIL("uma pasta foi lida como INI");
    } catch (const ErroIni &e) {
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("Não foi possível ler o arquivo ") + m_ini),
                 qPrintable(e.mensagem()));
    }
}

void TestIniFile::erro_pastaInexistenteAoGravar()
{
    const QString caminho = m_pasta->filePath(QStringLiteral("nao/existe/VEKOFFLINE.ini"));
    // Construction succeeds because a missing path counts as an empty file. The error appears only
    // when escreve tries to write, and the missing folders are not created for it.
    IniFile ini(caminho);
    try {
        ini.escreve(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        QFAIL("gravou numa pasta inexistente");
    } catch (const ErroIni &e) {
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + caminho),
                 qPrintable(e.mensagem()));
    }
    QVERIFY(!QFile::exists(caminho));
}

void TestIniFile::erro_arquivoIlegivel_data()
{
    QTest::addColumn<QString>("forma");
    // Root reads any file whatever its permissions: the FIFO and the broken
    // link are unreadable for everybody, so the case runs on CI too.
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link sem destino") << "link";
    QTest::newRow("link para um INI") << "link-valido";
    QTest::newRow("sem permissão de leitura") << "permissao";
}

void TestIniFile::erro_arquivoIlegivel()
{
    QFETCH(QString, forma);
    if (forma == QLatin1String("fifo")) {
        // Opening a FIFO for reading waits for a writer: without the check
        // this test would hang (and so would the program's start).
        QCOMPARE(::mkfifo(QFile::encodeName(m_ini).constData(), 0600), 0);
    } else if (forma == QLatin1String("link")) {
        // A check that follows links would report this path as missing, and a missing file reads
        // as empty. The row demands an error instead.
        QVERIFY(QFile::link(m_pasta->filePath(QStringLiteral("nada.ini")), m_ini));
    } else if (forma == QLatin1String("link-valido")) {
        // The target here is a readable, well-formed INI, so the refusal can only come from the
        // path being a link.
        gravaBytes(m_pasta->filePath(QStringLiteral("outro.ini")), kBase);
        QVERIFY(QFile::link(m_pasta->filePath(QStringLiteral("outro.ini")), m_ini));
    } else {
        gravaBytes(m_ini, kBase);
        // Leaves the owner write permission only. The bytes are written first, while the file is
        // still open to normal access.
        QVERIFY(QFile::setPermissions(m_ini, QFile::WriteOwner));
        if (::geteuid() == 0)
            QSKIP("root lê qualquer arquivo; as outras linhas cobrem o caso");
    }
    try {
        IniFile ini(m_ini);
        QFAIL("um arquivo ilegível foi lido como INI");
    } catch (const ErroIni &e) {
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("Não foi possível ler o arquivo ") + m_ini),
                 qPrintable(e.mensagem()));
    }
}

// A link planted in the INI's place carries no write to its target, by a
// key or by the whole file.
void TestIniFile::erro_linkSimbolicoNoLugar()
{
    const QString alvo = m_pasta->filePath(QStringLiteral("alheio.txt"));
    gravaBytes(alvo, kBase);
    QVERIFY(QFile::link(alvo, m_ini));
    try {
        // Goes through the IniFile route, where loading the link is already an error before any
        // key is changed.
        IniFile(m_ini).escreve(QStringLiteral("Parametros"), QStringLiteral("Porta"), QStringLiteral("3051"));
        QFAIL("gravou através do link");
    } catch (const ErroIni &e) {
        QVERIFY2(e.mensagem().contains(QStringLiteral("é um link simbólico")), qPrintable(e.mensagem()));
    }
    try {
        // Calls the whole-file writer directly, with no load before it, so the link must be caught
        // by the writing side as well. The message differs accordingly: "gravar" and not "ler".
        vek::ini::gravaArquivo(m_ini, "[Parametros]\r\n");
        QFAIL("gravou através do link");
    } catch (const ErroIni &e) {
        QVERIFY2(e.mensagem().startsWith(QStringLiteral("Não foi possível gravar o arquivo ") + m_ini),
                 qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(QStringLiteral("é um link simbólico")), qPrintable(e.mensagem()));
    }
    // Both ends are checked: the target keeps its bytes, and the link is still a link, not
    // replaced by a regular file of the same name.
    QCOMPARE(leBytes(alvo), kBase);
    QVERIFY(QFileInfo(m_ini).isSymLink());
}

// No application object is created: these tests use files only, with no widgets or event loop.
QTEST_APPLESS_MAIN(TestIniFile)
#include "test_inifile.moc"
