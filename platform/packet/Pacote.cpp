/*
 * Turns a database table into one block of bytes and back: a head with mark, version, table name
 * and columns, then a row count, the rows as tagged little-endian values, and a CRC-32 over
 * everything before it. Writing goes either through a whole packet in memory or row by row through
 * a writer that fills in the count and applies a row order at the end. Reading checks mark,
 * checksum, version and columns first and then decodes one row per call, checking numbers against
 * their column. The value writer and the value reader mirror each other byte for byte, so a change
 * to one needs the same change in the other. Damaged or mismatched data ends in ErroPacote.
 */
#include "Pacote.h"

#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <QSysInfo>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace vek::packet {

namespace {

// Written and compared as exactly eight bytes; there is no terminating NUL.
constexpr char kCabecalho[8] = {'V', 'E', 'K', 'P', 'C', 'T', '\r', '\n'};
constexpr quint16 kVersao = 1;

// These numbers are stored in the file as the tag byte ahead of each value, so an existing one
// cannot change meaning without a new kVersao.
enum Etiqueta : quint8 {
    Nulo = 0, Inteiro = 1, Logico = 2, Real = 3, Decimal = 4, Texto = 5,
    Data = 6, Hora = 7, DataHora = 8, Binario = 9
};

// Stored in place of the Julian day when a date is null or invalid; no valid QDate has this day
// number.
constexpr qint64 kDataInvalida = std::numeric_limits<qint64>::min();

// A NUMERIC is a 64-bit scaled integer: at most 18 decimals.
constexpr int kMaiorEscala = 18;

// The noreturn mark matters to the switches below: the integer cases in verificaValor have no
// break and rely on this call not coming back.
[[noreturn]] void recusaValor(const QString &coluna, const QString &motivo)
{
    throw ErroPacote(QStringLiteral("Pacote danificado: valor inválido na coluna %1 (%2).").arg(coluna, motivo));
}

// The column's description as the engine can give it: a scale only on
// NUMERIC, and within what a scaled 64-bit integer holds; no negative size.
void verificaColuna(const ColunaPacote &c)
{
    // Example: a NUMERIC with scale 2 passes, one with scale 19 is refused, and so is an INTEGER
    // with scale 2.
    const bool escalaValida = c.tipo == db::Tipo::Numeric ? c.escala >= 0 && c.escala <= kMaiorEscala : c.escala == 0;
    if (!escalaValida || c.tamanho < 0)
        throw ErroPacote(QStringLiteral("Pacote danificado: descrição da coluna %1 inválida.").arg(c.nome));
}

// A number must be one its column's kind holds (other values pass as they
// are: a restore checks them row by row). Decimals keep 0..18 decimals in
// every column, which is all the arithmetic on them relies on.
void verificaValor(const ColunaPacote &c, const db::Valor &v)
{
    if (v.ehDecimal()) {
        const db::Decimal d = v.comoDecimal();
        if (d.escala < 0 || d.escala > kMaiorEscala)
            recusaValor(c.nome, QStringLiteral("escala %1").arg(d.escala));
        switch (c.tipo) {
        case db::Tipo::SmallInt:
        case db::Tipo::Integer:
        case db::Tipo::BigInt: recusaValor(c.nome, QStringLiteral("decimal em coluna inteira"));
        case db::Tipo::Numeric:
            // The scale must match exactly, not just fit. In a column of scale 2, 1250 with scale
            // 2 (12.50) passes, while 12500 with scale 3 is refused although the amount is equal.
            if (d.escala != c.escala)
                recusaValor(c.nome, QStringLiteral("escala %1 em coluna de escala %2").arg(d.escala).arg(c.escala));
            break;
        default: break;
        }
    } else if (v.ehInteiro()) {
        const qint64 x = v.inteiro();
        switch (c.tipo) {
        case db::Tipo::SmallInt:
            if (x < std::numeric_limits<qint16>::min() || x > std::numeric_limits<qint16>::max())
                recusaValor(c.nome, QStringLiteral("fora de SMALLINT"));
            break;
        case db::Tipo::Integer:
            if (x < std::numeric_limits<qint32>::min() || x > std::numeric_limits<qint32>::max())
                recusaValor(c.nome, QStringLiteral("fora de INTEGER"));
            break;
        case db::Tipo::Numeric: {
            // As the column's scaled integer it must still fit 64 bits.
            qint64 escalado = x;
            // Multiplies one decimal place at a time so that the overflow is caught at the step
            // where it happens. With scale 2, 5 becomes 500 and passes; 10^17 reaches 10^18 and
            // then overflows on the second step.
            for (int i = 0; i < c.escala; ++i)
                if (__builtin_mul_overflow(escalado, qint64(10), &escalado))
                    recusaValor(c.nome, QStringLiteral("fora de NUMERIC"));
            break;
        }
        default: break;
        }
    }
}

// Fixed codes: the file must not depend on the order of db::Tipo.
quint8 codigoTipo(db::Tipo t)
{
    // There is no default case, so a compiler can warn when db::Tipo gains a kind without a code.
    // A new code also needs its entry at the same index in tipoDoCodigo.
    switch (t) {
    case db::Tipo::Nulo: return 0;
    case db::Tipo::Char: return 1;
    case db::Tipo::VarChar: return 2;
    case db::Tipo::SmallInt: return 3;
    case db::Tipo::Integer: return 4;
    case db::Tipo::BigInt: return 5;
    case db::Tipo::Numeric: return 6;
    case db::Tipo::Float: return 7;
    case db::Tipo::Double: return 8;
    case db::Tipo::Date: return 9;
    case db::Tipo::Time: return 10;
    case db::Tipo::Timestamp: return 11;
    case db::Tipo::BlobTexto: return 12;
    case db::Tipo::Blob: return 13;
    case db::Tipo::Boolean: return 14;
    }
    return 0;
}

db::Tipo tipoDoCodigo(quint8 c)
{
    // Indexed by the code that codigoTipo gives, so the order here is part of the file format.
    static const db::Tipo tipos[] = {
        db::Tipo::Nulo, db::Tipo::Char, db::Tipo::VarChar, db::Tipo::SmallInt, db::Tipo::Integer,
        db::Tipo::BigInt, db::Tipo::Numeric, db::Tipo::Float, db::Tipo::Double, db::Tipo::Date,
        db::Tipo::Time, db::Tipo::Timestamp, db::Tipo::BlobTexto, db::Tipo::Blob, db::Tipo::Boolean};
    // The code comes from the file, so it is checked before it indexes the table: 14 is the last
    // one known, 15 is refused.
    if (c >= std::size(tipos))
        throw ErroPacote(QStringLiteral("Pacote danificado: tipo de coluna desconhecido (%1).").arg(c));
    return tipos[c];
}

// CRC-32 (ISO-HDLC): zlib's, the same function zip uses.
quint32 crc32(const char *dados, qsizetype n)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (n > 0) {
        // zlib takes the length as a uInt, which a qsizetype can exceed. Pieces of at most 1 GiB,
        // with the running crc passed on, give the same sum as one call over all the bytes.
        const uInt parte = uInt(std::min<qsizetype>(n, qsizetype(1) << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef *>(dados), parte);
        dados += parte;
        n -= parte;
    }
    return quint32(crc);
}

// Append-only buffer in blocks. Offsets count the bytes written, not the room reserved:
// m_inicios[b] is the offset in the whole at which block b begins, and these offsets rise
// strictly.
class Escritor {
public:
    // Room for `n` more bytes. The writer appends a few bytes per value, for
    // every value of a large table, into blocks of 1 MiB: each byte is
    // written once, and joined once at the end (no buffer grown by copies).
    char *reserva(qsizetype n)
    {
        // A reservation is not split between blocks. With 3 bytes left and 8 wanted, a new block
        // starts and the 3 stay unused; m_tamanho does not count them, so they never show up in a
        // copy.
        if (m_livre < n)
            novoBloco(n);
        char *p = m_cursor;
        m_cursor += n;
        m_livre -= n;
        m_tamanho += n;
        return p;
    }
    qsizetype tamanho() const { return m_tamanho; }
    void acrescenta(const char *p, qsizetype n)
    {
        // With nothing to add, p may be null and memcpy is not reached.
        if (n > 0)
            std::memcpy(reserva(n), p, size_t(n));
    }
    // Copies the bytes [de, ate) written so far to `p`.
    void copia(qsizetype de, qsizetype ate, char *p) const
    {
        if (de >= ate)
            return;
        // Finds the last block that begins at or before `de`. With blocks beginning at 0 and
        // 1048570, offset 1048575 gives index 2 from upper_bound, so block 1, five bytes in.
        size_t b = size_t(std::upper_bound(m_inicios.begin(), m_inicios.end(), de) - m_inicios.begin()) - 1;
        while (de < ate) {
            // The last block ends at m_tamanho, not at its capacity, since its tail is still
            // unwritten.
            const qsizetype fimBloco = b + 1 < m_inicios.size() ? m_inicios[b + 1] : m_tamanho;
            const qsizetype n = std::min(ate, fimBloco) - de;
            std::memcpy(p, m_blocos[b].constData() + (de - m_inicios[b]), size_t(n));
            p += n;
            de += n;
            ++b;
        }
    }
    // The bytes written in one piece, with `extra` bytes left after them.
    QByteArray junta(qsizetype extra = 0) const
    {
        QByteArray r(m_tamanho + extra, Qt::Uninitialized);
        copia(0, m_tamanho, r.data());
        return r;
    }

