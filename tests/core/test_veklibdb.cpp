/*
 * Checks the settings layer that keeps the connection data in an INI file: the exact default
 * bytes, the creation of the file on first use, single-key edits, and the errors when it cannot
 * work. Each test starts in a fresh temporary folder with a registered source of default values,
 * and a counter shows how often the code under test asks that source. Expected files are mostly
 * built from ConteudoIniPadrao, whose own output one test pins byte by byte. The source is
 * registered outside the test object, so it has to be set before a test and taken back after it.
 */
#include "core/VEKLibDB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <stdexcept>

using vek::ini::ErroIni;

namespace {

// Returns a marker text when the file can't be opened, so that a missing file shows up in a
// comparison as something other than an empty one.
QByteArray leBytes(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<não foi possível ler>");
    return f.readAll();
}

// Must stay void: QVERIFY and QCOMPARE leave the function with a bare return when they fail.
void gravaBytes(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives 0 when stat fails. Comparing the number before and after a call reveals a file replaced by
// a new one, even if the bytes are equal.
ino_t inodeDe(const QString &caminho)
{
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class TestVEKLibDB : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void conteudoPadrao_bytesExatos();
    void conteudoPadrao_igualAoEscritoChavePorChave();
    void primeiraLeituraCriaPadraoERetornaPorta();
    void existeArquivoIni_criaNoCaminhoDado();
    void chaveApagadaLeVaziaSemRegravar();
    void setValoresIni_mudaSoUmaLinha_data();
    void setValoresIni_mudaSoUmaLinha();
    void pastaNoLugarDoIni();
    void semFonteDePadroes();
    void dadosConexao();

private:
    std::unique_ptr<QTemporaryDir> m_pasta;
    // Returned by the registered source and also used to work out the expected contents, so both
    // sides of a comparison agree.
    PadroesIni m_padroes;
    int m_chamadasFonte = 0;
    QString m_ini;
};

// Only sets the path in m_ini; the file itself does not exist until a test or the code under test
// makes it.
void TestVEKLibDB::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pasta->isValid());
    m_padroes = {m_pasta->path(), QStringLiteral("192.168.10.20"), QStringLiteral("1.04.01")};
    m_chamadasFonte = 0;
    // The lambda reads m_padroes at the time of the call and captures this, so it must not stay
    // registered beyond the object's life.
    DefineFontePadroesIni([this] {
        ++m_chamadasFonte;
        return m_padroes;
    });
    m_ini = m_pasta->filePath(NomeArquivoIni);
}

void TestVEKLibDB::cleanup()
{
    DefineFontePadroesIni(nullptr);
}

void TestVEKLibDB::conteudoPadrao_bytesExatos()
{
    const PadroesIni padroes{QStringLiteral("/opt/São Paulo/vek"), QStringLiteral("10.0.0.7"),
                             QStringLiteral("1.04.01")};
    // Line ends are CRLF and the text is Latin-1: "ã" is the single byte E3, where UTF-8 would
    // give two. The escape ends before the "o" because that is no hex digit.
    const QByteArray esperado =
        "[Caminho Banco]\r\n"
        "DriverName=Interbase\r\n"
        "Database=/opt/S\xE3o Paulo/vek/Dados/VEKOFFLINE.GDB\r\n"
        "RoleName=RoleName\r\n"
        "ServerCharSet=\r\n"
        "SQLDialect=3\r\n"
        "ErrorResourceFile=\r\n"
        "LocaleCode=0000\r\n"
        "BlobSize=-1\r\n"
        "CommitRetain=False\r\n"
        "WaitOnLocks=True\r\n"
        "Interbase TransIsolation=ReadCommited\r\n"
        "Trim Char=False\r\n"
        "\r\n"
        "[Parametros]\r\n"
        "Base Local=True\r\n"
        "IpServidor=10.0.0.7\r\n"
        "Porta=3050\r\n"
        "CaminhoCORVIX=\r\n"
        "PrimeiraConfiguracao=True\r\n"
        "DiretorioBackup=/opt/S\xE3o Paulo/vek/Backup\r\n"
        "UltimoBackup=\r\n"
        "CodTipoApp=21\r\n"
        "Versao=1.04.01\r\n";
    QCOMPARE(ConteudoIniPadrao(padroes), esperado);
    // A trailing separator on the folder changes nothing.
    QCOMPARE(ConteudoIniPadrao({padroes.pastaPrograma + u'/', padroes.ipMaquina, padroes.versao}),
             esperado);
}

