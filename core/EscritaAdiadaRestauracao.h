#pragma once
// The restore's writes without the engine's forced writes.
//
// A restore writes a year of invoices in one unit of work. With forced writes
// every page the engine writes waits for the disk, and that wait was half of
// a restore's time; the engine's own restore writes its fresh file without
// them and leaves the flushing to the end. The restore does the same on the
// database in use, where only the program's file (the server machine or a
// single machine) is written and nobody else is attached (the restore checks
// that first):
//  - the file's maintenance lock (the compaction's) is held for the run;
//  - the file is copied beside itself ("<database>.restauracao.copia"), and
//    a note ("<database>.restauracao") records this boot and the forced-write
//    setting to put back;
//  - the program's connection reopens with forced writes off and a larger
//    page cache of its own;
//  - at the end, whatever the outcome, the setting goes back, the file is
//    flushed to the disk, then the copy and the note go and the connection
//    reopens.
// A program that dies meanwhile leaves the note. At the next start on that
// machine (RecuperaInterrompida), when the machine has not restarted since,
// every write reached the system and the file is whole: only the setting
// goes back. When it has restarted (a power cut), pages may have been lost out
// of order: the copy taken before the restore is put back.
#include <QString>

#include <memory>

class TdmPrincipal;
class TTravaCompactacao;

class TEscritaAdiadaRestauracao {
public:
    // Starts the run on the database file the connection opens, for
    // `bytesRestaurados` of table files. Throws std::runtime_error when a
    // step fails; the connection is open again then, with nothing changed.
    TEscritaAdiadaRestauracao(TdmPrincipal &dm, const QString &caminhoBanco, qint64 bytesRestaurados = 0);
    // termina() when it has not run; never throws (logs).
    ~TEscritaAdiadaRestauracao();
    TEscritaAdiadaRestauracao(const TEscritaAdiadaRestauracao &) = delete;
    TEscritaAdiadaRestauracao &operator=(const TEscritaAdiadaRestauracao &) = delete;

    // Ends the run (the restore's unit must have ended): setting back, file
    // flushed, copy and note removed, connection reopened. Throws
    // std::runtime_error when the file could not be flushed or the setting
    // not put back (the note then stays for the next start).
    void termina();

    // The database file the connection opens directly; empty through a server.
    static QString ArquivoDaConexao(const TdmPrincipal &dm);
    // At a start on the server machine, before the first attachment: what a
    // run that did not end left. Nothing when no note is there or another
    // program holds the lock. Throws std::runtime_error when the file cannot
    // be put right (the start then refuses, naming why).
    static void RecuperaInterrompida(const QString &caminhoBanco);
    // The same, for a given boot id (tests play a restart with it).
    static void RecuperaInterrompida(const QString &caminhoBanco, const QString &idBootAtual);

    // The restore's own page cache in 8 KiB pages, for the run only: what is
    // restored (its rows are read back and their indexes grow) stays in it
    // instead of going through the system page by page. Twice the table
    // files' bytes, from 128 MiB up to 512 MiB and an eighth of the
    // machine's memory (the engine clears the whole cache when it opens).
    static int paginasCache(qint64 memoriaFisica, qint64 bytesRestaurados);
    static QString caminhoNota(const QString &caminhoBanco);
    static QString caminhoCopia(const QString &caminhoBanco);

private:
    TdmPrincipal &m_dm;
    QString m_banco;
    bool m_forcadaAntes = true;
    bool m_ativa = false;
    std::unique_ptr<TTravaCompactacao> m_trava;
};