    void u8(quint8 v) { *reserva(1) = char(v); }
    template <class T>
    void inteiro(T v)
    {
        qToLittleEndian(v, reserva(sizeof(T)));
    }
    void texto(const QString &s)
    {
        const qsizetype n = s.size();
        // The length prefix counts UTF-16 code units, not bytes: "AB" takes 8 bytes, four for the
        // count 2 and two for each letter. Prefix and text are reserved together, so both lie in
        // one block.
        char *p = reserva(4 + n * 2);
        qToLittleEndian<quint32>(quint32(n), p);
        p += 4;
        // The code units little-endian, in one copy.
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(p, s.utf16(), size_t(n) * 2);
        } else {
            for (QChar c : s) {
                qToLittleEndian<quint16>(c.unicode(), p);
                p += 2;
            }
        }
    }
    // Writes the tag and then the payload in the layout that Leitor::valor expects. Nothing
    // separates values, so each payload must have a fixed size or carry its own length.
    void valor(const db::Valor &v)
    {
        if (v.ehNulo()) {
            u8(Nulo);
        } else if (v.ehInteiro()) {
            u8(Inteiro);
            inteiro<qint64>(v.inteiro());
        } else if (v.ehLogico()) {
            u8(Logico);
            u8(v.logico() ? 1 : 0);
        } else if (v.ehReal()) {
            u8(Real);
            // The bit pattern is stored rather than a printed number, so reading gives back
            // exactly the same double.
            inteiro<quint64>(std::bit_cast<quint64>(v.real()));
        } else if (v.ehDecimal()) {
            const db::Decimal d = v.comoDecimal();
            u8(Decimal);
            inteiro<qint64>(d.escalado);
            inteiro<qint32>(d.escala);
        } else if (v.ehTexto()) {
            u8(Texto);
            texto(v.texto());
        } else if (v.ehData()) {
            u8(Data);
            const QDate d = v.data();
            inteiro<qint64>(d.isValid() ? d.toJulianDay() : kDataInvalida);
        } else if (v.ehHora()) {
            u8(Hora);
            const QTime h = v.hora();
            // Valid times run from 0 to 86399999 milliseconds, which leaves -1 free to mean an
            // invalid time.
            inteiro<qint32>(h.isValid() ? h.msecsSinceStartOfDay() : -1);
        } else if (v.ehDataHora()) {
            const QDateTime dh = v.dataHora();
            u8(DataHora);
            inteiro<qint64>(dh.date().isValid() ? dh.date().toJulianDay() : kDataInvalida);
            inteiro<qint32>(dh.time().isValid() ? dh.time().msecsSinceStartOfDay() : -1);
            // Each branch writes a kind byte and a 32-bit offset, even where the offset means
            // nothing, because the reader takes both before it looks at the kind. A named zone
            // adds its id after them.
            switch (dh.timeSpec()) {
            case Qt::UTC:
                u8(1);
                inteiro<qint32>(0);
                break;
            case Qt::OffsetFromUTC:
                u8(2);
                // In seconds east of UTC: three hours west is stored as -10800.
                inteiro<qint32>(dh.offsetFromUtc());
                break;
            case Qt::TimeZone:
                u8(3);
                inteiro<qint32>(0);
                texto(QString::fromUtf8(dh.timeZone().id()));
                break;
            default:
                // Local time keeps just the date and clock reading; the reader takes them as local
                // time where it runs.
                u8(0);
                inteiro<qint32>(0);
                break;
            }
        } else if (v.ehBinario()) {
            const QByteArray b = v.binario();
            u8(Binario);
            inteiro<quint32>(quint32(b.size()));
            acrescenta(b.constData(), b.size());
        }
    }

private:
    void novoBloco(qsizetype n)
    {
        // A value larger than 1 MiB gets a block of exactly its own size.
        m_blocos.emplace_back(std::max<qsizetype>(n, qsizetype(1) << 20), Qt::Uninitialized);
        // Taken before reserva() adds the new bytes to m_tamanho, so it is the offset of the
        // block's first byte.
        m_inicios.push_back(m_tamanho);
        m_cursor = m_blocos.back().data();
        m_livre = m_blocos.back().size();
    }

