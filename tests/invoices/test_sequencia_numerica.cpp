// The numeric-sequence store on a real database: which number a claim takes,
// give-backs, the status rules, range cancellation, reception, the batch and
// existence queries, the row checksum and the emitter operations.
#include "AmbienteSequencia.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjSequenciaNumerica.h"
#include "registers/VEKdmEmitente.h"
#include <QTest>

using namespace vek;
using namespace testes;


// Besides the setup and data functions, the test functions build a local Ambiente, fill its
// tables, act through a.seq and read the outcome back from the database, so no test depends on
// rows another one left. Names ending in _data feed the test of the same name, which Qt Test runs
// once per newRow.
class TestSequenciaNumerica : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls this once, before the first test function and not again per data row, so the
    // preparation here is shared by the whole run.
    void initTestCase() { preparaMotorTestes(); }

    // notas: "E:<número>:<status>" for the current emitter, "O:..." for the
    // other one; an empty number is a draft.
    void reserva_data()
    {
        // QFETCH looks these columns up by name and type, so a change here has to be repeated in
        // reserva().
        QTest::addColumn<QList<int>>("livres");
        QTest::addColumn<QList<int>>("livresOutro");
        QTest::addColumn<QStringList>("notas");
        QTest::addColumn<QString>("esperado");

        // The list is deliberately out of order and the rows are inserted one by one in that
        // order. Expecting 10 shows that the claim picks by number and not by insertion.
        QTest::newRow("o menor livre") << QList<int>{11, 10, 12} << QList<int>{} << QStringList{} << n9(10);
        // Number 10 is still marked free in the sequence, but an invoice of the same emitter
        // already carries it. The claim has to consult the invoices too and move on to 11.
        QTest::newRow("número já numa nota do emitente")
            << QList<int>{10, 11} << QList<int>{} << QStringList{"E:000000010:2"} << n9(11);
        QTest::newRow("nota substituta conta") << QList<int>{10, 11} << QList<int>{}
                                               << QStringList{"E:000000010:7"} << n9(11);
        QTest::newRow("nota de outro emitente não conta")
            << QList<int>{10, 11} << QList<int>{} << QStringList{"O:000000010:2"} << n9(10);
        // In SQL a NULL inside a NOT IN list leaves the condition unknown and no row passes. A
        // draft without a number must not have that effect on the search for free numbers, so 10
        // is still expected.
        QTest::newRow("rascunho sem número não esconde os livres")
            << QList<int>{10, 11} << QList<int>{} << QStringList{"E::4"} << n9(10);
        // An empty expected value means that no number could be claimed. The three free numbers of
        // the other emitter are not borrowed.
        QTest::newRow("só o outro emitente tem livres") << QList<int>{} << QList<int>{1, 2, 3} << QStringList{}
                                                        << QString();
        QTest::newRow("outro emitente com números menores")
            << QList<int>{20} << QList<int>{1, 2, 3} << QStringList{} << n9(20);
        // There is a free row here, yet its number is taken by an invoice. The claim ends empty,
        // and reserva() then checks that the row was left at status 1.
        QTest::newRow("todos os livres já em notas")
            << QList<int>{10} << QList<int>{} << QStringList{"E:000000010:5"} << QString();
        QTest::newRow("nenhum número") << QList<int>{} << QList<int>{} << QStringList{} << QString();
    }
    void reserva()
    {
        QFETCH(QList<int>, livres);
        QFETCH(QList<int>, livresOutro);
        QFETCH(QStringList, notas);
        QFETCH(QString, esperado);
        Ambiente a;
        // Without a status argument the fixture creates free rows, status 1. The two numbers are
        // the first and last of a range, so equal values insert a single row.
        for (int n : livres)
            a.numeros(a.emi, n, n);
        // With these rows and number 6 in place, a claim that took the smallest number regardless
        // of status would return 1 or 6 instead of the expected one.
        a.numeros(a.emi, 1, 5, 2); // used numbers below the free ones
        a.numeros(a.emi, 6, 6, -12345); // another claim's
        for (int n : livresOutro)
            a.numeros(a.outro, n, n);
        for (const QString &nota : notas) {
            // Empty parts are kept by split, so "E::4" still gives three pieces: "E", an empty
            // number and "4". The indexes below rely on that.
            const QStringList c = nota.split(u':');
            a.d.nota({.codEmitente = c[0] == "E" ? a.emi : a.outro, .numero = c[1], .status = c[2].toInt()});
        }
        // Counted over both emitters and after the whole setup, so a successful claim must lower
        // it by exactly one and an unsuccessful one must not move it.
        const qint64 livresAntes = a.conta("COD_STATUS = 1");

        // Starting from a filled variable shows that a claim that finds nothing clears it, so a
        // caller cannot mistake an old number for a new one.
        QString numero = QStringLiteral("anterior");
        a.seq.ReservaProximoNumero(numero);
        QCOMPARE(numero, esperado);
        // Checked before the branch because the log line is expected for an empty result as well.
        QVERIFY(a.log().contains(QStringLiteral(" - TdmSequenciaNumerica::ReservaProximoNumero OBTEVE NUMERO NOTA")));
        if (esperado.isEmpty()) {
            QCOMPARE(a.conta("COD_STATUS = 1"), livresAntes);
            QCOMPARE(a.conta("COD_STATUS < 0"), 1); // only the other claim's
            return;
        }
        // A claim is recorded in COD_STATUS itself: the row goes from 1 to a negative token, while
        // the row holding -12345 keeps the token of its own claimer.
        QVERIFY(ehToken(a.status(numero)));
        QCOMPARE(a.conta("COD_STATUS = 1"), livresAntes - 1);
        QCOMPARE(a.conta("COD_STATUS = -12345"), 1);
        QString serie;
        a.seq.ObtemSerieNumero(numero, serie);
        QCOMPARE(serie, QStringLiteral("1"));
    }

    void reservaTodaSerieDoMesmoNumero()
    {
        // One emitter holding a number in two series: each claim marks one
        // row, and the series read back is the one claimed.
        Ambiente a;
        a.numeros(a.emi, 10, 10, 1, QStringLiteral("A"));
        a.numeros(a.emi, 10, 10, 1, QStringLiteral("B"));
        QString n1, n2, n3, s1, s2;
        a.seq.ReservaProximoNumero(n1);
        // The lookup receives just the number, which both rows share, so the series is read back
        // before the next claim is made.
        a.seq.ObtemSerieNumero(n1, s1);
        a.seq.ReservaProximoNumero(n2);
        a.seq.ObtemSerieNumero(n2, s2);
        a.seq.ReservaProximoNumero(n3);
        QCOMPARE(n1, n9(10));
        QCOMPARE(n2, n9(10));
        QVERIFY(n3.isEmpty());
        // Compared as sets because which series comes first is not part of the rule; what counts
        // is that the two claims did not report the same one.
        QCOMPARE(QSet<QString>({s1, s2}), QSet<QString>({"A", "B"}));
        QVERIFY(ehToken(a.status(n9(10), "A")));
        QVERIFY(ehToken(a.status(n9(10), "B")));
        // Different tokens show that the second claim marked its own row and did not overwrite the
        // first.
        QVERIFY(a.status(n9(10), "A") != a.status(n9(10), "B"));
    }

    void reservaSobreviveATransacaoDaJanela()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 3);
        // Opened before the claim on purpose: if the claim wrote inside this transaction, the
        // rollback further down would turn number 1 back into a free one.
        a.dm.IniciaTransacao(); // a window's unit of work
        QString numero;
        a.seq.ReservaProximoNumero(numero);
        QCOMPARE(numero, n9(1));
        // committed at once: another attachment sees the mark while the
        // window's transaction is still open
        const db::Valor token = a.status(numero);
        QVERIFY(ehToken(token));
        a.dm.IniciaTransacao(); // rolls the window's one back
        // Both window transactions have now been rolled back. The token still being there shows
        // that the claim was committed separately from them.
        a.dm.CancelaTransacao();
        QCOMPARE(a.status(numero), token);
        QString proximo;
        // Number 1 still carries its token, so the next smallest free number is 2. A claim undone
        // by the rollbacks would hand out 1 a second time.
        a.seq.ReservaProximoNumero(proximo);
        QCOMPARE(proximo, n9(2));
    }

    void esperaETokens()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 40);
        QList<int> esperas;
        // Replaces the waiting function with one that just records the milliseconds, so forty
        // claims run without pauses and the chosen delays can be checked. The list is captured by
        // reference and must outlive the calls.
        a.seq.DefineEspera([&esperas](int ms) { esperas << ms; });
        for (int i = 0; i < 40; ++i) {
            QString numero;
            a.seq.ReservaProximoNumero(numero);
            QCOMPARE(numero, n9(i + 1));
        }
        // One wait is expected per claim, even though no other terminal competes for the numbers
        // here.
        QCOMPARE(esperas.size(), 40);
        // The upper limit works out to 323 * 17 = 5491 milliseconds, with zero allowed.
        for (int ms : esperas)
            QVERIFY(ms >= 0 && ms <= 323 * 17);
        // The range check alone would accept forty zeros; this one requires that at least one
        // claim really asked for a delay.
        QVERIFY(std::any_of(esperas.cbegin(), esperas.cend(), [](int ms) { return ms > 0; }));
        // Tokens tell one claim from another, so forty claimed rows must hold forty different
        // negative values.
        QCOMPARE(a.d.valor("SELECT COUNT(DISTINCT COD_STATUS) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS < 0").inteiro(),
                 40);
        // The token shares its column with the ordinary statuses, and -1 can be stored there too,
        // as transicoes shows. The range therefore has to end at -2. The draws are random, so many
        // are sampled.
        for (int i = 0; i < 20000; ++i) {
            const qint64 t = sequencia::sorteiaToken();
            QVERIFY2(t >= -999'999'998 && t <= -2, qPrintable(QString::number(t)));
        }
    }

    void devolucoes()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 3);
        QString numero;
        a.seq.ReservaProximoNumero(numero);
        QCOMPARE(numero, n9(1));

        // not this store's claim: nothing changes
        a.seq.LiberaNumero(n9(2), "1");
        a.seq.LiberaNumero(n9(1), "9");
        QVERIFY(ehToken(a.status(n9(1))));

        a.seq.LiberaNumero(numero, "1");
        QCOMPARE(a.status(numero).inteiro(), 1);
        QCOMPARE(a.alteracao(numero), kAntes); // a give-back keeps the date
        QVERIFY(a.crcValido(numero));

        // Another terminal claims the freed number; a late give-back of the
        // first claimer must leave it alone.
        const sequencia::NumeroReservado b =
            sequencia::reservaNumero(a.d.conexao(), a.emi, sequencia::sorteiaToken());
        QCOMPARE(b.numero, n9(1));
        // Both ways of returning a number are tried, and neither may free a row whose token
        // belongs to someone else.
        a.seq.RestauraStatusNumero(1, numero, "1");
        a.seq.LiberaNumero(numero, "1");
        QCOMPARE(a.status(numero).inteiro(), b.token);
        const QString log = a.log();
        // The first message names the status that was asked for, 1, and reports the failure. The
        // second names what the row really holds, which is the other claimer's token.
        QVERIFY(log.contains(QStringLiteral(" - [{F8193979-F620-476B-B002-A24E930B2F1B}] FALHA ao restaurar a sequencia "
                                            "de número: 000000001 de série:1 para o status: 1")));
        QVERIFY(log.contains(QStringLiteral(" - [{53C34AB4-D9AD-4234-B879-BB29C2D93397}] MUDOU O STATUS DA NOTA: "
                                            "000000001 de série:1 para o status: %1")
                                 .arg(b.token)));

        // A claim still held here whose row was freed by someone else (a
        // repair) and claimed by another terminal: the row is no longer ours.
        QString segundo;
        a.seq.ReservaProximoNumero(segundo);
        QCOMPARE(segundo, n9(2));
        // Frees the row behind the store's back. Number 1 still holds a token, so 2 is the
        // smallest free number and the outside claim is sure to take it.
        a.d.executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 1 WHERE NUMERO_NOTA = '000000002'");
        const auto c = sequencia::reservaNumero(a.d.conexao(), a.emi, sequencia::sorteiaToken());
        QCOMPARE(c.numero, segundo);
        // The store still remembers claiming number 2, so its own memory is not enough: the token
        // in the row must be compared too, or the other terminal would lose its number.
        a.seq.LiberaNumero(segundo, "1");
        QCOMPARE(a.status(segundo).inteiro(), c.token);
        QString terceiro;
        a.seq.ReservaProximoNumero(terceiro);
        a.d.executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 1 WHERE NUMERO_NOTA = '000000003'");
        const auto d = sequencia::reservaNumero(a.d.conexao(), a.emi, sequencia::sorteiaToken());
        QCOMPARE(d.numero, terceiro);
        // The same situation with number 3, this time through the restore path, which needs the
        // same token check as LiberaNumero.
        a.seq.RestauraStatusNumero(1, terceiro, "1");
        QCOMPARE(a.status(terceiro).inteiro(), d.token);
    }

    void restauraDepoisDeUsado()
    {
        // A failed issue after its number was marked used: the number goes
        // back to free, dated today, with a valid checksum.
        Ambiente a;
        a.numeros(a.emi, 1, 2);
        QString numero;
        a.seq.ReservaProximoNumero(numero);
        // Marking the number used replaces the token with 2. The restore that follows has to
        // recognise the number as this store's own even though the token is gone from the row.
        a.seq.AtualizaStatusNumero(2, numero, "1", a.emi);
        QCOMPARE(a.status(numero).inteiro(), 2);
        a.seq.RestauraStatusNumero(1, numero, "1");
        QCOMPARE(a.status(numero).inteiro(), 1);
        // Unlike the return of an unused claim in devolucoes, which keeps the old date, a return
        // from used counts as a change and is dated with the current day.
        QCOMPARE(a.alteracao(numero), kAgora.date());
        QVERIFY(a.crcValido(numero));
        const QString log = a.log();
        QVERIFY(log.contains(QStringLiteral(" - [{ACD2A578-AEBA-4283-9E33-284687895FA5}] Restaurou a sequencia de "
                                            "número: 000000001 de série:1 para o status: 1")));
        QVERIFY(log.contains(QStringLiteral(" - [{53C34AB4-D9AD-4234-B879-BB29C2D93397}] MUDOU O STATUS DA NOTA: "
                                            "000000001 de série:1 para o status: 1")));
        // given back once: a second restore does nothing
        a.seq.AtualizaStatusNumero(5, numero, "1", a.emi);
        a.seq.RestauraStatusNumero(1, numero, "1");
        QCOMPARE(a.status(numero).inteiro(), 5);
    }

    void transicoes_data()
    {
        QTest::addColumn<int>("antes"); // 0: this store's claim
        QTest::addColumn<int>("dado");
        QTest::addColumn<int>("depois"); // 0: unchanged

        // The statuses 2 and 7 are written as given from a claim or from 99, but -1 and 99 are
        // resolved against the current one: from 2 they lead to 5 and from 3 to 6.
        QTest::newRow("reservado, usado") << 0 << 2 << 2;
        QTest::newRow("usado, transmitido") << 2 << -1 << 5;
        QTest::newRow("cancelado, transmitido") << 3 << -1 << 6;
        // From 9 or 1 there is no resolved target for -1, so the value itself is stored, as the
        // next row also shows.
        QTest::newRow("de ofício, transmitido") << 9 << -1 << -1;
        QTest::newRow("livre, transmitido") << 1 << -1 << -1;
        QTest::newRow("usado, reparo") << 2 << 99 << 5;
        QTest::newRow("cancelado, reparo") << 3 << 99 << 6;
        QTest::newRow("transitório, corrompido") << 99 << 7 << 7;
        // Asking for 2 on a row already at 2 moves it on to 5, so repeating the call is not
        // harmless.
        QTest::newRow("usado duas vezes") << 2 << 2 << 5;
    }
    void transicoes()
    {
        QFETCH(int, antes);
        QFETCH(int, dado);
        QFETCH(int, depois);
        Ambiente a;
        // A starting value of 0 cannot be seeded directly, because a claim needs a token from the
        // store. The row is created free and claimed below; of numbers 1 and 2 the claim takes 1,
        // the one under test.
        a.numeros(a.emi, 1, 1, antes == 0 ? 1 : antes);
        a.numeros(a.emi, 2, 2, antes == 0 ? 1 : antes); // a neighbour that stays
        QString numero = n9(1);
        if (antes == 0)
            a.seq.ReservaProximoNumero(numero);
        // Read after the claim and before the change, so an update that forgot to filter by number
        // would show up on row 2.
        const db::Valor vizinho = a.status(n9(2));
        a.seq.AtualizaStatusNumero(dado, numero, "1", a.emi);
        QCOMPARE(a.status(numero).inteiro(), qint64(depois));
        QCOMPARE(a.alteracao(numero), kAgora.date());
        QVERIFY(a.crcValido(numero));
        QCOMPARE(a.status(n9(2)), vizinho);
        // The log records the status requested, not the one reached: for a used number given -1 it
        // says -1 while the row holds 5.
        QVERIFY(a.log().contains(QStringLiteral(" [{D542962C-4543-4183-833D-ACEA30628D9B}] - Sequência numérica de "
                                                "número 000000001 teve seu status alterado para %1.")
                                     .arg(dado)));
    }

    void transicaoDeOutroEmitente()
    {
        // The given emitter's row changes and gets its checksum, even when it
        // is not the current emitter; the current one's same number stays.
        Ambiente a;
        a.numeros(a.emi, 1, 1, 2);
        a.numeros(a.outro, 1, 1, 2);
        // The current emitter is still a.emi. The explicit argument has to decide both which row
        // is updated and which row gets its checksum refreshed.
        a.seq.AtualizaStatusNumero(-1, n9(1), "1", a.outro);
        QCOMPARE(a.status(n9(1), "1", a.outro).inteiro(), 5);
        QVERIFY(a.crcValido(n9(1), "1", a.outro));
        QCOMPARE(a.status(n9(1)).inteiro(), 2);
    }

    void cancelaFaixaDeOficio()
    {
        Ambiente a;
        QList<QStringList> chamadas;
        // Stands in for the invoice store and records the arguments it would receive: number,
        // series, status and date.
        a.seq.DefineAtualizaStatusNota([&chamadas](const QString &n, const QString &s, const QString &st,
                                                   const QString &dt) { chamadas.append({n, s, st, dt}); });
        // The range holds free, used, cancelled and claimed numbers, while 9 and 10 have no row at
        // all. Gaps must not stop the cancellation.
        a.numeros(a.emi, 1, 4, 1);
        a.numeros(a.emi, 5, 6, 2);
        a.numeros(a.emi, 7, 7, 3);
        a.numeros(a.emi, 8, 8, -777);
        a.numeros(a.emi, 11, 12, 1); // outside the range
        // These rows sit at 3 inside the same number range. A search for cancelled numbers that
        // ignored the emitter would find them and trigger the callback.
        a.numeros(a.outro, 1, 10, 3);
        // The start is given without leading zeros and the end with them; both forms must select
        // the same nine-digit numbers. An explicit status 9 overrides whatever the rows held
        // before, even another claim's token.
        QVERIFY(a.seq.CancelaFaixa(QStringLiteral("1"), QStringLiteral("000000010"), QStringLiteral("15/08/2023"),
                                   QStringLiteral("9")));
        for (int n = 1; n <= 8; ++n) {
            QCOMPARE(a.status(n9(n)).inteiro(), 9);
            QCOMPARE(a.alteracao(n9(n)), QDate(2023, 8, 15));
            QVERIFY(a.crcValido(n9(n)));
        }
        QCOMPARE(a.status(n9(11)).inteiro(), 1);
        QCOMPARE(a.conta(QStringLiteral("COD_EMITENTE = '%1' AND COD_STATUS = 3").arg(a.outro)), 10);
        QVERIFY(chamadas.isEmpty()); // no row of the range was left in 3
        // a range without any number of the emitter
        QVERIFY(!a.seq.CancelaFaixa("100", "200", "", "9"));
    }

    void cancelaFaixaDoUsuario()
    {
        Ambiente a;
        QList<QStringList> chamadas;
        a.seq.DefineAtualizaStatusNota([&chamadas](const QString &n, const QString &s, const QString &st,
                                                   const QString &dt) { chamadas.append({n, s, st, dt}); });
        a.numeros(a.emi, 1, 10, 1);
        // Numbers 3 and 4 are used and 5 is claimed. With no status given, the cancellation may
        // touch free numbers alone, so these three split the range and must survive.
        a.d.executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA IN ('000000003', '000000004')");
        a.d.executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = -4242 WHERE NUMERO_NOTA = '000000005'");
        const QString usada = a.d.nota({.codEmitente = a.emi, .numero = n9(3), .status = 2});
        // an invoice left behind on a number that went back to free
        a.d.nota({.codEmitente = a.emi, .numero = n9(7), .status = 4});
        a.numeros(a.outro, 1, 10, 3);

        // An empty date falls back to the current day and an empty status to 3.
        QVERIFY(a.seq.CancelaFaixa(QStringLiteral("1"), QStringLiteral("10"), QString(), QString()));
        for (int n : {1, 2, 6, 7, 8, 9, 10}) {
            QCOMPARE(a.status(n9(n)).inteiro(), 3);
            QCOMPARE(a.alteracao(n9(n)), kAgora.date());
            QVERIFY(a.crcValido(n9(n)));
        }
        QCOMPARE(a.status(n9(3)).inteiro(), 2);
        QCOMPARE(a.status(n9(4)).inteiro(), 2);
        QCOMPARE(a.status(n9(5)).inteiro(), -4242);
        QCOMPARE(a.alteracao(n9(3)), kAntes);
        QCOMPARE(a.d.valor("SELECT COD_STATUS FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :K", {{"K", usada}}).inteiro(), 2);
        // the invoices of exactly the numbers cancelled, never another emitter's
        QStringList numeros;
        // The sequence row gets 3 but the invoice is asked to go to 9, so the two status values
        // must not be mixed up. The date is passed on empty, as it was given.
        for (const QStringList &c : chamadas) {
            numeros << c[0];
            QCOMPARE(c.mid(1), (QStringList{"1", "9", ""}));
        }
        // One call per cancelled number, in ascending order, whether or not an invoice exists: of
        // these seven, just number 7 has one. Number 3 has an invoice but is absent because it was
        // not cancelled.
        QCOMPARE(numeros, (QStringList{n9(1), n9(2), n9(6), n9(7), n9(8), n9(9), n9(10)}));
        QCOMPARE(a.conta(QStringLiteral("COD_EMITENTE = '%1' AND COD_STATUS = 3").arg(a.outro)), 10);

        // nothing free left in the range
        chamadas.clear();
        // Numbers 3 to 5 are two used ones and a claimed one, so nothing qualifies and the
        // callback stays silent.
        QVERIFY(!a.seq.CancelaFaixa("3", "5", "", ""));
        QVERIFY(chamadas.isEmpty());
    }

    void cancelaFaixaRecusas()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 3);
        // February has no day 31. The date is refused rather than shifted into March or replaced
        // by today.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, a.seq.CancelaFaixa("1", "3", "31/02/2023", "9"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, a.seq.CancelaFaixa("1", "x", "", "9"));
        // the user's cancellation needs the invoice store to cancel invoices
        QVERIFY_THROWS_EXCEPTION(std::logic_error, a.seq.CancelaFaixa("1", "3", "", ""));
        QCOMPARE(a.conta("COD_STATUS = 1"), 3);
    }

    void insereSequencia_data()
    {
        QTest::addColumn<QString>("solicitacao");
        QTest::addColumn<QDate>("esperada"); // invalid: refused
        QTest::newRow("dd/MM/yyyy") << "04/09/2023" << QDate(2023, 9, 4);
        // Day and month are accepted without leading zeros, and the time is dropped because the
        // column is compared as a plain date.
        QTest::newRow("com hora") << "4/9/2023 10:15:00" << QDate(2023, 9, 4);
        QTest::newRow("ISO") << "2023-09-04" << QDate(2023, 9, 4);
        QTest::newRow("ISO com hora") << "2023-09-04T10:15:00-03:00" << QDate(2023, 9, 4);
        QTest::newRow("inválida") << "31/02/2023" << QDate();
        QTest::newRow("mês por extenso") << "4 set 2023" << QDate();
    }
    void insereSequencia()
    {
        QFETCH(QString, solicitacao);
        QFETCH(QDate, esperada);
        Ambiente a;
        // The dates and status are set as text, so turning them into database values is the work
        // of InsereSequencia.
        TSequenciaNumerica s;
        s.setNumeroNota(n9(7));
        s.setSerieNota("1");
        s.setCodEmitente(a.emi);
        s.setVersao("1.04.01");
        s.setCodStatus("1");
        s.setDataSolicitacao(solicitacao);
        s.setDataAlteracao("04/09/2023");
        s.setIdGuid("9000000001");
        if (!esperada.isValid()) {
            // A refused date must leave no partial row behind, hence the count of zero.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, a.seq.InsereSequencia(s));
            QCOMPARE(a.conta(QString()), 0);
            return;
        }
        a.seq.InsereSequencia(s);
        QCOMPARE(a.d.valor("SELECT DATA_SOLICITACAO FROM SEQUENCIA_NUMERICA").data(), esperada);
        QCOMPARE(a.status(n9(7)).inteiro(), 1);
        QVERIFY(a.crcValido(n9(7)));
        // The checksum is verified twice, by the fixture and by the store's own check, so the
        // insertion must already have computed it without a separate call.
        QVERIFY(a.seq.VerificaURXCRCSequencia(n9(7), "1"));
        // The same object again means the same number, series and emitter. The database error has
        // to reach the caller.
        QVERIFY_THROWS_EXCEPTION(db::Erro, a.seq.InsereSequencia(s)); // duplicate
    }

    void recepcaoDentroDaTransacao()
    {
        // The reception stores its numbers inside the program's transaction:
        // its rollback takes them away again.
        Ambiente a;
        TSequenciaNumerica s;
        s.setSerieNota("1");
        s.setCodEmitente(a.emi);
        s.setVersao("1.04.01");
        s.setCodStatus("1");
        s.setDataSolicitacao("04/09/2023");
        s.setDataAlteracao("04/09/2023");
        s.setIdGuid("77");
        a.dm.IniciaTransacao();
        for (int n = 1; n <= 3; ++n) {
            s.setNumeroNota(n9(n));
            a.seq.InsereSequencia(s);
        }
        // The count comes from outside the program's open transaction, so the three uncommitted
        // rows are not visible yet.
        QCOMPARE(a.conta(QString()), 0);
        a.dm.CancelaTransacao();
        QCOMPARE(a.conta(QString()), 0);
        a.dm.IniciaTransacao();
        // The object still carries number 3 from the loop. That this insertion is not refused as a
        // duplicate also confirms that the rollback removed the earlier row.
        a.seq.InsereSequencia(s);
        a.dm.ConfirmaTransacao();
        QCOMPARE(a.conta(QString()), 1);
        QVERIFY(a.crcValido(n9(3)));
    }

    void exclusoes()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 4, 1, "1", "555");
        a.d.executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = '000000001'");
        a.numeros(a.emi, 5, 6, 1, "1", "666");
        a.numeros(a.outro, 1, 2, 1, "1", "555");
        // undoing a reception takes its free numbers only
        QVERIFY(a.seq.ExcluiSequenciaPorGUID("555"));
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA_GUID = '555'"), 3); // the used one and the other emitter's
        QCOMPARE(a.status(n9(1)).inteiro(), 2);
        QVERIFY(!a.seq.ExcluiSequenciaPorGUID("555"));

        // Number 5 now exists in two series of the current emitter. The exclusion takes no series,
        // so both rows are expected to disappear.
        a.numeros(a.emi, 5, 5, 1, "2", "666");
        a.numeros(a.outro, 5, 5, 1, "1", "777");
        QVERIFY(a.seq.ExcluiNumeroSequencia(n9(5)));
        QCOMPARE(a.conta(QStringLiteral("NUMERO_NOTA = '000000005' AND COD_EMITENTE = '%1'").arg(a.emi)), 0);
        QCOMPARE(a.conta(QStringLiteral("NUMERO_NOTA = '000000005' AND COD_EMITENTE = '%1'").arg(a.outro)), 1);
        QVERIFY(!a.seq.ExcluiNumeroSequencia(n9(5)));
    }

    void existencia_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("doOutro"); // the emitter argument
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("serie");
        QTest::addColumn<bool>("esperado");
        // The current emitter has just used numbers in this setup. The answer is true because of
        // the other emitter's free ones, so mode 0 ignores the emitter argument.
        QTest::newRow("0: livre de qualquer emitente") << 0 << false << "" << "" << true;
        // Number 2 is already used and is still found: mode 1 asks whether the number exists in
        // the series, not whether it is free.
        QTest::newRow("1: número e série") << 1 << false << n9(2) << "1" << true;
        QTest::newRow("1: outra série") << 1 << false << n9(2) << "2" << false;
        QTest::newRow("1: de outro emitente") << 1 << false << n9(30) << "1" << true;
        // The first call must be false because the sole invoice belongs to the other emitter.
        // existencia() then adds one for the current emitter and expects true.
        QTest::newRow("2: nota emitida do emitente atual") << 2 << false << "" << "" << false;
        QTest::newRow("3: o emitente dado tem livres") << 3 << true << "" << "" << true;
        QTest::newRow("3: o atual não tem") << 3 << false << "" << "" << false;
        QTest::newRow("modo desconhecido") << 4 << false << "" << "" << false;
    }
    void existencia()
    {
        QFETCH(int, modo);
        QFETCH(bool, doOutro);
        QFETCH(QString, numero);
        QFETCH(QString, serie);
        QFETCH(bool, esperado);
        Ambiente a;
        a.numeros(a.emi, 1, 3, 2);
        a.numeros(a.outro, 30, 31, 1);
        a.d.nota({.codEmitente = a.outro, .numero = n9(30), .status = 2}); // another emitter's issued invoice
        QCOMPARE(a.seq.VerificaExistencia(modo, doOutro ? a.outro : a.emi, numero, serie), esperado);
        if (modo == 2) {
            a.d.nota({.codEmitente = a.emi, .numero = n9(1), .status = 2});
            // The emitter argument is empty here, so the true answer can only come from the
            // store's current emitter.
            QVERIFY(a.seq.VerificaExistencia(2, QString(), QString(), QString()));
        }
    }

    void lotesDisponiveis()
    {
        Ambiente a;
        qint64 inicio = -1, fim = -1, lote = -1;
        QCOMPARE(a.seq.ObtemLotesDisponiveis(inicio, fim, lote), 0);
        // With no batch available the output variables keep their values, so the caller has to
        // look at the returned count first.
        QCOMPARE(inicio, -1);
        // The batch with the lower numbers is created first but has the higher identifier. Getting
        // 1001 back shows that the smallest identifier decides, not the number or the insertion
        // order.
        a.numeros(a.emi, 1, 10, 1, "1", "2002");
        a.numeros(a.emi, 11, 20, 1, "1", "1001");
        a.numeros(a.emi, 21, 25, 2, "1", "0999"); // nothing free: not a batch
        a.numeros(a.outro, 1, 5, 1, "1", "0001");
        // Takes the two ends of batch 1001, so the limits returned must be those of its free
        // numbers, 12 to 19, and not 11 to 20.
        a.d.executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA IN ('000000011', '000000020')");
        QCOMPARE(a.seq.ObtemLotesDisponiveis(inicio, fim, lote), 2);
        QCOMPARE(inicio, 12);
        QCOMPARE(fim, 19);
        QCOMPARE(lote, 1001);
    }

    void checksum()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 2);
        a.numeros(a.outro, 3, 3);
        QVERIFY(!a.seq.VerificaURXCRCSequencia(n9(1), "1")); // never computed
        a.seq.GravaURXCRCSequencia(n9(1), "1");
        QVERIFY(a.seq.VerificaURXCRCSequencia(n9(1), "1"));
        QVERIFY(!a.seq.VerificaURXCRCSequencia(n9(2), "1"));
        QVERIFY(!a.seq.VerificaURXCRCSequencia(n9(9), "1")); // no row
        // another emitter's row is neither refreshed nor verified
        a.seq.GravaURXCRCSequencia(n9(3), "1");
        QVERIFY(!a.crcValido(n9(3), "1", a.outro));

        struct Mudanca {
            const char *coluna;
            db::Valor valor;
        };
        // Covers four columns that enter the checksum. Changing any of them by a direct UPDATE,
        // without recomputing, has to make the verification fail.
        for (const Mudanca &m : {Mudanca{"COD_STATUS", 2}, Mudanca{"DATA_ALTERACAO", QDate(2023, 9, 5)},
                                 Mudanca{"VERSAO", "1.04.02"}, Mudanca{"SEQUENCIA_NUMERICA_GUID", "1002"}}) {
            // Earlier changes stay in the row, so the checksum is computed afresh on each pass.
            // Otherwise a failure could come from the previous column and prove nothing about this
            // one.
            a.seq.GravaURXCRCSequencia(n9(1), "1");
            QVERIFY(a.seq.VerificaURXCRCSequencia(n9(1), "1"));
            a.d.executa(QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET %1 = :V WHERE NUMERO_NOTA = '000000001'")
                            .arg(QLatin1String(m.coluna)),
                        {{"V", m.valor}});
            QVERIFY2(!a.seq.VerificaURXCRCSequencia(n9(1), "1"), m.coluna);
        }
    }

    void datasDosLivres()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 3, 1);
        a.numeros(a.emi, 4, 4, 2);
        a.numeros(a.outro, 1, 1, 1);
        // Just the free numbers of the current emitter are redated, and their checksums must
        // follow because the date is part of them.
        a.seq.AtualizaDataNumerosLivres();
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(a.alteracao(n9(n)), kAgora.date());
            QVERIFY(a.crcValido(n9(n)));
        }
        QCOMPARE(a.alteracao(n9(4)), kAntes);
        QCOMPARE(a.alteracao(n9(1), "1", a.outro), kAntes);
    }

    void emitente()
    {
        Ambiente a;
        std::unique_ptr<TEmitente> e = a.seq.ObtemEmitente();
        QVERIFY(e);
        QCOMPARE(e->CodEmitente(), a.emi);
        QCOMPARE(e->TipoEmitente(), 2);
        QCOMPARE(e->DescEmitente(), QStringLiteral("EMITENTE DE TESTE LTDA"));
        QCOMPARE(e->CPfCNPJ(), QStringLiteral("11222333000181"));
        QCOMPARE(e->InscEstadual(), QStringLiteral("123456789"));
        QCOMPARE(e->MunicipioUnidAdm(), QStringLiteral("VILA VELMORA"));
        QCOMPARE(e->CpfResponsavel(), QStringLiteral("52998224725"));
        QCOMPARE(a.seq.ContaEmitentes(-999).toInt(), 2);

        // The mixed-case name and the lower-case abbreviation check the conversion to capitals on
        // the way to the database, while the e-mail has to keep its case.
        e->SetDescEmitente(QStringLiteral("Nome Novo Ltda"));
        e->setEmail(QStringLiteral("novo@exemplo.com.br"));
        e->setInscEstadual(QStringLiteral("999999999")); // not written back
        e->setSiglaUnidAdm(QStringLiteral("agx"));
        a.seq.AtualizaEmitente(*e);
        {
            // Reads the row directly in a new transaction, so it sees what was really stored and
            // not the values held by the object. The block ends the query and transaction before
            // the register opens the same row.
            auto t = a.d.conexao().iniciaTransacao();
            db::Consulta q(*t, "SELECT * FROM EMITENTE WHERE COD_EMITENTE = :C");
            q.define("C", a.emi);
            q.executa();
            QVERIFY(q.proxima());
            QCOMPARE(q.valor("DESC_EMITENTE").texto(), QStringLiteral("NOME NOVO LTDA"));
            QCOMPARE(q.valor("EMAIL").texto(), QStringLiteral("novo@exemplo.com.br"));
            QCOMPARE(q.valor("SIGLA_UNID_ADM").texto(), QStringLiteral("AGX"));
            QCOMPARE(q.valor("INSC_ESTADUAL").texto(), QStringLiteral("123456789"));
            QCOMPARE(q.valor("ATUALIZADO_ONLINE").inteiro(), 0);
            // The checksum is recalculated from the columns as stored, after the conversion to
            // capitals; one computed from the values before conversion would not match.
            QVERIFY(TURXUtils::ValidaURXCRC(TURXLinha::daConsulta(q)));
        }
        {
            // the checksum the emitter register checks through its selection
            TdmEmitente registro(&a.dm);
            registro.FiltraEmitente(a.emi);
            // The same row must also validate when read through the register's dataset, so both
            // ways of reading it have to yield the same content for the checksum.
            QVERIFY(TURXUtils::ValidaURXCRC(TURXRegistroConjunto(registro.cdsSelecionaEmitente)));
        }

        a.dm.SetCodEmitenteAtual(QStringLiteral("9999999999"));
        // An unknown current emitter gives a null pointer and not an exception, so callers must
        // test the result before using it.
        QVERIFY(!a.seq.ObtemEmitente());
        a.d.executa("DELETE FROM EMITENTE");
        // With the table empty the count is a real zero. The argument -999 must not be returned
        // merely because there are no rows.
        QCOMPARE(a.seq.ContaEmitentes(-999), QVariant(0)); // the count, not the default
    }

    void errosRegistrados()
    {
        // Operations that catch their errors log them with their marker and
        // keep their default. The claim logs its error too and reports it
        // (a lost connection is not an empty sequence), leaving the caller's
        // variable alone.
        Ambiente a;
        a.numeros(a.emi, 1, 1);
        // The setup has to come first; from here on the store's calls fail for lack of a
        // connection.
        a.dm.DesconectaBanco();
        QString numero = QStringLiteral("inalterado");
        QVERIFY_THROWS_EXCEPTION(std::exception, a.seq.ReservaProximoNumero(numero));
        QCOMPARE(numero, QStringLiteral("inalterado"));
        QString serie = QStringLiteral("S");
        a.seq.ObtemSerieNumero(n9(1), serie);
        QCOMPARE(serie, QStringLiteral("S"));
        QVERIFY(!a.seq.VerificaURXCRCSequencia(n9(1), "1"));
        QVERIFY(!a.seq.ExcluiNumeroSequencia(n9(1)));
        // This call and the restore after it return nothing, so the log is the sole trace of their
        // failure. An exception escaping from either would end the test here.
        a.seq.GravaURXCRCSequencia(n9(1), "1");
        a.seq.RestauraStatusNumero(1, n9(1), "1");
        const QString log = a.log();
        // Six failing calls were made above and six markers are looked for, so an operation that
        // swallowed its error silently would be noticed.
        for (const char *guid : {"9D8E9C6F-0DE9-4B91-B133-FE3A891C47E2", "BAAA7602-318C-46EF-82CD-A7807BF17FF1",
                                 "A9403143-C4F6-4766-99DD-4B2C2DCF06D7", "9E91EACE-595B-4B83-A235-19B7281FADF7",
                                 "7841192F-8057-4881-8EA6-87AA583E0456", "0891D47B-6234-429E-9085-4BEB2F7E7D3A"})
            QVERIFY2(log.contains(QStringLiteral(" [{%1}] - ").arg(QLatin1String(guid))), guid);
        // A status change is not one of the operations that hide their errors: the caller must
        // learn that the number was not marked.
        QVERIFY_THROWS_EXCEPTION(std::exception, a.seq.AtualizaStatusNumero(2, n9(1), "1", a.emi));
    }
};

QTEST_MAIN(TestSequenciaNumerica)
#include "test_sequencia_numerica.moc"
