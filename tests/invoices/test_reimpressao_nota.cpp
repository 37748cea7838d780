// Stored invoices on a real database: reprint (allowed for issued and
// transmitted invoices, refused for cancelled and saved-only ones, refused
// when an item's checksum fails), the DAE reprint, cancelling within the day
// rule, and the recovery checks and copy (number left-padded, the current
// emitter's invoices only).
#include "AmbienteEmissao.h"
#include "invoices/CodigosImpressao.h"
#include "invoices/ImpressaoSemImpressora.h"
#include "platform/system/PastaPrograma.h"
#include "invoices/ReimpressaoNota.h"
#include "core/Relogio.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace vek;
using namespace testes;
using R = TReimpressaoNota::Resultado;
using C = TReimpressaoNota::Cancelamento;
using Rec = TReimpressaoNota::Recuperacao;

namespace {

// The refusal text is checked both ways: reimpressao() wants it shown in the refused rows and
// wants it absent in the printed ones.
const QString kSomenteEmitida = QStringLiteral(
    "Para esta funcionalidade, a nota fiscal selecionada deverá ter sido EMITIDA e/ou TRANSMITIDA.");

// An issued invoice of the current emitter with its checksums.
QString notaEmitida(AmbienteEmissao &a, const QString &numero, int status, QDate emissao = QDate())
{
    // A null emissao leaves the issue date to the fixture; only the cancelling test passes one.
    // Two items are stored, which recuperacao() later counts in the copy.
    const QString sq = a.d->nota({.codEmitente = a.emi, .numero = numero, .status = status, .itens = 2,
                                  .emissao = emissao});
    a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET HORA = '9:30', VERSAO = '1.04.01' WHERE SQ_NOTA_FISCAL = :SQ"),
                 {{"SQ", sq}});
    // Values are written straight into the item rows by SQL, filtered by this invoice's key
    // because recuperacao() keeps several invoices in one database.
    a.d->executa(QStringLiteral("UPDATE NF_ITENS_NOTA SET VLR_ALIQ_ICMS_ITEM = 1.8, VLR_BS_CALC_REDUZ_ITEM = 10, "
                                "VLR_CRED_PRESUMIDO_ITEM = 0.5 WHERE SQ_NOTA_FISCAL = :SQ"),
                 {{"SQ", sq}});
    // Checksums come last, after the direct UPDATEs, so that they cover the rows as they finally
    // stand. SQL run after this point leaves them as they are, which is how
    // reimpressaoItensViolados() makes an item fail.
    a.itens.GravaURXCRCItens(numero, QStringLiteral("1"));
    a.nf.GravaURXCRCNota(numero, QStringLiteral("1"));
    // The caller gets the row key, not the number, and reads the header back through it with
    // cabecalho().
    return sq;
}

} // namespace