    std::vector<QByteArray> m_blocos;
    std::vector<qsizetype> m_inicios; // where each block's bytes begin in the whole
    // Next free byte in the last block, with m_livre bytes of room after it.
    char *m_cursor = nullptr;
    qsizetype m_livre = 0;
    qsizetype m_tamanho = 0;
};

// A cursor over bytes it does not own, which must outlive it. The size is the end offset counted
// from the start of the data, not from the starting position. Reads go through exige() before
// touching memory.
class Leitor {
public:
    Leitor(const char *dados, qsizetype tamanho, qsizetype posicao = 0) : m_d(dados), m_tamanho(tamanho), m_pos(posicao)
    {
    }

    bool fim() const { return m_pos == m_tamanho; }
    qsizetype posicao() const { return m_pos; }

    void exige(qsizetype n) const
    {
        // Compares with what is left instead of adding n to the position, so a huge n cannot
        // overflow the sum.
        if (n < 0 || m_tamanho - m_pos < n)
            throw ErroPacote(QStringLiteral("Pacote danificado: fim inesperado dos dados."));
    }
    quint8 u8()
    {
        exige(1);
        return quint8(m_d[m_pos++]);
    }
    template <class T>
    T inteiro()
    {
        exige(sizeof(T));
        const T v = qFromLittleEndian<T>(m_d + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    void pula(qsizetype n)
    {
        exige(n);
        m_pos += n;
    }
    QByteArray bytes(qsizetype n)
    {
        exige(n);
        QByteArray r(m_d + m_pos, n);
        m_pos += n;
        return r;
    }
    QString texto()
    {
        const quint32 n = inteiro<quint32>();
        // The count is widened before doubling and checked before the string is made, so a damaged
        // length throws instead of allocating gigabytes.
        exige(qsizetype(n) * 2);
        QString s(qsizetype(n), Qt::Uninitialized);
        qFromLittleEndian<quint16>(m_d + m_pos, qsizetype(n), s.data());
        m_pos += qsizetype(n) * 2;
        return s;
    }
    // A text not wanted passes by with its length checked and nothing made.
    bool pulaTexto()
    {
        // Looks at the tag without consuming it. When false comes back, the position is unchanged
        // and valor() can still read the value from its tag.
        exige(1);
        if (quint8(m_d[m_pos]) != Texto)
            return false;
        ++m_pos;
        const quint32 n = inteiro<quint32>();
        pula(qsizetype(n) * 2);
        return true;
    }
    db::Valor valor()
    {
        const quint8 etiqueta = u8();
        switch (etiqueta) {
        case Nulo:
            return db::Valor();
        case Inteiro:
            return db::Valor(inteiro<qint64>());
        case Logico: {
            const quint8 b = u8();
            // Anything but 0 or 1 leaves the switch and ends in the error after it.
            if (b > 1)
                break;
            return db::Valor(b == 1);
        }
        case Real:
            return db::Valor(std::bit_cast<double>(inteiro<quint64>()));
        case Decimal: {
            const qint64 escalado = inteiro<qint64>();
            const qint32 escala = inteiro<qint32>();
            // The scale is taken as it stands; the reader does not know the column, so
            // verificaValor judges it afterwards.
            return db::Valor(db::Decimal{escalado, escala});
        }
        case Texto:
            return db::Valor(texto());
        case Data:
            return db::Valor(data(inteiro<qint64>()));
        case Hora:
            return db::Valor(hora(inteiro<qint32>()));
        case DataHora: {
            const QDate d = data(inteiro<qint64>());
            const QTime h = hora(inteiro<qint32>());
            const quint8 tipoHora = u8();
            // Read for every kind to keep the cursor in step with the writer, though just kind 2
            // uses it.
            const qint32 deslocamento = inteiro<qint32>();
            switch (tipoHora) {
            case 0: return db::Valor(QDateTime(d, h));
            case 1: return db::Valor(QDateTime(d, h, Qt::UTC));
            case 2: return db::Valor(QDateTime(d, h, Qt::OffsetFromUTC, deslocamento));
            case 3: {
                // The zone id is looked up on the machine that reads. An id unknown there is
                // refused, since guessing another zone would move the moment in time.
                const QTimeZone fuso(texto().toUtf8());
                if (!fuso.isValid())
                    throw ErroPacote(QStringLiteral("Pacote com fuso horário desconhecido."));
                return db::Valor(QDateTime(d, h, fuso));
            }
            default: break;
            }
            throw ErroPacote(QStringLiteral("Pacote danificado: fuso de data e hora desconhecido."));
        }
        case Binario: {
            const quint32 n = inteiro<quint32>();
            return db::Valor::binario(bytes(qsizetype(n)));
        }
        default:
            break;
        }
        throw ErroPacote(QStringLiteral("Pacote danificado: valor de tipo desconhecido (%1).").arg(etiqueta));
    }

private:
    static QDate data(qint64 jd) { return jd == kDataInvalida ? QDate() : QDate::fromJulianDay(jd); }
    static QTime hora(qint32 ms)
    {
        if (ms == -1)
            return QTime();
        // A day has 86400000 milliseconds, so 86399999 (23:59:59.999) is the last one accepted.
        if (ms < 0 || ms >= 86400000)
            throw ErroPacote(QStringLiteral("Pacote danificado: hora fora do dia."));
        return QTime::fromMSecsSinceStartOfDay(ms);
    }

    const char *m_d;
    qsizetype m_tamanho;
    qsizetype m_pos;
};

} // namespace

ErroPacote::ErroPacote(const QString &mensagem)
    : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem)
{
}

