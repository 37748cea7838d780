/*
 * Turns item totals and percentages into the taxes and totals of an invoice, keeping no state
 * between calls. Rateia spreads an amount over the items; the freight shares must already sit in
 * ItemImposto::frete when CalculaImpostosItens runs, while the expenses are spread there. Its
 * results, in item order, go with the same items to SomaTotaisNota, whose ICMS and credit sums are
 * of the kind CalculaIcmsRecolher takes.
 */
#include "CalculoNota.h"

namespace vek::calculo {

namespace {
const Money kCem = Money::deEscalado(100 * Money::kFator);
} // namespace

bool CstSemTributacao(int cst)
{
    switch (cst) {
    case 30: case 40: case 41: case 50: case 51: case 60: return true;
    default: return false;
    }
}

Money TotalItem(Money quantidade, Money valorUnitario)
{
    if (quantidade.ehZero() || valorUnitario.ehZero())
        return {};
    return Money::multiplica2(quantidade, valorUnitario);
}

Money SomaTotais(const QList<Money> &totais)
{
    Money s;
    for (const Money &t : totais)
        s += t;
    return s;
}

QList<Money> Rateia(Money valor, const QList<Money> &totais)
{
    QList<Money> partes(totais.size());
    const Money soma = SomaTotais(totais);
    // The sum is the divisor of each share, so a zero sum has to leave here, with the list still
    // zero-filled and as long as `totais`.
    if (valor.ehZero() || soma.ehZero())
        return partes;
    // Each share is rounded on its own: 100 over three equal totals gives 33.3333 each, 99.9999
    // together.
    for (qsizetype i = 0; i < totais.size(); ++i)
        partes[i] = valor.rateio(totais[i], soma);
    return partes;
}

QList<Money> RateiaFrete(Money frete, bool somaFreteNota, const QList<Money> &totais)
{
    if (!somaFreteNota)
        return QList<Money>(totais.size());
    return Rateia(frete, totais);
}

Money DespesasBase(const QString &naturezaOperacao, Money outrasDespesas, Money seguro)
{
    if (naturezaOperacao != kNaturezaTransporte)
        return {};
    return outrasDespesas + seguro;
}

ImpostoItem CalculaImpostoItem(const ItemImposto &item, Money despesa)
{
    ImpostoItem r;
    // The expense share is added after the reduction and is not reduced itself: total 1000,
    // freight 100, reduction 20 and expense 10 give 1100 x 80% + 10 = 890. An untaxed item keeps a
    // zero base, which makes its ICMS and credit zero below.
    if (!CstSemTributacao(item.cst))
        r.base = (item.total + item.frete).percentual2(kCem - item.reducao) + despesa;
    r.icms = r.base.percentual2(item.aliquota);
    r.credito = r.icms.percentual2(item.credito);
    return r;
}

QList<ImpostoItem> CalculaImpostosItens(const QList<ItemImposto> &itens, Money despesasBase)
{
    QList<Money> totais;
    totais.reserve(itens.size());
    for (const auto &i : itens)
        totais << i.total;
    const QList<Money> despesas = Rateia(despesasBase, totais);
    QList<ImpostoItem> r;
    r.reserve(itens.size());
    for (qsizetype i = 0; i < itens.size(); ++i)
        r << CalculaImpostoItem(itens[i], despesas[i]);
    return r;
}

TotaisNota SomaTotaisNota(const QList<ItemImposto> &itens, const QList<ImpostoItem> &impostos)
{
    TotaisNota t;
    for (const auto &i : itens)
        t.produtos += i.total;
    for (const auto &i : impostos) {
        t.base += i.base;
        t.icms += i.icms;
        t.credito += i.credito;
    }
    return t;
}

bool CertificadoAceito(Money certificado, Money icms, Money credito)
{
    // No certificate is nothing to refuse, even when the credit leaves no
    // ICMS to set it against.
    return certificado.sinal() <= 0 || certificado <= icms - credito;
}

IcmsRecolher CalculaIcmsRecolher(Money icms, Money credito, Money certificado)
{
    IcmsRecolher r;
    r.certificado = certificado;
    // With ICMS 100 and credit 30 the cap is 70: a certificate of 80 is refused whole, not cut
    // down to 70, and 70 is left to pay.
    if (!CertificadoAceito(certificado, icms, credito)) {
        r.certificado = Money();
        r.recusado = true;
    }
    r.valor = (icms - credito - r.certificado).arredondado2();
    if (r.valor.sinal() < 0)
        r.valor = Money();
    return r;
}

Money TotalNota(Money totalProdutos, Money frete, bool somaFreteNota)
{
    return somaFreteNota ? totalProdutos + frete : totalProdutos;
}

Money IcmsFrete(Money frete, Money aliquotaFrete, Money creditoFrete)
{
    // Freight 200 at 12% gives 24; a credit of 20 leaves 80% of that, 19.20.
    const Money g = frete.percentual(aliquotaFrete);
    return g.percentual2(kCem - creditoFrete);
}

} // namespace vek::calculo
