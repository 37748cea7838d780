// The reading of the sequence service's answers on a real database: the list
// answer's numbers and emitter, the install answer's cancellations, the
// cancel answer, and the answers that must change nothing.
#include "AmbienteTroca.h"
#include "core/UnidadeTrabalho.h"
#include "exchange/VEKImportaXMLSequenciaNumericaRN.h"
#include <QTest>

using namespace testes;

namespace {

// Builds a complete list answer around the parts a test varies; batch 7007, series 1 and the
// request date stay fixed, and tests that need others edit the returned text. A null
// extraEmitente, as from {}, selects a set of blank emitter fields, while a string that is empty
// but not null would add no field there at all.
QString lista(const QString &inicio, const QString &fim, const QString &extraEmitente = {},
              const QString &resultado = QStringLiteral("SUCESSO"), const QString &nome = QStringLiteral("NOVO NOME"))
{
    // The five values go into one arg() call, which fills all the markers in a single pass. With
    // chained calls, a value holding something like %4 would itself be replaced by the next one.
    return QStringLiteral(
               "<dronval><resultado>%1</resultado><emitente><cod_tipo>2</cod_tipo><nome>%2</nome>%3"
               "<estrutura_organizacional><cod_unid_adm>7</cod_unid_adm><desc_unid_adm>Unidade</desc_unid_adm>"
               "<sigla_unid_adm>un</sigla_unid_adm><municipio_unid_adm>Vila</municipio_unid_adm>"
               "</estrutura_organizacional></emitente><sequencia_numerica><nr_vek_inicio>%4</nr_vek_inicio>"
               "<nr_vek_fim>%5</nr_vek_fim><nr_vek_serie>1</nr_vek_serie><dt_solicitacao>2023-09-01</dt_solicitacao>"
               "<id_GUID>7007</id_GUID></sequencia_numerica></dronval>")
        .arg(resultado, nome,
             extraEmitente.isNull()
                 ? QStringLiteral("<cnpj></cnpj><insc_estadual/><insc_matriz/><nome_responsavel> </nome_responsavel>"
                                  "<cpf_responsavel/><email>   </email>")
                 : extraEmitente,
             inicio, fim);
}

} // namespace

