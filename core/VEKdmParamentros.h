#pragma once
// Loads and saves the settings (INI + PARAMETROS) and keeps the digest of the
// whole PARAMETROS table in its row "URXCRC", which the login checks.
#include "VEKobjParametros.h"
#include <QList>
#include <QString>
#include <memory>

class TdmPrincipal;

// One row of TBWEB_SERVICE as the settings window lists it.
struct TWebService {
    qint64 ID_WEB_SERVICE = 0;
    QString DS_WEB_SERVICE;
    QString DS_URL_WEB_SERVICE;
    QString DS_HTTP_HTTPS;
    QString ATIVO; // "X"
};

class TdmParamentros {
public:
    TdmParamentros() = default;

    // INI keys and PARAMETROS rows into a new object; database errors reach
    // the caller.
    std::unique_ptr<TParametros> CarregaParametros();
    QString RetornaParametro(const QString &nome);
    // Updates one row and the digest together; errors are logged, never raised.
    void AtualizaParametro(const QString &nome, const QString &valor);
    // Inserts one row (the digest is left as it was); errors are logged.
    void InsereParametro(const QString &nome, const QString &valor);
    // Recomputes and stores the digest; errors are logged.
    void GravaURXCRCParametros();
    bool ValidaURXCRCParametros();
    // Writes the INI keys and the PARAMETROS rows of the object, then the
    // digest. False (and a log line) when anything failed; the table's writes
    // are then rolled back as a whole.
    bool GravaParametros(const TParametros &p);
    // INI "UltimoBackup" := today, "dd/mm/yyyy".
    void GravaDataUltimoBackup();
    QList<TWebService> ListaWebServices();

private:
    TdmPrincipal &dm() const;
    // Digest computed and stored inside the transaction that is open.
    void gravaDigestNaTransacao();
};

TdmParamentros *dmParamentros();
void defineDmParamentros(TdmParamentros *dm);
