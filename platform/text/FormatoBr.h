#pragma once
// The program's Brazilian number and date formats: "," for decimals, "." for
// thousands, dates as dd/MM/yyyy, times as hh:mm:ss, money with 4 decimals
// and no currency symbol. The process locale is never changed
// (setlocale(LC_NUMERIC) would break every C library parser); code formats
// through these functions instead.
//
// Numbers travel as scaled 64-bit integers (value, scale = decimals held):
// 1234.5678 at scale 4 is 12345678. Money never passes through a double.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

namespace vek::text {

inline constexpr QChar kSeparadorDecimal = u',';
inline constexpr QChar kSeparadorMilhar = u'.';
inline constexpr int kCasasDecimaisMoeda = 4;
inline constexpr QStringView kFormatoDataCurta = u"dd/MM/yyyy";
inline constexpr QStringView kFormatoHoraLonga = u"hh:mm:ss";

// "dd/MM/yyyy"; empty for an invalid date.
QString formataData(const QDate &data);
// "hh:mm:ss" (24 hours); empty for an invalid time.
QString formataHora(const QTime &hora);
// The general format "c": short date, a blank, long time; the time is left
// out when the moment is exactly midnight (00:00:00.000). Empty when invalid.
QString formataDataHora(const QDateTime &momento);
// Reads "dd/MM/yyyy" (one-digit day and month accepted, four-digit year,
// blanks around ignored); an invalid QDate when the text is not such a date.
QDate leData(QStringView texto);

// FormatFloat of the patterns an invoicing program uses, on a scaled value:
// "0", "0.00", "0.0000", "#,##0.00", "###,###,##0.0000", "00000"...
//   '0' a digit always shown (zero padding), '#' a digit shown when
//   significant, the first '.' the decimal point, any ',' in the integer part
//   turns on grouping by thousands.
// Rounds halves away from zero to the decimals of the pattern; a result that
// rounds to zero carries no sign. Output uses "," and ".".
// Throws std::invalid_argument for a scale outside 0..18 or a pattern with
// other characters (no sections, literals or exponents).
QString formataNumero(qint64 valor, int escala, QStringView padrao);

// Reads Brazilian decimal text ("1.234,56", "-0,5", "1500", " 2,75 ") into a
// value at the given scale (0..18). Thousands separators are optional but,
// when present, must split the integer part in groups of three ("1.5" is
// refused rather than read as 15). Extra decimals round halves away from
// zero. nullopt for anything else, an empty text, or an overflow.
std::optional<qint64> leNumero(QStringView texto, int escala);

} // namespace vek::text
