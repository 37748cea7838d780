#pragma once
// The program's clock. Whatever stamps a row or compares a date with today
// reads the time here, so tests can set it.
#include <QDate>
#include <QDateTime>

namespace vek {

// Now, by the system clock unless a test fixed it.
QDateTime agora();
// The date of agora().
QDate hoje();

// The zero of the date-time fields, 30/12/1899 00:00: what an empty date
// reads as where the program compares dates ("later than 1970...").
QDateTime dataHoraZero();

namespace relogio {
// From now on agora() returns `momento` and stands still until it is fixed
// again; an invalid value goes back to the system clock. For tests.
void fixa(const QDateTime &momento);
void libera();
bool fixado();
} // namespace relogio

} // namespace vek
