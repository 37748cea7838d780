// The money of an invoice, rule by rule, with worked numbers.
#include "invoices/CalculoNota.h"

#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace vek::calculo;

namespace {

// Reads a decimal written with a comma, as "2,675". An empty text gives a default Money, while a
// text that cannot be read throws, so a mistyped row cannot pass for a zero amount.
Money m(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    const auto lido = Money::leTexto(texto);
    if (!lido)
        throw std::invalid_argument(texto.toStdString());
    return *lido;
}

// Amounts parted by semicolons, "100;200" giving two. Skipping empty parts makes an empty text an
// empty list; without it the text would split into one empty part and become an item of zero.
QList<Money> lista(const QString &textos)
{
    QList<Money> r;
    for (const QString &t : textos.split(u';', Qt::SkipEmptyParts))
        r << m(t);
    return r;
}

// Four decimals, so that a cut or a wrong tie shows.
QString t(Money v) { return v.formata(u"0.0000"); }

// The way back from `lista`, always at four decimals. An empty list joins to an empty text, which
// is what the row without items expects.
QString textos(const QList<Money> &valores)
{
    QStringList r;
    for (const Money &v : valores)
        r << t(v);
    return r.join(u';');
}

} // namespace

// Qt Test runs each `_data` method first and then its namesake once per row. Columns are matched
// by name and type only at run time, so a renamed or retyped column must change in both methods.
// Expected amounts are compared as text and must be written with all four decimals: "2,68" would
// not match "2,6800".
class TestCalculoNota : public QObject {
    Q_OBJECT

private slots:
    void totalItem_data()
    {
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("unitario");
        QTest::addColumn<QString>("total");
        QTest::newRow("meio centavo sobe") << u"1"_s << u"2,675"_s << u"2,6800"_s;
        // This row tells the tie rule: 0.005 goes up to 0.01, where a tie to the even cent would
        // give 0.00. The 2.675 above cannot tell them apart, since both rules give 2.68.
        QTest::newRow("meio centavo exato") << u"0,005"_s << u"1"_s << u"0,0100"_s;
        QTest::newRow("abaixo do meio") << u"1"_s << u"2,6749"_s << u"2,6700"_s;
        // 0.3333 x 3 = 0.9999, which rounds to 1.00.
        QTest::newRow("quatro casas") << u"0,3333"_s << u"3"_s << u"1,0000"_s;
        QTest::newRow("comum") << u"2,5"_s << u"10"_s << u"25,0000"_s;
        QTest::newRow("quantidade zero") << u"0"_s << u"10"_s << u"0,0000"_s;
        QTest::newRow("valor zero") << u"3"_s << u"0"_s << u"0,0000"_s;
    }
    void totalItem()
    {
        QFETCH(QString, quantidade);
        QFETCH(QString, unitario);
        QFETCH(QString, total);
        QCOMPARE(t(TotalItem(m(quantidade), m(unitario))), total);
    }

    void rateiaFrete_data()
    {
        QTest::addColumn<QString>("frete");
        QTest::addColumn<bool>("soma");
        QTest::addColumn<QString>("totais");
        QTest::addColumn<QString>("partes");
        // Four decimals each, not forced to add up to the freight.
        QTest::newRow("10 por tres iguais") << u"10"_s << true << u"100;100;100"_s
                                            << u"3,3333;3,3333;3,3333"_s;
        // 10 x 100 / 300 = 3.3333 and 10 x 200 / 300 = 6.6667.
        QTest::newRow("por peso") << u"10"_s << true << u"100;200"_s << u"3,3333;6,6667"_s;
        // A freight left out of the invoice total still yields one share per item, each zero, not
        // an empty list.
        QTest::newRow("nao soma a nota") << u"10"_s << false << u"100;200"_s << u"0,0000;0,0000"_s;
        // With no total to weigh by, the shares are zero instead of a division by zero.
        QTest::newRow("totais zero") << u"10"_s << true << u"0;0"_s << u"0,0000;0,0000"_s;
        QTest::newRow("frete zero") << u"0"_s << true << u"100;200"_s << u"0,0000;0,0000"_s;
        // Half of 0.0001 is 0.00005, a tie that goes down to the even 0.0000. The next row has
        // 0.00015 going up to the even 0.0002. Only the two together pin the rule, which differs
        // from the half-up of the item total.
        QTest::newRow("empate vai ao par (0)") << u"0,0001"_s << true << u"1;1"_s << u"0,0000;0,0000"_s;
        QTest::newRow("empate vai ao par (2)") << u"0,0003"_s << true << u"1;1"_s << u"0,0002;0,0002"_s;
        QTest::newRow("sem itens") << u"10"_s << true << QString() << QString();
    }
    void rateiaFrete()
    {
        QFETCH(QString, frete);
        QFETCH(bool, soma);
        QFETCH(QString, totais);
        QFETCH(QString, partes);
        // The shares are compared as one joined text, so their count and order are checked along
        // with the amounts.
        QCOMPARE(textos(RateiaFrete(m(frete), soma, lista(totais))), partes);
    }