// Each test that needs a database builds its own AmbienteEmissao and inserts its own invoices, so
// number 000000007 can recur. The returned result is checked together with its effects: messages
// shown, files printed and the header row.
class TestReimpressaoNota : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void reimpressao_data()
    {
        // The enum results travel as int, which QFETCH handles without registering the enum type
        // with Qt. The last column is the number of printed files: 2 for the two copies, 0 when
        // refused.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<int>("arquivos");
        QTest::newRow("emitida") << 2 << int(R::Impressa) << 2;
        QTest::newRow("cancelada") << 3 << int(R::Recusada) << 0;
        QTest::newRow("apenas salva") << 4 << int(R::Recusada) << 0;
        QTest::newRow("transmitida") << 5 << int(R::Impressa) << 2;
    }
    void reimpressao()
    {
        QFETCH(int, status);
        QFETCH(int, resultado);
        QFETCH(int, arquivos);
        AmbienteEmissao a;
        const QString numero = QStringLiteral("000000007");
        const QString sq = notaEmitida(a, numero, status);
        TReimpressaoNota r(&a.dm);
        QCOMPARE(int(r.ReimprimeNota(numero, QStringLiteral("1"))), resultado);
        QCOMPARE(a.impressora.arquivos().size(), arquivos);
        // One comparison covers both outcomes: with 0 files the message must have been shown, with
        // 2 files it must not.
        QCOMPARE(a.mostrou(kSomenteEmitida), arquivos == 0);
        if (arquivos) {
            // A fresh invoice has a counter of 0, so one reprint of both copies brings it to 1:
            // the call is counted, not the copies.
            QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 1);
            // CarregaNotaHash fills cdsNotaFiscalHASH, which the next line reads, so it has to
            // come first. The reprint changed the header's counter, and the stored checksum must
            // still validate afterwards.
            QVERIFY(a.nf.CarregaNotaHash(numero, QStringLiteral("1")));
            QVERIFY(TURXUtils::ValidaURXCRC(linhaURXCRC(a.nf.cdsNotaFiscalHASH)));
        }
    }

    // An item changed outside the program, or no item at all: logged, the
    // violation error, nothing printed, the counter unchanged.
    void reimpressaoItensViolados()
    {
        AmbienteEmissao a;
        const QString numero = QStringLiteral("000000007");
        const QString sq = notaEmitida(a, numero, 2);
        // Only item 2 is changed and its checksum is left as it was. Item 1 still matches, so one
        // bad item must be enough to refuse the whole invoice.
        a.d->executa(QStringLiteral("UPDATE NF_ITENS_NOTA SET DESC_ITEM = 'OUTRO' WHERE ITEM_NOTA = 2"));
        TReimpressaoNota r(&a.dm);
        QCOMPARE(r.ReimprimeNota(numero, QStringLiteral("1")), R::Violada);
        QVERIFY(a.mostrou(QStringLiteral("O registro desta nota fiscal foi violado!")));
        QVERIFY(a.log().contains(QStringLiteral(" - [frmEmissaoNota.sBtnReimprimirNFClick] ITENS DA NOTA/SERIE: "
                                                "000000007 / 1 FORAM VIOLADOS.")));
        QVERIFY(a.impressora.arquivos().isEmpty());
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 0);

        // With no items there is no checksum left to disagree. The result must still be Violada,
        // so a check that merely loops over the items and finds no mismatch would fail here.
        a.d->executa(QStringLiteral("DELETE FROM NF_ITENS_NOTA"));
        QCOMPARE(r.ReimprimeNota(numero, QStringLiteral("1")), R::Violada);

        // No printer: still violated, and nothing written.
        SemImpressora nenhuma;
        // The invoice still has no items; now the route that writes PDF files is open, and the
        // item check must stop the reprint before it.
        a.relatorios.DefineSeletorImpressora(&nenhuma);
        QCOMPARE(r.ReimprimeNota(numero, QStringLiteral("1")), R::Violada);
        // The folder is named after the day, so 2 October 2023 gives
        // ARQUIVOS_DIVERSOS/PDF/20231002.
        QVERIFY(!QDir(QDir(vek::sys::pastaPrograma()).filePath(QStringLiteral("ARQUIVOS_DIVERSOS/PDF/") + hoje().toString(QStringLiteral("yyyyMMdd"))))
                     .exists(QStringLiteral("VEK_000000007_1a_VIA.pdf")));
    }

    // No printer on the machine: copies 1 and 2 (or the DAE) as PDF files in
    // the program's folder of the day, a file printed before never
    // overwritten; the message names the folder and its files, and "Sim"
    // opens it. The report module's printer is left as it was.
    void reimpressaoSemImpressora()
    {
        AmbienteEmissao a;
        const QString numero = QStringLiteral("000000007");
        const QString sq = notaEmitida(a, numero, 2);
        // Needed by the ReimprimeDAE call further down, which would answer SemDAE without a DAE.
        // The header changes after its checksum was written, and the reprints below are still
        // expected to go through.
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET NUMERO_DAE_ICMS = :DAE, VLR_ICMS_RECOLHER = 10"),
                     {{"DAE", impressao::numeroDAE(numero)}});
        SemImpressora nenhuma;
        a.relatorios.DefineSeletorImpressora(&nenhuma);
        QStringList abertas;
        // Stands in for the real folder opener: it records the path and reports success, so no
        // window opens and the test can tell whether the folder was asked for.
        defineAbridorPasta([&](const QString &pasta) {
            abertas << pasta;
            return true;
        });
        // The opener holds a reference to the local abertas. A failed QCOMPARE returns from the
        // test at once, so the guard is what keeps that opener from outliving the list.
        const auto restaura = qScopeGuard([] { defineAbridorPasta({}); });
        const QDir pasta(QDir(vek::sys::pastaPrograma()).filePath(QStringLiteral("ARQUIVOS_DIVERSOS/PDF/")
                                                    + hoje().toString(QStringLiteral("yyyyMMdd"))));
        TReimpressaoNota r(&a.dm);

        // The answer is queued before the call, because the question is asked while ReimprimeNota
        // is running.
        a.roteiro.responde(dialogs::Nao);
        QCOMPARE(r.ReimprimeNota(numero, QStringLiteral("1")), R::EmArquivo);
        const QStringList vias{QStringLiteral("VEK_000000007_1a_VIA.pdf"), QStringLiteral("VEK_000000007_2a_VIA.pdf")};
        // The whole listing is compared, so a stray file in the folder also fails the test.
        // Sorting by name puts 1a before 2a.
        QCOMPARE(pasta.entryList(QDir::Files, QDir::Name), vias);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 1);
        const dialogs::Mensagem m = a.roteiro.mostradas().last();
        QCOMPARE(m.tipo, dialogs::Tipo::Confirmacao);
        // The text is matched in full, including the native path separators and the line breaks,
        // which are line feed first and carriage return second.
        QCOMPARE(m.texto, QStringLiteral("Nenhuma impressora configurada. O que seria impresso foi gravado em arquivos "
                                         "PDF na pasta:\n\r")
                              + QDir::toNativeSeparators(pasta.path()) + QStringLiteral("\n\r\n\rArquivos:\n\r")
                              + vias.join(QStringLiteral("\n\r")) + QStringLiteral("\n\r\n\rDeseja abrir a pasta agora?"));
        QVERIFY(abertas.isEmpty());
        QCOMPARE(&a.relatorios.SeletorImpressora(), &nenhuma);

        a.roteiro.responde(dialogs::Sim);
        // The first pair of files is still there, so the second run must pick new names ending in
        // -2, while the counter goes from 1 to 2.
        QCOMPARE(r.ReimprimeNota(numero, QStringLiteral("1")), R::EmArquivo);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 2);
        QVERIFY(pasta.exists(QStringLiteral("VEK_000000007_1a_VIA-2.pdf")));
        QVERIFY(pasta.exists(QStringLiteral("VEK_000000007_2a_VIA-2.pdf")));
        // Exactly one entry: the earlier "Não" opened nothing and this "Sim" opened the folder
        // once.
        QCOMPARE(abertas, QStringList{pasta.path()});

        a.roteiro.responde(dialogs::Nao);
        QCOMPARE(r.ReimprimeDAE(numero, QStringLiteral("1")), R::EmArquivo);
        QVERIFY(pasta.exists(QStringLiteral("VEK_000000007_DAE.pdf")));
        // Printing the DAE does not count as printing the invoice, so the counter stays at 2.
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 2);
        // The question shown earlier begins with this same sentence, so the check relies on
        // mostrou() comparing whole texts. What must not appear is the sentence as a message of
        // its own.
        QVERIFY(!a.mostrou(QStringLiteral("Nenhuma impressora configurada.")));
        // Not the preview: the copies carry no "not a fiscal document" mark.
        QCOMPARE(a.impressora.arquivos().size(), 0);
        // Setting VEK_FOTOS to a folder keeps the PDFs for viewing; nothing is asserted.
        // QFile::copy does not overwrite, so files left there by an earlier run stay as they were.
        if (const QString fotos = qEnvironmentVariable("VEK_FOTOS"); !fotos.isEmpty())
            for (const QString &f : pasta.entryList(QDir::Files))
                QFile::copy(pasta.filePath(f), QDir(fotos).filePath(QStringLiteral("reimpressao-") + f));
    }

    void reimpressaoDAE()
    {
        AmbienteEmissao a;
        const QString numero = QStringLiteral("000000007");
        const QString sq = notaEmitida(a, numero, 2);
        TReimpressaoNota r(&a.dm);
        // The invoice has no DAE yet, so this call must come before the UPDATE that gives it one.
        QCOMPARE(r.ReimprimeDAE(numero, QStringLiteral("1")), R::SemDAE);
        QVERIFY(a.mostrou(QStringLiteral("Esta nota NÃO gerou DAE para pagamento.")));
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET NUMERO_DAE_ICMS = :DAE, VLR_ICMS_RECOLHER = 10"),
                     {{"DAE", impressao::numeroDAE(numero)}});
        QCOMPARE(r.ReimprimeDAE(numero, QStringLiteral("1")), R::Impressa);
        QCOMPARE(a.impressora.arquivos().size(), 1);
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 0);
    }

    // Issued on D: cancelled on D + 1 (up to its last minute), refused on
    // D + 2; the other statuses get their own answers.
    void cancelamento_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("diasDepois");
        QTest::addColumn<int>("resultado");
        // An empty message means that no text is checked for that row; the SemResposta row is
        // checked separately for showing nothing at all.
        QTest::addColumn<QString>("mensagem");
        const QString prazo = QStringLiteral("Uma nota somente pode ser cancelada até o dia posterior à data da sua emissão.");
        // With issue on 1 September 2023 and the clock at 23:59, D+1 is 2 September 23:59 and
        // still passes, while D+2 is 3 September 23:59 and is refused.
        QTest::newRow("D") << 2 << 0 << int(C::Cancelada) << QString();
        QTest::newRow("D+1") << 2 << 1 << int(C::Cancelada) << QString();
        QTest::newRow("D+2") << 2 << 2 << int(C::ForaDoPrazo) << prazo;
        QTest::newRow("cancelada") << 3 << 0 << int(C::JaCancelada) << "Esta nota já encontra-se cancelada.";
        QTest::newRow("apenas salva") << 4 << 0 << int(C::NaoEmitida) << "Não é possível cancelar uma nota ainda não emitida.";
        QTest::newRow("transmitida") << 5 << 0 << int(C::Transmitida) << "Não é possível cancelar uma nota já transmitida.";
        QTest::newRow("cancelada e transmitida") << 6 << 0 << int(C::Transmitida) << "Não é possível cancelar uma nota já transmitida.";
        QTest::newRow("cancelada por ofício") << 9 << 0 << int(C::SemResposta) << QString();
    }
    void cancelamento()
    {
        QFETCH(int, status);
        QFETCH(int, diasDepois);
        QFETCH(int, resultado);
        QFETCH(QString, mensagem);
        AmbienteEmissao a;
        const QString numero = QStringLiteral("000000007");
        const QDate emissao(2023, 9, 1);
        const QString sq = notaEmitida(a, numero, status, emissao);
        // The clock is moved only after the invoice exists and before the cancel call, which must
        // measure the deadline against it.
        a.relogio.define(QDateTime(emissao.addDays(diasDepois), QTime(23, 59)));
        TReimpressaoNota r(&a.dm);
        // No answer is queued here, so the Cancelada rows depend on the script's default accepting
        // the question. cancelamentoDesistido() queues the refusal.
        QCOMPARE(int(r.CancelaNota(numero, QStringLiteral("1"))), resultado);
        if (!mensagem.isEmpty())
            QVERIFY(a.mostrou(mensagem));
        if (resultado == int(C::Cancelada)) {
            QVERIFY(a.mostrou(QStringLiteral("Deseja cancelar nota de número 000000007 emitida em 01/09/2023 ?")));
            // Cancelling writes status 3 into the header, and the checksum must validate again
            // after that change.
            QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 3);
            QVERIFY(a.nf.CarregaNotaHash(numero, QStringLiteral("1")));
            QVERIFY(TURXUtils::ValidaURXCRC(linhaURXCRC(a.nf.cdsNotaFiscalHASH)));
            QVERIFY(a.mostrou(QStringLiteral("Favor fazer a retenção de todas as vias do documento fiscal cancelado e "
                                             "informar no verso do documento o motivo do cancelamento.")));
        } else {
            // A refused cancel must leave the status exactly as the row set it, for example 5
            // stays 5.
            QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), status);
        }
        if (resultado == int(C::SemResposta))
            QVERIFY(a.roteiro.mostradas().isEmpty());
    }

    void cancelamentoDesistido()
    {
        AmbienteEmissao a;
        const QString sq = notaEmitida(a, QStringLiteral("000000007"), 2);
        // Refusing the confirmation is its own result, Desistiu, and the status stays 2.
        a.roteiro.responde(dialogs::Nao);
        TReimpressaoNota r(&a.dm);
        QCOMPARE(r.CancelaNota(QStringLiteral("000000007"), QStringLiteral("1")), C::Desistiu);
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 2);
    }

    // ---------------------------------------------------------------- recover

    void numeroRecuperacao_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("numero");
        // The dots and blanks of the input mask are dropped and the digits padded with zeros to
        // nine places: "123.   .   " gives "000000123". An empty mask must stay empty rather than
        // become nine zeros, so that VerificaRecuperacao can answer NumeroVazio.
        QTest::newRow("completo") << "000.000.123" << "000000123";
        QTest::newRow("curto") << "123" << "000000123";
        QTest::newRow("máscara com brancos") << "123.   .   " << "000000123";
        QTest::newRow("vazio") << "   .   .   " << "";
    }
    void numeroRecuperacao()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, numero);
        QCOMPARE(TReimpressaoNota::NumeroRecuperacao(digitado), numero);
    }

    void recuperacao()
    {
        AmbienteEmissao a;
        notaEmitida(a, QStringLiteral("000000007"), 2);
        notaEmitida(a, QStringLiteral("000000008"), 3);
        const QString antiga = notaEmitida(a, QStringLiteral("000000009"), 2);
        // notaEmitida() stored version 1.04.01; lowering it to 1.02.04 makes number 9 the
        // VersaoAnterior case.
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET VERSAO = '1.02.04' WHERE SQ_NOTA_FISCAL = :SQ"), {{"SQ", antiga}});
        // Number 10 exists in the table but belongs to the other emitter, so the current one must
        // get the same answer as for a number that does not exist.
        a.d->nota({.codEmitente = a.outro, .numero = QStringLiteral("000000010"), .status = 2});
        TReimpressaoNota r(&a.dm);

        QCOMPARE(r.VerificaRecuperacao(QString()), Rec::NumeroVazio);
        QVERIFY(a.mostrou(QStringLiteral("Favor inserir o número da nota fiscal que deseja recuperar!")));
        QCOMPARE(r.VerificaRecuperacao(QStringLiteral("000000008")), Rec::StatusNaoRecuperavel);
        QCOMPARE(r.VerificaRecuperacao(QStringLiteral("000000099")), Rec::Inexistente);
        QVERIFY(a.mostrou(QStringLiteral("Não existe a nota informada na base de dados.")));
        QCOMPARE(r.VerificaRecuperacao(QStringLiteral("000000010")), Rec::Inexistente); // another emitter's
        QCOMPARE(r.VerificaRecuperacao(QStringLiteral("000000009")), Rec::VersaoAnterior);
        // The typed "7" becomes "000000007", the issued invoice with the newer version.
        QCOMPARE(r.VerificaRecuperacao(TReimpressaoNota::NumeroRecuperacao(QStringLiteral("7"))), Rec::Permitida);

        // The copy: a new draft under the new key, no number, series, DAE
        // number or additional data, dated today; the old invoice untouched.
        a.relogio.define(QDateTime(QDate(2023, 10, 2), QTime(8, 0)));
        // The caller chooses the key of the copy, so the test can recognise it in the dataset.
        const QString chave = DadosTeste::novoGuid();
        // On failure the last 1500 characters of the log are printed with the test result.
        QVERIFY2(r.RecuperaNota(QStringLiteral("000000007"), chave), qPrintable(a.log().right(1500)));
        auto &cds = a.cds();
        // The copy is still an open insert in the dataset; RecuperaNota prepares it and does not
        // store it.
        QCOMPARE(cds.estado(), dataset::Estado::Insercao);
        QCOMPARE(cds.valor("SQ_NOTA_FISCAL").texto(), chave);
        QCOMPARE(cds.valor("COD_STATUS").inteiro(), 4);
        QCOMPARE(cds.valor("COD_EMITENTE").texto(), a.emi);
        // The field name doubles as the failure message, which shows which of the four was not
        // blank.
        for (const char *c : {"NUMERO_NOTA", "SERIE_NOTA", "NUMERO_DAE_ICMS", "DADOS_ADICS_COMPLEM"})
            QVERIFY2(cds.valor(QLatin1String(c)).texto().isEmpty(), c);
        QCOMPARE(cds.valor("DATA_EMISSAO").data(), QDate(2023, 10, 2));
        QCOMPARE(cds.valor("DATA_SAIDA_ENTRADA").data(), QDate(2023, 10, 2));
        QCOMPARE(a.cdsItens().quantidade(), 2);
        // Both the open header and the pending items are discarded. The count of 4 is then the
        // invoices 7, 8, 9 and 10 inserted above, which shows that no copy reached the table.
        cds.cancela();
        a.cdsItens().cancelaAtualizacoes();
        QCOMPARE(a.conta("NOTA_FISCAL"), 4);

        // RecuperaNota is called here without VerificaRecuperacao before it, so it must apply the
        // emitter rule itself.
        QVERIFY(!r.RecuperaNota(QStringLiteral("000000010"), DadosTeste::novoGuid()));
        QVERIFY(a.mostrou(QStringLiteral("Nota fiscal não localizada. Verifique se digitou os números corretamente.")));
    }
};

// Generates the program's main(). The .moc include after it is needed because the Q_OBJECT class
// is declared in this source file rather than in a header.
QTEST_MAIN(TestReimpressaoNota)
#include "test_reimpressao_nota.moc"
