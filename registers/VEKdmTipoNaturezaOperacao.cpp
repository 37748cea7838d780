/*
 * The base class is built first, so its datasets already exist when the reference is bound; the
 * list itself stays closed until a window opens it.
 */
#include "VEKdmTipoNaturezaOperacao.h"

namespace {
TdmTipoNaturezaOperacao *g_dmTipoNaturezaOperacao = nullptr;
}

TdmTipoNaturezaOperacao::TdmTipoNaturezaOperacao(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmTipoNaturezaOperacao"), dm),
      cdsTipo_Natureza_Operacao(conjunto(QStringLiteral("cdsTipo_Natureza_Operacao")))
{
}

TdmTipoNaturezaOperacao *dmTipoNaturezaOperacao() { return g_dmTipoNaturezaOperacao; }
void defineDmTipoNaturezaOperacao(TdmTipoNaturezaOperacao *dm) { g_dmTipoNaturezaOperacao = dm; }
