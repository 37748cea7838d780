#pragma once
// Backup, restore and compaction of the database.
//
// The archive: "<folder>/BKP_VEK<yyyyMMddhhmmss>.vek", a zip archive (level
// 3, traditional zip encryption with the archive password setting, NTFS
// times, an ISO-8859-1 comment) holding the ten table files of the backup in
// the alphabetical order of their paths.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Writes the archive of the table files into the folder. Only on the server
// machine; messages as the administrator sees them. True when written. The
// table files' folder is removed in every case: they serve this archive only.
bool RealizaBackup(const QStringList &arquivos, const QString &pasta);
// Removes from the folder what backups into it left that can no longer be
// completed: the temporary files of archives whose writing was killed
// ("BKP_VEK<yyyyMMddhhmmss>.vek.parcial"). A backup still being written and
// every finished archive stay. Each removal is logged.
void DescartaBackupsInterrompidos(const QString &pasta);
// Restores every table from the archive (a copy the caller may lose). True
// only when the archive holds the ten tables and all ten were restored. A
// damaged or foreign archive, a wrong password or an unreadable table file
// is refused before any table is touched.
bool RealizaRestauracao(const QString &arquivo);

// The restore's refusals that belong to other areas: the program body fills
// them in. Unset checks find nothing.
struct ImpedimentosRestauracao {
    // Writes the exchange files of the invoices waiting for transmission and
    // returns how many there are.
    std::function<int()> notasPendentes;
    // Number batches not yet used exist.
    std::function<bool()> lotesDisponiveis;
};
void DefineImpedimentosRestauracao(ImpedimentosRestauracao impedimentos);

class TBackupRestoreRN {
public:
    // Exports the ten tables and writes their archive into the folder.
    bool RealizaBackup(const QString &pasta);
    // Restores from a copy of the archive in Dados/tempDados (removed at the
    // end); on success PARAMETROS Versao takes VersaoAnterior, so the next
    // start runs the upgrades from there (an empty VersaoAnterior leaves
    // Versao alone).
    bool RealizaRestauracao(const QString &arquivo);

    // The message of the first refusal, in order (terminal, pending
    // invoices, unused numbers, other connections), or empty.
    static QString MotivoRecusaRestauracao();

    // A text of that length drawn from the kind's alphabet: 1 digits, upper
    // and lower case; 2 digits and upper; 3 digits and lower; 4 upper and
    // lower; 5 digits; 6 upper; 7 lower (digits as "1234567890"). Any other
    // kind gives "".
    static QString GeraNomeAleatorio(int tamanho, int tipo);

    // Runs the program with its arguments (never through a shell) in the
    // folder, standard output and error collected into saida, window
    // messages processed while it runs. False when it could not be started;
    // codigo gets its exit code. What it creates is its owner's alone
    // (umask 077): the maintenance tools write copies of the whole database.
    static bool ExecutaComando(const QString &programa, const QStringList &argumentos, const QString &pasta,
                               QString &saida, int *codigo = nullptr,
                               const QProcessEnvironment &ambiente = QProcessEnvironment::systemEnvironment());

    // Validates, mends, backs up and restores the database into a fresh file
    // with the engine's tools (the administrator's password in their
    // environment, never on their command line), then puts the fresh file in
    // place (TCompactacaoBase: no attachment reaches the file meanwhile). The
    // connection is closed while the tools run. Any failure or doubt leaves
    // the existing file in place, online and in use. Failures are logged
    // only. Returns true when the fresh file took the place of the old one.
    bool CompactaBase(const QString &caminhoBanco);

    // Where the engine's tools are looked for ("gfix", "gbak"): a folder, or
    // empty for the search path. Tests point it at fakes.
    void DefinePastaFerramentas(const QString &pasta) { m_pastaFerramentas = pasta; }
    // Pauses of the compaction (600 ms each); tests set 0.
    void DefinePausaMs(int ms) { m_pausaMs = ms; }

private:
    QString m_pastaFerramentas;
    int m_pausaMs = 600;
};
