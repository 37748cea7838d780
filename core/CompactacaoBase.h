#pragma once
// Compaction of the database file with the engine's tools (validation, mend,
// backup, restore into a fresh file that takes the old one's place).
//
// Other programs and terminals (embedded or through a server) open the same
// file, and a file that is renamed away stays writable for whoever still has
// it open: a terminal that attached during the compaction would go on writing
// into the removed file and its invoices would be lost. So the original is
// put in the engine's own full shutdown, which every engine honours, before
// anything is done: the shutdown is refused when any attachment exists, and
// from then on no attachment reaches the file until it is swapped or brought
// back online. The tools work on a copy. Right before the swap the original
// must still refuse attachments; any doubt keeps the original, online and in
// use.
//
// A compaction holds TTravaCompactacao for its whole run. A process that
// dies meanwhile (crash, kill, power cut) leaves the original in shutdown but
// the lock free: the next start on the server machine sees both and brings
// the file back (RecuperaInterrompida).
#include <QString>

#include <functional>

namespace vek::db { class Erro; }

// The kernel's lock (flock) on "<database>.compactacao", beside the database.
// It ends with the process that holds it, whatever way that process ends;
// the file itself stays and means nothing.
class TTravaCompactacao {
public:
    explicit TTravaCompactacao(const QString &caminhoBanco);
    ~TTravaCompactacao(); // releases
    TTravaCompactacao(const TTravaCompactacao &) = delete;
    TTravaCompactacao &operator=(const TTravaCompactacao &) = delete;

    // Takes the lock without waiting. False when another holder has it (in
    // this process too). Throws std::runtime_error when the lock file cannot
    // be opened at all.
    bool tenta();
    void libera();
    bool mantida() const { return m_fd >= 0; }
    // True when a TTravaCompactacao of this process holds the database's lock.
    static bool mantidaNestaExecucao(const QString &caminhoBanco);
    static QString caminho(const QString &caminhoBanco);

private:
    QString m_banco;
    int m_fd = -1;
};

class TCompactacaoBase {
public:
    explicit TCompactacaoBase(const QString &caminhoBanco) : m_caminhoBanco(caminhoBanco) {}

    // The whole compaction; the program's main connection is closed while it
    // runs and open again at the end, on the fresh file or on the original.
    // True when the fresh file took the original's place. Failures are
    // logged only.
    bool executa();

    // Where the engine's tools are looked for ("gfix", "gbak"): a folder, or
    // empty for the search path.
    void DefinePastaFerramentas(const QString &pasta) { m_pastaFerramentas = pasta; }
    // Pauses of the closing messages (600 ms each).
    void DefinePausaMs(int ms) { m_pausaMs = ms; }
    // Called while the original is shut down, right before the check that
    // precedes the swap (tests act there). An exception from it fails the
    // compaction like any other.
    void DefineAntesDaTroca(std::function<void()> antesDaTroca) { m_antesDaTroca = std::move(antesDaTroca); }

    // The status popup's text of each step, numbered from 1 to kEtapas.
    static constexpr int kEtapas = 6;
    static QString TextoEtapa(int etapa);

    // The file may be what an interrupted compaction left: the attachment was
    // refused by a shutdown, or the file is missing with the swap's leftover
    // beside it. Only for the file itself (the server machine).
    static bool PodeSerInterrompida(const QString &caminhoBanco, const vek::db::Erro &erro);
    // Waits, with the status popup up, for a compaction another process runs
    // on the file (at most the wait below); with none running, puts back the
    // original a swap had moved away, removes the compaction's work files and
    // brings the file back online, logged. Throws std::runtime_error with the
    // user's message when a compaction still runs at the deadline or the file
    // cannot be brought back.
    static void RecuperaInterrompida(const QString &caminhoBanco);
    static constexpr int kEsperaRecuperacaoMs = 10 * 60 * 1000;
    static void DefineEsperaRecuperacaoMs(int ms);

private:
    QString ferramenta(const QString &nome) const;
    void confirmaDesligado(const QString &banco) const;

    QString m_caminhoBanco;
    QString m_pastaFerramentas;
    int m_pausaMs = 600;
    std::function<void()> m_antesDaTroca;
};
