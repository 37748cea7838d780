// The invoice party copies on a real database, for the three members of the
// family: the candidates and their address line, a copy's round trip,
// deletion, placeholders, filters, the restore rules, and a party whose
// name is wider than the old copy columns.
#include "AmbienteNotas.h"
#include "core/BackupTabelas.h"
#include <QTest>

using namespace vek;
using namespace testes;

// The database tests run one set of checks over three copy modules through the common
// TdmCopiaParte reference, taking the table and name column from membro() of the module, and then
// read the rows back with plain SQL so that a module does not vouch for its own writes. Those
// tests create their own AmbienteNotas, and whole-table counts depend on it starting without
// copies. Role-driven tests receive their Papel from Qt Test data rows, which is why the enum is
// declared as a metatype here. The address line is checked without a database, through a static
// call.
Q_DECLARE_METATYPE(TdmCopiaParte::Papel)

namespace {

// Returns a reference to the module held by the environment, so it must not be used after that
// environment is gone. The switch has no default, which lets compiler warnings point at a role
// added later; the final return covers a value outside the three.
TdmCopiaParte &membro(AmbienteNotas &a, TdmCopiaParte::Papel papel)
{
    switch (papel) {
    case TdmCopiaParte::Papel::Remetente: return a.rem;
    case TdmCopiaParte::Papel::Destinatario: return a.dest;
    case TdmCopiaParte::Papel::Transportador: return a.transp;
    }
    return a.rem;
}

// Fills the data table of the test being prepared, so it may only be called from a _data slot. The
// column name and type must match the QFETCH in the test that uses it.
void membros()
{
    QTest::addColumn<TdmCopiaParte::Papel>("papel");
    QTest::newRow("remetente") << TdmCopiaParte::Papel::Remetente;
    QTest::newRow("destinatário") << TdmCopiaParte::Papel::Destinatario;
    QTest::newRow("transportador") << TdmCopiaParte::Papel::Transportador;
}

} // namespace

