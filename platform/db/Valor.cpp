/*
 * Holds the conversions between the alternatives of one variant, m_v, and the decimal arithmetic
 * they share. Each getter first looks for its own type, then for the types it can convert, and
 * falls back to inteiro, texto or an empty value. Changes of scale go through reescala, which
 * works on integers alone, so exact numerics do not pass through double. paraVariant and deVariant
 * link the class to Qt's QVariant.
 */
#include "Valor.h"
#include <cmath>
#include <stdexcept>

namespace vek::db {

namespace {
// 10^n for 0 <= n <= 18 (the powers a qint64 holds).
qint64 potencia10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}
} // namespace

// Moves the decimal point from de to para places. Going from 3 places to 2, 12345 divides into
// 1234 with remainder 5, and since twice the remainder reaches 10 the result is 1235; -12345 gives
// -1235.
qint64 reescala(qint64 valor, int de, int para)
{
    if (de < para) {
        // More decimals: every step must still fit.
        for (; de < para; ++de)
            if (__builtin_mul_overflow(valor, qint64(10), &valor))
                throw std::overflow_error("reescala: valor fora do intervalo de 64 bits");
        return valor;
    }
    if (de > para) {
        // Fewer decimals: |valor| < 10^19, so beyond 19 places nothing is
        // left, and at 19 only a half or more rounds to one.
        const qint64 casas = qint64(de) - qint64(para);
        if (casas > 19)
            return 0;
        if (casas == 19) {
            // Unsigned subtraction gives the magnitude even of the smallest qint64, whose plain
            // negation would overflow.
            const unsigned long long a = valor < 0 ? 0ULL - (unsigned long long)valor : (unsigned long long)valor;
            if (a >= 5000000000000000000ULL)
                return valor < 0 ? -1 : 1;
            return 0;
        }
        // At most 18 places are left here, which is the limit of potencia10. The remainder is then
        // below 10^18, so doubling it in the rounding test cannot overflow.
        const qint64 div = potencia10(int(casas));
        const qint64 q = valor / div, r = valor % div;
        // halves away from zero
        if (2 * (r < 0 ? -r : r) >= div)
            return valor < 0 ? q - 1 : q + 1;
        return q;
    }
    return valor;
}

namespace {
// Exact text of any scaled value, whatever its scale (a negative scale adds
// zeros), without overflowing.
QString textoDecimal(Decimal d)
{
    const unsigned long long a = d.escalado < 0 ? 0ULL - (unsigned long long)d.escalado : (unsigned long long)d.escalado;
    QString digitos = QString::number(a);
    const QString sinal = d.escalado < 0 ? QStringLiteral("-") : QString();
    if (d.escala <= 0) {
        // Zero gets no extra zeros: {0, -3} is "0", while {5, -3} is "5000".
        if (a != 0 && d.escala < 0)
            digitos += QString(qsizetype(-qint64(d.escala)), u'0');
        return sinal + digitos;
    }
    const qsizetype escala = d.escala;
    // Pads so that at least one digit stands before the point: {5, 3} becomes "0005" and then
    // "0.005".
    if (digitos.size() <= escala)
        digitos.prepend(QString(escala - digitos.size() + 1, u'0'));
    return sinal + digitos.left(digitos.size() - escala) + u'.' + digitos.right(escala);
}
} // namespace

// A null gives an empty string. A double is written with 17 significant digits, enough to read the
// same double back. The last branch is the byte array, taken as Latin-1, one character per byte.
QString Valor::texto() const
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, qint64>) return QString::number(v);
            else if constexpr (std::is_same_v<T, bool>) return v ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<T, double>) return QString::number(v, 'g', 17);
            else if constexpr (std::is_same_v<T, Decimal>) return textoDecimal(v);
            else if constexpr (std::is_same_v<T, QString>) return v;
            else if constexpr (std::is_same_v<T, QDate>) return v.toString(Qt::ISODate);
            else if constexpr (std::is_same_v<T, QTime>) return v.toString(Qt::ISODateWithMs);
            else if constexpr (std::is_same_v<T, QDateTime>) return v.toString(Qt::ISODateWithMs);
            else return QString::fromLatin1(v);
        },
        m_v);
}

