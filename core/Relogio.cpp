/*
 * Gives the time from the system clock or from one shared fixed moment. hoje() goes through
 * agora(), so fixing the moment governs both.
 */
#include "Relogio.h"

namespace vek {

namespace {
QDateTime g_fixo; // invalid: the system clock
} // namespace

QDateTime agora() { return g_fixo.isValid() ? g_fixo : QDateTime::currentDateTime(); }

QDate hoje() { return agora().date(); }

QDateTime dataHoraZero() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

namespace relogio {
void fixa(const QDateTime &momento) { g_fixo = momento; }
void libera() { g_fixo = QDateTime(); }
bool fixado() { return g_fixo.isValid(); }
} // namespace relogio

} // namespace vek