// Every test builds its own AmbienteTroca and passes its seq and nf to a new importer, so no rows
// or results carry over from one test to the next. A function ending in _data fills the table of
// rows that Qt Test feeds, one by one, to the test of the same name.
class TestImportaSequencia : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the engine is prepared before any
    // AmbienteTroca is built.
    void initTestCase() { preparaMotorTestes(); }

    void listaGuardaNumerosEAtualizaEmitente()
    {
        AmbienteTroca a;
        // The answer brings an e-mail made only of blanks. A known address has to be stored first,
        // or the later check could not tell a kept value from one that was never there.
        a.d->executa(QStringLiteral("UPDATE EMITENTE SET EMAIL = 'antigo@x.example' WHERE COD_EMITENTE = :E"),
                     {{"E", a.emi}});
        TImportaXMLSequenciaNumericaRN imp(100000, &a.seq, &a.nf);
        imp.DefineEspera([](int) {});
        qint64 id = 0;
        QString mensagem, guid;
        // The result word is turned to lower case to show that success is recognised in any case.
        // The answer covers numbers 1 to 3, so three rows are expected.
        QVERIFY(imp.ImportaSequenciasDisponiveis(lista("1", "3").replace("SUCESSO", "sucesso"), id, mensagem, guid));
        QCOMPARE(id, 7007);
        QCOMPARE(guid, QStringLiteral("7007"));
        // Numbers are stored as text padded with zeros to nine digits, so ordering by the joined
        // text is also numeric order. Each row carries status 1, the batch key and the request
        // date.
        QCOMPARE(a.d->coluna(QStringLiteral("SELECT NUMERO_NOTA || '|' || COD_STATUS || '|' || SEQUENCIA_NUMERICA_GUID "
                                            "|| '|' || DATA_SOLICITACAO FROM SEQUENCIA_NUMERICA ORDER BY 1")),
                 (QStringList{"000000001|1|7007|2023-09-01", "000000002|1|7007|2023-09-01",
                              "000000003|1|7007|2023-09-01"}));
        // A number stored by the import must pass the check made by the sequence object itself,
        // not merely be present in the table.
        QVERIFY(a.seq.VerificaURXCRCSequencia(QStringLiteral("000000002"), QStringLiteral("1")));
        // Blank e-mail and empty document keep the stored ones; the name,
        // the unit and the online flag come from the answer.
        QCOMPARE(a.d->valor(QStringLiteral("SELECT DESC_EMITENTE || '|' || EMAIL || '|' || CPF_CNPJ || '|' || "
                                           "SIGLA_UNID_ADM || '|' || ATUALIZADO_ONLINE FROM EMITENTE "
                                           "WHERE COD_EMITENTE = :E"),
                            {{"E", a.emi}})
                     .texto(),
                 QStringLiteral("NOVO NOME|antigo@x.example|11222333000181|UN|0"));
        // An empty name clears the stored one.
        QVERIFY(imp.ImportaSequenciasDisponiveis(lista("5", "4", {}, "SUCESSO", ""), id, mensagem, guid));
        // The column is read alone because joining it with || to other columns would turn the
        // whole text NULL if the name were NULL. The comparison holds for a NULL as well as for an
        // empty text, since QString treats a null string as equal to an empty one.
        QCOMPARE(a.d->valor(QStringLiteral("SELECT DESC_EMITENTE FROM EMITENTE WHERE COD_EMITENTE = :E"),
                            {{"E", a.emi}})
                     .texto(),
                 QString());
        // The range 5 to 4 is not an error: the call returned true and updated the emitter, while
        // the count stays at the three numbers of the first answer.
        QCOMPARE(a.conta(QString()), 3); // end below start: nothing more stored
    }

    // The batch key is stored as the decimal text of its value, whatever
    // blanks or zeros the answer wrote around it.
    void chaveDoLoteNormalizada_data()
    {
        // Both rows are spellings of 9001, so the test needs only the received text as a column
        // and can keep the expected value fixed.
        QTest::addColumn<QString>("recebida");
        QTest::newRow("espaços") << QStringLiteral(" 9001 ");
        QTest::newRow("zeros à esquerda") << QStringLiteral("0009001");
    }
    void chaveDoLoteNormalizada()
    {
        QFETCH(QString, recebida);
        AmbienteTroca a;
        TImportaXMLSequenciaNumericaRN imp(100000, &a.seq, &a.nf);
        imp.DefineEspera([](int) {});
        qint64 id = 0;
        QString mensagem, guid;
        QVERIFY(imp.ImportaSequenciasDisponiveis(lista("1", "2").replace("<id_GUID>7007<", "<id_GUID>" + recebida + "<"),
                                                 id, mensagem, guid));
        // The key comes back in two forms, as a number in id and as text in guid. Both must
        // already be normalised, because callers hand the text form on to the functions that look
        // the batch up.
        QCOMPARE(id, 9001);
        QCOMPARE(guid, QStringLiteral("9001"));
        // DISTINCT reduces the two stored rows to one value, which proves that both carry the same
        // normalised key.
        QCOMPARE(a.d->coluna(QStringLiteral("SELECT DISTINCT SEQUENCIA_NUMERICA_GUID FROM SEQUENCIA_NUMERICA")),
                 QStringList{"9001"});
        // The undo of a reception finds the batch by that key.
        QVERIFY(imp.ExcluiSequenciaPorGUID(guid));
        // The answer held numbers 1 and 2, and the database had none before, so a count of zero
        // means that the whole batch was removed.
        QCOMPARE(a.conta(QString()), 0);
    }

    // The second column is a fragment of the expected message, searched without regard to case.
    // Apart from the first row, these are success answers with a single thing wrong, so the
    // fragment shows which rule refused them.
    void listaRecusadaOuFalha_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("recusa") << "<dronval><resultado>ERRO</resultado><mensagem>Sem lotes.</mensagem></dronval>"
                                << "Sem lotes.";
        QTest::newRow("início zero") << lista("0", "3") << "fora do intervalo permitido";
        // The range holds only three numbers, so the limit of 10 cannot be what refuses it. The
        // reason is its end, 1000000001, which needs ten digits where the stored numbers have
        // nine.
        QTest::newRow("dez dígitos") << lista("999999999", "1000000001") << "fora do intervalo permitido";
        // Both ends count: 1 to 11 is 11 - 1 + 1 = 11 numbers, one more than the limit of 10 this
        // test gives the importer.
        QTest::newRow("acima do limite") << lista("1", "11") << "tem 11 números; o limite é 10";
        QTest::newRow("início não numérico") << lista("1a", "3") << "não é um número inteiro";
        QTest::newRow("sem estrutura") << lista("1", "3").remove(QRegularExpression("<estrutura_organizacional>.*"
                                                                                   "</estrutura_organizacional>"))
                                       << "estrutura_organizacional";
        // The two last digits of a CNPJ are check digits. This is the stored document
        // 11222333000181 with 81 changed to 00, so its length is right and only the check digits
        // fail.
        QTest::newRow("CNPJ inválido") << lista("1", "3", "<cnpj>11222333000100</cnpj>") << "CNPJ";
    }
    void listaRecusadaOuFalha()
    {
        QFETCH(QString, resposta);
        QFETCH(QString, mensagem);
        AmbienteTroca a;
        // The limit is 10 here instead of the 100000 used by the other tests, so that a range of
        // 11 numbers is enough to pass it.
        TImportaXMLSequenciaNumericaRN imp(10, &a.seq, &a.nf);
        imp.DefineEspera([](int) {});
        int encerrou = 0;
        imp.DefineEncerramento([&] { ++encerrou; });
        // The snapshot is taken before the unit of work opens, so it holds the state that must be
        // found again after the cancellation.
        const QStringList antes = a.retrato();
        UnidadeTrabalho u(a.dm);
        // The value -1 cannot come from a batch in these answers, so finding it unchanged shows
        // that a failed import leaves the caller's id alone.
        qint64 id = -1;
        QString texto, guid;
        QVERIFY(!imp.ImportaSequenciasDisponiveis(resposta, id, texto, guid));
        QVERIFY2(texto.contains(mensagem, Qt::CaseInsensitive), qPrintable(texto));
        QCOMPARE(id, -1);
        // This count is taken while the unit is still open: the refusal itself must leave no
        // number behind. The snapshot further down is compared after cancela(), and so covers the
        // other data as well.
        QCOMPARE(a.conta(QString()), 0);
        u.cancela();
        QCOMPARE(a.retrato(), antes);
        QCOMPARE(encerrou, 0); // the emitter is still there
    }

    void respostaQueNaoEhOXmlEsperado_data()
    {
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("motivo"); // a part of the message
        const QString naoXml = QStringLiteral("não é um XML válido");
        QTest::newRow("vazia") << "" << naoXml;
        QTest::newRow("texto") << "Serviço em manutenção" << naoXml;
        QTest::newRow("html") << "<html><body>erro</body></html>" << "dronval";
        QTest::newRow("sem resultado") << "<dronval><mensagem>x</mensagem></dronval>" << "resultado";
        // A refusal must explain itself to the list and cancel readings, so a missing message
        // makes the answer malformed instead of merely refused.
        QTest::newRow("recusa sem mensagem") << "<dronval><resultado>ERRO</resultado></dronval>" << "mensagem";
        // The first 120 characters end inside the emitter, so the closing tags are missing and the
        // text is no longer well formed.
        QTest::newRow("cortada") << lista("1", "3").left(120) << naoXml;
        // Within "dronval", levels the reading would otherwise pass over:
        // 101 in all is one beyond the limit; 200,000 is refused at once.
        const auto aninhada = [](int niveis) {
            // The element dronval is the first level, so niveis - 1 nested elements are added:
            // aninhada(101) puts 100 inside it. Each one is closed again, which keeps the text
            // well formed and leaves depth as the only reason to refuse it.
            return lista("1", "3").replace(QStringLiteral("</dronval>"), QStringLiteral("<x>").repeated(niveis - 1)
                                                                             + QStringLiteral("</x>").repeated(niveis - 1)
                                                                             + QStringLiteral("</dronval>"));
        };
        const QString fundo = QStringLiteral("recusada: aninha mais de 100 níveis");
        QTest::newRow("101 níveis") << aninhada(101) << fundo;
        QTest::newRow("200 mil níveis") << aninhada(200000) << fundo;
        // The padding alone is 16 * 1024 * 1024 = 16777216 characters, so the rest of the answer
        // takes it past the limit. Blanks before the closing tag are valid XML, hence size is all
        // that can be wrong.
        QTest::newRow("além de 16 MB") << lista("1", "3").replace(QStringLiteral("</dronval>"),
                                                                  QString(16 * 1024 * 1024, u' ') + QStringLiteral("</dronval>"))
                                       << QStringLiteral("recusada: passa de 16 MB");
    }
    void respostaQueNaoEhOXmlEsperado()
    {
        QFETCH(QString, resposta);
        QFETCH(QString, motivo);
        AmbienteTroca a;
        TImportaXMLSequenciaNumericaRN imp(100000, &a.seq, &a.nf);
        imp.DefineEspera([](int) {});
        const QStringList antes = a.retrato();
        qint64 id = 0;
        QString m, g;
        // A malformed answer must throw, unlike a proper refusal, which returns false. The
        // exception is caught by hand here because its message is examined; the calls below check
        // only the type.
        try {
            imp.ImportaSequenciasDisponiveis(resposta, id, m, g);
            QFAIL("resposta aceita");
        } catch (const ERespostaServico &e) {
            QVERIFY2(e.mensagem().contains(motivo), qPrintable(e.mensagem()));
        }
        QVERIFY_THROWS_EXCEPTION(ERespostaServico,
                                 imp.ImportaCancelamento(resposta, QStringLiteral("000000001"),
                                                         QStringLiteral("000000002"), m));
        // The one row containing ERRO in capitals is left out because the installation reading
        // needs no message: it takes such an answer as a plain refusal and returns false, as
        // instalacao() shows. The search is case-sensitive, so the HTML row with "erro" is still
        // tried.
        if (!resposta.contains(u"ERRO"))
            QVERIFY_THROWS_EXCEPTION(ERespostaServico, imp.ImportaInstalacao(resposta));
        // No unit of work is open in this test, so nothing would undo a partial write. The
        // snapshot must match after all the calls.
        QCOMPARE(a.retrato(), antes);
    }

    void instalacao()
    {
        AmbienteTroca a;
        a.numeros(a.emi, 1, 20, 1, "1", "5005");
        // Number 4 is given status 2 and an invoice of its own, so that the cancellation in the
        // answer has an invoice to act on.
        a.d->executa(QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = '000000004'"));
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000004")});
        TImportaXMLSequenciaNumericaRN imp(100000, &a.seq, &a.nf);
        QVERIFY(imp.ImportaInstalacao(QStringLiteral("<dronval><resultado>Sucesso</resultado></dronval>")));
        QVERIFY(!imp.ImportaInstalacao(QStringLiteral("<dronval><resultado>ERRO</resultado></dronval>")));
        // The invoice is named by the bare number 4 although it is stored as 000000004. In the
        // sequence entry the end comes before the start and there is no series, so neither element
        // order nor a series may be required there.
        QVERIFY(imp.ImportaInstalacao(QStringLiteral(
            "<dronval><resultado>SUCESSO</resultado><notasCanceladas><nota><dt_cancelamento>01/09/2023</dt_cancelamento>"
            "<nr_vek_serie>1</nr_vek_serie><nr_vek>4</nr_vek></nota></notasCanceladas>"
            "<sequenciasNumericasCanceladas><sequencia><dt_cancelamento>02/09/2023</dt_cancelamento>"
            "<nr_vek_fim>12</nr_vek_fim><nr_vek_inicio>10</nr_vek_inicio></sequencia>"
            "</sequenciasNumericasCanceladas></dronval>")));
        QCOMPARE(a.statusNota(QStringLiteral("000000004")), 9);
        // The date is written day first: 01/09/2023 must be stored as 1 September, not 9 January.
        QCOMPARE(a.d->valor(QStringLiteral("SELECT DATA_CANCELAMENTO_ONLINE FROM NOTA_FISCAL WHERE NUMERO_NOTA = "
                                           "'000000004'"))
                     .data(),
                 QDate(2023, 9, 1));
        // Both ends of the range 10 to 12 are cancelled. Number 13, checked next, is the first one
        // outside it and must stay free.
        for (int n : {10, 11, 12})
            QCOMPARE(a.statusNumero(n), 9);
        QCOMPARE(a.statusNumero(13), 1);
    }

    // An unreadable entry ends its list's walk: what came before stays
    // applied, it and the entries after it are named, and the answer still
    // counts as installed.
    void instalacaoComEntradaIlegivelNomeiaAEntrada()
    {
        AmbienteTroca a;
        a.numeros(a.emi, 1, 20, 1, "1", "5005");
        // Numbers 4 and 6 both get an invoice. Without one for 6, its unchanged status would not
        // show that the walk had stopped before reaching it.
        for (const char *n : {"000000004", "000000006"}) {
            a.d->executa(QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = :N"),
                         {{"N", QString::fromLatin1(n)}});
            a.d->nota({.codEmitente = a.emi, .numero = QString::fromLatin1(n)});
        }
        TImportaXMLSequenciaNumericaRN imp(100000, &a.seq, &a.nf);
        UnidadeTrabalho u(a.dm);
        QVERIFY(imp.ImportaInstalacao(QStringLiteral(
            "<dronval><resultado>SUCESSO</resultado><notasCanceladas>"
            "<nota><dt_cancelamento>01/09/2023</dt_cancelamento><nr_vek_serie>1</nr_vek_serie><nr_vek>4</nr_vek></nota>"
            "<nota><dt_cancelamento>01/09/2023</dt_cancelamento><nr_vek_serie>1</nr_vek_serie><nr_vek>5x</nr_vek></nota>"
            "<nota><dt_cancelamento>03/09/2023</dt_cancelamento><nr_vek_serie>1</nr_vek_serie><nr_vek>6</nr_vek></nota>"
            "</notasCanceladas><sequenciasNumericasCanceladas>"
            "<sequencia><dt_cancelamento>02/09/2023</dt_cancelamento><nr_vek_inicio>10</nr_vek_inicio></sequencia>"
            "</sequenciasNumericasCanceladas></dronval>")));
        u.confirma();
        QCOMPARE(a.statusNota(QStringLiteral("000000004")), 9);
        // The entry for 6 is readable, but it follows "5x" in the same list, so it is not applied
        // and the invoice keeps status 2.
        QCOMPARE(a.statusNota(QStringLiteral("000000006")), 2);
        QCOMPARE(a.statusNumero(10), 1);
        // The three entries are "5x", the 6 that follows it, and the sequence without an end. The
        // two lists are walked separately, so a stop in the first does not keep the second from
        // being read.
        const QStringList nao = imp.EntradasNaoAplicadas();
        QCOMPARE(nao.size(), 3);
        QVERIFY2(nao[0].startsWith(QStringLiteral("Nota \"5x\", série \"1\", cancelada em \"01/09/2023\": ")),
                 qPrintable(nao[0]));
        QVERIFY2(nao[1].startsWith(QStringLiteral("Nota \"6\", série \"1\"")), qPrintable(nao[1]));
        QVERIFY2(nao[2].startsWith(QStringLiteral("Sequência \"10\" a (ausente), cancelada em \"02/09/2023\": ")),
                 qPrintable(nao[2]));
        // Both lists failed to be read in full, and the log must show an identifier for each along
        // with the offending text. The third identifier must stay absent in this situation.
        QVERIFY(a.log().contains(QStringLiteral("{F9A737A6-C9F2-48DC-99B2-5C7350EB872F}")));
        QVERIFY(a.log().contains(QStringLiteral("{3CD1AE15-59C5-4381-8EAB-3E3804F35A8D}")));
        QVERIFY(a.log().contains(QStringLiteral("5x")));
        QVERIFY(!a.log().contains(QStringLiteral("{948F3E30-D780-4A95-9FA1-A57B852EE149}")));
        // A later answer starts with an empty list.
        QVERIFY(imp.ImportaInstalacao(QStringLiteral("<dronval><resultado>SUCESSO</resultado></dronval>")));
        QVERIFY(imp.EntradasNaoAplicadas().isEmpty());
    }

    void cancelamento()
    {
        AmbienteTroca a;
        a.numeros(a.emi, 1, 5, 1, "1", "5005");
        TImportaXMLSequenciaNumericaRN imp(100000, &a.seq, &a.nf);
        QString m;
        QVERIFY(!imp.ImportaCancelamento(QStringLiteral("<dronval><resultado>ERRO</resultado><mensagem>Lote em uso."
                                                        "</mensagem></dronval>"),
                                         QStringLiteral("000000001"), QStringLiteral("000000005"), m));
        QCOMPARE(m, QStringLiteral("Lote em uso."));
        QCOMPARE(a.statusNumero(1), 1);
        // This success answer names no numbers, so the range to cancel comes from the two
        // arguments. Cancelling 2 to 4 leaves 1 and 5 at status 1; the others get status 3,
        // whereas cancellations read from an installation answer give status 9.
        QVERIFY(imp.ImportaCancelamento(QStringLiteral("<dronval><resultado>SUCESSO</resultado></dronval>"),
                                        QStringLiteral("000000002"), QStringLiteral("000000004"), m));
        QCOMPARE(a.d->coluna(QStringLiteral("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA ORDER BY NUMERO_NOTA")),
                 (QStringList{"1", "3", "3", "3", "1"}));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc source must be included after
// it or the program will not link.
QTEST_MAIN(TestImportaSequencia)
#include "test_importa_sequencia.moc"
