/*
 * Binds the two municipality lists to their datasets by name and holds the pointer to the shared
 * module instance.
 */
#include "VEKdmCidade.h"

namespace {
TdmCidade *g_dmCidade = nullptr;
}

TdmCidade::TdmCidade(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmCidade"), dm),
      cdsCidades(conjunto(QStringLiteral("cdsCidades"))),
      cdsLkpCidades(conjunto(QStringLiteral("cdsLkpCidades")))
{
}

TdmCidade *dmCidade() { return g_dmCidade; }
void defineDmCidade(TdmCidade *dm) { g_dmCidade = dm; }
