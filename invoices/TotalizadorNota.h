#pragma once
// TTotalizadorNota: the invoice's money written into its datasets. It reads
// the items of cdsItens_Nota and the header of cdsNotaFiscal, looks up the
// percentages of the stored rate keys, computes with vek::calculo and
// writes the results back (items posted one by one, header fields set in
// the header's open edit). Only here are totals recomputed.
#include "core/Money.h"
#include "platform/dataset/ConjuntoDados.h"
#include <functional>

namespace vek::calculo {
struct TotaisNota;
}

class TTotalizadorNota {
public:
    // The percentage (VLR_ALIQUOTA) of an ALIQUOTA_BC key; 0 for no row.
    using ConsultaAliquota = std::function<Money(int chave)>;

    TTotalizadorNota(vek::dataset::ConjuntoDados &nota, vek::dataset::ConjuntoDados &itens, ConsultaAliquota aliquota);
    // On the process's modules: dmNotaFiscal()->cdsNotaFiscal, dmItensNota()->cdsItens_Nota,
    // dmNotaFiscal()->ObtemAliquota.
    static TTotalizadorNota DoProcesso();

    // "Somar Frete à Nota?" holds "SIM".
    bool SomaFreteNota() const;

    // Base, ICMS and presumed credit of every item.
    void CalculaImpostosItens();
    // Everything: freight shares (zero when the freight is not added to the
    // invoice or the totals add up to zero), item taxes, header totals, ICMS
    // to pay, total of the invoice. Nothing while the header has no key or is
    // not being written. False when the credit certificate no longer fits under the
    // cap and became zero (the caller tells the user).
    bool AtualizaTotaisNota();
    // VLR_ICMS_RECOLHER with the cap re-applied; false when the certificate
    // was refused (it becomes zero).
    bool CalculaIcmsRecolher();
    void CalculaValorTotalNota();
    // VLR_ICMS_FRTE from the stored freight rate and credit keys.
    void CalculaIcmsFrete();
    // ITEM_NOTA 1..n in order, then the header's base, ICMS and credit sums
    // and the ICMS to pay.
    bool RenumeraItensETotaliza();
    // The header amounts of a new invoice.
    void ZeraValoresNota();

    // The sum of the item totals as the items tab shows it.
    QString TotalItensTexto() const { return m_totalItensTexto; }

    Money valorNota(const QString &campo) const;

private:
    struct Item;
    QList<Item> leItens() const;
    void calculaItens(bool comFrete);
    void defineNota(const QString &campo, Money valor);
    // The header's base, ICMS and presumed credit sums.
    void gravaSomasImpostos(const vek::calculo::TotaisNota &t);
    bool podeGravarNota() const;

    vek::dataset::ConjuntoDados &m_nota;
    vek::dataset::ConjuntoDados &m_itens;
    ConsultaAliquota m_aliquota;
    QString m_totalItensTexto;
};