    void impostoItem_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("frete");
        QTest::addColumn<int>("cst");
        QTest::addColumn<QString>("reducao");
        QTest::addColumn<QString>("aliquota");
        QTest::addColumn<QString>("credito");
        QTest::addColumn<QString>("despesa");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("icms");
        // The credit expected in money; the column "credito" is the percentage given as input.
        QTest::addColumn<QString>("valorCredito");
        // base = round2(1000 x 66.67 / 100) = 666.70; ICMS = round2(120.006).
        QTest::newRow("reducao 33,33 aliquota 18")
            << u"1000"_s << u"0"_s << 0 << u"33,33"_s << u"18"_s << u"0"_s << u"0"_s
            << u"666,7000"_s << u"120,0100"_s << u"0,0000"_s;
        // The credit is taken from the ICMS already rounded: 50% of 120.01 is 60.005, which goes
        // up to 60.01. From the unrounded 120.006 it would be 60.003 and end as 60.00.
        QTest::newRow("credito meio centavo")
            << u"1000"_s << u"0"_s << 0 << u"33,33"_s << u"18"_s << u"50"_s << u"0"_s
            << u"666,7000"_s << u"120,0100"_s << u"60,0100"_s;
        // The freight share enters the base before the two-decimal rounding.
        QTest::newRow("com parte do frete")
            << u"100"_s << u"3,3333"_s << 0 << u"0"_s << u"12"_s << u"20"_s << u"0"_s
            << u"103,3300"_s << u"12,4000"_s << u"2,4800"_s;
        // Other expenses are added after the rounding and keep four decimals.
        QTest::newRow("despesa depois do arredondamento")
            << u"100"_s << u"0"_s << 0 << u"0"_s << u"10"_s << u"0"_s << u"0,3333"_s
            << u"100,3333"_s << u"10,0300"_s << u"0,0000"_s;
        // Freight, credit and expenses are all filled in here, yet base, ICMS and credit must be
        // zero: under these codes not even the expense of 5 reaches the base.
        for (int cst : {30, 40, 41, 50, 51, 60})
            QTest::addRow("CST %d sem imposto", cst)
                << u"1000"_s << u"10"_s << cst << u"33,33"_s << u"18"_s << u"50"_s << u"5"_s
                << u"0,0000"_s << u"0,0000"_s << u"0,0000"_s;
        // 200 x 58.8235 / 100 = 117.647, so the base is 117.65; 17.5% of it is 20.58875, so the
        // ICMS is 20.59.
        QTest::newRow("CST 20 tributa") << u"200"_s << u"0"_s << 20 << u"41,1765"_s << u"17,5"_s << u"0"_s << u"0"_s
                                         << u"117,6500"_s << u"20,5900"_s << u"0,0000"_s;
    }
    void impostoItem()
    {
        QFETCH(QString, total);
        QFETCH(QString, frete);
        QFETCH(int, cst);
        QFETCH(QString, reducao);
        QFETCH(QString, aliquota);
        QFETCH(QString, credito);
        QFETCH(QString, despesa);
        const ImpostoItem r = CalculaImpostoItem(
            {.total = m(total), .frete = m(frete), .cst = cst, .reducao = m(reducao), .aliquota = m(aliquota),
             .credito = m(credito)},
            m(despesa));
        QTEST(t(r.base), "base");
        QTEST(t(r.icms), "icms");
        QTEST(t(r.credito), "valorCredito");
    }

    // Other expenses and insurance (30.00 + 20.00) enter the bases only on a
    // transport service, spread by item total.
    void despesasNasBases_data()
    {
        QTest::addColumn<QString>("natureza");
        QTest::addColumn<QString>("totais");
        QTest::addColumn<QString>("bases");
        QTest::newRow("venda") << u"VENDA"_s << u"100;200"_s << u"100,0000;200,0000"_s;
        // 50 spread over 300: the first item takes 16.6667 and the second 33.3333, added to their
        // totals.
        QTest::newRow("transporte") << kNaturezaTransporte << u"100;200"_s << u"116,6667;233,3333"_s;
        // Each share is 16.6667, so together they make 50.0001; the excess is not taken back from
        // any item.
        QTest::newRow("transporte tres iguais") << kNaturezaTransporte << u"100;100;100"_s
                                                << u"116,6667;116,6667;116,6667"_s;
        QTest::newRow("transporte totais zero") << kNaturezaTransporte << u"0;0"_s << u"0,0000;0,0000"_s;
    }
    void despesasNasBases()
    {
        QFETCH(QString, natureza);
        QFETCH(QString, totais);
        QList<ItemImposto> itens;
        for (const Money &v : lista(totais))
            itens << ItemImposto{.total = v, .aliquota = m(u"12"_s)};
        // The nature of the operation acts only here: the tax calculation below gets just the
        // amount to spread, which has to be zero for a sale.
        const Money d = DespesasBase(natureza, m(u"30"_s), m(u"20"_s));
        QList<Money> bases;
        for (const auto &i : CalculaImpostosItens(itens, d))
            bases << i.base;
        QTEST(textos(bases), "bases");
    }

    // The item under CST 40 counts in the products (1000 + 200 + 2.68) but adds nothing to the
    // base (666.70 + 2.68). The totals are sums of amounts already rounded item by item.
    void totaisNota()
    {
        const QList<ItemImposto> itens{{.total = m(u"1000"_s), .reducao = m(u"33,33"_s), .aliquota = m(u"18"_s), .credito = m(u"50"_s)},
                                       {.total = m(u"200"_s), .cst = 40, .aliquota = m(u"18"_s)},
                                       {.total = m(u"2,68"_s), .aliquota = m(u"7"_s)}};
        const TotaisNota tn = SomaTotaisNota(itens, CalculaImpostosItens(itens, Money()));
        QCOMPARE(t(tn.produtos), u"1202,6800"_s);
        QCOMPARE(t(tn.base), u"669,3800"_s);
        QCOMPARE(t(tn.icms), u"120,2000"_s); // 120.01 + 0 + 0.19 (2.68 x 7% = 0.1876)
        QCOMPARE(t(tn.credito), u"60,0100"_s);
    }

    void icmsRecolher_data()
    {
        QTest::addColumn<QString>("icms");
        QTest::addColumn<QString>("credito");
        QTest::addColumn<QString>("certificado");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mantido");
        QTest::addColumn<bool>("recusado");
        QTest::newRow("igual a diferenca") << u"100"_s << u"30"_s << u"70"_s << u"0,0000"_s << u"70,0000"_s << false;
        // The limit is 100 - 30 = 70. A certificate above it is refused whole, not cut down to 70,
        // so the full 70 stays due.
        QTest::newRow("um centavo acima") << u"100"_s << u"30"_s << u"70,01"_s << u"70,0000"_s << u"0,0000"_s << true;
        QTest::newRow("sem certificado") << u"100"_s << u"30"_s << u"0"_s << u"70,0000"_s << u"0,0000"_s << false;
        // 70 - 20.50 = 49.50 still due, with the certificate kept as given.
        QTest::newRow("abaixo") << u"100"_s << u"30"_s << u"20,5"_s << u"49,5000"_s << u"20,5000"_s << false;
        // Totals recomputed after an item went away: the certificate kept
        // from before no longer fits, so the cap applies again.
        QTest::newRow("totais menores depois") << u"50"_s << u"15"_s << u"70"_s << u"35,0000"_s << u"0,0000"_s << true;
        QTest::newRow("tudo zero") << u"0"_s << u"0"_s << u"0"_s << u"0,0000"_s << u"0,0000"_s << false;
        // No certificate is nothing to refuse, even with no ICMS left for it.
        QTest::newRow("crédito acima do ICMS, sem certificado") << u"10"_s << u"20"_s << u"0"_s << u"0,0000"_s
                                                                 << u"0,0000"_s << false;
        // The credit exceeds the ICMS, so the room for a certificate is nil and even one cent is
        // refused; the amount due stops at zero instead of going to -10.
        QTest::newRow("crédito acima do ICMS, com certificado") << u"10"_s << u"20"_s << u"0,01"_s << u"0,0000"_s
                                                                 << u"0,0000"_s << true;
    }
    void icmsRecolher()
    {
        QFETCH(QString, icms);
        QFETCH(QString, credito);
        QFETCH(QString, certificado);
        const IcmsRecolher r = CalculaIcmsRecolher(m(icms), m(credito), m(certificado));
        QTEST(t(r.valor), "valor");
        QTEST(t(r.certificado), "mantido");
        QTEST(r.recusado, "recusado");
        QVERIFY(r.valor.sinal() >= 0);
        // The separate check must agree with the calculation in every row. It takes the
        // certificate first, while `CalculaIcmsRecolher` takes it last; all three are Money, so a
        // swap would still compile.
        QCOMPARE(CertificadoAceito(m(certificado), m(icms), m(credito)), !r.recusado);
    }

    void totalNota_data()
    {
        QTest::addColumn<bool>("soma");
        QTest::addColumn<QString>("total");
        // The freight of 50 joins the products' 1000 only when the flag is set.
        QTest::newRow("SIM") << true << u"1050,0000"_s;
        QTest::newRow("NÃO") << false << u"1000,0000"_s;
    }
    void totalNota()
    {
        QFETCH(bool, soma);
        QTEST(t(TotalNota(m(u"1000"_s), m(u"50"_s), soma)), "total");
    }

    void icmsFrete_data()
    {
        QTest::addColumn<QString>("frete");
        QTest::addColumn<QString>("aliquota");
        QTest::addColumn<QString>("credito");
        QTest::addColumn<QString>("icms");
        QTest::newRow("sem credito") << u"100"_s << u"12"_s << u"0"_s << u"12,0000"_s;
        // The credit is a percentage of the ICMS, not of the freight: 12.00 less 20% of it, 2.40,
        // leaves 9.60.
        QTest::newRow("credito 20") << u"100"_s << u"12"_s << u"20"_s << u"9,6000"_s;
        // G = 5.6661 (four decimals), then 5.6661 - 0.56661 = 5.09949.
        QTest::newRow("arredonda no fim") << u"33,33"_s << u"17"_s << u"10"_s << u"5,1000"_s;
        // G = 0.0050 exactly: half a cent goes up at the end.
        QTest::newRow("meio centavo no fim") << u"0,5"_s << u"1"_s << u"0"_s << u"0,0100"_s;
        QTest::newRow("linhas fixas a zero") << u"250"_s << u"0"_s << u"0"_s << u"0,0000"_s;
        // G = 1.2060 (four decimals), half of it 0.603. G rounded to cents
        // first (1.21) would give 0.605 and 0.61 (a cent more on the DAE).
        QTest::newRow("sem centavos no meio") << u"10,05"_s << u"12"_s << u"50"_s << u"0,6000"_s;
    }
    void icmsFrete()
    {
        QFETCH(QString, frete);
        QFETCH(QString, aliquota);
        QFETCH(QString, credito);
        QTEST(t(IcmsFrete(m(frete), m(aliquota), m(credito))), "icms");
    }
};

// No application object is created, so a test added here cannot count on an event loop or on
// widgets.
QTEST_APPLESS_MAIN(TestCalculoNota)
#include "test_calculo_nota.moc"
