#pragma once
// A prepared statement with :NAME parameters. Values are always bound, never
// spliced. Column metadata keeps CHAR apart from VARCHAR and NUMERIC apart
// from integers, which the row checksum depends on.
#include "Conexao.h"
#include "Valor.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace vek::db {

enum class Tipo { Nulo, Char, VarChar, SmallInt, Integer, BigInt, Numeric, Float, Double,
                  Date, Time, Timestamp, BlobTexto, Blob, Boolean };

struct Coluna {
    QString nome;     // alias when given, else the field name
    QString campo;    // field name in its table (empty for expressions)
    QString relacao;  // table name (empty for expressions)
    Tipo tipo = Tipo::Nulo;
    int tamanho = 0;  // characters for texts, bytes otherwise
    int escala = 0;   // decimals of NUMERIC/DECIMAL
    bool anulavel = true;
};

class Consulta {
public:
    // Prepared inside `t`, which must outlive the query.
    Consulta(Transacao &t, const QString &sql);
    // The SQL as it stands, its '?' markers bound by position: define("1"),
    // define("2")... For statements whose own text has :names (PSQL blocks).
    struct Posicional {};
    Consulta(Transacao &t, const QString &sql, Posicional);
    ~Consulta();
    Consulta(const Consulta &) = delete;
    Consulta &operator=(const Consulta &) = delete;

    QStringList nomesParametros() const; // distinct, upper case, in order
    // Binds every occurrence of :nome (case-insensitive). Unknown names throw.
    Consulta &define(const QString &nome, const Valor &valor);
    // The value of the i-th parameter (0-based, in the statement's order)
    // with no name to look up: for statements bound wholly by position and
    // run for many rows. Out of range throws.
    Consulta &definePosicao(qsizetype i, Valor valor);

    // Runs the statement. A SELECT opens its cursor (read with proxima());
    // a statement with RETURNING gives its one row the same way.
    void executa();
    bool proxima();
    void fechaCursor();
    // A SELECT (rows through a cursor) rather than a statement run once.
    bool ehSelecao() const;

    const QList<Coluna> &colunas() const { return m_colunas; }
    int indice(const QString &coluna) const; // -1 when absent
    Valor valor(int i) const;
    // Every value of the current row, in column order (until the next
    // proxima()): for reading many rows without copying each value.
    const QList<Valor> &linha() const;
    Valor valor(const QString &coluna) const;
    quint64 linhasAfetadas() const { return m_afetadas; }

private:
    Consulta(Transacao &t, const QString &sql, bool posicional);
    struct Impl;
    std::unique_ptr<Impl> d;
    QList<Coluna> m_colunas;
    quint64 m_afetadas = 0;
};

// Rewrites :NAME parameters to '?' (outside strings, quoted names and comments)
// and lists the names in order of appearance, upper case.
QString traduzParametros(const QString &sql, QStringList &nomes);

// Statement tracing (SQL, parameters without their values, time) to the debug
// output, switched on by VEK_SQL_TRACE=1.
bool rastreioAtivo();

} // namespace vek::db
