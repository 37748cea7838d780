#pragma once
// The money of an invoice: item total, freight share per item, ICMS base,
// ICMS and presumed credit per item, the header totals, the ICMS to pay with
// the credit-certificate cap, the total of the invoice and the ICMS on the
// freight. Pure functions on Money: the caller looks the percentages of the
// rate keys up (ALIQUOTA_BC) and passes them in, so nothing here touches the
// database or a window.
//
// Rounding, step by step (named so that nobody has to guess):
//   item total           quantity x unit value, two decimals, halves away
//   freight share        freight x item total / sum of totals, four decimals,
//                        halves to even (shares need not add up to the freight)
//   base                 (total + share) x (100 - reduction) / 100, two
//                        decimals; then the share of other expenses and
//                        insurance (transport service only) added at four
//                        decimals
//   ICMS, credit         two decimals, halves away
//   freight ICMS         G = freight x rate / 100 at four decimals (to even),
//                        then G - G x credit / 100 at two decimals
//   ICMS to pay          ICMS - credit - certificate, two decimals, never
//                        below zero (the certificate is capped first)
// With every item total zero there is nothing to spread: every share is zero.
#include "core/Money.h"
#include <QList>
#include <QString>

namespace vek::calculo {

inline const QString kNaturezaTransporte = QStringLiteral("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE");

// Fixed rows of ALIQUOTA_BC the rules force.
inline constexpr int kChaveAliquota = 52;
inline constexpr int kChaveReducao = 53;
inline constexpr int kChaveCredito = 54;

// Tax situations with no ICMS of their own (base, ICMS and credit are zero
// and the three rate choices are forced to the fixed rows).
bool CstSemTributacao(int cst);

// VLR_TOTAL_ITEM: zero unless quantity and unit value are both non-zero.
Money TotalItem(Money quantidade, Money valorUnitario);

// One item as the tax computation sees it: its total and freight share and
// the percentages of its three rate keys.
struct ItemImposto {
    Money total;
    Money frete;    // VLR_FRETE_ITEM
    int cst = 0;
    Money reducao;  // percentage of COD_BS_CALC_REDUZ_ITEM
    Money aliquota; // percentage of COD_ALIQ_ICMS_ITEM
    Money credito;  // percentage of COD_CRED_PRESUMIDO_ITEM
};

struct ImpostoItem {
    Money base;    // VLR_BS_CALC_REDUZ_ITEM
    Money icms;    // VLR_ALIQ_ICMS_ITEM
    Money credito; // VLR_CRED_PRESUMIDO_ITEM
    friend bool operator==(const ImpostoItem &, const ImpostoItem &) = default;
};

// Sum of the item totals.
Money SomaTotais(const QList<Money> &totais);

// Each item's share of `valor` by its total (freight, or other expenses
// with insurance): zero shares when nothing is to be spread or the totals add
// up to zero.
QList<Money> Rateia(Money valor, const QList<Money> &totais);

// VLR_FRETE_ITEM of every item: the freight spread by total when it is added
// to the invoice ("Somar Frete à Nota?" = "SIM"), zero otherwise.
QList<Money> RateiaFrete(Money frete, bool somaFreteNota, const QList<Money> &totais);

// Other expenses and insurance enter the bases only on a transport service.
Money DespesasBase(const QString &naturezaOperacao, Money outrasDespesas, Money seguro);

// Base, ICMS and credit of one item; `despesa` is the item's share of
// DespesasBase (see Rateia).
ImpostoItem CalculaImpostoItem(const ItemImposto &item, Money despesa = {});

// Base, ICMS and credit of every item, in order.
QList<ImpostoItem> CalculaImpostosItens(const QList<ItemImposto> &itens, Money despesasBase);

struct TotaisNota {
    Money produtos; // VLR_TOTAL_PROD_PREST
    Money base;     // VLR_BASE_CALC_ICMS_OPER_PREST
    Money icms;     // VLR_ICMS_OPER_PREST
    Money credito;  // VLR_CRED_PRES_PROD
};
TotaisNota SomaTotaisNota(const QList<ItemImposto> &itens, const QList<ImpostoItem> &impostos);

// The certificate may not exceed ICMS minus presumed credit (equal is fine);
// no certificate (zero) is always accepted.
bool CertificadoAceito(Money certificado, Money icms, Money credito);

struct IcmsRecolher {
    Money certificado; // VLR_CERTIF_CREDTO_PR as kept (zero when refused)
    Money valor;       // VLR_ICMS_RECOLHER
    bool recusado = false; // the certificate exceeded the cap and became zero
};
// The cap on the certificate applied, then the ICMS to pay (never negative).
IcmsRecolher CalculaIcmsRecolher(Money icms, Money credito, Money certificado);

// VLR_TOTAL_VEK: the products, plus the freight when it is added to the
// invoice. Insurance, other expenses and IPI never enter it.
Money TotalNota(Money totalProdutos, Money frete, bool somaFreteNota);

// VLR_ICMS_FRTE from the percentages of the stored freight rate and freight
// credit keys.
Money IcmsFrete(Money frete, Money aliquotaFrete, Money creditoFrete);

} // namespace vek::calculo
