/*
 * Exposes a municipality list obtained from the base class and builds the printed name and state
 * text with two queries on the main connection.
 */
#include "VEKdmMunicipio.h"
#include "core/VEKDatamodulePrincipal.h"

namespace {
TdmMunicipio *g_dmMunicipio = nullptr;
}

TdmMunicipio::TdmMunicipio(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmMunicipio"), dm), cdsMunIni(conjunto(QStringLiteral("cdsMunIni")))
{
}

QString TdmMunicipio::ObtemMunicipioUF(int codMunicipio)
{
    QString municipio;
    QString uf;
    // Stays null when the municipality is not found or has no state, which skips the second query.
    vek::db::Valor codUf;
    {
        // The inner block ends this query before the next one starts; the values needed are kept
        // in the variables outside it.
        ConsultaPrincipal q(dm(), QStringLiteral(
            "SELECT DESC_MUNICIPIO, COD_UF FROM MUNICIPIO  WHERE COD_MUNICIPIO = :COD_MUNICIPIO"));
        q.define(QStringLiteral("COD_MUNICIPIO"), codMunicipio);
        q.executa();
        if (q.proxima()) {
            municipio = q.valor(0).texto();
            codUf = q.valor(1);
        }
    }
    if (!codUf.ehNulo()) {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT SIGLA_UF FROM UF  WHERE COD_UF = :COD_UF"));
        q.define(QStringLiteral("COD_UF"), codUf);
        q.executa();
        if (q.proxima())
            uf = q.valor(0).texto();
    }
    return municipio.toUpper() + QStringLiteral(" - ") + uf.toUpper();
}

TdmMunicipio *dmMunicipio() { return g_dmMunicipio; }
void defineDmMunicipio(TdmMunicipio *dm) { g_dmMunicipio = dm; }
