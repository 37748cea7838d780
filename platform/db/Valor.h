#pragma once
// One value read from or bound to a statement. Exact numerics travel as a
// scaled 64-bit integer (NUMERIC(15,4) 12,3456 is {123456, 4}); never as double.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <variant>

namespace vek::db {

struct Decimal {
    qint64 escalado = 0;
    int escala = 0; // number of decimals
    bool operator==(const Decimal &) const = default;
};

class Valor {
public:
    Valor() = default; // null
    Valor(int v) : m_v(qint64(v)) {}
    Valor(qint64 v) : m_v(v) {}
    Valor(bool v) : m_v(v) {}
    Valor(double v) : m_v(v) {}
    Valor(Decimal v) : m_v(v) {}
    Valor(const QString &v) : m_v(v) {}
    Valor(const char *v) : m_v(QString::fromUtf8(v)) {}
    Valor(QDate v) : m_v(v) {}
    Valor(QTime v) : m_v(v) {}
    Valor(QDateTime v) : m_v(v) {}
    static Valor binario(const QByteArray &b) { Valor x; x.m_v = b; return x; }
    static Valor nulo() { return Valor(); }

    bool ehNulo() const { return std::holds_alternative<std::monostate>(m_v); }
    bool ehTexto() const { return std::holds_alternative<QString>(m_v); }
    bool ehInteiro() const { return std::holds_alternative<qint64>(m_v); }
    bool ehDecimal() const { return std::holds_alternative<Decimal>(m_v); }
    bool ehReal() const { return std::holds_alternative<double>(m_v); }
    bool ehLogico() const { return std::holds_alternative<bool>(m_v); }
    bool ehData() const { return std::holds_alternative<QDate>(m_v); }
    bool ehHora() const { return std::holds_alternative<QTime>(m_v); }
    bool ehDataHora() const { return std::holds_alternative<QDateTime>(m_v); }
    bool ehBinario() const { return std::holds_alternative<QByteArray>(m_v); }

    // Conversions; a null gives the empty/zero value. Text of numbers is
    // plain ("12.5", "-3"), of dates ISO; callers format for display.
    QString texto() const;
    qint64 inteiro() const;            // decimals are rounded half away from zero
    Decimal decimal(int escala) const; // rescaled, half away from zero
    Decimal comoDecimal() const;       // as held (an integer has scale 0)
    double real() const;
    bool logico() const;
    QDate data() const;
    QTime hora() const;
    QDateTime dataHora() const;
    QByteArray binario() const;
    QVariant paraVariant() const;
    static Valor deVariant(const QVariant &v);

    bool operator==(const Valor &) const = default;

private:
    std::variant<std::monostate, qint64, bool, double, Decimal, QString, QDate, QTime, QDateTime, QByteArray> m_v;
};

// Rescales a scaled integer, rounding halves away from zero. Any scales are
// safe; a result beyond 64 bits throws std::overflow_error.
qint64 reescala(qint64 valor, int de, int para);

} // namespace vek::db
