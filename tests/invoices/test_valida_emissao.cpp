// The issue checks: the rules on values (moving, plate and RENAVAM, transport
// service, freight against a scripted registration checker, the RENAVAM
// check digit), the required-field check on the invoice's working set, and
// the stock and transmission checks on a real database at their thresholds
// with a fixed clock.
#include "AmbienteNotas.h"
#include "invoices/VEKValidaEmissaoNota.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include <QTest>

using namespace vek;
using namespace testes;

namespace {

using V = TValidaEmissaoNota;

// Starts from the shared item fixture and changes only the group, so the verdicts in
// servicoTransporte() depend on the group and the number of items alone.
TItensNota itemDoGrupo(int grupo)
{
    TItensNota i = item(1);
    i.setCodGrupo(grupo);
    return i;
}

// Numbers primeiro..ultimo of the emitter in one batch and status.
void numeros(AmbienteNotas &a, int primeiro, int ultimo, int status, const QString &lote = QStringLiteral("L1"),
             const QString &emitente = QString())
{
    // An omitted emitter means a.emi. It cannot be a default argument, because a default may not
    // read another parameter, so the empty string marks it. Both ends of the range count: 70 to
    // 100 gives 31 numbers.
    a.d->numeros({.codEmitente = emitente.isEmpty() ? a.emi : emitente,
                  .primeiro = primeiro,
                  .ultimo = ultimo,
                  .status = status,
                  .lote = lote});
}

// An invoice of the emitter issued `dias` days before today.
void notaDeDias(AmbienteNotas &a, int status, int dias, const QString &emitente = QString())
{
    // The counter lives as long as the process, so two invoices never share a number, whatever the
    // test, the row or the emitter.
    static int n = 0;
    a.d->nota({.codEmitente = emitente.isEmpty() ? a.emi : emitente,
               .numero = DadosTeste::numero9(++n),
               .status = status,
               .emissao = hoje().addDays(-dias)});
}

} // namespace

