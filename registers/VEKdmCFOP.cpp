/*
 * Rereads one list of operation codes in two ways: FiltraCFOP builds its WHERE clause from the
 * caller's choices, while AbreCFOPVigentes takes each code whose DT_FIM is null. Both close
 * cdsCFOP, drop its parameters, set new SQL and reopen it, so whichever ran last decides what the
 * list holds.
 */
#include "VEKdmCFOP.h"

namespace {
TdmCFOP *g_dmCFOP = nullptr;

const QString colunasCfop = QStringLiteral(
    "COD_CFOP, NATUREZA_OPERACAO, TP_REQUERENTE_PF, TP_REQUERENTE_PJ_NAO_INSCRITA, TP_REQUERENTE_PJ_INSCRITA, "
    "TP_REQUERENTE_PR, TP_REQUERENTE_MEI, TP_NOTA, TP_CIRCULACAO, SQ_TIPO_NAT_OPERACAO, CONDICIONADA_RETORNO, "
    "DT_INICIO, DT_FIM, (COD_CFOP || ' - ' || NATUREZA_OPERACAO) EXIBICAO");
}

TdmCFOP::TdmCFOP(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmCFOP"), dm), cdsCFOP(conjunto(QStringLiteral("cdsCFOP")))
{
}

// Types 2 and 3 map to the registered and unregistered company in that order, the reverse of how
// the two columns stand in colunasCfop.
QString TdmCFOP::ColunaRequerente(int tipoRequerente)
{
    switch (tipoRequerente) {
    case 1: return QStringLiteral("TP_REQUERENTE_PF");
    case 2: return QStringLiteral("TP_REQUERENTE_PJ_INSCRITA");
    case 3: return QStringLiteral("TP_REQUERENTE_PJ_NAO_INSCRITA");
    case 4: return QStringLiteral("TP_REQUERENTE_PR");
    case 5: return QStringLiteral("TP_REQUERENTE_MEI");
    default: return QString();
    }
}

void TdmCFOP::FiltraCFOP(const TFiltroCFOP &filtro)
{
    cdsCFOP.fecha();
    // Values bound by an earlier filter must go, since the "1 = 0" statement names no parameters.
    cdsCFOP.limpaParametros();
    // The flag column comes from the fixed list above, never from the caller's
    // text; every chosen value is bound.
    const QString coluna = ColunaRequerente(filtro.tipoRequerente);
    // TP_NOTA holds one character: a code of more digits matches nothing
    // (and could not be bound to it).
    const bool notaValida = filtro.tipoNota && *filtro.tipoNota >= 0 && *filtro.tipoNota <= 9;
    QString condicao;
    if (coluna.isEmpty() || !filtro.naturezaOperacao || !notaValida) {
        // Same columns, no rows: the window's combo stays bound to a list.
        condicao = QStringLiteral("1 = 0");
    } else {
        // Type 2 with circulation 1, nature 5 and invoice type 1 selects rows with
        // TP_REQUERENTE_PJ_INSCRITA = 1, TP_CIRCULACAO = 1, SQ_TIPO_NAT_OPERACAO = 5, TP_NOTA =
        // '1' and no end date.
        condicao = coluna + QStringLiteral(" = 1 AND TP_CIRCULACAO = :TP_CIRCULACAO "
                                           "AND SQ_TIPO_NAT_OPERACAO = :SQ_TIPO_NAT_OPERACAO "
                                           "AND TP_NOTA = :TP_NOTA AND DT_FIM IS NULL");
        cdsCFOP.defineParametro(QStringLiteral("TP_CIRCULACAO"), filtro.tipoCirculacao);
        cdsCFOP.defineParametro(QStringLiteral("SQ_TIPO_NAT_OPERACAO"), *filtro.naturezaOperacao);
        // Bound as text, '1' rather than 1, to match the one-character column.
        cdsCFOP.defineParametro(QStringLiteral("TP_NOTA"), QString::number(*filtro.tipoNota));
    }
    cdsCFOP.defineSql(QStringLiteral("SELECT ") + colunasCfop + QStringLiteral(" FROM CFOP WHERE ") + condicao
                      + QStringLiteral(" ORDER BY COD_CFOP"));
    cdsCFOP.abre();
}

void TdmCFOP::AbreCFOPVigentes()
{
    cdsCFOP.fecha();
    cdsCFOP.limpaParametros();
    cdsCFOP.defineSql(QStringLiteral("SELECT A.*, (A.COD_CFOP ||' - '|| A.NATUREZA_OPERACAO) EXIBICAO "
                                     "FROM CFOP A WHERE A.DT_FIM IS NULL ORDER BY A.COD_CFOP"));
    cdsCFOP.abre();
}

TdmCFOP *dmCFOP() { return g_dmCFOP; }
void defineDmCFOP(TdmCFOP *dm) { g_dmCFOP = dm; }
