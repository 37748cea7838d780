// The transport tab's rules as a table: type x already hired x carrier
// registration x freight applicable x editing -> required fields, enabled
// controls and the values left.
#include "invoices/CalculoNota.h"
#include "invoices/RegrasTransporte.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace vek::transporte;

namespace {

// Drives the transport rules object through the calls a user's choices would trigger, then
// compares the required fields, enabled controls and values it holds. No state passes between
// tests or data rows, because each run that needs a TRegrasTransporte builds its own. Within a run
// the order matters: the type comes first, then the hired answer, the freight amounts and the
// carrier, as a later call may clear or keep what the earlier ones left. Estado() gives writable
// access and is used to plant amounts or reset a flag before the call under test. The plate and
// label checks at the end call free functions and need no rules object.
const QString kCpfCnpj = u"11444777000161"_s;

// QSet has no defined iteration order, so the names are sorted before joining to give one
// comparable string. The sort is case-sensitive, and expected strings must be written in that same
// order or the comparison fails even when the sets match. An empty set gives an empty string.
QString lista(QSet<QString> s)
{
    QStringList l(s.begin(), s.end());
    l.sort();
    return l.join(u',');
}

// The controls whose state the table checks.
const QStringList kObservados{controle::Frete, controle::AliqFrete, controle::CredFrete, controle::SomarFrete,
                              controle::Placa, controle::Renavam, controle::PesquisaTransportador,
                              controle::GrupoFretePorConta, controle::Identificacao, controle::GrupoJaContratado};

// Only controls in kObservados can appear in the result. An empty string therefore doesn't mean
// the whole tab is disabled: controle::GrupoTipo, for one, isn't in the list and has its own
// checks in other tests.
QString habilitados(const TRegrasTransporte &r)
{
    QSet<QString> s;
    for (const QString &c : kObservados)
        if (r.Habilitado(c))
            s.insert(c);
    return lista(s);
}

// What the user typed (or the stored invoice holds) for the freight.
void digitaFrete(TRegrasTransporte &r)
{
    // The reference is essential: a plain auto would copy the values, and the amounts below would
    // never reach the rules object.
    auto &v = r.Estado().valores;
    // The amounts are nonzero and somarFrete is kSim so that a row can tell kept values (100, 2,
    // kSim) from cleared ones (0, 0, kNao).
    v.frete = Money::deInteiro(100);
    v.aliquotaFrete = 2;
    v.creditoFrete = 31;
    v.icmsFrete = Money::deEscalado(96000);
    v.somarFrete = kSim;
}

// The four names are already sorted, and VLR_ sorts after SOMAR_ and TRANSP_. That is why the rows
// can append this string at the end of their own names and still match what lista returns.
const QString kFrete = u"VLR_ALIQ_FRETE,VLR_CREDTO_PRES,VLR_FRETE,VLR_ICMS_FRTE"_s;

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a test with its rows by name:
// tabela_data fills the table, and tabela then runs once per row. Renaming one of the two without
// the other breaks the pair.
class TestRegrasTransporte : public QObject {
    Q_OBJECT

private slots:
    void tabela_data()
    {
        // Each row must stream its values in the order and with the exact types of these columns,
        // and QFETCH and QTEST look the columns up by these names. A new column therefore needs a
        // value in every row.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("jaContratado");
        QTest::addColumn<QString>("inscricao"); // empty: no carrier picked
        QTest::addColumn<bool>("freteAplicavel");
        QTest::addColumn<bool>("editando");
        QTest::addColumn<QString>("obrigatorios");
        QTest::addColumn<QString>("habilitados");
        QTest::addColumn<int>("frete");
        QTest::addColumn<int>("aliquota");
        QTest::addColumn<QString>("somar");
        QTest::addColumn<QString>("identificacao");

        const QString proprio = u"btnPesquisaTransportador,dbedtTRANSP_PLACA,dbedtTRANSP_RENAVAM"_s;
        const QString contratadoAberto =
            u"btnPesquisaTransportador,dbedtTRANSP_IDENTIF,dbedtTRANSP_PLACA,dbedtTRANSP_RENAVAM,dbedtVLR_FRETE,"
            "dblkcbxVLR_ALIQ_FRETE,dblkcbxVLR_CREDTO_PRES,dbrgrpSOMAR_FRETE_NOTA,dbrgrpTRANSP_FRETE_POR_CONTA,"
            "dbrgrpTRANSP_JA_CONTRATADO"_s;
        // Compared with contratadoAberto, the freight amount, rate, credit and add-to-total
        // controls are gone. Plate, RENAVAM, search, identification and both groups stay enabled,
        // since a carrier is still needed.
        const QString contratadoFechado =
            u"btnPesquisaTransportador,dbedtTRANSP_IDENTIF,dbedtTRANSP_PLACA,dbedtTRANSP_RENAVAM,"
            "dbrgrpTRANSP_FRETE_POR_CONTA,dbrgrpTRANSP_JA_CONTRATADO"_s;
        // SOMAR_FRETE_TOTAL_NOTA is required only once the third party is hired with freight open.
        // The row for a third party not yet hired leaves it out, although its control is enabled
        // there.
        const QString obrigContratadoAberto =
            u"SOMAR_FRETE_TOTAL_NOTA,TRANSP_IDENTIFICACAO,TRANSP_JA_CONTRATADO,"_s + kFrete;
        const QString obrigContratadoFechado = u"TRANSP_IDENTIFICACAO,TRANSP_JA_CONTRATADO"_s;

        // Own vehicle: plate, RENAVAM and a carrier among the parties; no freight.
        QTest::newRow("próprio") << u"PRÓPRIO"_s << QString() << QString() << true << false << QString() << proprio
                                 << 0 << 52 << kNao << QString();
        // The rate differs from the row above because of the path taken. There no freight is typed
        // and no carrier is picked, so the 52 left by the earlier calls stays. Here digitaFrete
        // writes 2 and the carrier choice then resets it to 0. The identification stays empty even
        // though a carrier was picked.
        QTest::newRow("próprio / outros, transportador de fora")
            << u"PRÓPRIO / OUTROS"_s << QString() << u"OUTRA"_s << true << false << QString() << proprio << 0 << 0
            << kNao << QString();
        // Third party not yet hired: freight, rate and credit, no carrier, no plate.
        QTest::newRow("terceiros não contratado")
            << u"DE TERCEIROS"_s << kNao << QString() << true << false << u"TRANSP_JA_CONTRATADO,"_s + kFrete
            << u"dbedtTRANSP_IDENTIF,dbedtVLR_FRETE,dblkcbxVLR_ALIQ_FRETE,dblkcbxVLR_CREDTO_PRES,"
               "dbrgrpSOMAR_FRETE_NOTA,dbrgrpTRANSP_FRETE_POR_CONTA,dbrgrpTRANSP_JA_CONTRATADO"_s
            << 100 << 2 << kSim << QString();
        // Already hired: the freight follows the carrier's registration.
        QTest::newRow("contratado, sem inscrição")
            << u"DE TERCEIROS"_s << kSim << u"AUSENTE"_s << true << false << obrigContratadoAberto
            << contratadoAberto << 0 << 0 << kNao << kCpfCnpj;
        // Same inputs as the row before except for editing: the required fields and enabled
        // controls don't change, but the amounts 100 and 2 survive instead of going to 0.
        QTest::newRow("contratado, sem inscrição, recuperando")
            << u"DE TERCEIROS"_s << kSim << u"AUSENTE"_s << true << true << obrigContratadoAberto << contratadoAberto
            << 100 << 2 << kSim << kCpfCnpj;
        // Editing is on here too, yet the amounts are cleared: with a valid registration in the
        // home state the freight closes, and editing doesn't preserve it.
        QTest::newRow("contratado, inscrição da sede")
            << u"DE TERCEIROS"_s << kSim << u"SEDE"_s << true << true << obrigContratadoFechado << contratadoFechado
            << 0 << 0 << kNao << kCpfCnpj;
        // Editing is off and the amounts still stay, so for this registration keeping them doesn't
        // depend on the editing flag.
        QTest::newRow("contratado, inscrição de outro estado")
            << u"DE TERCEIROS"_s << kSim << u"OUTRA"_s << true << false << obrigContratadoAberto << contratadoAberto
            << 100 << 2 << kSim << kCpfCnpj;
        // MEI requester or transport service: no freight whatever the carrier.
        QTest::newRow("frete não aplicável")
            << u"DE TERCEIROS"_s << kSim << u"OUTRA"_s << false << false << obrigContratadoFechado
            << contratadoFechado << 0 << 0 << kNao << kCpfCnpj;
        // Controls and values are independent here: the freight controls are closed and nothing
        // about freight is required, but the 100 and 2 already present are kept because the
        // invoice is being edited.
        QTest::newRow("frete não aplicável, recuperando")
            << u"DE TERCEIROS"_s << kSim << u"AUSENTE"_s << false << true << obrigContratadoFechado
            << contratadoFechado << 100 << 2 << kSim << kCpfCnpj;
        // The rate expected here is 0, not the 52 of the own-vehicle row, so choosing this type
        // leaves a different value behind.
        QTest::newRow("tangido") << u"TANGIDO/ SEM TRANSPORTE"_s << QString() << QString() << true << false
                                 << QString() << QString() << 0 << 0 << kNao << QString();
    }