void TestVEKLibDB::conteudoPadrao_igualAoEscritoChavePorChave()
{
    // A file that an older program grew key by key and a new default file
    // must look alike to the INI layer.
    const QByteArray padrao = ConteudoIniPadrao(m_padroes);
    gravaBytes(m_pasta->filePath(QStringLiteral("padrao.ini")), padrao);
    const vek::ini::IniFile lido(m_pasta->filePath(QStringLiteral("padrao.ini")));

    vek::ini::IniFile montado(m_pasta->filePath(QStringLiteral("montado.ini")));
    QString secao;
    int chaves = 0;
    // Splitting at the line feed leaves the carriage return on each piece, which trimmed()
    // removes. Blank lines match neither branch.
    for (const QByteArray &linha : padrao.split('\n')) {
        const QString texto = QString::fromLatin1(linha).trimmed();
        if (texto.startsWith(u'[')) {
            // Drops both brackets: "[Parametros]" has 12 characters, so 10 are taken from position
            // 1.
            secao = texto.mid(1, texto.size() - 2);
        } else if (const qsizetype igual = texto.indexOf(u'='); igual > 0) {
            const QString chave = texto.left(igual);
            // The value comes from the parsed file instead of the line, so reading and writing are
            // both exercised. Keys with an empty value are written too.
            montado.escreve(secao, chave, lido.le(secao, chave));
            ++chaves;
        }
    }
    // 12 keys in the first section and 9 in the second; a key added to the defaults changes this
    // number.
    QCOMPARE(chaves, 21);
    QCOMPARE(montado.conteudo(), padrao);
}

void TestVEKLibDB::primeiraLeituraCriaPadraoERetornaPorta()
{
    QVERIFY(!QFile::exists(m_ini));
    // The file is absent here, so this one read has to write the defaults and then answer from
    // them. The later lookup in lower case shows that section and key names ignore case.
    QCOMPARE(GetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::Porta), QStringLiteral("3050"));
    QCOMPARE(leBytes(m_ini), ConteudoIniPadrao(m_padroes));
    QCOMPARE(m_chamadasFonte, 1);

    // The machine counts as the server, the database lies under the program folder.
    QCOMPARE(GetValoresIni(m_ini, QStringLiteral("parametros"), QStringLiteral("ipservidor")),
             m_padroes.ipMaquina);
    QCOMPARE(GetValoresIni(m_ini, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database),
             QDir::toNativeSeparators(m_pasta->filePath(QStringLiteral("Dados/VEKOFFLINE.GDB"))));
    QCOMPARE(GetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::DiretorioBackup),
             QDir::toNativeSeparators(m_pasta->filePath(QStringLiteral("Backup"))));
    QCOMPARE(m_chamadasFonte, 1); // no address look-up once the file exists
}

void TestVEKLibDB::existeArquivoIni_criaNoCaminhoDado()
{
    // Another folder than the program's: the file goes where it was asked for.
    const QString outro = m_pasta->filePath(QStringLiteral("outra/VEKOFFLINE.ini"));
    QVERIFY(QDir().mkpath(m_pasta->filePath(QStringLiteral("outra"))));
    // The result tells whether the file was there before the call: false on the call that creates
    // it, true on the next.
    QCOMPARE(ExisteArquivoIni(outro), false);
    QCOMPARE(leBytes(outro), ConteudoIniPadrao(m_padroes));
    QVERIFY(!QFile::exists(m_ini));
    QCOMPARE(ExisteArquivoIni(outro), true);
    QCOMPARE(m_chamadasFonte, 1);
}

