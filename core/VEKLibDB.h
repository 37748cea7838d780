#pragma once
// VEKOFFLINE.ini, the machine-local settings of the main program (where the
// database lies, the server's address and port, the backup folder...), and
// the connection data built from it. Everything else lives in the database.
//
// The file is created with its default entries on first access (read or
// write); after that, writes change single keys. File-system errors reach the
// caller as vek::ini::ErroIni.
#include "platform/inifile/IniFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// File name of the INI in the program folder:
// vek::sys::caminhoNaPasta(NomeArquivoIni).
inline const QString NomeArquivoIni = QStringLiteral("VEKOFFLINE.ini");

// Section and key names that the program reads or writes.
namespace ChaveIni {
inline const QString SecaoCaminhoBanco = QStringLiteral("Caminho Banco");
inline const QString SecaoParametros = QStringLiteral("Parametros");
inline const QString Database = QStringLiteral("Database");
inline const QString BaseLocal = QStringLiteral("Base Local");
inline const QString IpServidor = QStringLiteral("IpServidor");
inline const QString Porta = QStringLiteral("Porta");
inline const QString CaminhoCORVIX = QStringLiteral("CaminhoCORVIX");
inline const QString PrimeiraConfiguracao = QStringLiteral("PrimeiraConfiguracao");
inline const QString DiretorioBackup = QStringLiteral("DiretorioBackup");
inline const QString UltimoBackup = QStringLiteral("UltimoBackup");
inline const QString Versao = QStringLiteral("Versao");
// Seconds to reach the server before the start gives up (optional; not in
// the default file). Blank or not a number from 1 to 3600: 15.
inline const QString TempoLimiteConexao = QStringLiteral("TempoLimiteConexao");
} // namespace ChaveIni

// The default values that depend on the machine and the running program.
struct PadroesIni {
    QString pastaPrograma; // vek::sys::pastaPrograma()
    QString ipMaquina;     // vek::sys::ipMaquina()
    QString versao;        // the program version of the log component, "1.04.01"
};

// The default file: [Caminho Banco] with 12 keys, a blank line, [Parametros]
// with 9 keys; "Key=Value" lines, CR LF, WIN1252. The database path and the
// backup folder are joined to the program folder with native separators.
// Without chavesDoPrograma the last two keys (CodTipoApp, Versao) are left
// out: the updater writes the file so, knowing neither.
QByteArray ConteudoIniPadrao(const PadroesIni &padroes, bool chavesDoPrograma = true);
// Writes the default file at caminho (replacing any file there).
void GravaIniPadrao(const QString &caminho, const PadroesIni &padroes);

// Where ExisteArquivoIni takes the defaults from. The program installs it once
// at start-up, e.g.
//   DefineFontePadroesIni([] { return PadroesIni{vek::sys::pastaPrograma(),
//                                                vek::sys::ipMaquina(), versao}; });
// It is called only when a file has to be created, so the address look-up
// happens only then. nullptr removes it.
void DefineFontePadroesIni(std::function<PadroesIni()> fonte);

// When no file exists at caminho, writes the default file there. Returns
// whether the file already existed. Throws std::logic_error when the file is
// missing and no source of defaults was installed.
bool ExisteArquivoIni(const QString &caminho);
// The value of the key (empty when the key or the section is absent), after
// ExisteArquivoIni.
QString GetValoresIni(const QString &caminho, const QString &secao, const QString &chave);
// Writes one key, after ExisteArquivoIni.
void SetValoresIni(const QString &caminho, const QString &secao, const QString &chave,
                   const QString &valor);

// The keys the connection needs, as read from the INI (trimmed): throws
// vek::ini::ErroIni naming every one that is missing or blank ("Database" of
// [Caminho Banco] and "IpServidor" of [Parametros]; "Porta" too when the
// server is another machine), or naming the port when it is not a number
// from 1 to 65535. An empty or binary file thus says what it lacks instead
// of failing later on a path made of nothing.
void VerificaChavesConexao(const QString &arquivoIni, const QString &ipServidor, const QString &porta,
                           const QString &database);
// The INI's TempoLimiteConexao as seconds (the default when blank or invalid).
int TempoLimiteConexao(const QString &texto);

// Connection data: the database path of the INI and this machine's address.
// Database credentials are not kept here.
class TDadosConexao {
public:
    // CaminhoBanco := INI "Caminho Banco" / "Database" (the file is created
    // with the defaults when missing); IPMaquina := ipMaquina.
    TDadosConexao(const QString &arquivoIni, const QString &ipMaquina);

    QString GetCaminhoBanco() const { return m_caminhoBanco; }
    void SetCaminhoBanco(const QString &valor) { m_caminhoBanco = valor; }
    QString GetIPMaquina() const { return m_ipMaquina; }
    void SetIPMaquina(const QString &valor) { m_ipMaquina = valor; }

private:
    QString m_caminhoBanco;
    QString m_ipMaquina;
};
