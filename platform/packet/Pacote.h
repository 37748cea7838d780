#pragma once
// A table packet: the rows of one table with the description of its columns,
// as the backup writes each register into its own file and each module reads
// its file back on restore. Every value comes back exactly as it went in:
// its kind travels with it (a NUMERIC keeps its scaled integer and scale, a
// double its 64 bits, a text its UTF-16 code units, a time its
// milliseconds), and null is kept apart from the empty text.
//
// File layout (all integers little-endian):
//
//   header   8 bytes  "VEKPCT\r\n"
//            u16      format version (1)
//            str      table name (informative; may be empty)
//            u32      column count
//   column   str      name
//            u8       kind (codes below)
//            i32      size (characters for texts, bytes otherwise)
//            i32      scale (decimals of NUMERIC)
//            u8       1 when the column takes nulls, else 0
//   rows     u32      row count, then per row and per column one value:
//   value    u8 tag, then
//            0 null           (nothing)
//            1 integer        i64
//            2 logical        u8 (0 or 1)
//            3 double         u64 (the IEEE 754 bits)
//            4 decimal        i64 scaled value, i32 scale
//            5 text           str
//            6 date           i64 Julian day (INT64_MIN: an invalid date)
//            7 time           i32 milliseconds since midnight (-1: invalid)
//            8 date and time  i64 Julian day, i32 milliseconds, u8 time spec
//                             (0 local, 1 UTC, 2 offset, 3 time zone),
//                             i32 offset seconds; for 3, str zone id
//            9 binary         u32 byte count, bytes
//   trailer  u32      CRC-32 (ISO-HDLC, as zip uses) of every byte before it
//   str      u32 count of UTF-16 code units, then the units (u16 each)
//
// Column kind codes: 0 none, 1 CHAR, 2 VARCHAR, 3 SMALLINT, 4 INTEGER,
// 5 BIGINT, 6 NUMERIC, 7 FLOAT, 8 DOUBLE PRECISION, 9 DATE, 10 TIME,
// 11 TIMESTAMP, 12 text blob, 13 binary blob, 14 BOOLEAN.
//
// Reading checks the header, the version, every tag and length against the
// bytes present, that every row has one value per column, that nothing
// follows the trailer, and the CRC: a damaged or truncated packet is refused
// as a whole (ErroPacote), never read in part. The CRC has no key, so a
// packet may also be crafted: the reader also refuses what the engine could
// never have given (a scale on a column other than NUMERIC, a NUMERIC scale
// outside 0..18, a negative size, a decimal value with a scale outside
// 0..18 or other than its NUMERIC column's, a decimal in an integer column,
// an integer outside its SMALLINT, INTEGER or scaled NUMERIC column).
#include "platform/db/Consulta.h"
#include "platform/db/Valor.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <stdexcept>
#include <vector>

namespace vek::packet {

class ErroPacote : public std::runtime_error {
public:
    explicit ErroPacote(const QString &mensagem);
    QString mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

struct ColunaPacote {
    QString nome;
    db::Tipo tipo = db::Tipo::Nulo;
    int tamanho = 0;
    int escala = 0;
    bool anulavel = true;
    bool operator==(const ColunaPacote &) const = default;
};

class Pacote {
public:
    QString tabela;
    QList<ColunaPacote> colunas;
    QList<QList<db::Valor>> linhas; // one value per column, in column order

    // The column's description taken from query metadata.
    static ColunaPacote colunaDe(const db::Coluna &coluna);

    // Index of the column (names compared case-insensitively); -1 when absent.
    int indice(const QString &coluna) const;
    int quantidade() const { return int(linhas.size()); }
    // Value of a row's column; throws ErroPacote for a column the packet does
    // not have or a row out of range.
    db::Valor valor(int linha, const QString &coluna) const;
    // The value as text (Valor::texto(): numbers plain, dates ISO; null "").
    QString texto(int linha, const QString &coluna) const;
    // A row as column name (upper case) -> value.
    QHash<QString, db::Valor> registro(int linha) const;

    // Throws ErroPacote when a row's value count differs from the column
    // count (rows without columns included).
    QByteArray serializa() const;
    static Pacote desserializa(const QByteArray &dados);
    // Everything desserializa checks, keeping nothing: the row count, or
    // ErroPacote as desserializa would throw it.
    static qint64 verifica(const QByteArray &dados);

    // The packet to a file (replaced only once fully written) and back.
    // File errors throw ErroPacote naming the file.
    void grava(const QString &arquivo) const;
    static Pacote le(const QString &arquivo);

    bool operator==(const Pacote &) const = default;
};

// Reads a packet's rows one at a time, checking everything desserializa
// checks: the header, version, columns and CRC at once (ErroPacote), each
// row as it is read, and the end of the data with the last row.
class LeitorPacote {
public:
    explicit LeitorPacote(QByteArray dados);
    const QString &tabela() const { return m_tabela; }
    const QList<ColunaPacote> &colunas() const { return m_colunas; }
    qint64 quantidade() const { return m_linhas; }
    // The next row into `linha` (one value per column); false after the
    // last. With `quais` (a flag per column), the columns not asked for come
    // as null.
    bool proxima(QList<db::Valor> &linha, const QList<bool> &quais = {});

private:
    QByteArray m_dados;
    qsizetype m_corpo = 0;
    QString m_tabela;
    QList<ColunaPacote> m_colunas;
    qint64 m_linhas = 0;
    qint64 m_lidas = 0;
    qsizetype m_posicao = 0;
};

// Writes a packet row by row, without holding its rows: the bytes come out
// as Pacote::serializa gives them for the same table, columns and rows. For
// large tables read straight from a query.
class EscritorPacote {
public:
    EscritorPacote(const QString &tabela, const QList<ColunaPacote> &colunas);
    ~EscritorPacote();
    EscritorPacote(const EscritorPacote &) = delete;
    EscritorPacote &operator=(const EscritorPacote &) = delete;

    // One row, one value per column (ErroPacote otherwise).
    void linha(const QList<db::Valor> &valores);
    qint64 linhas() const { return m_linhas; }
    // Puts the rows written so far in another order: `ordem` names each
    // written row once (by its index in writing order), first row first.
    // ErroPacote when it is not such a list.
    void reordena(const std::vector<qint64> &ordem);
    // The packet's bytes; the writer is spent.
    QByteArray termina();

private:
    struct Impl;
    Impl *d;
    qint64 m_linhas = 0;
    qsizetype m_posicaoContagem = 0;
    QString m_tabela;
    qsizetype m_colunas = 0;
};

} // namespace vek::packet
