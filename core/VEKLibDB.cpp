#include "core/VEKLibDB.h"

#include "platform/text/Win1252.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>
#include <utility>

namespace {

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

QByteArray ConteudoIniPadrao(const PadroesIni &padroes)
{
    struct Entrada {
        const QString &secao;
        QString chave;
        QString valor;
    };
    using namespace ChaveIni;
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

    // The same bytes as writing the keys one by one into an empty file.
    QString texto;
    const QString *secaoAtual = nullptr;
    for (const Entrada &e : entradas) {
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
    if (info.exists() || info.isSymLink())
        return true;
    const auto &fonte = fontePadroes();
    if (!fonte)
        throw std::logic_error("ExisteArquivoIni: fonte dos valores padrão do INI não definida");
    GravaIniPadrao(caminho, fonte());
    return false;
}

QString GetValoresIni(const QString &caminho, const QString &secao, const QString &chave)
{
    ExisteArquivoIni(caminho);
    return vek::ini::IniFile(caminho).le(secao, chave);
}

void SetValoresIni(const QString &caminho, const QString &secao, const QString &chave,
                   const QString &valor)
{
    ExisteArquivoIni(caminho);
    vek::ini::IniFile(caminho).escreve(secao, chave, valor);
}

TDadosConexao::TDadosConexao(const QString &arquivoIni, const QString &ipMaquina)
    : m_caminhoBanco(GetValoresIni(arquivoIni, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database))
    , m_ipMaquina(ipMaquina.trimmed())
{
}
