#pragma once
// What the main window's status bar and side labels show, read from the
// database once and kept: the clock tick only formats these values, so the
// window never queries the database every second.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TdmPrincipal;

struct EstadoBarraStatus {
    QString emitente;       // name of the current emitter
    QString usuario;        // name of the logged-in user
    QString disponiveis;    // free numbers of the current emitter
    QString banco;          // database path of the connection data
    QString ip;             // this machine's address
    bool existeSequencia = false;
    QString ultimoBackup;   // PARAMETROS UltimoBackup
    QDateTime ultimaEmissao;

    // The five panels, 0 to 4.
    QStringList paineis() const;
    // The last-backup pair is shown (with this text) only for an emitter
    // with sequences and a non-blank value; "" hides it.
    QString textoUltimoBackup() const;
    // The last-transmission pair likewise, when the date is after 1970.
    QString textoUltimaTransmissao() const;
};

// Reads every value (database errors reach the caller).
EstadoBarraStatus LeEstadoBarraStatus(TdmPrincipal &dm);

// Some invoice of any emitter was issued 90 days before `hoje` or earlier
// (the base-optimisation hint: what the base clean-up would remove).
bool ExistemNotasAntigas(TdmPrincipal &dm, const QDate &hoje);
QString textoOtimizacaoBase();
