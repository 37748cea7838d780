// The item store on a real database: numbering of new items, the
// completeness test, insert-or-rewrite, the number stamp, the checksums
// (a failing row is skipped), deletion, the placeholder item, the recovery
// working file, and the restore from a backup packet.
#include "AmbienteNotas.h"
#include "core/BackupTabelas.h"
#include <QFile>
#include <QTest>

using namespace vek;
using namespace testes;

namespace {

// Fills the working set's current row with a complete item.
void preencheItem(dataset::ConjuntoDados &cds, const QString &descricao)
{
    // The amounts written below are non-zero on purpose: ItemIncompleto treats a zero quantity or
    // unit price as missing, so a zero here would make the "completo" row of the data table fail.
    cds.defineValor("COD_GRUPO", 1);
    cds.defineValor("DESC_ITEM", descricao);
    cds.defineValor("COD_ORIGEM", 0);
    cds.defineValor("SIGLA_UND", "UN");
    // Decimal{25000, 4} is the scaled integer 25000 with four decimal places, that is 2.5000.
    for (const char *c : {"QUANTIDADE_ITEM", "VLR_UNIT_ITEM", "VLR_TOTAL_ITEM", "VLR_ALIQ_ICMS_ITEM",
                          "VLR_BS_CALC_REDUZ_ITEM", "VLR_CRED_PRESUMIDO_ITEM"})
        cds.defineValor(QLatin1String(c), db::Decimal{25000, 4});
    for (const char *c : {"COD_CST", "COD_ALIQ_ICMS_ITEM", "COD_BS_CALC_REDUZ_ITEM", "COD_CRED_PRESUMIDO_ITEM"})
        cds.defineValor(QLatin1String(c), 1);
}

} // namespace

