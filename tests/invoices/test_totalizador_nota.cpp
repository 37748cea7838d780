// The invoice's money written into its datasets on a real database: rates
// looked up by the items' stored keys, freight shares, header totals, the
// certificate cap on every recompute, the freight ICMS from the stored keys,
// renumbering after a delete.
#include "AmbienteNotas.h"
#include "invoices/TotalizadorNota.h"
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testes;
using vek::db::Valor;

namespace {

Money m(const QString &t) { return *Money::leTexto(t); }

struct Rascunho {
    AmbienteNotas a;
    TTotalizadorNota total = TTotalizadorNota::DoProcesso();
    QString sq = DadosTeste::novoGuid();

    explicit Rascunho(const QString &natureza = u"VENDA"_s)
    {
        // Percentages the sample data does not carry.
        a.d->executa(u"INSERT INTO ALIQUOTA_BC (SQ_ALIQUOTA_BC, ESPECIE, VLR_ALIQUOTA) VALUES (901, 'B', 33.33)"_s);
        a.d->executa(u"INSERT INTO ALIQUOTA_BC (SQ_ALIQUOTA_BC, ESPECIE, VLR_ALIQUOTA) VALUES (902, 'A', 18)"_s);
        a.nf.AbreNotasEmitente();
        a.nf.cdsNotaFiscal.anexa();
        a.nf.cdsNotaFiscal.defineValor(u"SQ_NOTA_FISCAL"_s, sq);
        a.nf.cdsNotaFiscal.defineValor(u"NATUREZA_OPER"_s, natureza);
        total.ZeraValoresNota();
        a.nf.cdsNotaFiscal.defineValor(u"SOMAR_FRETE_TOTAL_NOTA"_s, u"NÃO"_s);
        a.itens.FiltraItensNota({}, {}, sq, 2);
    }
    void item(const QString &valor, int cst = 0, int reducao = 53, int aliquota = 2, int credito = 54)
    {
        auto &c = a.itens.cdsItens_Nota;
        c.anexa();
        a.itens.PreparaNovoItem(sq);
        c.defineValor(u"COD_GRUPO"_s, 1);
        c.defineValor(u"DESC_ITEM"_s, u"PRODUTO %1"_s.arg(c.quantidade()));
        c.defineValor(u"COD_ORIGEM"_s, 0);
        c.defineValor(u"SIGLA_UND"_s, u"UN"_s);
        c.defineValor(u"QUANTIDADE_ITEM"_s, Money::deInteiro(1).paraValor());
        c.defineValor(u"VLR_UNIT_ITEM"_s, m(valor).paraValor());
        c.defineValor(u"VLR_TOTAL_ITEM"_s, m(valor).paraValor());
        c.defineValor(u"COD_CST"_s, cst);
        c.defineValor(u"COD_BS_CALC_REDUZ_ITEM"_s, reducao);
        c.defineValor(u"COD_ALIQ_ICMS_ITEM"_s, aliquota);
        c.defineValor(u"COD_CRED_PRESUMIDO_ITEM"_s, credito);
        for (const auto &f : {u"VLR_BS_CALC_REDUZ_ITEM"_s, u"VLR_ALIQ_ICMS_ITEM"_s, u"VLR_CRED_PRESUMIDO_ITEM"_s,
                              u"VLR_FRETE_ITEM"_s})
            c.defineValor(f, Money().paraValor());
        c.defineValor(u"URXCRC"_s, u"0"_s);
        c.grava();
    }
    void nota(const QString &campo, const Valor &v) { a.nf.cdsNotaFiscal.defineValor(campo, v); }
    QString nota(const QString &campo) const { return Money::deValor(a.nf.cdsNotaFiscal.valor(campo)).formata(u"0.0000"); }
    QStringList itens(const QString &campo) const
    {
        QStringList r;
        const auto &c = a.itens.cdsItens_Nota;
        for (int p = 0; p < c.quantidade(); ++p)
            r << Money::deValor(c.valorEm(p, c.campo(campo))).formata(u"0.0000");
        return r;
    }
};

} // namespace

