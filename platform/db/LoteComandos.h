#pragma once
// One statement run for many rows: the rows are gathered into blocks and each
// block runs as one request (an EXECUTE BLOCK repeating the statement for each
// of its rows), so the engine starts a request per block instead of per row.
// For loads of thousands of rows (a restore); the rows go in in the order
// given.
//
// A block that fails is run again row by row with the one-row statement, so
// the error raised is the failing row's own and linhaComErro() names it.
//
// After the first, full blocks run a few at a time on a thread of the
// batch's own while the caller gathers the next: the engine's work and the
// caller's overlap (the engine takes the calls on one attachment in turn).
// Until termina() returns the rows added may not be in the table yet, and a
// block's error reaches the caller at a later adiciona() or at termina().
// The batch waits for its blocks before it goes, so its transaction may be
// ended right after.
#include "Valor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vek::db {

class Consulta;
class Transacao;

class LoteComandos {
public:
    // One row's statement, given the names its parameters take (":NAME" in
    // the text), in the order of `tipos`.
    using Comando = std::function<QString(const QStringList &nomes)>;

    // `tipos`: each parameter's type in a block, e.g. "TYPE OF COLUMN T.C".
    LoteComandos(Transacao &t, Comando comando, QStringList tipos, int linhasPorBloco);
    ~LoteComandos(); // what is gathered and not run is dropped
    LoteComandos(const LoteComandos &) = delete;
    LoteComandos &operator=(const LoteComandos &) = delete;

    // INSERT INTO tabela (colunas) of each row; blocks sized to the columns.
    static std::unique_ptr<LoteComandos> insercao(Transacao &t, const QString &tabela, const QStringList &colunas);
    // UPDATE tabela SET colunas WHERE chaves (each = its value); the values
    // of a row: the columns', then the keys'.
    static std::unique_ptr<LoteComandos> atualizacao(Transacao &t, const QString &tabela, const QStringList &colunas,
                                                     const QStringList &chaves);

    // One row: a value per parameter, in their order. Runs a block when one
    // is full; errors of the engine reach the caller.
    void adiciona(QList<Valor> valores);
    // Runs the rows gathered.
    void termina();
    // The row (0-based, of all added) whose error was raised last; -1 none.
    qint64 linhaComErro() const { return m_linhaComErro; }

private:
    class AoLado;
    int blocosPorEntrega() const;
    void executaBlocos(const QList<QList<Valor>> &linhas); // full blocks, then the rest one by one
    void executa(const QList<QList<Valor>> &linhas, qsizetype de); // one block from row `de`
    void executaUmaAUma(const QList<QList<Valor>> &linhas, qsizetype de, qsizetype ate = -1);

    Transacao &m_t;
    Comando m_comando;
    QStringList m_tipos;
    int m_porBloco;
    std::unique_ptr<Consulta> m_bloco; // a full block, prepared once
    std::unique_ptr<Consulta> m_linha; // one row, prepared when needed
    QList<QList<Valor>> m_pendentes;
    std::unique_ptr<AoLado> m_aoLado; // runs the full blocks
    qint64 m_executadas = 0; // rows of the blocks already run
    qint64 m_linhaComErro = -1;
};

} // namespace vek::db
