/*
 * Creates, reads, writes and checks the INI file that says where the database is. Both accessors
 * go through ExisteArquivoIni first, which writes a file of default values when none exists, so
 * the source of those defaults has to be set with DefineFontePadroesIni before the first access to
 * a missing file. VerificaChavesConexao rejects settings that cannot lead to a connection by
 * throwing ErroIni, while TempoLimiteConexao falls back to a default instead.
 */
#include "core/VEKLibDB.h"

#include "platform/db/AmbienteFirebird.h"
#include "platform/system/Rede.h"
#include "platform/text/Win1252.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

namespace {

// The function-local static is built on the first call, so it is ready whichever code asks first.
// It is returned by reference because DefineFontePadroesIni assigns through it.
std::function<PadroesIni()> &fontePadroes()
{
    static std::function<PadroesIni()> fonte;
    return fonte;
}

QString naPasta(const QString &pasta, const QString &relativo)
{
    return QDir::toNativeSeparators(QDir(pasta).filePath(relativo));
}

} // namespace

QByteArray ConteudoIniPadrao(const PadroesIni &padroes, bool chavesDoPrograma)
{
    struct Entrada {
        const QString &secao;
        QString chave;
        QString valor;
    };
    using namespace ChaveIni;
    // Order matters twice: rows are written as listed, and the last two, CodTipoApp and Versao,
    // are cut when chavesDoPrograma is false, leaving 19 of the 21. A new key therefore goes above
    // them, within its own section.
    const Entrada entradas[] = {
        {SecaoCaminhoBanco, QStringLiteral("DriverName"), QStringLiteral("Interbase")},
        {SecaoCaminhoBanco, Database, naPasta(padroes.pastaPrograma, QStringLiteral("Dados/VEKOFFLINE.GDB"))},
        {SecaoCaminhoBanco, QStringLiteral("RoleName"), QStringLiteral("RoleName")},
        {SecaoCaminhoBanco, QStringLiteral("ServerCharSet"), QString()},
        {SecaoCaminhoBanco, QStringLiteral("SQLDialect"), QStringLiteral("3")},
        {SecaoCaminhoBanco, QStringLiteral("ErrorResourceFile"), QString()},
        {SecaoCaminhoBanco, QStringLiteral("LocaleCode"), QStringLiteral("0000")},
        {SecaoCaminhoBanco, QStringLiteral("BlobSize"), QStringLiteral("-1")},
        {SecaoCaminhoBanco, QStringLiteral("CommitRetain"), QStringLiteral("False")},
        {SecaoCaminhoBanco, QStringLiteral("WaitOnLocks"), QStringLiteral("True")},
        {SecaoCaminhoBanco, QStringLiteral("Interbase TransIsolation"), QStringLiteral("ReadCommited")},
        {SecaoCaminhoBanco, QStringLiteral("Trim Char"), QStringLiteral("False")},
        {SecaoParametros, BaseLocal, QStringLiteral("True")},
        {SecaoParametros, IpServidor, padroes.ipMaquina.trimmed()},
        {SecaoParametros, Porta, QStringLiteral("3050")},
        {SecaoParametros, CaminhoCORVIX, QString()},
        {SecaoParametros, PrimeiraConfiguracao, QStringLiteral("True")},
        {SecaoParametros, DiretorioBackup, naPasta(padroes.pastaPrograma, QStringLiteral("Backup"))},
        {SecaoParametros, UltimoBackup, QString()},
        {SecaoParametros, QStringLiteral("CodTipoApp"), QStringLiteral("21")},
        {SecaoParametros, Versao, padroes.versao},
    };

    // The program's own keys are the last two.
    const size_t quantas = std::size(entradas) - (chavesDoPrograma ? 0 : 2);

    // The same bytes as writing the keys one by one into an empty file.
    QString texto;
    const QString *secaoAtual = nullptr;
    for (const Entrada &e : std::span(entradas, quantas)) {
        // Sections are told apart by the address of the name, not its text. Rows of one section
        // must refer to the same QString and stand together, or its header would be written again.
        // The blank line goes before each header but the first.
        if (secaoAtual != &e.secao) {
            if (secaoAtual)
                texto += QStringLiteral("\r\n");
            texto += u'[' + e.secao + QStringLiteral("]\r\n");
            secaoAtual = &e.secao;
        }
        texto += e.chave + u'=' + e.valor + QStringLiteral("\r\n");
    }
    return vek::text::paraWin1252(texto);
}