ColunaPacote Pacote::colunaDe(const db::Coluna &coluna)
{
    return ColunaPacote{coluna.nome, coluna.tipo, coluna.tamanho, coluna.escala, coluna.anulavel};
}

// Ignores case and returns the first match, or -1 when no column has the name.
int Pacote::indice(const QString &coluna) const
{
    for (int i = 0; i < colunas.size(); ++i)
        if (colunas[i].nome.compare(coluna, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

db::Valor Pacote::valor(int linha, const QString &coluna) const
{
    const int i = indice(coluna);
    if (i < 0)
        throw ErroPacote(QStringLiteral("O pacote da tabela %1 não tem a coluna %2.").arg(tabela, coluna));
    if (linha < 0 || linha >= linhas.size())
        throw ErroPacote(QStringLiteral("O pacote da tabela %1 não tem a linha %2.").arg(tabela).arg(linha));
    return linhas[linha][i];
}

QString Pacote::texto(int linha, const QString &coluna) const { return valor(linha, coluna).texto(); }

QHash<QString, db::Valor> Pacote::registro(int linha) const
{
    if (linha < 0 || linha >= linhas.size())
        throw ErroPacote(QStringLiteral("O pacote da tabela %1 não tem a linha %2.").arg(tabela).arg(linha));
    // Keys are upper case, so look-ups must use upper-case names. If two names differ just in
    // case, the later column's value replaces the earlier one, whereas indice() finds the first.
    QHash<QString, db::Valor> r;
    for (int c = 0; c < colunas.size() && c < linhas[linha].size(); ++c)
        r.insert(colunas[c].nome.toUpper(), linhas[linha][c]);
    return r;
}

// The packet's head: mark, version, table and column catalogue.
static void escreveCabecalho(Escritor &e, const QString &tabela, const QList<ColunaPacote> &colunas)
{
    // For a table named "AB" and no columns the head takes 22 bytes: 8 for the mark, 2 for the
    // version, 8 for the name and 4 for the column count. Each column adds its name and 10 bytes.
    e.acrescenta(kCabecalho, sizeof kCabecalho);
    e.inteiro<quint16>(kVersao);
    e.texto(tabela);
    e.inteiro<quint32>(quint32(colunas.size()));
    for (const ColunaPacote &c : colunas) {
        e.texto(c.nome);
        e.u8(codigoTipo(c.tipo));
        e.inteiro<qint32>(c.tamanho);
        e.inteiro<qint32>(c.escala);
        e.u8(c.anulavel ? 1 : 0);
    }
}

// Builds the whole packet in memory from rows already at hand. EscritorPacote yields the same
// layout without holding the rows as values.
QByteArray Pacote::serializa() const
{
    Escritor e;
    escreveCabecalho(e, tabela, colunas);
    if (colunas.isEmpty() && !linhas.isEmpty())
        throw ErroPacote(QStringLiteral("O pacote da tabela %1 tem linhas sem colunas.").arg(tabela));
    e.inteiro<quint32>(quint32(linhas.size()));
    for (int l = 0; l < linhas.size(); ++l) {
        const QList<db::Valor> &linha = linhas[l];
        // Rows carry no length of their own. One value too many or too few would shift everything
        // after it for the reader.
        if (linha.size() != colunas.size())
            throw ErroPacote(QStringLiteral("A linha %1 do pacote da tabela %2 tem %3 valores para %4 colunas.")
                                 .arg(l + 1).arg(tabela).arg(linha.size()).arg(colunas.size()));
        for (const db::Valor &v : linha)
            e.valor(v);
    }
    // The four extra bytes receive the checksum, which covers all bytes before it and not itself.
    QByteArray r = e.junta(4);
    qToLittleEndian<quint32>(crc32(r.constData(), e.tamanho()), r.data() + e.tamanho());
    return r;
}

struct EscritorPacote::Impl {
    Escritor e;
    std::vector<qsizetype> inicios; // where each row's bytes begin
    std::vector<qint64> ordem;      // rows first in this order (reordena), then the rest
};

EscritorPacote::EscritorPacote(const QString &tabela, const QList<ColunaPacote> &colunas)
    : d(new Impl), m_tabela(tabela), m_colunas(colunas.size())
{
    Escritor &e = d->e;
    escreveCabecalho(e, tabela, colunas);
    // Remembered before the placeholder is written, because termina() puts the real count at this
    // offset.
    m_posicaoContagem = e.tamanho();
    e.inteiro<quint32>(0); // the row count, filled in at the end
}

EscritorPacote::~EscritorPacote() { delete d; }

void EscritorPacote::linha(const QList<db::Valor> &valores)
{
    if (m_colunas == 0)
        throw ErroPacote(QStringLiteral("O pacote da tabela %1 tem linhas sem colunas.").arg(m_tabela));
    if (valores.size() != m_colunas)
        throw ErroPacote(QStringLiteral("A linha %1 do pacote da tabela %2 tem %3 valores para %4 colunas.")
                             .arg(m_linhas + 1).arg(m_tabela).arg(valores.size()).arg(m_colunas));
    // Recorded once the checks have passed, so a refused row leaves no start behind. A row's end
    // is the start of the next one, or the end of the data.
    d->inicios.push_back(d->e.tamanho());
    for (const db::Valor &v : valores)
        d->e.valor(v);
    ++m_linhas;
}

// ordem[k] is the present place of the row that is to stand at place k. Rows A B C with {2, 0, 1}
// become C A B; a second call with {1, 2, 0} works on that result and gives A B C again.
void EscritorPacote::reordena(const std::vector<qint64> &ordem)
{
    const qsizetype n = qsizetype(d->inicios.size());
    if (qsizetype(ordem.size()) != n)
        throw ErroPacote(QStringLiteral("Ordem de linhas inválida para o pacote da tabela %1.").arg(m_tabela));
    // The order in force, then the new one over it; the rows move once, in
    // termina.
    std::vector<qint64> atual = d->ordem;
    // Rows written since the last call follow in the order they were written.
    for (qint64 i = qint64(atual.size()); i < n; ++i)
        atual.push_back(i);
    std::vector<bool> vista(size_t(n), false);
    std::vector<qint64> nova;
    nova.reserve(size_t(n));
    for (const qint64 i : ordem) {
        // The length equals n, so being in range and unrepeated is enough to prove that each row
        // appears exactly once.
        if (i < 0 || i >= n || vista[size_t(i)])
            throw ErroPacote(QStringLiteral("Ordem de linhas inválida para o pacote da tabela %1.").arg(m_tabela));
        vista[size_t(i)] = true;
        nova.push_back(atual[size_t(i)]);
    }
    // Replaced after the whole list has been checked, so a refused order leaves the one in force
    // untouched.
    d->ordem = std::move(nova);
}

// Joins the blocks into the finished packet, moving rows into their order on the way. Reordering
// changes no sizes, so the total is known beforehand.
QByteArray EscritorPacote::termina()
{
    const Escritor &e = d->e;
    const std::vector<qsizetype> &inicios = d->inicios;
    const qsizetype n = qsizetype(inicios.size());
    // The head and the count end where the first row begins; without rows they are all there is.
    const qsizetype corpo = n > 0 ? inicios.front() : e.tamanho();
    QByteArray r(e.tamanho() + 4, Qt::Uninitialized);
    e.copia(0, corpo, r.data());
    qsizetype pos = corpo;
    auto copiaLinha = [&](qint64 i) {
        const qsizetype de = inicios[size_t(i)];
        const qsizetype ate = i + 1 < n ? inicios[size_t(i) + 1] : e.tamanho();
        e.copia(de, ate, r.data() + pos);
        pos += ate - de;
    };
    if (d->ordem.empty()) {
        e.copia(corpo, e.tamanho(), r.data() + corpo);
        pos = e.tamanho();
    } else {
        for (const qint64 i : d->ordem)
            copiaLinha(i);
        // Rows added after the last reordena() are not in its list and go at the end.
        for (qint64 i = qint64(d->ordem.size()); i < n; ++i)
            copiaLinha(i);
    }
    // The count must be in place before the checksum is taken, because the checksum covers it too.
    qToLittleEndian<quint32>(quint32(m_linhas), r.data() + m_posicaoContagem);
    qToLittleEndian<quint32>(crc32(r.constData(), e.tamanho()), r.data() + e.tamanho());
    // Releases the blocks, the head included, so this call ends the writer's use.
    d->e = Escritor();
    return r;
}

LeitorPacote::LeitorPacote(QByteArray dados) : m_dados(std::move(dados))
{
    // At least 12 bytes are needed for the mark and the checksum; testing that first keeps both
    // reads below inside the data.
    if (m_dados.size() < qsizetype(sizeof kCabecalho) + 4
        || std::memcmp(m_dados.constData(), kCabecalho, sizeof kCabecalho) != 0)
        throw ErroPacote(QStringLiteral("Os dados não são um pacote de tabela."));
    // End of the contents without the checksum. The readers are given this as their limit, so the
    // checksum cannot be taken for row data.
    m_corpo = m_dados.size() - 4;
    const quint32 crcGravado = qFromLittleEndian<quint32>(m_dados.constData() + m_corpo);
    if (crc32(m_dados.constData(), m_corpo) != crcGravado)
        throw ErroPacote(QStringLiteral("Pacote danificado: a soma de verificação não confere."));

    Leitor l(m_dados.constData(), m_corpo);
    l.pula(sizeof kCabecalho);
    const quint16 versao = l.inteiro<quint16>();
    if (versao != kVersao)
        throw ErroPacote(QStringLiteral("Versão de pacote não suportada (%1).").arg(versao));

    m_tabela = l.texto();
    const quint32 nColunas = l.inteiro<quint32>();
    // A false column count cannot run on for long: a column takes at least 14 bytes, so the reader
    // soon reaches the end and throws.
    for (quint32 i = 0; i < nColunas; ++i) {
        ColunaPacote c;
        c.nome = l.texto();
        c.tipo = tipoDoCodigo(l.u8());
        c.tamanho = l.inteiro<qint32>();
        c.escala = l.inteiro<qint32>();
        const quint8 anulavel = l.u8();
        if (anulavel > 1)
            throw ErroPacote(QStringLiteral("Pacote danificado: descrição de coluna inválida."));
        c.anulavel = anulavel == 1;
        // Done before any row is read, because verificaValor relies on a scale between 0 and 18.
        verificaColuna(c);
        m_colunas.append(c);
    }
    // The check that follows multiplies in 64 bits, where two 32-bit counts cannot wrap. Three
    // rows of four columns need at least 12 bytes left.
    m_linhas = l.inteiro<quint32>();
    // Every value takes at least its tag byte: a count beyond the bytes left
    // is damage, and must not reserve memory for it. Rows need columns.
    if ((nColunas == 0 && m_linhas > 0) || quint64(m_linhas) * nColunas > quint64(m_corpo - l.posicao()))
        throw ErroPacote(QStringLiteral("Pacote danificado: fim inesperado dos dados."));
    m_posicao = l.posicao();
    // With no rows, proxima() returns before its own check for trailing bytes, so it is made here.
    if (m_linhas == 0 && !l.fim())
        throw ErroPacote(QStringLiteral("Pacote danificado: dados além do fim da tabela."));
}

// Reads the next row into `linha`, or returns false once all have been read. `quais` selects
// columns by position; an empty list means all of them, and those not wanted come back null in
// their usual places.
bool LeitorPacote::proxima(QList<db::Valor> &linha, const QList<bool> &quais)
{
    if (m_lidas == m_linhas)
        return false;
    // Starts at the saved position, which moves on after the whole row has been read. A row that
    // throws is therefore not counted as read.
    Leitor l(m_dados.constData(), m_corpo, m_posicao);
    const qsizetype n = m_colunas.size();
    linha.resize(n);
    for (qsizetype c = 0; c < n; ++c) {
        // value() gives false beyond the end of the list, so a short `quais` leaves out the
        // columns after it.
        const bool quer = quais.isEmpty() || quais.value(c);
        // Unwanted texts are skipped without being built. Other unwanted values are still decoded
        // and checked, so damage in them is noticed.
        if (!quer && l.pulaTexto()) {
            linha[c] = db::Valor();
            continue;
        }
        db::Valor v = l.valor();
        verificaValor(m_colunas[c], v);
        linha[c] = quer ? std::move(v) : db::Valor();
    }
    m_posicao = l.posicao();
    // Bytes left after the last announced row mean that count and contents disagree.
    if (++m_lidas == m_linhas && !l.fim())
        throw ErroPacote(QStringLiteral("Pacote danificado: dados além do fim da tabela."));
    return true;
}

Pacote Pacote::desserializa(const QByteArray &dados)
{
    LeitorPacote leitor(dados);
    Pacote p;
    p.tabela = leitor.tabela();
    p.colunas = leitor.colunas();
    // The constructor has already held this count against the bytes present, so a false count
    // cannot reserve memory beyond that proportion.
    p.linhas.reserve(qsizetype(leitor.quantidade()));
    QList<db::Valor> linha;
    while (leitor.proxima(linha)) {
        p.linhas.append(std::move(linha));
        // Gives the moved-from list a defined empty state before proxima() sizes it again.
        linha = {};
    }
    return p;
}

// Decodes and checks everything as desserializa() does but keeps one row at a time, and returns
// the row count. Damage shows as ErroPacote.
qint64 Pacote::verifica(const QByteArray &dados)
{
    LeitorPacote leitor(dados);
    QList<db::Valor> linha;
    while (leitor.proxima(linha)) {
    }
    return leitor.quantidade();
}

void Pacote::grava(const QString &arquivo) const
{
    // Serialised before the file is opened, so a row that does not fit its columns throws without
    // touching the disk.
    const QByteArray dados = serializa();
    QSaveFile f(arquivo);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed open or
    // write leaves an existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        throw ErroPacote(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
}

Pacote Pacote::le(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroPacote(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(arquivo, f.errorString()));
    return desserializa(f.readAll());
}

} // namespace vek::packet