// Text that does not parse as an integer gives 0, as do nulls, dates, times and byte arrays. A
// Decimal goes through reescala, so it can throw if a negative scale pushes the result beyond 64
// bits.
qint64 Valor::inteiro() const
{
    if (auto p = std::get_if<qint64>(&m_v)) return *p;
    if (auto p = std::get_if<Decimal>(&m_v)) return reescala(p->escalado, p->escala, 0);
    if (auto p = std::get_if<bool>(&m_v)) return *p ? 1 : 0;
    if (auto p = std::get_if<double>(&m_v)) return qint64(std::llround(*p));
    if (auto p = std::get_if<QString>(&m_v)) return p->trimmed().toLongLong();
    return 0;
}

Decimal Valor::comoDecimal() const
{
    if (auto p = std::get_if<Decimal>(&m_v)) return *p;
    return Decimal{inteiro(), 0};
}

// The result carries the requested scale whatever the held type, and a value that does not fit at
// that scale throws when it comes through reescala.
Decimal Valor::decimal(int escala) const
{
    if (auto p = std::get_if<Decimal>(&m_v)) return Decimal{reescala(p->escalado, p->escala, escala), escala};
    if (auto p = std::get_if<double>(&m_v)) return Decimal{qint64(std::llround(*p * std::pow(10.0, escala))), escala};
    if (auto p = std::get_if<QString>(&m_v)) {
        const QString t = p->trimmed();
        const int ponto = t.indexOf(u'.');
        // Text is converted without a double: "12.50" has 2 places and digits 1250, so at scale 1
        // it becomes {125, 1}.
        const int casas = ponto < 0 ? 0 : int(t.size()) - ponto - 1;
        QString digitos = t;
        digitos.remove(u'.');
        return Decimal{reescala(digitos.toLongLong(), casas, escala), escala};
    }
    return Decimal{reescala(inteiro(), 0, escala), escala};
}

double Valor::real() const
{
    if (auto p = std::get_if<double>(&m_v)) return *p;
    if (auto p = std::get_if<Decimal>(&m_v)) return double(p->escalado) / std::pow(10.0, double(p->escala));
    if (auto p = std::get_if<QString>(&m_v)) return p->trimmed().toDouble();
    return double(inteiro());
}

// Values that are not bool are rounded to an integer first, so a double of 0.4 counts as false.
bool Valor::logico() const
{
    if (auto p = std::get_if<bool>(&m_v)) return *p;
    return inteiro() != 0;
}

// A date with time loses its time part. Text must be in ISO form; otherwise the result is an
// invalid date, the same as for a null.
QDate Valor::data() const
{
    if (auto p = std::get_if<QDate>(&m_v)) return *p;
    if (auto p = std::get_if<QDateTime>(&m_v)) return p->date();
    if (auto p = std::get_if<QString>(&m_v)) return QDate::fromString(*p, Qt::ISODate);
    return {};
}

QTime Valor::hora() const
{
    if (auto p = std::get_if<QTime>(&m_v)) return *p;
    if (auto p = std::get_if<QDateTime>(&m_v)) return p->time();
    if (auto p = std::get_if<QString>(&m_v)) return QTime::fromString(*p, Qt::ISODateWithMs);
    return {};
}

QDateTime Valor::dataHora() const
{
    if (auto p = std::get_if<QDateTime>(&m_v)) return *p;
    // A plain date becomes midnight of that day.
    if (auto p = std::get_if<QDate>(&m_v)) return QDateTime(*p, QTime(0, 0));
    if (auto p = std::get_if<QString>(&m_v)) return QDateTime::fromString(*p, Qt::ISODateWithMs);
    return {};
}

// Bytes come back unchanged; the other types give their plain text in UTF-8.
QByteArray Valor::binario() const
{
    if (auto p = std::get_if<QByteArray>(&m_v)) return *p;
    return texto().toUtf8();
}

// A Decimal leaves as text to keep all its digits, so passing the result to deVariant yields a
// text Valor, not a Decimal.
QVariant Valor::paraVariant() const
{
    return std::visit(
        [](const auto &v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, Decimal>) return textoDecimal(v);
            else return QVariant::fromValue(v);
        },
        m_v);
}

// Invalid and null variants both become null. Types without a case, such as ULongLong, are kept as
// text.
Valor Valor::deVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::Long: return qint64(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QTime: return v.toTime();
    case QMetaType::QDateTime: return v.toDateTime();
    // There is no constructor from QByteArray, so the bytes go in through the static binario.
    case QMetaType::QByteArray: return binario(v.toByteArray());
    default: return v.toString();
    }
}

} // namespace vek::db