    void tabela()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, jaContratado);
        QFETCH(QString, inscricao);
        QFETCH(bool, freteAplicavel);
        QFETCH(bool, editando);

        TRegrasTransporte r;
        r.BloqueiaTransporte(); // a new invoice
        QVERIFY(r.EscolheTipo(TipoDe(tipo), u"VENDA"_s));
        // An empty text means the question was never answered, so the call is skipped rather than
        // made with an empty answer.
        if (!jaContratado.isEmpty())
            r.EscolheJaContratado(jaContratado);
        // Freight is also typed when a carrier will be picked, even if the control is disabled.
        // Otherwise the amounts would be empty before TransportadorEscolhido, and a row expecting
        // 0 couldn't show that they were cleared.
        if (r.Habilitado(controle::Frete) || !inscricao.isEmpty())
            digitaFrete(r);
        if (!inscricao.isEmpty()) {
            // Any text other than AUSENTE or SEDE falls through to Outra, so a misspelled value in
            // the column would run as another state's registration.
            const auto i = inscricao == u"AUSENTE"_s ? InscricaoTransportador::Ausente
                           : inscricao == u"SEDE"_s  ? InscricaoTransportador::ValidaEstadoSede
                                                     : InscricaoTransportador::Outra;
            r.TransportadorEscolhido({.cpfCnpj = kCpfCnpj, .inscricao = i}, freteAplicavel, editando);
        }