// Qt Test calls the private slots one after another. Each test that needs data builds its own
// AmbienteNotas, and absolute counts such as conta("NF_ITENS_NOTA") == 1 hold only if the item
// table starts empty for that test, so sharing one environment between tests would break them.
class TestItens : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test function, so the engine is prepared before any
    // AmbienteNotas is built.
    void initTestCase() { preparaMotorTestes(); }

    // The next number is the highest in use + 1: after a deletion the row
    // count would repeat a number another row still has.
    void numeracao()
    {
        AmbienteNotas a;
        // The header gets three items, numbered 1 to 3, which is the starting point for both
        // numbering checks.
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "", .status = 4, .itens = 3});
        auto &cds = a.itens.cdsItens_Nota;
        a.itens.FiltraItensNota(QString(), QString(), sq, 2);
        QCOMPARE(cds.quantidade(), 3);
        cds.anexa();
        // The appended row must already be current, because PreparaNovoItem fills the number and
        // the invoice key into it. With 1, 2 and 3 in use it gives 4.
        a.itens.PreparaNovoItem(sq);
        QCOMPARE(cds.valor("ITEM_NOTA").inteiro(), 4);
        QCOMPARE(cds.valor("SQ_NOTA_FISCAL").texto(), sq);
        // Drops the unsaved row, so the second half starts again from the three stored items.
        cds.cancela();

        // Removing the middle item separates the two ways of numbering: 1 and 3 remain, so the
        // highest plus one is 4, while the count plus one would be 3 and collide with the last
        // row.
        QVERIFY(cds.localiza("ITEM_NOTA", 2));
        cds.exclui();
        cds.anexa();
        a.itens.PreparaNovoItem(sq);
        QCOMPARE(cds.valor("ITEM_NOTA").inteiro(), 4);
        preencheItem(cds, "NOVO");
        cds.grava();
        // The deletion and the new row are both still pending in the working set; this call sends
        // them to the table, which the SELECT below reads directly.
        cds.aplicaAtualizacoes();
        QCOMPARE(a.d->coluna("SELECT ITEM_NOTA FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ ORDER BY ITEM_NOTA", {{"SQ", sq}}),
                 (QStringList{"1", "3", "4"}));
        // Labels as the issue check shows them.
        QCOMPARE(cds.campo("SIGLA_UND").rotulo, QStringLiteral("UNIDADE DE MEDIDA - (PRODUTO / SERVIÇO) "));
        // The two tags differ by field: 0 for the item number, 2 for a field the user has to
        // choose.
        QCOMPARE(cds.campo("ITEM_NOTA").tag, 0);
        QCOMPARE(cds.campo("COD_CST").tag, 2);
    }

    // Each row names one field to overwrite in an otherwise complete item, the value to put there
    // and the expected answer. An empty field name leaves the item complete, QVariant() stands for
    // null and QVariant(0) for a real zero.
    void itemIncompleto_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<bool>("incompleto");
        QTest::newRow("completo") << "" << QVariant() << false;
        QTest::newRow("quantidade zero") << "QUANTIDADE_ITEM" << QVariant(0) << true;
        QTest::newRow("valor unitário zero") << "VLR_UNIT_ITEM" << QVariant(0) << true;
        QTest::newRow("sem grupo") << "COD_GRUPO" << QVariant() << true;
        QTest::newRow("sem unidade") << "SIGLA_UND" << QVariant() << true;
        QTest::newRow("sem crédito presumido") << "COD_CRED_PRESUMIDO_ITEM" << QVariant() << true;
        // Shows that the zero test covers quantity and unit price but not the total: the same
        // value that fails the rows above is accepted here.
        QTest::newRow("total zero não conta") << "VLR_TOTAL_ITEM" << QVariant(0) << false;
    }
    void itemIncompleto()
    {
        QFETCH(QString, campo);
        QFETCH(QVariant, valor);
        QFETCH(bool, incompleto);
        AmbienteNotas a;
        auto &cds = a.itens.cdsItens_Nota;
        // No invoice has this key, so the filter opens the working set without rows, and the item
        // appended next is the only one.
        a.itens.FiltraItensNota(QString(), QString(), "SEM-NOTA", 2);
        cds.anexa();
        preencheItem(cds, "ITEM");
        // Overwriting comes after the full fill, so the result depends on this one field alone.
        if (!campo.isEmpty())
            cds.defineValor(campo, db::Valor::deVariant(valor));
        QCOMPARE(a.itens.ItemIncompleto(), incompleto);
    }

    void insereOuReescreve()
    {
        AmbienteNotas a;
        const QString sq = DadosTeste::novoGuid();
        TItensNota i = item(1);
        i.setSqNotaFiscal(sq);
        // InsereItemNota returns true for both the insert and the rewrite, so the row count and
        // the stored quantity below are what tell the two apart.
        QVERIFY(!a.itens.ExisteItemNota(i));
        QVERIFY(a.itens.InsereItemNota(i));
        QVERIFY(a.itens.ExisteItemNota(i));
        i.setQuantidadeItem(Money::deInteiro(7));
        QVERIFY(a.itens.InsereItemNota(i)); // same identity: rewritten
        QCOMPARE(a.conta("NF_ITENS_NOTA"), 1);
        // A quantity of 7 read at four decimals is the scaled integer 70000, which proves the
        // second call changed the stored row instead of leaving it as it was.
        QCOMPARE(a.valor("SELECT QUANTIDADE_ITEM FROM NF_ITENS_NOTA").decimal(4).escalado, 70000);

        a.itens.AtualizaNumeroItens(sq, "000000020", "1");
        QCOMPARE(a.valor("SELECT NUMERO_NOTA || '/' || SERIE_NOTA FROM NF_ITENS_NOTA").texto(), QStringLiteral("000000020/1"));
    }

    // Each item of the number gets the checksum of its own columns; a row
    // whose update fails is logged and the others still get theirs.
    void checksums()
    {
        AmbienteNotas a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000030", .itens = 3});
        // A second emitter's invoice shares the number and series. GravaURXCRCItens receives only
        // those two, so its item is expected to get a checksum as well.
        const QString outra = a.d->nota({.codEmitente = a.outro, .numero = "000000030", .itens = 1});
        // The condition names both the item number and the invoice key, so just one of the four
        // rows refuses the update. Item 3 comes after it and shows that the loop goes on.
        a.falhaQuando("NF_ITENS_NOTA", "BEFORE UPDATE", "NEW.ITEM_NOTA = 2 AND NEW.SQ_NOTA_FISCAL = '" + sq + "'");
        a.itens.GravaURXCRCItens("000000030", "1");

        const QString porItem = "SELECT * FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = :I";
        QVERIFY(a.crcValido(porItem, {{"SQ", sq}, {"I", 1}}));
        QVERIFY(a.crcValido(porItem, {{"SQ", sq}, {"I", 3}}));
        QVERIFY(a.crcValido(porItem, {{"SQ", outra}, {"I", 1}}));
        QVERIFY(a.valor("SELECT URXCRC FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = 2", {{"SQ", sq}}).ehNulo());
        QVERIFY(a.log().contains("{1C38C3E3-E757-4277-BFFA-35BD7B26B677}"));
        const auto crc1 = a.valor("SELECT URXCRC FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = 1", {{"SQ", sq}});
        const auto crc3 = a.valor("SELECT URXCRC FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = 3", {{"SQ", sq}});
        // Items of the same invoice must end with different checksums; equal ones would mean a
        // value was reused between rows instead of computed from each row's own columns.
        QVERIFY(crc1.texto() != crc3.texto());
    }

    void exclusoes()
    {
        AmbienteNotas a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000040", .itens = 2});
        QVERIFY(a.itens.ExcluiItensNota(sq));
        QCOMPARE(a.conta("NF_ITENS_NOTA"), 0);
        // The first call emptied the invoice, so a second one finds nothing to delete, returns
        // false and logs the message checked next.
        QVERIFY(!a.itens.ExcluiItensNota(sq));
        QVERIFY(a.log().contains("[{0E696A2C-F992-4D08-A34B-8A1F72DCC36B}] Falha ao Deletar / Ou não existe registro "
                                 "NF_ITENS_NOTA de SQ: "
                                 + sq));

        // Only items of an existing header are deleted by the guarded form.
        const QString orfa = DadosTeste::novoGuid();
        TItensNota i = item(1);
        i.setSqNotaFiscal(orfa);
        a.itens.InsereItemNota(i);
        // The item has no header row, so the guarded form must leave it. The count of 1 is this
        // orphan, since the first invoice's items are already gone.
        a.itens.ExcluiItensNotaExistente(orfa);
        QCOMPARE(a.conta("NF_ITENS_NOTA"), 1);
        const QString comItens = a.d->nota({.codEmitente = a.emi, .numero = "000000041", .itens = 2});
        a.itens.ExcluiItensNotaExistente(comItens);
        // The count is limited to this key because the orphan item is still in the table.
        QCOMPARE(a.conta("NF_ITENS_NOTA", "SQ_NOTA_FISCAL = '" + comItens + "'"), 0);
    }

    void itemInvalido()
    {
        AmbienteNotas a;
        a.itens.InsereItemInvalido("000000050");
        // The placeholder's key is a constant prefix of X groups followed by the invoice number,
        // so it can be recognised and traced to its number without a real header.
        QCOMPARE(a.valor("SELECT SQ_NOTA_FISCAL || '|' || COD_GRUPO || '|' || COD_ORIGEM || '|' || DESC_ITEM "
                         "FROM NF_ITENS_NOTA")
                     .texto(),
                 QStringLiteral("XXXXXXXX-XXXX-XXXX-XXXX-000000050|1|1|[ITEM NOTA] INVÁLIDO"));
    }

    // The copies of an invoice's items live in the working set and the
    // working file, not in the table; loading the file brings them back and
    // removes it.
    void arquivoDeRecuperacao()
    {
        AmbienteNotas a;
        a.d->nota({.codEmitente = a.emi, .numero = "000000060", .itens = 2});
        a.d->nota({.codEmitente = a.outro, .numero = "000000060", .itens = 3}); // another emitter's
        // Items as the program stores them: every amount filled.
        a.d->executa("UPDATE NF_ITENS_NOTA SET VLR_ALIQ_ICMS_ITEM = 0, VLR_BS_CALC_REDUZ_ITEM = 0, "
                     "VLR_CRED_PRESUMIDO_ITEM = 0");
        const QString nova = DadosTeste::novoGuid();
        // The copy is asked for by number, which two emitters share here. The expected two rows,
        // not three or five, show that only the environment's own emitter is taken.
        a.itens.CopiaItensRecuperacao("000000060", nova);

        QCOMPARE(a.conta("NF_ITENS_NOTA", "SQ_NOTA_FISCAL = '" + nova + "'"), 0);
        QVERIFY(QFile::exists(TdmItensNota::ArquivoTemporario()));
        QVERIFY(TdmItensNota::ArquivoTemporario().startsWith(a.p.pasta() + "/Dados/"));
        auto &cds = a.itens.cdsItens_Nota;
        QCOMPARE(cds.quantidade(), 2);

        // Closing the set discards its rows, so what is counted after loading can only have come
        // from the file.
        cds.fecha();
        QVERIFY(a.itens.CarregaItensTemporarios());
        QVERIFY(!QFile::exists(TdmItensNota::ArquivoTemporario()));
        QCOMPARE(cds.quantidade(), 2);
        const QList<TItensNota> itens = a.itens.ListaItensNota();
        QCOMPARE(itens.size(), 2);
        QCOMPARE(itens[1].SqNotaFiscal(), nova);
        QCOMPARE(itens[1].ItemNota(), 2);
        QCOMPARE(itens[1].DescItem(), QStringLiteral("PRODUTO 2 DE TESTE"));
        // The copies carry the new key but no invoice number.
        QVERIFY(itens[1].NumeroNota().isEmpty());
        QCOMPARE(itens[0].VlrUnitItem(), Money::deInteiro(10));
        // The first load removed the file, so a second one has nothing to read and returns false.
        QVERIFY(!a.itens.CarregaItensTemporarios());
    }

    // An item is restored with its exact amounts when its invoice exists and
    // is valid, and gets a fresh checksum whatever digest it brings (one of
    // a digest's form but wrong, one longer than the column).
    void restauracao()
    {
        AmbienteNotas a;
        // Both headers are created without items, so every row counted at the end was put there by
        // the restore.
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000070", .itens = 0});
        const QString substituta = "XXXXXXXX-XXXX-XXXX-XXXX-000000071";
        a.d->nota({.codEmitente = a.emi, .numero = "000000071", .status = 7, .itens = 0, .chave = substituta});
        auto linha = [](const QString &chave, const QString &numero, int item, const QString &crc) {
            return LinhaPacote{{"SQ_NOTA_FISCAL", chave}, {"NUMERO_NOTA", numero}, {"SERIE_NOTA", "1"}, {"ITEM_NOTA", item},
                               {"COD_GRUPO", 1}, {"DESC_ITEM", "ARROZ"}, {"COD_ORIGEM", 0}, {"SIGLA_UND", "KG"},
                               {"QUANTIDADE_ITEM", db::Decimal{25000, 4}}, {"VLR_UNIT_ITEM", db::Decimal{31234, 4}},
                               {"URXCRC", crc}};
        };
        packet::Pacote pacote;
        pacote.tabela = "NF_ITENS_NOTA";
        // Six rows, of which three must survive: items 1, 3 and 4 of the valid invoice. The others
        // are turned away for a header with a placeholder key and status 7, for a key with no
        // header, and for an empty invoice number.
        const LinhasPacote linhas{linha(sq, "000000070", 1, "ADULTERADO"), linha(sq, "000000070", 3, QString(40, 'A')),
                                  linha(sq, "000000070", 4, QString(300, 'F')), linha(substituta, "000000071", 1, ""),
                                  linha(DadosTeste::novoGuid(), "000000072", 1, ""), linha(sq, "", 2, "")};
        // The columns are taken from the first row, which works because the lambda gives every row
        // the same names. All start as text and the numeric ones are retyped below.
        for (const auto &[nome, valor] : linhas[0].pares())
            pacote.colunas.append({.nome = nome, .tipo = db::Tipo::VarChar});
        for (auto &c : pacote.colunas) {
            // The amounts need their scale declared for 2.5000 and 3.1234 to come back as exactly
            // 25000 and 31234.
            if (c.nome == "QUANTIDADE_ITEM" || c.nome == "VLR_UNIT_ITEM")
                c = {.nome = c.nome, .tipo = db::Tipo::Numeric, .tamanho = 8, .escala = 4};
            else if (c.nome == "ITEM_NOTA" || c.nome == "COD_GRUPO" || c.nome == "COD_ORIGEM")
                c.tipo = db::Tipo::Integer;
        }
        for (const LinhaPacote &l : linhas) {
            QList<db::Valor> v;
            // Values in a packet row are matched to columns by position, so they are collected in
            // the order of pacote.colunas.
            for (const auto &c : pacote.colunas)
                v << l.value(c.nome);
            pacote.linhas << v;
        }
        const QString arquivo = a.p.pasta() + "/Itens_Nota.xml";
        pacote.grava(arquivo);
        const auto registro = backup::TabelaRegistrada("Itens_Nota");
        QVERIFY(registro.has_value());
        QVERIFY(registro->restaura(arquivo));

        QCOMPARE(a.conta("NF_ITENS_NOTA"), 3);
        // Filtering by item number alone is enough, because the other rows numbered 1 were
        // rejected.
        QCOMPARE(a.valor("SELECT QUANTIDADE_ITEM FROM NF_ITENS_NOTA WHERE ITEM_NOTA = 1").decimal(4).escalado, 25000);
        QCOMPARE(a.valor("SELECT VLR_UNIT_ITEM FROM NF_ITENS_NOTA WHERE ITEM_NOTA = 1").decimal(4).escalado, 31234);
        for (int item : {1, 3, 4})
            QVERIFY2(a.crcValido("SELECT * FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = :I",
                                 {{"SQ", sq}, {"I", item}}),
                     qPrintable(QString::number(item)));
    }
};

// Supplies main() for this test program. The class with Q_OBJECT is declared in a .cpp file, so
// the generated moc code has to be included after it.
QTEST_MAIN(TestItens)
#include "test_itens.moc"
