// The data half of the main data module: the required-field check, the
// look-ups on numbers, invoices and users, and the purge of the database.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "RelogioFixo.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include <QTest>

using namespace vek;

// Test data columns hold their values through Qt's meta-type system, so the list type is declared
// to it here, at namespace scope and ahead of the class that uses it as a column.
Q_DECLARE_METATYPE(QList<CampoObrigatorio>)

class TestDmPrincipalDados : public QObject
{
    Q_OBJECT

    static CampoObrigatorio campo(const QString &nome, const QString &rotulo, bool obrigatorio, const db::Valor &v)
    {
        // The last member starts out empty. The focus callback can only be set in the test body,
        // because it captures a local variable of that run.
        return CampoObrigatorio{nome, rotulo, obrigatorio, v, {}};
    }

  private slots:
    // QTest calls this slot once, before the first test, so the engine is prepared once for the
    // whole class.
    void initTestCase() { preparaMotorTestes(); }

    // QTest pairs this slot with camposObrigatorios by the _data suffix and runs that test once
    // for each row, with fresh locals each time.
    void camposObrigatorios_data()
    {
        // The names and types of the columns must match the QFETCH lines of the test exactly, or
        // the fetch fails at run time.
        QTest::addColumn<QList<CampoObrigatorio>>("campos");
        QTest::addColumn<QString>("campoFaltante"); // empty: complete

        // The zero in QTDE matters here: a number counts as filled even when it is 0, so only null
        // or blank values are missing.
        QTest::newRow("todos preenchidos")
            << QList<CampoObrigatorio>{campo("A", "NOME", true, "JOSÉ"), campo("B", "QTDE", true, qint64(0)),
                                       campo("C", "DATA", true, QDate(2023, 9, 4))}
            << "";
        QTest::newRow("nulo") << QList<CampoObrigatorio>{campo("A", "NOME", true, "X"),
                                                         campo("B", "CPF", true, db::Valor())}
                              << "B";
        QTest::newRow("so brancos") << QList<CampoObrigatorio>{campo("A", "NOME", true, "   ")} << "A";
        QTest::newRow("controle e brancos") << QList<CampoObrigatorio>{campo("A", "NOME", true, " \t\r\n ")} << "A";
        QTest::newRow("texto vazio") << QList<CampoObrigatorio>{campo("A", "NOME", true, "")} << "A";
        // The null in A is skipped because the field is optional, and the check still has to go on
        // to B, which is filled.
        QTest::newRow("opcional vazio passa")
            << QList<CampoObrigatorio>{campo("A", "EMAIL", false, db::Valor()), campo("B", "NOME", true, "X")} << "";
        // A is empty but optional, while B and C are both required and missing. The answer is B,
        // so list order decides and the check stops at the first failure.
        QTest::newRow("o primeiro na ordem")
            << QList<CampoObrigatorio>{campo("A", "UM", false, ""), campo("B", "DOIS", true, ""),
                                       campo("C", "TRES", true, db::Valor())}
            << "B";
        QTest::newRow("sem rotulo: o nome") << QList<CampoObrigatorio>{campo("DESC_ITEM", "", true, "")} << "DESC_ITEM";
        // With nothing to check the list counts as complete, so the call returns false instead of
        // raising.
        QTest::newRow("nenhum campo") << QList<CampoObrigatorio>{} << "";
    }
    // Success is a return value of false, while a missing field is reported by an exception that
    // carries its name and message. The test therefore splits into two branches on campoFaltante.
    void camposObrigatorios()
    {
        QFETCH(QList<CampoObrigatorio>, campos);
        QFETCH(QString, campoFaltante);
        ProgramaTeste p;
        // The scripted dialogs are set up before the module, so that a message shown while it is
        // being constructed is recorded too.
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;

        // Keeps only the name from the latest focus call. It is declared outside the loop because
        // the callbacks hold it by reference, while each field's name is copied into its own
        // callback.
        QString focado;
        for (CampoObrigatorio &c : campos)
            c.focaliza = [&focado, nome = c.nome] { focado = nome; };

        if (campoFaltante.isEmpty()) {
            QCOMPARE(dm.VerificaCamposObrigatorios(campos), false);
            QVERIFY(focado.isEmpty());
            return;
        }
        try {
            dm.VerificaCamposObrigatorios(campos);
            // QFAIL records the failure and returns from the test, so reaching this line does not
            // lead into the catch below.
            QFAIL("nenhuma exceção");
        } catch (const ECampoObrigatorio &e) {
            QString rotulo;
            for (const CampoObrigatorio &c : campos)
                if (c.nome == campoFaltante)
                    rotulo = c.rotuloExibido();
            QCOMPARE(e.campo(), campoFaltante);
            // For the row "o primeiro na ordem" the label is DOIS, giving "Campo (DOIS) de
            // preenchimento obrigatorio" after the leading line-break characters.
            QCOMPARE(e.mensagem(),
                     QStringLiteral("\n\rCampo (") + rotulo + QStringLiteral(") de preenchimento obrigatorio"));
            QCOMPARE(QString::fromStdString(e.what()), e.mensagem());
            // The field must already have been given the focus by the time the exception reaches
            // the caller.
            QCOMPARE(focado, campoFaltante);
        }
        QVERIFY(roteiro.mostradas().isEmpty()); // the caller shows the message
    }