        QTEST(lista(r.Estado().obrigatorios), "obrigatorios");
        QTEST(habilitados(r), "habilitados");
        // QTEST needs the same type as the column, here int. Dividing the scaled amount by kFator
        // brings it back to whole units, so deInteiro(100) reads as 100; any fraction would be
        // dropped.
        QTEST(int(r.Valores().frete.escalado() / Money::kFator), "frete");
        QTEST(r.Valores().aliquotaFrete, "aliquota");
        QTEST(r.Valores().somarFrete, "somar");
        QTEST(r.Valores().identificacao, "identificacao");
        // The row holds the label shown to the user, which can differ from the value kept:
        // "TANGIDO/ SEM TRANSPORTE" is stored as "TANGIDO".
        QCOMPARE(r.Valores().tipo, ValorTipo(TipoDe(tipo)));
        QVERIFY(!r.Habilitado(controle::IcmsFrete)); // computed, never typed
    }

    // A type the transport-service nature does not allow goes back to
    // "PRÓPRIO" (the caller shows the message).
    void naturezaTransporte_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("terceiros") << u"DE TERCEIROS"_s << false;
        QTest::newRow("tangido") << u"TANGIDO"_s << false;
        QTest::newRow("próprio / outros") << u"PRÓPRIO / OUTROS"_s << true;
    }
    void naturezaTransporte()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, aceito);
        TRegrasTransporte r;
        QCOMPARE(r.EscolheTipo(TipoDe(tipo), vek::calculo::kNaturezaTransporte), aceito);
        // A refusal is not a no-op: the type becomes "PRÓPRIO" and its controls open, which is why
        // the plate is enabled for refused and accepted rows alike.
        QCOMPARE(r.Valores().tipo, aceito ? tipo : u"PRÓPRIO"_s);
        QVERIFY(r.Habilitado(controle::Placa));
    }

    // The start municipality: the recipient's (by code) means no transport;
    // another one opens the tab again with "PRÓPRIO / OUTROS".
    void municipioInicio()
    {
        TRegrasTransporte r;
        r.EscolheTipo(TipoTransporte::DeTerceiros, u"VENDA"_s);
        digitaFrete(r);
        // Reset by hand so that the later check proves the municipality call set the flag, not the
        // choice of type before it. The steps below share one object, and each starts from the
        // state the previous one left.
        r.Estado().transportadorDescartado = false;

        r.AvaliaMunicipioInicioTransporte(46, 46, false);
        QCOMPARE(r.Valores().tipo, QString());
        QVERIFY(!r.Habilitado(controle::GrupoTipo));
        QCOMPARE(lista(r.Estado().obrigatorios), QString());
        QVERIFY(r.Valores().frete.ehZero());
        QVERIFY(r.Estado().transportadorDescartado);
        for (const QString &c : ControlesTransporte())
            QVERIFY2(!r.Habilitado(c), qPrintable(c));

        r.AvaliaMunicipioInicioTransporte(774, 46, false);
        QCOMPARE(r.Valores().tipo, u"PRÓPRIO / OUTROS"_s);
        QVERIFY(r.Habilitado(controle::GrupoTipo));
        QVERIFY(r.Habilitado(controle::PesquisaTransportador));
        QVERIFY(r.Obrigatorio(campo::Tipo));
        QVERIFY(r.Obrigatorio(campo::Transportador));
        QVERIFY(!r.Obrigatorio(campo::Frete));
        QVERIFY(!r.Obrigatorio(campo::IcmsFrete));
        // Reopening the tab puts the rate and credit at these two constants; the 2 and 31 typed at
        // the start of the test don't come back.
        QCOMPARE(r.Valores().aliquotaFrete, vek::calculo::kChaveAliquota);
        QCOMPARE(r.Valores().creditoFrete, vek::calculo::kChaveCredito);

        // No place known on either side is not "the same place".
        r.AvaliaMunicipioInicioTransporte(0, 0, false);
        // The codes 0 and 0 are equal, just as 46 and 46 were, but the type must not be emptied. A
        // bare equality test in the rules would fail here.
        QCOMPARE(r.Valores().tipo, u"PRÓPRIO / OUTROS"_s);

        // A herded transport stays herded.
        r.EscolheTipo(TipoTransporte::Tangido, u"VENDA"_s);
        r.AvaliaMunicipioInicioTransporte(774, 46, false);
        QCOMPARE(r.Valores().tipo, u"TANGIDO"_s);
        QVERIFY(r.Habilitado(controle::GrupoTipo));
        QVERIFY(!r.Habilitado(controle::PesquisaTransportador));
    }

    // Third party with the freight typed by the user: another start
    // municipality while recovering keeps the amounts.
    void municipioInicioRecuperando()
    {
        TRegrasTransporte r;
        r.EscolheTipo(TipoTransporte::DeTerceiros, u"VENDA"_s);
        digitaFrete(r);
        r.AvaliaMunicipioInicioTransporte(774, 46, true);
        QCOMPARE(r.Valores().frete, Money::deInteiro(100));
        QVERIFY(r.Obrigatorio(campo::FretePorConta));
        // Only the last argument changes from the call above, so the freight going from 100 to
        // zero is due to it alone.
        r.AvaliaMunicipioInicioTransporte(774, 46, false);
        QVERIFY(r.Valores().frete.ehZero());
    }

    void fretePorConta()
    {
        TRegrasTransporte r;
        r.EscolheTipo(TipoTransporte::DeTerceiros, u"VENDA"_s);
        r.EscolheJaContratado(kSim);
        r.TransportadorEscolhido({.cpfCnpj = kCpfCnpj, .inscricao = InscricaoTransportador::Outra}, true, false);
        QCOMPARE(r.Valores().identificacao, kCpfCnpj);
        r.EscolheFretePorConta(u"REMETENTE"_s, kCpfCnpj);
        // Leaving kOutros empties the identification as well as disabling it, so a stale document
        // can't remain in a field the user can no longer edit. Going back to kOutros fills it
        // again with the document passed in.
        QCOMPARE(r.Valores().identificacao, QString());
        QVERIFY(!r.Habilitado(controle::Identificacao));
        QVERIFY(!r.Obrigatorio(campo::Identificacao));
        r.EscolheFretePorConta(kOutros, kCpfCnpj);
        QCOMPARE(r.Valores().identificacao, kCpfCnpj);
        QVERIFY(r.Habilitado(controle::Identificacao));
        QVERIFY(r.Obrigatorio(campo::Identificacao));
    }

    // A saved invoice reopened: the tab as its stored values say, amounts
    // and a typed identification kept.
    void abreNotaGravada_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("jaContratado");
        QTest::addColumn<QString>("cpfCnpj");
        QTest::addColumn<int>("inscricao");
        QTest::addColumn<QString>("identificacao");
        QTest::addColumn<bool>("freteAberto");
        QTest::addColumn<bool>("pesquisa");
        QTest::newRow("terceiros não contratado")
            << u"DE TERCEIROS"_s << kNao << QString() << int(InscricaoTransportador::Ausente) << u"123456789"_s
            << true << false;
        QTest::newRow("contratado de outro estado")
            << u"DE TERCEIROS"_s << kSim << kCpfCnpj << int(InscricaoTransportador::Outra) << kCpfCnpj << true
            << true;
        QTest::newRow("contratado da sede")
            << u"DE TERCEIROS"_s << kSim << kCpfCnpj << int(InscricaoTransportador::ValidaEstadoSede) << kCpfCnpj
            << false << true;
        QTest::newRow("próprio") << u"PRÓPRIO"_s << QString() << kCpfCnpj << int(InscricaoTransportador::Outra)
                                 << QString() << false << true;
        // Saved without transport (sender and recipient in one town): it
        // stays without, no freight asked for.
        QTest::newRow("sem transporte") << QString() << QString() << QString()
                                        << int(InscricaoTransportador::Ausente) << QString() << false << false;
        // Herded: no carrier, so no freight, exactly as when chosen.
        QTest::newRow("tangido") << u"TANGIDO"_s << QString() << QString() << int(InscricaoTransportador::Ausente)
                                 << QString() << false << false;
    }
    void abreNotaGravada()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, jaContratado);
        QFETCH(QString, cpfCnpj);
        QFETCH(int, inscricao);
        QFETCH(QString, identificacao);
        QFETCH(bool, freteAberto);
        QFETCH(bool, pesquisa);
        ValoresTransporte v;
        v.tipo = tipo;
        v.jaContratado = jaContratado;
        v.fretePorConta = tipo == u"DE TERCEIROS"_s ? kOutros : QString();
        // Deliberately different from the carrier's document, so the result shows which one won. A
        // third party not yet hired keeps this typed value, a hired one gets kCpfCnpj, and the
        // other rows end up empty.
        v.identificacao = u"123456789"_s;
        v.frete = Money::deInteiro(100);
        v.aliquotaFrete = 2;
        v.creditoFrete = 31;
        v.somarFrete = kSim;
        TRegrasTransporte r;
        // The stored values must be loaded first, because AbreNotaGravada works out the controls
        // and required fields from them.
        r.Carrega(v);
        r.AbreNotaGravada({.cpfCnpj = cpfCnpj, .inscricao = InscricaoTransportador(inscricao)}, true);
        QCOMPARE(r.Valores().identificacao, identificacao);
        QCOMPARE(r.Habilitado(controle::Frete), freteAberto);
        QCOMPARE(r.Obrigatorio(campo::Frete), freteAberto);
        QCOMPARE(r.Habilitado(controle::PesquisaTransportador), pesquisa);
        // A herded transport has no carrier to keep.
        QCOMPARE(r.Estado().transportadorDescartado, tipo == u"TANGIDO"_s);
        if (tipo == u"TANGIDO"_s) {
            QCOMPARE(r.Valores().tipo, tipo);
            QVERIFY(r.Estado().obrigatorios.isEmpty());
            // Compares the whole set rather than single controls: the type group is the only way
            // out of this state, and any other control left enabled fails the test.
            QCOMPARE(r.Estado().habilitados, QSet<QString>{controle::GrupoTipo});
        }
        if (freteAberto)
            QCOMPARE(r.Valores().frete, Money::deInteiro(100));
    }

    // Picking another type drops the carrier picked before.
    void tipoDescartaTransportador()
    {
        TRegrasTransporte r;
        r.EscolheTipo(TipoTransporte::Proprio, u"VENDA"_s);
        // Choosing the first type may already have set the flag, so it is cleared to make the
        // second choice the one being tested.
        r.Estado().transportadorDescartado = false;
        r.EscolheTipo(TipoTransporte::ProprioOutros, u"VENDA"_s);
        QVERIFY(r.Estado().transportadorDescartado);
    }

    // Two shapes are valid: three letters, a hyphen and four digits (ABC-1234), or three letters,
    // a digit, a letter and two digits (ABC1D23). The hyphen is mandatory in the first and
    // forbidden in the second. Surrounding blanks are ignored, so " BRA2E19 " counts as seven
    // characters.
    void placa_data()
    {
        QTest::addColumn<QString>("placa");
        QTest::addColumn<bool>("valida");
        QTest::newRow("antiga") << u"ABC-1234"_s << true;
        QTest::newRow("antiga minúsculas") << u"abc-1234"_s << true;
        QTest::newRow("atual") << u"ABC1D23"_s << true;
        QTest::newRow("atual com brancos") << u" BRA2E19 "_s << true;
        // The length fits the current shape, but the fifth character is the digit 2 where a letter
        // is required.
        QTest::newRow("sete sem letra") << u"ABC1234"_s << false;
        QTest::newRow("oito sem hífen") << u"ABCD1234"_s << false;
        QTest::newRow("hífen na atual") << u"ABC-1D23"_s << false;
        QTest::newRow("curta") << u"AB1C23"_s << false;
        QTest::newRow("vazia") << QString() << false;
        // Only unaccented letters count, so a check based on Unicode letters would wrongly accept
        // this plate.
        QTest::newRow("acento") << u"ÁBC1D23"_s << false;
    }
    void placa()
    {
        QFETCH(QString, placa);
        QTEST(PlacaValida(placa), "valida");
    }

    void rotulos()
    {
        // The comparison depends on order as well as content. The extra parentheses keep the
        // preprocessor from splitting the braced list at its commas into separate macro arguments.
        QCOMPARE(RotulosTipo(), (QStringList{u"PRÓPRIO"_s, u"PRÓPRIO / OUTROS"_s, u"DE TERCEIROS"_s,
                                             u"TANGIDO/ SEM TRANSPORTE"_s}));
        QCOMPARE(ValorTipo(TipoDe(u"TANGIDO/ SEM TRANSPORTE"_s)), u"TANGIDO"_s);
        // Unknown text maps to Nenhum instead of falling back to a real type.
        QCOMPARE(TipoDe(u"QUALQUER"_s), TipoTransporte::Nenhum);
    }
};

// No application object is created, which is enough because the tests handle only values and
// names, never widgets. The .moc include has to follow the class, since Q_OBJECT is declared in a
// .cpp and its generated code needs the full definition.
QTEST_APPLESS_MAIN(TestRegrasTransporte)
#include "test_regras_transporte.moc"
