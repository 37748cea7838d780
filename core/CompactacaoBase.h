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
#include <QString>

#include <functional>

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

private:
    QString ferramenta(const QString &nome) const;
    void confirmaDesligado(const QString &banco) const;

    QString m_caminhoBanco;
    QString m_pastaFerramentas;
    int m_pausaMs = 600;
    std::function<void()> m_antesDaTroca;
};