class TestCopias : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void logradouroConcatenado_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("logradouro");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("bairro");
        QTest::addColumn<QString>("esperado");
        // Type and street are raised to upper case, and an empty number or district leaves out its
        // separator as well as its text.
        QTest::newRow("sem número nem bairro") << "Rua" << "das flores" << "" << "" << "RUA: DAS FLORES";
        // The district keeps its case, unlike the type and street: "Centro" stays "Centro".
        QTest::newRow("número e bairro") << "RUA" << "DAS FLORES" << "10" << "Centro" << "RUA: DAS FLORES, Nº 10 - Centro";
        // A value of blanks only counts as empty, so no "Nº" part appears.
        QTest::newRow("só bairro") << "AVENIDA" << "BRASIL" << "  " << "JARDIM" << "AVENIDA: BRASIL - JARDIM";
        QTest::newRow("só número") << "PRAÇA" << "XV" << "7" << " " << "PRAÇA: XV, Nº 7";
        // The limit applies to the finished line: "RUA: " takes 5 characters, 495 of the 600
        // letters follow, and the number and district are lost entirely.
        QTest::newRow("cortado em 500") << "RUA" << QString(600, u'A') << "1" << "B"
                                        << ("RUA: " + QString(600, u'A')).left(500);
    }
    void logradouroConcatenado()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, logradouro);
        QFETCH(QString, numero);
        QFETCH(QString, bairro);
        QFETCH(QString, esperado);
        QCOMPARE(TdmCopiaParte::LogradouroConcatenado(tipo, logradouro, numero, bairro), esperado);
    }

    // Registered parties of every kind and emitter with an address are
    // listed, with their address line; a party without an address is not.
    void candidatos()
    {
        AmbienteNotas a;
        // A null number must behave like an empty one in the address line, giving "RUA: DAS FLORES
        // - CENTRO" below.
        a.d->parte({.codEmitente = a.emi, .nome = "BETA COMÉRCIO", .numero = std::nullopt, .bairro = "CENTRO"});
        a.d->parte({.codEmitente = a.outro, .tipoCadastrado = 2, .nome = "ALFA TRANSPORTES"});
        a.d->parte({.codEmitente = a.emi, .nome = "SEM ENDEREÇO", .comEndereco = false});
        a.transp.AbreTransportadores(7);
        auto &cds = a.transp.cdsTransportador;
        QCOMPARE(cds.quantidade(), 2);
        // ALFA was stored after BETA and belongs to another emitter, yet comes first: the list is
        // expected in name order.
        QCOMPARE(cds.textoEm(0, cds.campo("DESC_TRANSPORTADOR")), QStringLiteral("ALFA TRANSPORTES"));
        QCOMPARE(cds.textoEm(0, cds.campo("LOGRADOURO_CONCATENADO")), QStringLiteral("RUA: DAS FLORES, Nº 10 - CENTRO"));
        QCOMPARE(cds.textoEm(1, cds.campo("LOGRADOURO_CONCATENADO")), QStringLiteral("RUA: DAS FLORES - CENTRO"));
        QCOMPARE(cds.campo("CPF_CNPJ").tag, 1);
        QCOMPARE(a.dest.cdsDestinatario.nome(), QStringLiteral("cdsDestinatario"));
    }

    // Insert, read back, rewrite, delete; a second delete finds nothing and
    // says so in the log.
    void copiaIdaEVolta_data() { membros(); }
    void copiaIdaEVolta()
    {
        QFETCH(TdmCopiaParte::Papel, papel);
        AmbienteNotas a;
        TdmCopiaParte &m = membro(a, papel);
        const QString tabela = m.membro().tabela;
        const QString nome = m.membro().colunaNome;
        // The invoice refers to these party objects instead of copying them, so they are declared
        // first and must outlive it.
        Partes partes(a.emi);
        TNotaFiscal n = nota(partes, a.emi, 1, "000000031");
        const QString sq = DadosTeste::novoGuid();
        // Table and column names cannot be bound as parameters, so they are placed in the text,
        // while the key is bound. The query runs anew on each call and so sees the latest write.
        auto col = [&](const QString &c) {
            return a.valor(QStringLiteral("SELECT %1 FROM %2 WHERE SQ_NOTA_FISCAL = :SQ").arg(c, tabela), {{"SQ", sq}});
        };

        // Shows that the key is free beforehand, so the later positive answer can only come from
        // Insere.
        QVERIFY(!m.Existe(sq));
        QVERIFY(m.Insere(n, sq));
        QVERIFY(m.Existe(sq));
        QCOMPARE(col(nome).texto(), m.parteDe(n)->DescRemetDestinTransp());
        QCOMPARE(col("NUMERO_NOTA").texto(), QStringLiteral("000000031"));
        QCOMPARE(col("DESC_COMPLEMENTO1").texto(), QStringLiteral("SALA 2"));
        QCOMPARE(col("COD_MUNICIPIO").inteiro(), 46);
        QCOMPARE(col("DESC_TIPO_IDENTIFICACAO").texto(), QStringLiteral("PESSOA JURÍDICA INSCRITA EM VELMORA"));
        if (papel == TdmCopiaParte::Papel::Transportador)
            QCOMPARE(col("RENAVAN_VEICULO").texto(), QStringLiteral("12345678901"));

        // One change is made on the party and one on the invoice itself, because the carrier's
        // copy draws on both and Edita has to rewrite both kinds of field.
        m.parteDe(n)->setBairro(QStringLiteral("JARDIM"));
        n.setTranspPlaca(QStringLiteral("XYZ9A87"));
        QVERIFY(m.Edita(n, sq));
        QCOMPARE(col("BAIRRO").texto(), QStringLiteral("JARDIM"));
        if (papel == TdmCopiaParte::Papel::Transportador)
            QCOMPARE(col("PLACA_VEICULO").texto(), QStringLiteral("XYZ9A87"));

        QVERIFY(m.Exclui(sq));
        QVERIFY(!m.Existe(sq));
        QVERIFY(!m.Exclui(sq));
        // The expected text starts at the end of the bracketed identifier that opens the log
        // entry, so the test does not depend on which identifier the module uses.
        QVERIFY(a.log().contains(QStringLiteral("}] Não existe registro %1 de SQ: %2").arg(tabela, sq)));
    }

    void placeholder_data()
    {
        QTest::addColumn<TdmCopiaParte::Papel>("papel");
        QTest::addColumn<QString>("nome");
        QTest::newRow("remetente") << TdmCopiaParte::Papel::Remetente << "[REMETENTE] INVÁLIDO";
        QTest::newRow("destinatário") << TdmCopiaParte::Papel::Destinatario << "[DESTINATÁRIO] INVÁLIDO";
        QTest::newRow("transportador") << TdmCopiaParte::Papel::Transportador << "[TRANSPORTADOR] INVÁLIDO";
    }
    void placeholder()
    {
        QFETCH(TdmCopiaParte::Papel, papel);
        QFETCH(QString, nome);
        AmbienteNotas a;
        TdmCopiaParte &m = membro(a, papel);
        // No key is passed in: the module builds it from the number, so 000000055 becomes the last
        // group after the X groups in the query below.
        m.InsereInvalido("000000055", "1", a.emi);
        // Six columns are joined into one text for a single comparison. In SQL a null operand
        // makes the whole concatenation null, so COALESCE is needed to show that the street was
        // left null.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE SQ_NOTA_FISCAL = 'XXXXXXXX-XXXX-XXXX-XXXX-000000055'")
                                .arg(m.membro().colunaNome + " || '|' || CPF_CNPJ || '|' || NUMERO_NOTA || '|' || "
                                                             "SERIE_NOTA || '|' || COD_EMITENTE || '|' || "
                                                             "COALESCE(LOGRADOURO, 'nulo')",
                                     m.membro().tabela);
        QCOMPARE(a.valor(sql).texto(), nome + "|-----------|000000055|1|" + a.emi + "|nulo");
        // A second placeholder of the number is refused and logged, not raised.
        m.InsereInvalido("000000055", "1", a.emi);
        QCOMPARE(a.conta(m.membro().tabela), 1);
    }

    void abreEFiltraCopias()
    {
        AmbienteNotas a;
        const QString um = a.d->nota({.codEmitente = a.emi, .numero = "000000001", .remetente = "ZETA"});
        const QString dois = a.d->nota({.codEmitente = a.emi, .numero = "000000002", .remetente = "ALFA"});
        auto &cds = a.rem.cdsRemetenteNF;
        // An empty key with 0 opens the copies of all invoices; a key with 1 opens just that
        // invoice's. ZETA was stored first, so finding ALFA at the cursor also checks the name
        // order.
        a.rem.AbreRemetenteNota(QString(), 0);
        QCOMPARE(cds.quantidade(), 2);
        QCOMPARE(cds.valor("DESC_REMETENTE").texto(), QStringLiteral("ALFA"));
        a.rem.AbreRemetenteNota(um, 1);
        QCOMPARE(cds.quantidade(), 1);
        QCOMPARE(cds.valor("SQ_NOTA_FISCAL").texto(), um);
        a.rem.AbreRemetenteNota(QString(), 0);
        a.rem.FiltraRemetenteNota(dois);
        QCOMPARE(cds.quantidade(), 1);
        QCOMPARE(cds.valor("DESC_REMETENTE").texto(), QStringLiteral("ALFA"));
        // The invoice's row comes from the base, whatever the copies held
        // before (every invoice's are never read to keep one).
        a.rem.AbreRemetenteNota(um, 1);
        // Only the copy of the first invoice is loaded at this point, so a filter working on the
        // loaded rows alone would come back empty.
        a.rem.FiltraRemetenteNota(dois);
        QCOMPARE(cds.quantidade(), 1);
        QCOMPARE(cds.valor("SQ_NOTA_FISCAL").texto(), dois);
    }

    // A copy is restored only for a valid invoice of that number and key
    // that has none yet; a packet file round trip through the backup entry.
    void restauracao()
    {
        AmbienteNotas a;
        const QString valida = a.d->nota({.codEmitente = a.emi, .numero = "000000010", .copias = false});
        const QString comCopia = a.d->nota({.codEmitente = a.emi, .numero = "000000011", .transportador = "ORIGINAL"});
        const QString substituta = "XXXXXXXX-XXXX-XXXX-XXXX-000000012";
        a.d->nota({.codEmitente = a.emi, .numero = "000000012", .status = 7, .copias = false, .chave = substituta});
        const QString rascunho = a.d->nota({.codEmitente = a.emi, .numero = "", .status = 4, .copias = false});

        // The rows differ only in key, number and name, so whether one is restored depends on its
        // invoice and not on its other contents.
        auto linha = [&](const QString &sq, const QString &numero, const QString &nome) {
            return LinhaPacote{{"SQ_NOTA_FISCAL", sq}, {"NUMERO_NOTA", numero}, {"SERIE_NOTA", "1"},
                               {"DESC_TRANSPORTADOR", nome}, {"CPF_CNPJ", "11444777000161"},
                               {"NUMERO", 15}, {"COD_EMITENTE", a.emi}, {"PLACA_VEICULO", "QQQ1111"}};
        };
        packet::Pacote pacote;
        pacote.tabela = "NF_TRANSPORTADOR";
        // Only the first row qualifies. The second invoice already has a copy, the third has
        // status 7, the fourth is a draft without a number, and the fifth key belongs to no
        // invoice.
        const LinhasPacote linhas{linha(valida, "000000010", "RESTAURADO"), linha(comCopia, "000000011", "DO PACOTE"),
                                  linha(substituta, "000000012", "DA SUBSTITUTA"), linha(rascunho, "", "DO RASCUNHO"),
                                  linha(DadosTeste::novoGuid(), "000000013", "SEM NOTA")};
        // These names must match the keys used in linha, since a lookup by an unknown name yields
        // a default value instead of an error.
        for (const char *c : {"SQ_NOTA_FISCAL", "NUMERO_NOTA", "SERIE_NOTA", "DESC_TRANSPORTADOR", "CPF_CNPJ",
                              "NUMERO", "COD_EMITENTE", "PLACA_VEICULO"}) {
            pacote.colunas.append({.nome = QLatin1String(c),
                                   .tipo = QLatin1String(c) == QLatin1String("NUMERO") ? db::Tipo::Integer : db::Tipo::VarChar});
        }
        // Packet rows are positional: values are appended in column order, so the columns have to
        // be complete before this loop.
        for (const LinhaPacote &l : linhas) {
            QList<db::Valor> v;
            for (const auto &c : pacote.colunas)
                v << l.value(c.nome);
            pacote.linhas << v;
        }
        const QString arquivo = a.p.pasta() + "/TransportadorNF.xml";
        pacote.grava(arquivo);

        const auto registro = backup::TabelaRegistrada("TransportadorNF");
        // A failed QVERIFY leaves the test function, which keeps the next line from dereferencing
        // an empty optional.
        QVERIFY(registro.has_value());
        QVERIFY(registro->restaura(arquivo));

        QCOMPARE(a.d->coluna("SELECT DESC_TRANSPORTADOR || '|' || NUMERO || '|' || PLACA_VEICULO FROM NF_TRANSPORTADOR "
                             "WHERE SQ_NOTA_FISCAL = :SQ",
                             {{"SQ", valida}}),
                 QStringList{"RESTAURADO|15|QQQ1111"});
        // The packet carried "DO PACOTE" for this invoice, so the old name proves that an existing
        // copy is not overwritten.
        QCOMPARE(a.valor("SELECT DESC_TRANSPORTADOR FROM NF_TRANSPORTADOR WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", comCopia}})
                     .texto(),
                 QStringLiteral("ORIGINAL"));
        QCOMPARE(a.conta("NF_TRANSPORTADOR"), 2); // the one restored and the one that was there
    }

    // A party named with 200 characters reaches the copy tables and the
    // header's copies of its name whole.
    void nomeDe200Caracteres()
    {
        AmbienteNotas a;
        // Ã takes two bytes in UTF-8, so these 200 characters are 399 bytes and a width counted in
        // bytes would not hold them. The closing X reveals the loss of even the last character.
        const QString longo = QString(199, u'Ã') + u'X';
        Partes partes(a.emi);
        partes.remetente.setDescRemetDestinTransp(longo);
        partes.destinatario.setDescRemetDestinTransp(longo);
        // The carrier is tested through a complement field instead of its name, so that column's
        // width is covered too.
        partes.transportador.setDescComplemento6(QString(200, u'C'));
        TNotaFiscal n = nota(partes, a.emi, 1, "000000077");
        // The series must equal the one given to AtualizaPartesNota below, which identifies the
        // invoice by number and series and not by key.
        n.setSerieNota("1");
        const QString sq = DadosTeste::novoGuid();
        QVERIFY(a.emissao.GravaNotaCompleta(n, sq, 0));
        a.nf.AtualizaPartesNota("000000077", "1");
        QCOMPARE(a.valor("SELECT DESC_REMETENTE FROM NF_REMETENTE WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}}).texto(), longo);
        QCOMPARE(a.valor("SELECT DESC_DESTINATARIO FROM NF_DESTINATARIO WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}}).texto(),
                 longo);
        QCOMPARE(a.valor("SELECT DESC_COMPLEMENTO6 FROM NF_TRANSPORTADOR WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}}).texto(),
                 QString(200, u'C'));
        QCOMPARE(a.cabecalho(sq, "DESC_REMETENTE").texto(), longo);
        QCOMPARE(a.cabecalho(sq, "DESC_DESTINATARIO").texto(), longo);
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// after it; Qt Test finds the private slots through that code.
QTEST_MAIN(TestCopias)
#include "test_copias.moc"