// A key missing from an existing file reads as empty; the default 3050 is neither returned nor put
// back.
void TestVEKLibDB::chaveApagadaLeVaziaSemRegravar()
{
    QByteArray semPorta = ConteudoIniPadrao(m_padroes);
    // Without this check, a changed default text would make the replace below do nothing and the
    // test would no longer remove the key.
    QVERIFY(semPorta.contains("Porta=3050\r\n"));
    semPorta.replace("Porta=3050\r\n", "");
    gravaBytes(m_ini, semPorta);
    const ino_t inode = inodeDe(m_ini);

    QCOMPARE(GetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::Porta), QString());
    QCOMPARE(leBytes(m_ini), semPorta);
    QCOMPARE(inodeDe(m_ini), inode);
    QCOMPARE(m_chamadasFonte, 0);
}

void TestVEKLibDB::setValoresIni_mudaSoUmaLinha_data()
{
    QTest::addColumn<bool>("arquivoExiste");
    QTest::newRow("arquivo existente") << true;
    QTest::newRow("arquivo ausente: padrao primeiro") << false;
}

void TestVEKLibDB::setValoresIni_mudaSoUmaLinha()
{
    QFETCH(bool, arquivoExiste);
    const QByteArray padrao = ConteudoIniPadrao(m_padroes);
    // In the other row the file is absent, so SetValoresIni must write the defaults before its
    // edit, and both rows end with the same bytes.
    if (arquivoExiste)
        gravaBytes(m_ini, padrao);

    SetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::UltimoBackup, QStringLiteral("05/03/2023"));
    QByteArray esperado = padrao;
    esperado.replace("UltimoBackup=\r\n", "UltimoBackup=05/03/2023\r\n");
    QCOMPARE(leBytes(m_ini), esperado);

    SetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX,
                  QStringLiteral("/opt/transmissão/corvix"));
    // Builds on the previous expectation, so the comparison also proves that the first edit
    // survived the second.
    esperado.replace("CaminhoCORVIX=\r\n", "CaminhoCORVIX=/opt/transmiss\xE3o/corvix\r\n");
    QCOMPARE(leBytes(m_ini), esperado);
    QCOMPARE(GetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX),
             QStringLiteral("/opt/transmissão/corvix"));
}

void TestVEKLibDB::pastaNoLugarDoIni()
{
    // Creates a folder under the INI file's own name, so the path exists but cannot be read or
    // written as a file.
    QVERIFY(QDir().mkpath(m_ini));
    QVERIFY_THROWS_EXCEPTION(ErroIni, GetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::Porta));
    QVERIFY_THROWS_EXCEPTION(ErroIni, SetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::Porta,
                                                    QStringLiteral("3051")));
    QVERIFY_THROWS_EXCEPTION(ErroIni, TDadosConexao(m_ini, m_padroes.ipMaquina));
    QVERIFY(QFileInfo(m_ini).isDir());
    QCOMPARE(m_chamadasFonte, 0);
}

void TestVEKLibDB::semFonteDePadroes()
{
    DefineFontePadroesIni(nullptr);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, GetValoresIni(m_ini, ChaveIni::SecaoParametros, ChaveIni::Porta));
    // The failed read must leave no empty or partial file, which later calls would find as an
    // existing one.
    QVERIFY(!QFile::exists(m_ini));
}

void TestVEKLibDB::dadosConexao()
{
    TDadosConexao dados(m_ini, QStringLiteral(" 192.168.10.21 "));
    QCOMPARE(dados.GetCaminhoBanco(),
             QDir::toNativeSeparators(m_pasta->filePath(QStringLiteral("Dados/VEKOFFLINE.GDB"))));
    QCOMPARE(dados.GetIPMaquina(), QStringLiteral("192.168.10.21"));
    QVERIFY(QFile::exists(m_ini));

    SetValoresIni(m_ini, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database, QStringLiteral("/srv/vek/VEK.GDB"));
    // An object built after the edit sees the new path.
    QCOMPARE(TDadosConexao(m_ini, QString()).GetCaminhoBanco(), QStringLiteral("/srv/vek/VEK.GDB"));

    dados.SetCaminhoBanco(QStringLiteral("x"));
    dados.SetIPMaquina(QStringLiteral("y"));
    QCOMPARE(dados.GetCaminhoBanco(), QStringLiteral("x"));
    QCOMPARE(dados.GetIPMaquina(), QStringLiteral("y"));
}

QTEST_APPLESS_MAIN(TestVEKLibDB)
#include "test_veklibdb.moc"