    // The steps build on each other: an empty database first, then numbers and invoices of two
    // emitters, then a change inside a transaction, and last the users. Moving a step changes the
    // counts expected after it.
    void consultas()
    {
        ProgramaTeste p;
        DadosTeste d(p);
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;

        // an empty database
        dm.SetCodEmitenteAtual(QStringLiteral("9999999999"));
        QCOMPARE(dm.RetornaQtdeNumerosDisponiveis(QStringLiteral("9999999999")), QStringLiteral("0"));
        QVERIFY(!dm.ExisteSequenciaEmitente());
        // With no invoice to report, the result is 30 December 1899, day zero of OLE dates, and
        // not an invalid QDateTime. Callers have to test for that date.
        QCOMPARE(dm.RetornaDataUltimaEmissao(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(dm.RetornaQtdeUsuarios(), 0); // the built-in account does not count

        const QString emi = d.emitente();
        const QString outro = d.emitente({.nome = QStringLiteral("OUTRO EMITENTE")});
        // This emitter gets six numbers in three statuses, and only the three with status 1 count
        // as available. The other emitter's seven show that the count is kept per emitter.
        d.numeros({.codEmitente = emi, .primeiro = 1, .ultimo = 3, .status = 1});
        d.numeros({.codEmitente = emi, .primeiro = 4, .ultimo = 5, .status = 2});
        d.numeros({.codEmitente = emi, .primeiro = 6, .ultimo = 6, .status = -123});
        d.numeros({.codEmitente = outro, .primeiro = 1, .ultimo = 7, .status = 1});

        QCOMPARE(dm.RetornaQtdeNumerosDisponiveis(emi), QStringLiteral("3"));
        QCOMPARE(dm.RetornaQtdeNumerosDisponiveis(outro), QStringLiteral("7"));
        QVERIFY(!dm.ExisteSequenciaEmitente()); // still the placeholder emitter
        dm.SetCodEmitenteAtual(emi);
        QVERIFY(dm.ExisteSequenciaEmitente());

        // the newest transmitted invoice (5 or 6) of the current emitter only
        QCOMPARE(dm.RetornaDataUltimaEmissao(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        d.nota({.codEmitente = emi, .numero = "000000004", .status = 5, .emissao = QDate(2023, 3, 1)});
        d.nota({.codEmitente = emi, .numero = "000000005", .status = 6, .emissao = QDate(2023, 3, 5)});
        // This invoice and the two after it are all dated later than 5 March, and each is ruled
        // out by a different fact: status 2, status 4 or the other emitter.
        d.nota({.codEmitente = emi, .numero = "000000007", .status = 2, .emissao = QDate(2023, 4, 1)});
        d.nota({.codEmitente = emi, .numero = "", .status = 4, .emissao = QDate(2023, 5, 1)});
        d.nota({.codEmitente = outro, .numero = "000000001", .status = 5, .emissao = QDate(2023, 6, 1)});
        QCOMPARE(dm.RetornaDataUltimaEmissao(), QDateTime(QDate(2023, 3, 5), QTime(0, 0)));
        {
            // fixture dates follow the program's clock
            RelogioFixo relogio(QDateTime(QDate(2024, 1, 31), QTime(15, 30)));
            d.nota({.codEmitente = emi, .numero = "000000006", .status = 5});
            // The clock stands at 15:30 but midnight is expected, so the look-up yields the day
            // without the time.
            QCOMPARE(dm.RetornaDataUltimaEmissao(), QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
        }

        // inside the explicit transaction the look-ups see its own work
        dm.IniciaTransacao();
        {
            // The update gives status 1 to all of this emitter's numbers, so the count becomes 3 +
            // 2 + 1 = 6 until the rollback restores 3. The inner block destroys the query before
            // the transaction is cancelled.
            ConsultaPrincipal q(dm, "UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 1 WHERE COD_EMITENTE = :E");
            q.define("E", emi);
            q.executa();
        }
        QCOMPARE(dm.RetornaQtdeNumerosDisponiveis(emi), QStringLiteral("6"));
        dm.CancelaTransacao();
        QCOMPARE(dm.RetornaQtdeNumerosDisponiveis(emi), QStringLiteral("3"));

        const QString insereUsuario = QStringLiteral(
            "INSERT INTO USUARIOS (COD_USUARIO, DESC_USUARIO, CPF, LOGIN, SENHA, COD_PERFIL, CP01, CP02, CR01, CR02) "
            "VALUES (:C, 'USUÁRIO', '52998224725', :L, 'h', :P, 0, 1, 'r', 'r')");
        d.executa(insereUsuario, {{"C", 1}, {"L", "ADMIN"}, {"P", 1}});
        d.executa(insereUsuario, {{"C", 2}, {"L", "EMISSOR"}, {"P", 2}});
        QCOMPARE(dm.RetornaQtdeUsuarios(), 2);
    }

    // The purge on a database holding a bit of everything it removes and
    // everything it must keep.
    void expurgaBase()
    {
        ProgramaTeste p;
        DadosTeste d(p);
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;

        const QString emi = d.emitente();
        const QString emitApagado = d.emitente({.nome = QStringLiteral("EMITENTE EXCLUÍDO")});

        // invoices
        const QString emitida = d.nota({.codEmitente = emi, .numero = "000000002", .status = 2, .itens = 2});
        const QString cancelada = d.nota({.codEmitente = emi, .numero = "000000003", .status = 3});
        const QString transmitida = d.nota({.codEmitente = emi, .numero = "000000005", .status = 5});
        const QString violada = d.nota({.codEmitente = emi, .numero = "000000007", .status = 7});
        // A draft without a number: status 4 makes it go, together with its three items.
        const QString rascunho = d.nota({.codEmitente = emi, .numero = "", .status = 4, .itens = 3});
        // It has the same status as the first invoice, which stays, so the lack of items is what
        // gets it removed.
        const QString semItens = d.nota({.codEmitente = emi, .numero = "000000008", .status = 2, .itens = 0});
        // left-overs of an invoice that is gone
        d.executa("INSERT INTO NF_ITENS_NOTA (SQ_NOTA_FISCAL, ITEM_NOTA, COD_GRUPO, DESC_ITEM, COD_ORIGEM) "
                  "VALUES ('SUMIDA', 1, 1, 'X', 0)");
        // No NOTA_FISCAL row has this key, so the purge has to find such rows by the missing
        // parent and not by way of a deleted invoice.
        d.executa("INSERT INTO NF_REMETENTE (SQ_NOTA_FISCAL, COD_EMITENTE) VALUES ('SUMIDA', :E)", {{"E", emi}});

        // parties
        const QString comEndereco = d.parte({.codEmitente = emi, .nome = QStringLiteral("JOSÉ COM ENDEREÇO")});
        d.parte({.codEmitente = emi, .nome = QStringLiteral("SEM ENDEREÇO"), .comEndereco = false});

        // numbers
        d.numeros({.codEmitente = emi, .primeiro = 1, .ultimo = 1, .status = 1});
        d.numeros({.codEmitente = emi, .primeiro = 2, .ultimo = 2, .status = 2});
        d.numeros({.codEmitente = emi, .primeiro = 3, .ultimo = 3, .status = 3});
        d.numeros({.codEmitente = emi, .primeiro = 4, .ultimo = 4, .status = -5});
        // Statuses 5, 6, 9 and 99 are the ones purged. Number 5 goes although the transmitted
        // invoice that bears it stays, so the two clean-ups are independent.
        d.numeros({.codEmitente = emi, .primeiro = 5, .ultimo = 5, .status = 5});
        d.numeros({.codEmitente = emi, .primeiro = 6, .ultimo = 6, .status = 6});
        d.numeros({.codEmitente = emi, .primeiro = 7, .ultimo = 7, .status = 7});
        d.numeros({.codEmitente = emi, .primeiro = 9, .ultimo = 9, .status = 9});
        d.numeros({.codEmitente = emi, .primeiro = 10, .ultimo = 10, .status = 99});
        d.numeros({.codEmitente = emi, .primeiro = 11, .ultimo = 11, .status = 0});
        d.numeros({.codEmitente = emi, .primeiro = 12, .ultimo = 12, .status = -1});
        // Status 1 is kept for an existing emitter, so these two numbers go only because their
        // emitter is deleted on the next line.
        d.numeros({.codEmitente = emitApagado, .primeiro = 1, .ultimo = 2, .status = 1});
        d.executa("DELETE FROM EMITENTE WHERE COD_EMITENTE = :E", {{"E", emitApagado}});

        // a transaction the caller left open is rolled back by the first step
        dm.IniciaTransacao();
        {
            ConsultaPrincipal q(dm, "UPDATE PARAMETROS SET VALOR = 'x' WHERE CAMPO = 'UltimoBackup'");
            q.executa();
        }
        dm.ExpurgaBase();
        QVERIFY(!dm.TransacaoAtiva());

        // The queries compared through this have no ORDER BY, so both sides are sorted. The list
        // is taken by value, which leaves the caller's own untouched.
        auto ordenadas = [](QStringList l) {
            l.sort();
            return l;
        };
        QCOMPARE(ordenadas(d.coluna("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL")),
                 ordenadas({emitida, cancelada, transmitida, violada}));
        for (const char *tabela : {"NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR"})
            QCOMPARE(ordenadas(d.coluna(QStringLiteral("SELECT SQ_NOTA_FISCAL FROM %1").arg(QLatin1String(tabela)))),
                     ordenadas({emitida, cancelada, transmitida, violada}));
        // Ordering by invoice number gives 2, 3, 5, 7, the order of the expected list, so no
        // sorting is needed. The draft's items and the orphan must both be absent.
        QCOMPARE(d.coluna("SELECT SQ_NOTA_FISCAL || '/' || ITEM_NOTA FROM NF_ITENS_NOTA "
                          "ORDER BY NUMERO_NOTA, ITEM_NOTA"),
                 (QStringList{emitida + "/1", emitida + "/2", cancelada + "/1", transmitida + "/1", violada + "/1"}));
        // These two codes appear in no expected list. The exact comparisons above already prove
        // that their invoices are gone.
        Q_UNUSED(rascunho);
        Q_UNUSED(semItens);

        QCOMPARE(d.coluna("SELECT COD_REMET_DEST_TRANSP FROM REMET_DESTIN_TRANSP"), QStringList{comEndereco});
        QCOMPARE(d.coluna("SELECT COUNT(*) FROM LOGRADOURO"), QStringList{"1"});

        // free, in use, cancelled, corrupt and claimed numbers stay; numbers
        // of a deleted emitter and finished ones go
        QCOMPARE(d.coluna("SELECT NUMERO_NOTA || '=' || COD_STATUS FROM SEQUENCIA_NUMERICA "
                          "WHERE COD_EMITENTE = :E ORDER BY NUMERO_NOTA",
                          {{"E", emi}}),
                 (QStringList{"000000001=1", "000000002=2", "000000003=3", "000000004=-5", "000000007=7", "000000011=0",
                              "000000012=-1"}));
        // Counts the whole table, without the emitter filter used above. Of 13 numbers inserted,
        // four finished ones and two of the deleted emitter are gone, which leaves 7.
        QCOMPARE(d.conta("SEQUENCIA_NUMERICA"), 7);
        QCOMPARE(d.conta("EMITENTE"), 1);

        // each step committed; the caller's uncommitted change was dropped
        QCOMPARE(d.valor("SELECT VALOR FROM PARAMETROS WHERE CAMPO = 'UltimoBackup'").texto(), QString());
    }
};

// Supplies main and runs the private slots. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDmPrincipalDados)
#include "test_dmprincipal_dados.moc"