void GravaIniPadrao(const QString &caminho, const PadroesIni &padroes)
{
    vek::ini::gravaArquivo(caminho, ConteudoIniPadrao(padroes));
}

void DefineFontePadroesIni(std::function<PadroesIni()> fonte)
{
    fontePadroes() = std::move(fonte);
}

bool ExisteArquivoIni(const QString &caminho)
{
    // Something in the file's place (a folder, say) counts as existing: the
    // read that follows fails and says why.
    const QFileInfo info(caminho);
    // exists() follows links and is false for one whose target is gone; isSymLink() catches that
    // case, so defaults are not written in place of a broken link.
    if (info.exists() || info.isSymLink())
        return true;
    const auto &fonte = fontePadroes();
    if (!fonte)
        throw std::logic_error("ExisteArquivoIni: fonte dos valores padrão do INI não definida");
    GravaIniPadrao(caminho, fonte());
    // False means the file was missing and has just been created with the defaults, so a read can
    // follow either result.
    return false;
}

QString GetValoresIni(const QString &caminho, const QString &secao, const QString &chave)
{
    // Called for its side effect: on a missing file the value read next is the default just
    // written.
    ExisteArquivoIni(caminho);
    return vek::ini::IniFile(caminho).le(secao, chave);
}

void SetValoresIni(const QString &caminho, const QString &secao, const QString &chave,
                   const QString &valor)
{
    ExisteArquivoIni(caminho);
    vek::ini::IniFile(caminho).escreve(secao, chave, valor);
}

void VerificaChavesConexao(const QString &arquivoIni, const QString &ipServidor, const QString &porta,
                           const QString &database)
{
    using namespace ChaveIni;
    // An empty address counts as local here, so the port is not demanded as well; the missing
    // address itself is reported below.
    const bool remoto = !ipServidor.isEmpty() && !vek::sys::ehEstaMaquina(ipServidor);
    QStringList faltam;
    // Gathers the missing keys instead of throwing at the first, so one message names them all: a
    // remote address with neither database nor port lists both.
    const auto exige = [&faltam](const QString &valor, const QString &chave, const QString &secao) {
        if (valor.isEmpty())
            faltam << QStringLiteral("%1 (seção [%2])").arg(chave, secao);
    };
    exige(database, Database, SecaoCaminhoBanco);
    exige(ipServidor, IpServidor, SecaoParametros);
    if (remoto)
        exige(porta, Porta, SecaoParametros);
    if (!faltam.isEmpty())
        throw vek::ini::ErroIni(
            QStringLiteral("O arquivo %1 não tem %2: %3. Corrija o arquivo, ou apague-o para que seja recriado "
                           "com os valores padrão.")
                .arg(arquivoIni,
                     faltam.size() == 1 ? QStringLiteral("a chave necessária à conexão")
                                        : QStringLiteral("as chaves necessárias à conexão"),
                     faltam.join(QStringLiteral(", "))));
    if (remoto) {
        bool ok = false;
        const uint numero = porta.toUInt(&ok);
        // Digits only: toUInt would also take "+3050".
        const bool soDigitos = std::all_of(porta.cbegin(), porta.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
        // An empty port has already been refused above. "0" and "70000" fail the range, and "
        // 3050" fails the digit test although toUInt would skip the blank.
        if (!ok || !soDigitos || numero < 1 || numero > 65535)
            throw vek::ini::ErroIni(QStringLiteral("A porta \"%1\" do arquivo %2 (chave %3 da seção [%4]) não é válida: "
                                                   "informe um número de 1 a 65535.")
                                        .arg(porta, arquivoIni, Porta, SecaoParametros));
    }
}

int TempoLimiteConexao(const QString &texto)
{
    bool ok = false;
    const int segundos = texto.trimmed().toInt(&ok);
    // Unlike the port, a bad value raises no error: empty text, "abc", "0" and "3601" all give the
    // default, while " 30 " gives 30 and "3600" is still accepted.
    if (!ok || segundos < 1 || segundos > 3600)
        return vek::db::OpcoesFirebird::kTempoLimiteConexaoPadrao;
    return segundos;
}

// Building this may create the INI file, since the path is read through GetValoresIni; on a first
// run it holds the default database path. With neither a file nor a source of defaults,
// std::logic_error leaves the constructor.
TDadosConexao::TDadosConexao(const QString &arquivoIni, const QString &ipMaquina)
    : m_caminhoBanco(GetValoresIni(arquivoIni, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database))
    , m_ipMaquina(ipMaquina.trimmed())
{
}
