#pragma once
// Fixes the program's clock (core/Relogio.h) for the life of the object.
//   RelogioFixo relogio(QDateTime(QDate(2023, 9, 4), QTime(10, 0)));
//   relogio.avancaDias(91);
#include "core/Relogio.h"

class RelogioFixo {
public:
    explicit RelogioFixo(const QDateTime &momento) { vek::relogio::fixa(momento); }
    ~RelogioFixo() { vek::relogio::libera(); }
    RelogioFixo(const RelogioFixo &) = delete;
    RelogioFixo &operator=(const RelogioFixo &) = delete;

    void define(const QDateTime &momento) { vek::relogio::fixa(momento); }
    void avancaDias(int dias) { vek::relogio::fixa(vek::agora().addDays(dias)); }
    void avancaSegundos(qint64 segundos) { vek::relogio::fixa(vek::agora().addSecs(segundos)); }
};