class TestTotalizadorNota : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Freight 10.00 added to the invoice over three equal items: 3.3333
    // each, entering the bases (12 %).
    void freteSomadoANota()
    {
        Rascunho r;
        r.item(u"100"_s);
        r.item(u"100"_s);
        r.item(u"100"_s);
        r.nota(u"VLR_FRETE"_s, m(u"10"_s).paraValor());
        r.nota(u"SOMAR_FRETE_TOTAL_NOTA"_s, u"SIM"_s);
        QVERIFY(r.total.AtualizaTotaisNota());
        QCOMPARE(r.itens(u"VLR_FRETE_ITEM"_s), QStringList(3, u"3,3333"_s));
        QCOMPARE(r.itens(u"VLR_BS_CALC_REDUZ_ITEM"_s), QStringList(3, u"103,3300"_s));
        QCOMPARE(r.itens(u"VLR_ALIQ_ICMS_ITEM"_s), QStringList(3, u"12,4000"_s));
        QCOMPARE(r.nota(u"VLR_TOTAL_PROD_PREST"_s), u"300,0000"_s);
        QCOMPARE(r.nota(u"VLR_BASE_CALC_ICMS_OPER_PREST"_s), u"309,9900"_s);
        QCOMPARE(r.nota(u"VLR_ICMS_OPER_PREST"_s), u"37,2000"_s);
        QCOMPARE(r.nota(u"VLR_ICMS_RECOLHER"_s), u"37,2000"_s);
        QCOMPARE(r.nota(u"VLR_TOTAL_VEK"_s), u"310,0000"_s);
        QCOMPARE(r.total.TotalItensTexto(), u"300,0000"_s);

        // Not added: no shares, no freight in the total.
        r.nota(u"SOMAR_FRETE_TOTAL_NOTA"_s, u"NÃO"_s);
        QVERIFY(r.total.AtualizaTotaisNota());
        QCOMPARE(r.itens(u"VLR_FRETE_ITEM"_s), QStringList(3, u"0,0000"_s));
        QCOMPARE(r.nota(u"VLR_TOTAL_VEK"_s), u"300,0000"_s);
    }

    // The rates come from each item's stored keys; CST 40 has no tax.
    void aliquotasPorChave()
    {
        Rascunho r;
        r.item(u"1000"_s, 0, 901, 902, 54);
        r.item(u"500"_s, 40, 901, 902, 54);
        QVERIFY(r.total.AtualizaTotaisNota());
        QCOMPARE(r.itens(u"VLR_BS_CALC_REDUZ_ITEM"_s), (QStringList{u"666,7000"_s, u"0,0000"_s}));
        QCOMPARE(r.itens(u"VLR_ALIQ_ICMS_ITEM"_s), (QStringList{u"120,0100"_s, u"0,0000"_s}));
        QCOMPARE(r.nota(u"VLR_ICMS_OPER_PREST"_s), u"120,0100"_s);
    }

    // A certificate that fitted before no longer does once the ICMS
    // shrinks: it becomes 0 and the ICMS to pay never goes negative.
    void tetoCertificadoReaplicado()
    {
        Rascunho r;
        r.item(u"1000"_s, 0, 901, 902, 54);
        QVERIFY(r.total.AtualizaTotaisNota());
        r.nota(u"VLR_CERTIF_CREDTO_PR"_s, m(u"120,01"_s).paraValor());
        QVERIFY(r.total.CalculaIcmsRecolher());
        QCOMPARE(r.nota(u"VLR_ICMS_RECOLHER"_s), u"0,0000"_s);

        auto &c = r.a.itens.cdsItens_Nota;
        c.primeiro();
        c.edita();
        c.defineValor(u"VLR_TOTAL_ITEM"_s, m(u"500"_s).paraValor());
        c.grava();
        QVERIFY(!r.total.AtualizaTotaisNota());
        QCOMPARE(r.nota(u"VLR_CERTIF_CREDTO_PR"_s), u"0,0000"_s);
        QCOMPARE(r.nota(u"VLR_ICMS_RECOLHER"_s), r.nota(u"VLR_ICMS_OPER_PREST"_s));
        QVERIFY(Money::deValor(r.a.nf.cdsNotaFiscal.valor(u"VLR_ICMS_RECOLHER"_s)).sinal() > 0);
    }

    // Every item total zero: nothing to spread, no error, zero shares.
    void totaisZero()
    {
        Rascunho r(u"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"_s);
        r.item(u"0"_s);
        r.item(u"0"_s);
        r.nota(u"VLR_FRETE"_s, m(u"10"_s).paraValor());
        r.nota(u"VLR_SEGURO"_s, m(u"20"_s).paraValor());
        r.nota(u"SOMAR_FRETE_TOTAL_NOTA"_s, u"SIM"_s);
        QVERIFY(r.total.AtualizaTotaisNota());
        QCOMPARE(r.itens(u"VLR_FRETE_ITEM"_s), QStringList(2, u"0,0000"_s));
        QCOMPARE(r.itens(u"VLR_BS_CALC_REDUZ_ITEM"_s), QStringList(2, u"0,0000"_s));
        QCOMPARE(r.nota(u"VLR_TOTAL_VEK"_s), u"10,0000"_s);
    }

    // The freight ICMS uses the keys stored in the header (12 % less a
    // 20 % credit), whatever list row a combo may be on.
    void icmsFretePelasChaves()
    {
        Rascunho r;
        r.nota(u"VLR_FRETE"_s, m(u"100"_s).paraValor());
        r.nota(u"VLR_ALIQ_FRETE"_s, 2);
        r.nota(u"VLR_CREDTO_PRES"_s, 31);
        r.total.CalculaIcmsFrete();
        QCOMPARE(r.nota(u"VLR_ICMS_FRTE"_s), u"9,6000"_s);
        r.nota(u"VLR_ALIQ_FRETE"_s, 52); // the fixed row: 0 %
        r.total.CalculaIcmsFrete();
        QCOMPARE(r.nota(u"VLR_ICMS_FRTE"_s), u"0,0000"_s);
    }

    // Deleting the second of three items renumbers the third to 2.
    void renumera()
    {
        Rascunho r;
        r.item(u"100"_s);
        r.item(u"200"_s);
        r.item(u"300"_s);
        QVERIFY(r.total.AtualizaTotaisNota());
        auto &c = r.a.itens.cdsItens_Nota;
        c.vaiPara(1);
        c.exclui();
        QVERIFY(r.total.RenumeraItensETotaliza());
        QCOMPARE(c.quantidade(), 2);
        QCOMPARE(c.valorEm(0, c.campo(u"ITEM_NOTA"_s)).inteiro(), 1);
        QCOMPARE(c.valorEm(1, c.campo(u"ITEM_NOTA"_s)).inteiro(), 2);
        QCOMPARE(c.valorEm(1, c.campo(u"DESC_ITEM"_s)).texto(), u"PRODUTO 3"_s);
        QCOMPARE(r.nota(u"VLR_ICMS_OPER_PREST"_s), u"48,0000"_s);
        QCOMPARE(r.total.TotalItensTexto(), u"400,00"_s);
        // Nothing reached the items table: the items stay with the draft.
        QCOMPARE(r.a.conta(u"NF_ITENS_NOTA"_s), 0);
    }
};

QTEST_MAIN(TestTotalizadorNota)
#include "test_totalizador_nota.moc"