// QtTest runs a slot once for each row that its _data slot fills in. The rules on values are
// static and are called on V directly. The other checks need an object bound to the data module of
// an AmbienteNotas, which each test, or each block inside one, builds afresh so that earlier
// numbers and invoices cannot shift a threshold.
class TestValidaEmissao : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the other slots, so the engine is prepared before the first
    // AmbienteNotas is built.
    void initTestCase() { preparaMotorTestes(); }

    // ---------------------------------------------------------------- rules on values

    void validaRenavam_data()
    {
        QTest::addColumn<QString>("renavam");
        QTest::addColumn<bool>("valido");
        // The digit worked out: 0063988496 times the weights 3,2,9,8,7,6,5,4,3,2 gives
        // 54+24+63+48+40+16+27+12 = 284; 2840 mod 11 = 2, the last digit here. The next row ends
        // in 3 and fails.
        QTest::newRow("válido") << "00639884962" << true;
        QTest::newRow("dígito errado") << "00639884963" << false;
        // 6 x 2 = 12, 120 mod 11 = 10: the digit is 0.
        QTest::newRow("resto 10 vale 0") << "00000000060" << true;
        // The same ten digits as the row above, whose remainder is 10. Only 0 may stand for it, so
        // its first digit, 1, is refused.
        QTest::newRow("resto 10 não vale 10") << "00000000061" << false;
        // The valid number without its first zero: a short number is refused, not padded on the
        // left.
        QTest::newRow("10 dígitos") << "0639884962" << false;
        // The valid number with a 0 after it: a long number is refused, not cut to eleven.
        QTest::newRow("12 dígitos") << "006398849620" << false;
        QTest::newRow("letra entre os dez") << "0063988496A" << false;
        QTest::newRow("letra no início") << "X0639884962" << false;
        // Eleven characters counting the blank, so the length alone does not refuse it; the blank
        // must fail as a character that is no digit.
        QTest::newRow("brancos") << "00639 84962" << false;
        QTest::newRow("vazio") << "" << false;
    }
    void validaRenavam()
    {
        QFETCH(QString, renavam);
        QFETCH(bool, valido);
        QCOMPARE(V::ValidaRenavam(renavam), valido);
    }

    // One person, two addresses: any address part differing is enough; a
    // different name or document always breaks the rule.
    void mudanca_data()
    {
        // The number picks a case of the switch in mudanca(). 0 has no case, so both parties stay
        // equal, and that already breaks the rule because nothing moves.
        QTest::addColumn<int>("alteracao");
        QTest::addColumn<bool>("invalida");
        QTest::newRow("mesmo endereço") << 0 << true;
        QTest::newRow("complemento 6 diferente") << 1 << false;
        QTest::newRow("CEP diferente") << 2 << false;
        QTest::newRow("número diferente") << 3 << false;
        QTest::newRow("município diferente") << 4 << false;
        // This row and the next change the CEP as well. The CEP alone makes a valid move (row 2),
        // so the true expected here can only come from the name or the document.
        QTest::newRow("outro nome") << 5 << true;
        QTest::newRow("outro CPF/CNPJ") << 6 << true;
        // The municipality is compared by its code: a new description with the old code is still
        // the same address, while row 4 changes the code and passes.
        QTest::newRow("só o nome do município") << 7 << true;
    }
    void mudanca()
    {
        QFETCH(int, alteracao);
        QFETCH(bool, invalida);
        const TRemetDestinTransp r = parteCompleta(QStringLiteral("JOSÉ"), QStringLiteral("E"));
        // A copy, so the two parties differ in nothing but what the chosen case sets.
        TRemetDestinTransp d = r;
        switch (alteracao) {
        case 1: d.setDescComplemento6(QStringLiteral("FUNDOS")); break;
        case 2: d.setCep(QStringLiteral("87654321")); break;
        case 3: d.setNumero(11); break;
        case 4: d.setCodMunicipio(47); break;
        case 5: d.setDescRemetDestinTransp(QStringLiteral("MARIA")); d.setCep(QStringLiteral("87654321")); break;
        case 6: d.setCpfCnpj(QStringLiteral("52998224725")); d.setCep(QStringLiteral("87654321")); break;
        case 7: d.setDescMunicipio(QStringLiteral("OUTRO NOME")); break;
        default: break;
        }
        QCOMPARE(V::MudancaInvalida(&r, &d), invalida);
    }

    // One of the two, plate or RENAVAM, is enough. The rows ask for it with the sender's own
    // vehicle and with a hired third party, when the destination lies in another municipality;
    // animals driven on foot (TANGIDO) and a third party not hired need neither.
    void placaRenavam_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("contratado");
        QTest::addColumn<QString>("placa");
        QTest::addColumn<QString>("renavam");
        QTest::addColumn<int>("destino");
        QTest::addColumn<bool>("falta");
        // Transport starts in municipality 46.
        QTest::newRow("próprio sem nada") << "PRÓPRIO" << "SIM" << "" << "" << 47 << true;
        // Blanks count as empty, so filling the fields with spaces does not satisfy the rule.
        QTest::newRow("próprio só brancos") << "PRÓPRIO" << "SIM" << "   " << "  " << 47 << true;
        QTest::newRow("próprio com placa") << "PRÓPRIO" << "SIM" << "ABC1D23" << "" << 47 << false;
        QTest::newRow("próprio com renavam") << "PRÓPRIO" << "SIM" << "" << "00639884962" << 47 << false;
        // Destination 46 is also where the transport starts, so the same empty plate and RENAVAM
        // that fail with 47 are accepted.
        QTest::newRow("próprio no município do destino") << "PRÓPRIO" << "SIM" << "" << "" << 46 << false;
        QTest::newRow("tangido") << "TANGIDO" << "SIM" << "" << "" << 47 << false;
        QTest::newRow("terceiros contratado") << "DE TERCEIROS" << "SIM" << "" << "" << 47 << true;
        QTest::newRow("terceiros contratado com placa") << "DE TERCEIROS" << "SIM" << "ABC1D23" << "" << 47 << false;
        QTest::newRow("terceiros não contratado") << "DE TERCEIROS" << "NÃO" << "" << "" << 47 << false;
    }
    void placaRenavam()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, contratado);
        QFETCH(QString, placa);
        QFETCH(QString, renavam);
        QFETCH(int, destino);
        QFETCH(bool, falta);
        QCOMPARE(V::FaltaPlacaRenavam(tipo, contratado, placa, 46, destino, renavam), falta);
    }

    // The transport service takes exactly one item, and it must be of group 11: another group, a
    // second item of group 11 or an empty list breaks the rule. With another nature, such as
    // VENDA, the groups and the number of items are not restricted.
    void servicoTransporte()
    {
        const QString servico = V::kServicoTransporte;
        QVERIFY(!V::ServicoTransporteInvalido(servico, {itemDoGrupo(11)}));
        QVERIFY(V::ServicoTransporteInvalido(servico, {itemDoGrupo(1)}));
        QVERIFY(V::ServicoTransporteInvalido(servico, {itemDoGrupo(11), itemDoGrupo(11)}));
        QVERIFY(V::ServicoTransporteInvalido(servico, {}));
        QVERIFY(!V::ServicoTransporteInvalido(QStringLiteral("VENDA"), {itemDoGrupo(1), itemDoGrupo(2)}));
    }

    // Freight of a hired carrier against the registration check (scripted):
    // registered carriers charge none, unregistered ones must charge some.
    void frete_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("inscricao");
        // The raw integer given to Money::deEscalado. The rows only need a zero and a positive
        // amount, so its scale does not matter here.
        QTest::addColumn<qint64>("frete");
        QTest::addColumn<bool>("indevido");
        QTest::addColumn<bool>("ausente");
        QTest::newRow("inscrito com frete") << "DE TERCEIROS" << "INSCRITO" << qint64(100) << true << false;
        QTest::newRow("inscrito sem frete") << "DE TERCEIROS" << "INSCRITO" << qint64(0) << false << false;
        QTest::newRow("não inscrito com frete") << "DE TERCEIROS" << "OUTRA" << qint64(100) << false << false;
        QTest::newRow("não inscrito sem frete") << "DE TERCEIROS" << "OUTRA" << qint64(0) << false << true;
        // A carrier without any registration is treated as an unregistered one, so freight is
        // required.
        QTest::newRow("sem inscrição sem frete") << "DE TERCEIROS" << "" << qint64(0) << false << true;
        QTest::newRow("próprio") << "PRÓPRIO" << "OUTRA" << qint64(0) << false << false;
        // With the sender's own transport neither rule applies, even in the combination that is
        // refused for a third party in the first row.
        QTest::newRow("próprio inscrito com frete") << "PRÓPRIO" << "INSCRITO" << qint64(100) << false << false;
    }
    void frete()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, inscricao);
        QFETCH(qint64, frete);
        QFETCH(bool, indevido);
        QFETCH(bool, ausente);
        // The checker is not passed to the rules; they find it by themselves, so it has to exist
        // before the two calls and outlive them. The scripted answer 0 makes INSCRITO registered,
        // while OUTRA has no answer of its own and counts as unregistered.
        inscricao::VerificadorInscricaoRoteirizado verificador(1);
        verificador.responde(QStringLiteral("INSCRITO"), 0);
        QCOMPARE(V::FreteIndevidoTransportadorInscrito(tipo, inscricao, Money::deEscalado(frete)), indevido);
        QCOMPARE(V::FreteAusenteTransportadorNaoInscrito(tipo, inscricao, Money::deEscalado(frete)), ausente);
        // Any lookup the rules did make must carry QK as its uf. A row that makes no lookup has
        // nothing to compare here.
        for (const auto &c : verificador.chamadas())
            QCOMPARE(c.uf, QStringLiteral("QK"));
    }

    // ---------------------------------------------------------------- required fields

    void camposObrigatorios()
    {
        AmbienteNotas a;
        auto &cds = a.nf.cdsNotaFiscal;
        a.nf.AbreNotasEmitente();
        cds.anexa();
        // Clears the flags the dataset brings along, so only the fields that the test marks below
        // can be reported.
        for (auto *c : cds.campos())
            c->obrigatorio = false;
        V valida(&a.dm);
        // A non-empty start value: the empty text expected after the first call shows that the
        // check clears the output when nothing is missing.
        QString campo = QStringLiteral("antes");

        valida.VerificaCamposObrigatorios(&cds, campo);
        QCOMPARE(campo, QString());
        valida.VerificaCamposObrigatorios(nullptr, campo);
        QCOMPARE(campo, QString());

        // Number and series are never asked for.
        cds.campo("NUMERO_NOTA").obrigatorio = true;
        cds.campo("SERIE_NOTA").obrigatorio = true;
        valida.VerificaCamposObrigatorios(&cds, campo);
        QCOMPARE(campo, QString());
        // A passing check must also be silent: none of the three calls so far may have shown a
        // dialog.
        QVERIFY(a.roteiro.mostradas().isEmpty());

        // An amount of 0 is missing; its label names it.
        cds.campo("VLR_FRETE").obrigatorio = true;
        // Zero is a stored value, not a null, and still counts as missing for an amount. The
        // message differs from the one for texts, which is why its wording is compared in full.
        cds.defineValor("VLR_FRETE", Money().paraValor());
        valida.VerificaCamposObrigatorios(&cds, campo);
        QCOMPARE(campo, QStringLiteral("VLR_FRETE"));
        QCOMPARE(a.roteiro.mostradas().last().texto, QStringLiteral("Campo ( VALOR FRETE ) deverá ter valor MAIOR que 0 (ZERO)!"));
        QCOMPARE(a.roteiro.mostradas().last().tipo, dialogs::Tipo::Aviso);
        cds.defineValor("VLR_FRETE", Money::deInteiro(5).paraValor());
        valida.VerificaCamposObrigatorios(&cds, campo);
        QCOMPARE(campo, QString());

        // A text of blanks is missing; the first missing field in field
        // order is named (NATUREZA_OPER comes before VLR_FRETE).
        cds.campo("NATUREZA_OPER").obrigatorio = true;
        cds.defineValor("NATUREZA_OPER", QStringLiteral("   "));
        // Null again, so two required fields are missing at once and the order of the fields
        // decides which one is named.
        cds.defineValor("VLR_FRETE", db::Valor());
        // The count before the call shows that two missing fields give a single message: the check
        // stops at the first.
        const int antes = a.roteiro.mostradas().size();
        valida.VerificaCamposObrigatorios(&cds, campo);
        QCOMPARE(campo, QStringLiteral("NATUREZA_OPER"));
        QCOMPARE(a.roteiro.mostradas().size(), antes + 1);
        QCOMPARE(a.roteiro.mostradas().last().texto, QStringLiteral("CAMPO ( NATUREZA OPERAÇÃO ) de preenchimento OBRIGATÓRIO!"));

        // A field without a label shows its name.
        cds.defineValor("NATUREZA_OPER", QStringLiteral("VENDA"));
        // VLR_FRETE is still required and null at this point, so naming HORA also relies on HORA
        // coming before it in field order.
        cds.campo("HORA").obrigatorio = true;
        valida.VerificaCamposObrigatorios(&cds, campo);
        QCOMPARE(campo, QStringLiteral("HORA"));
        QCOMPARE(a.roteiro.mostradas().last().texto, QStringLiteral("CAMPO ( HORA ) de preenchimento OBRIGATÓRIO!"));
        // Drops the appended row, which was never posted.
        cds.cancela();
    }

    // ---------------------------------------------------------------- stock and transmission

    void existeSequenciaEPartes()
    {
        AmbienteNotas a;
        V valida(&a.dm);
        QVERIFY(!valida.ExisteSequenciaDisponivel(a.emi));
        // The rows add up in one database: a used number (status 2), then a free one of another
        // emitter, and neither makes a number available. Only number 3, free and of this emitter,
        // does.
        numeros(a, 1, 1, 2);
        QVERIFY(!valida.ExisteSequenciaDisponivel(a.emi));
        numeros(a, 2, 2, 1, QStringLiteral("L1"), a.outro);
        QVERIFY(!valida.ExisteSequenciaDisponivel(a.emi));
        numeros(a, 3, 3, 1);
        QVERIFY(valida.ExisteSequenciaDisponivel(a.emi));

        // Empties the register first, so the next checks depend only on the parties added here.
        // Type 1 alone is not enough; the answer changes once type 2 is there too.
        a.d->executa("DELETE FROM REMET_DESTIN_TRANSP");
        QVERIFY(valida.FaltamPartesCadastradas(a.emi));
        a.d->parte({.codEmitente = a.outro, .tipoCadastrado = 1});
        QVERIFY(valida.FaltamPartesCadastradas(a.emi));
        // The register is shared: another emitter's carrier counts.
        a.d->parte({.codEmitente = a.outro, .tipoCadastrado = 2});
        QVERIFY(!valida.FaltamPartesCadastradas(a.emi));
    }

    // A batch of 100 with free numbers left: 69 used gives no warning, 70
    // does; used numbers count over all the emitter's batches.
    void loteSetentaPorCento()
    {
        {
            AmbienteNotas a;
            V valida(&a.dm);
            // An emitter without numbers gets no warning here, unlike in
            // VerificaSequenciaQuaseEsgotada(), which answers true for it.
            QVERIFY(!valida.LoteSetentaPorCento(a.emi));
            numeros(a, 1, 69, 2);
            numeros(a, 70, 100, 1);
            QVERIFY(!valida.LoteSetentaPorCento(a.emi));
            // Another emitter's used numbers do not count.
            numeros(a, 500, 600, 2, QStringLiteral("L9"), a.outro);
            QVERIFY(!valida.LoteSetentaPorCento(a.emi));
            // Moves number 70 from free to used: 70 of 100 used, 30 still free, which is exactly
            // the threshold.
            a.d->executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N",
                         {{"E", a.emi}, {"N", DadosTeste::numero9(70)}});
            QVERIFY(valida.LoteSetentaPorCento(a.emi));
        }
        {
            AmbienteNotas a;
            V valida(&a.dm);
            // Batch L1 alone stands at 69 of 100. The used number 101 from L2 raises the count to
            // 70, still measured against the 100 of L1, so the warning comes.
            numeros(a, 1, 69, 2);
            numeros(a, 70, 100, 1);
            // A used-up batch of one number: not checked itself (no free
            // number), but its used number counts.
            numeros(a, 101, 101, 2, QStringLiteral("L2"));
            QVERIFY(valida.LoteSetentaPorCento(a.emi));
        }
        {
            // Cancelled and transmitted numbers are not "used" here.
            AmbienteNotas a;
            V valida(&a.dm);
            numeros(a, 1, 69, 2);
            numeros(a, 70, 70, 5);
            numeros(a, 71, 100, 1);
            QVERIFY(!valida.LoteSetentaPorCento(a.emi));
        }
    }

    // Free numbers at 10 % of 100 (statuses 1, 2, 5) warn; 11 do not.
    void sequenciaQuaseEsgotada()
    {
        {
            AmbienteNotas a;
            V valida(&a.dm);
            QVERIFY(valida.VerificaSequenciaQuaseEsgotada(a.emi)); // no numbers at all
            // 80 used, 9 transmitted and 11 free make the base of 100.
            numeros(a, 1, 80, 2);
            numeros(a, 81, 89, 5);
            numeros(a, 90, 100, 1); // 11 free of 100
            // If these 50 were in the base, 11 free of 150 would be about 7 % and the check below
            // would wrongly warn.
            numeros(a, 101, 150, 3); // cancelled: outside the base
            numeros(a, 200, 210, 1, QStringLiteral("L9"), a.outro);
            QVERIFY(!valida.VerificaSequenciaQuaseEsgotada(a.emi));
            // Number 90 goes from free to used. The base stays at 100 while the free numbers fall
            // to 10, so the limit itself already warns.
            a.d->executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N",
                         {{"E", a.emi}, {"N", DadosTeste::numero9(90)}});
            QVERIFY(valida.VerificaSequenciaQuaseEsgotada(a.emi)); // 10 free of 100
        }
    }

    // The oldest invoice waiting for transmission decides, whether or not
    // anything was ever transmitted.
    void transmissaoAtrasada_data()
    {
        QTest::addColumn<QList<int>>("pendentes");    // days since issue, status 2
        QTest::addColumn<QList<int>>("canceladas");   // status 3
        QTest::addColumn<QList<int>>("transmitidas"); // status 5
        QTest::addColumn<bool>("atrasada");
        QTest::addColumn<bool>("quinzeDias");
        QTest::newRow("nada pendente") << QList<int>{} << QList<int>{} << QList<int>{30} << false << false;
        QTest::newRow("6 dias, nunca transmitiu") << QList<int>{6} << QList<int>{} << QList<int>{} << false << false;
        QTest::newRow("7 dias, nunca transmitiu") << QList<int>{7} << QList<int>{} << QList<int>{} << true << false;
        // A recent transmission does not excuse an older invoice that is still waiting.
        QTest::newRow("7 dias, transmitiu ontem") << QList<int>{7} << QList<int>{} << QList<int>{1} << true << false;
        QTest::newRow("ontem, transmitiu há 10 dias")
            << QList<int>{1} << QList<int>{} << QList<int>{10} << false << false;
        // Cancelled invoices have to be transmitted too, so one of 7 days makes the emitter late
        // just as a pending one does.
        QTest::newRow("cancelada há 7 dias") << QList<int>{} << QList<int>{7} << QList<int>{} << true << false;
        // The two limits differ in kind: 7 days already counts as late, but 15 days is not yet
        // over fifteen; 16 is.
        QTest::newRow("15 dias") << QList<int>{15} << QList<int>{} << QList<int>{} << true << false;
        QTest::newRow("16 dias") << QList<int>{16} << QList<int>{} << QList<int>{} << true << true;
        QTest::newRow("16 dias e uma de hoje") << QList<int>{0, 16} << QList<int>{} << QList<int>{} << true << true;
    }
    void transmissaoAtrasada()
    {
        QFETCH(QList<int>, pendentes);
        QFETCH(QList<int>, canceladas);
        QFETCH(QList<int>, transmitidas);
        QFETCH(bool, atrasada);
        QFETCH(bool, quinzeDias);
        AmbienteNotas a;
        V valida(&a.dm);
        for (int d : pendentes)
            notaDeDias(a, 2, d);
        for (int d : canceladas)
            notaDeDias(a, 3, d);
        for (int d : transmitidas)
            notaDeDias(a, 5, d);
        // Another emitter's old pending invoice and a draft never count.
        notaDeDias(a, 2, 40, a.outro);
        // Both extra invoices are 40 days old, beyond either limit, so a row expecting false fails
        // if one of them is counted.
        a.d->nota({.codEmitente = a.emi, .status = 4, .emissao = hoje().addDays(-40)});
        QCOMPARE(valida.VerificaTransmissaoAtrasada(a.emi), atrasada);
        QCOMPARE(valida.VerificaPendentesQuinzeDias(a.emi), quinzeDias);
    }

    // Reads invoice rows of status 1 (which the program itself never
    // writes): more than 90 days since the newest.
    void semEmissaoNoventaDias()
    {
        AmbienteNotas a;
        V valida(&a.dm);
        QVERIFY(!valida.VerificaSemEmissaoNoventaDias(a.emi));
        // Status 2 is not read by this check: 200 days old, it changes nothing.
        notaDeDias(a, 2, 200);
        QVERIFY(!valida.VerificaSemEmissaoNoventaDias(a.emi));
        notaDeDias(a, 1, 91);
        QVERIFY(valida.VerificaSemEmissaoNoventaDias(a.emi));
        // The invoice of 91 days stays in the table. The newer one decides, and 90 days is not
        // more than 90, so the warning goes away.
        notaDeDias(a, 1, 90);
        QVERIFY(!valida.VerificaSemEmissaoNoventaDias(a.emi));
    }
};

// The test class with Q_OBJECT is declared in this source file, so its moc code has to be included
// here, after the class.
QTEST_MAIN(TestValidaEmissao)
#include "test_valida_emissao.moc"
