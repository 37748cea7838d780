/*
 * Exercises the database layer against real Firebird files created in a temporary folder, and
 * against its text helpers without a database. The engine is pointed at that folder once, before
 * the first connection; after that a test usually makes a fresh database, starts a transaction on
 * the connection and runs statements inside it. A statement is prepared from SQL text, given its
 * values by name or position, executed, and then read row by row. Tests share the folder and a
 * counter that keeps file names apart, so they don't depend on each other's rows. Some tests bring
 * in a second attachment, a second process or a local server to check locking, visibility and
 * remote access.
 */
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/CacheConsultas.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/LoteComandos.h"
#include "platform/db/Script.h"
#include "platform/system/SinaisEncerramento.h"
#include "ServidorFirebird.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <dlfcn.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <sys/stat.h>

using namespace vek::db;

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. Where a test holds a connection, a
// transaction and a statement as locals, it declares them in that order, so C++ destroys the
// statement first and the connection last.
class TestDb : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;
    // Number of the last database name handed out; it only grows, so a name is not given twice in
    // one run.
    int m_seq = 0;

    // Gives a path and creates nothing. The counter goes up before use, so the first call gives
    // t1.fdb and the second t2.fdb. Data-driven tests get a new file for each row this way.
    QString novoBanco()
    {
        return m_pasta.filePath(QStringLiteral("t%1.fdb").arg(++m_seq));
    }
    // The caller owns the connection, and closing it is left to the unique_ptr. Table T has one
    // column for each kind of value the tests bind or read, and ID is the only column that refuses
    // null, so a test may insert just the columns it needs.
    std::unique_ptr<Conexao> criaComTabela()
    {
        // The script has to be finished before the connection is returned, because callers open a
        // second attachment on the same file and expect to find T there.
        auto c = Conexao::cria({novoBanco()});
        executaScript(*c, R"(
            CREATE TABLE T (
              ID INTEGER NOT NULL PRIMARY KEY,
              FIXO CHAR(10),
              VARIAVEL VARCHAR(40),
              VALOR NUMERIC(15,4),
              PEQUENO SMALLINT,
              GRANDE BIGINT,
              DIA DATE,
              HORA TIME,
              MOMENTO TIMESTAMP,
              MEMO BLOB SUB_TYPE TEXT,
              REAL_ DOUBLE PRECISION);
            CREATE GENERATOR GEN_T;
        )");
        return c;
    }

private slots:
    // Qt Test calls this before the other tests and skips them if it fails. The engine must know
    // its folder before the first attachment, and the writer processes are later given the same
    // folder.
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        configuraFirebird(m_pasta.path());
    }

    // Rows in blocks and a short tail, in order; a failing row in the middle
    // of a block is named and raises its own error; updates by key.
    void loteComandos()
    {
        // With three columns a block holds 120 rows, so the total is 120 * 2 + 7 = 247: two full
        // blocks and a tail of 7 that is sent only when the batch is ended.
        auto c = criaComTabela();
        const int porBloco = 360 / 3; // the block size the batch takes for three columns
        const int total = porBloco * 2 + 7;
        {
            auto t = c->iniciaTransacao();
            auto lote = LoteComandos::insercao(*t, "T", {"ID", "VARIAVEL", "VALOR"});
            // The number is built as a scaled integer: row 3 carries 3 * 10000 + 5 = 30005 with
            // scale 4, which must read back as 3.0005. The non-zero last digit would expose a lost
            // scale or a rounding.
            for (int i = 1; i <= total; ++i)
                lote->adiciona({i, QStringLiteral("LINHA ÇÃO %1").arg(i), Decimal{i * 10000 + 5, 4}});
            // Ending the batch sends what is still waiting in a part-filled block, so it has to
            // come before the updates that expect those rows.
            lote->termina();
            // Values follow the order of the two lists, first the columns to set and then the key
            // columns, so the text comes before the ID here, the reverse of the insert above.
            auto atualiza = LoteComandos::atualizacao(*t, "T", {"VARIAVEL"}, {"ID"});
            // Steps through the odd keys 1, 3, 5 up to 247 and leaves the even rows with their
            // first text, so the reading below can tell an update that missed its row from one
            // that hit too many.
            for (int i = 1; i <= total; i += 2)
                atualiza->adiciona({QStringLiteral("ÍMPAR %1").arg(i), i});
            atualiza->termina();
            t->commit();
        }
        {
            auto t = c->iniciaTransacao();
            Consulta q(*t, "SELECT ID, VARIAVEL, VALOR FROM T ORDER BY ID");
            q.executa();
            int n = 0;
            // The counter doubles as the expected key: since rows come ordered by ID, a gap, a
            // repeat or a lost row makes the comparison fail at the exact place.
            while (q.proxima()) {
                ++n;
                QCOMPARE(q.valor(0).inteiro(), n);
                QCOMPARE(q.valor(1).texto(), (n % 2 ? QStringLiteral("ÍMPAR %1") : QStringLiteral("LINHA ÇÃO %1")).arg(n));
                QCOMPARE(q.valor(2).texto(), QStringLiteral("%1.0005").arg(n));
            }
            QCOMPARE(n, total);
        }
        // The first 247 rows are committed by now, so key 3 exists in the table and the clash is
        // with a stored row, not with another row of the same batch.
        auto t = c->iniciaTransacao();
        auto lote = LoteComandos::insercao(*t, "T", {"ID", "VARIAVEL", "VALOR"});
        bool falhou = false;
        try {
            // Index 5 sends key 3 while its neighbours send 1004 and 1006, which are free. The
            // rows before the failing one are good, so the batch must pick out one row inside the
            // block.
            for (int i = 0; i < porBloco; ++i) // the sixth row repeats a key already there
                lote->adiciona({i == 5 ? 3 : 1000 + i, QStringLiteral("X"), Decimal{0, 4}});
            // The error may come from adding the row that fills the block or from this call, which
            // is why both stand inside the same try.
            lote->termina();
        } catch (const Erro &e) {
            falhou = true;
            QVERIFY2(e.contem(gds::unique_key_violation) || QString::fromUtf8(e.what()).contains("PRIMARY"),
                     e.what());
        }
        QVERIFY(falhou);
        // The place is counted from zero over the rows handed to the batch: the sixth row is 5.
        QCOMPARE(lote->linhaComErro(), 5);
        t->rollback();
    }

    // Blocks after the first run beside the caller: a failing row in a later
    // block still raises its own error (at a later row or at the end) and
    // is named by its place among all rows; a caller that gives up with a
    // block running leaves nothing behind once its unit is rolled back.
    void loteComandosAoLado_data()
    {
        // The index of the bad row is also the place the batch must report, so one column serves
        // as both the input and the expected answer.
        QTest::addColumn<int>("repetida"); // the row that repeats the first row's key; -1 none
        QTest::addColumn<bool>("desiste"); // the caller gives up part-way
        const int porBloco = 360 / 3;
        // Row 125 lies inside the second block, which covers rows 120 to 239. The next case is row
        // 359, the last of the third block, where a place counted within the block or off by one
        // would show.
        QTest::newRow("segundo bloco") << porBloco + 5 << false;
        QTest::newRow("terceiro bloco, última linha") << 3 * porBloco - 1 << false;
        QTest::newRow("desiste no meio") << -1 << true;
    }
    void loteComandosAoLado()
    {
        QFETCH(int, repetida);
        QFETCH(bool, desiste);
        auto c = criaComTabela();
        const int porBloco = 360 / 3;
        // Gives 603 rows, five full blocks and a tail of 3, so there are still rows to add after
        // either failing block has been handed over.
        const int total = porBloco * 5 + 3;
        auto t = c->iniciaTransacao();
        // Starts at a value that is neither a row index nor the -1 used for no repeated row, so a
        // run in which no error was raised fails the comparison at the end.
        qint64 erroEm = -2;
        {
            // The batch lives in this inner scope so that it is destroyed before the rollback
            // below, including when the caller gave up while a block was still running.
            auto lote = LoteComandos::insercao(*t, "T", {"ID", "VARIAVEL", "VALOR"});
            try {
                for (int i = 0; i < total; ++i) {
                    // Gives up at row 241, when two blocks of 120 and one row of the third have
                    // been added. The exception is not an Erro, so it passes the first handler and
                    // reaches the second.
                    if (desiste && i == 2 * porBloco + 1)
                        throw std::runtime_error("desistiu");
                    // Row 0 takes key 10, and the repeated row asks for key 10 again; the others
                    // get 10 plus their index, so there is exactly one clash.
                    lote->adiciona({i == repetida ? 10 : 10 + i, QStringLiteral("X"), Decimal{0, 4}});
                }
                lote->termina();
            } catch (const Erro &e) {
                QVERIFY2(e.contem(gds::unique_key_violation) || QString::fromUtf8(e.what()).contains("PRIMARY"),
                         e.what());
                erroEm = lote->linhaComErro();
            } catch (const std::runtime_error &) {
                QVERIFY(desiste);
            }
        }
        if (repetida >= 0)
            QCOMPARE(erroEm, qint64(repetida));
        t->rollback();
        // A new transaction on the same connection counts the rows. Nothing was committed in this
        // database, so anything above zero would be a row that escaped the rollback.
        auto l = c->iniciaTransacao();
        Consulta q(*l, "SELECT COUNT(*) FROM T");
        q.executa();
        QVERIFY(q.proxima());
        QCOMPARE(q.valor(0).inteiro(), 0);
    }

    // The client's own stop-signal handler, put in at an attach (even one
    // that fails), never stays: the program's handles SIGTERM and SIGINT.
    void sinaisFicamComOPrograma()
    {
        // The program's handlers must be in place before the first attach here, otherwise there
        // would be nothing for the client to displace and the checks below would prove nothing.
        QVERIFY(vek::sys::instalaSinaisEncerramento());
        QVERIFY_THROWS_EXCEPTION(Erro, Conexao::abre({m_pasta.filePath("nao_existe.fdb")}));
        QVERIFY(vek::sys::sinaisEncerramentoNoLugar());
        auto c = Conexao::cria({novoBanco()});
        QVERIFY(vek::sys::sinaisEncerramentoNoLugar());
    }

    // Values bound by position, alone or beside names; a position beyond the
    // statement's is refused.
    void definePosicao()
    {
        // No table is needed: RDB$DATABASE is a system table with a single row, so each SELECT
        // gives one result. The casts tell the engine the type of markers that have no column to
        // take it from.
        auto c = Conexao::cria({novoBanco()});
        auto t = c->iniciaTransacao();
        Consulta soma(*t, "SELECT CAST(? AS INTEGER) + CAST(? AS INTEGER) FROM RDB$DATABASE", Consulta::Posicional{});
        soma.definePosicao(0, 2).definePosicao(1, 3);
        soma.executa();
        QVERIFY(soma.proxima());
        QCOMPARE(soma.valor(0).inteiro(), 5);
        // Positions count from zero, so two markers accept 0 and 1. Both edges are tried, one past
        // the end and one below the start.
        QVERIFY_THROWS_EXCEPTION(Erro, soma.definePosicao(2, 1));
        QVERIFY_THROWS_EXCEPTION(Erro, soma.definePosicao(-1, 1));
        Consulta junta(*t, "SELECT CAST(:A AS VARCHAR(5)) || CAST(:B AS VARCHAR(5)) FROM RDB$DATABASE");
        // A named marker also has a position: A is 0 and B is 1. Filling B by its position must
        // leave the value bound to A in place.
        junta.define("A", QStringLiteral("x")).definePosicao(1, QStringLiteral("ý"));
        junta.executa();
        QVERIFY(junta.proxima());
        QCOMPARE(junta.valor(0).texto(), QStringLiteral("xý"));
    }

    // Each case gives the text with named markers, the text with question marks and the names in
    // marker order. Names come out in upper case, so :b_2 is listed as B_2, and a name used twice
    // is listed twice because each question mark needs its own value. A colon inside quotes or
    // comments is not a marker.
    void parametros_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QStringList>("nomes");
        QTest::newRow("simples") << "SELECT * FROM T WHERE A = :A AND B=:b_2"
                                 << "SELECT * FROM T WHERE A = ? AND B=?" << QStringList{"A", "B_2"};
        QTest::newRow("repetido") << ":X + :X" << "? + ?" << QStringList{"X", "X"};
        QTest::newRow("literal") << "SELECT ':A', '' || :B FROM R" << "SELECT ':A', '' || ? FROM R" << QStringList{"B"};
        QTest::newRow("aspas duplas") << "SELECT \"A:B\" FROM R WHERE X=:C" << "SELECT \"A:B\" FROM R WHERE X=?" << QStringList{"C"};
        QTest::newRow("comentarios") << "-- :A\nSELECT /* :B */ :C" << "-- :A\nSELECT /* :B */ ?" << QStringList{"C"};
        QTest::newRow("sem nome") << "SELECT 1 FROM R WHERE A = ':'" << "SELECT 1 FROM R WHERE A = ':'" << QStringList{};
    }
    // The names come back through the second argument, one for each question mark, and it is this
    // order that ties a name to its position.
    void parametros()
    {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        QFETCH(QStringList, nomes);
        QStringList obtidos;
        QCOMPARE(traduzParametros(sql, obtidos), esperado);
        QCOMPARE(obtidos, nomes);
    }

    // Splitting must ignore semicolons in comments and in literals, and follow a change of
    // terminator. The two SET TERM lines only steer the splitter and are not returned, so the six
    // commands here leave four: table, insert, trigger, insert.
    void script()
    {
        const QStringList c = divideScript(
            "CREATE TABLE A (X INTEGER); -- fim; não\n"
            "INSERT INTO A VALUES (1); /* ; */ \n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER TA FOR A BEFORE INSERT AS BEGIN NEW.X = NEW.X + 1; END^\n"
            "SET TERM ; ^\n"
            "INSERT INTO A VALUES ('a;b');");
        QCOMPARE(c.size(), 4);
        // While the terminator is ^ the semicolons inside the trigger body belong to the command,
        // and the closing ^ itself is dropped.
        QCOMPARE(c[2], QStringLiteral("CREATE TRIGGER TA FOR A BEFORE INSERT AS BEGIN NEW.X = NEW.X + 1; END"));
        QCOMPARE(c[3], QStringLiteral("INSERT INTO A VALUES ('a;b')"));
    }

    // Every kind of value goes in bound and comes back the same; texts are
    // stored as WIN1252 (one byte per accented letter).
    void tiposIdaEVolta()
    {
        auto c = criaComTabela();
        auto t = c->iniciaTransacao();
        Consulta ins(*t, "INSERT INTO T (ID, FIXO, VARIAVEL, VALOR, PEQUENO, GRANDE, DIA, HORA, MOMENTO, MEMO, REAL_) "
                         "VALUES (:ID, :FIXO, :VARIAVEL, :VALOR, :PEQUENO, :GRANDE, :DIA, :HORA, :MOMENTO, :MEMO, :REAL)");
        const QDateTime momento(QDate(2023, 9, 4), QTime(13, 45, 7, 250));
        // The big integer is 2^53 + 1, which a double cannot hold, so a detour through floating
        // point would change it. The decimal is negative to check the sign together with the
        // scale, and 0.5 has an exact binary form, so comparing it for equality is sound.
        ins.define("ID", 1).define("FIXO", QStringLiteral("ATENÇÃO")).define("VARIAVEL", QStringLiteral("PRÓPRIO"))
            .define("VALOR", Decimal{-123456789, 4}).define("PEQUENO", 7).define("GRANDE", qint64(9007199254740993LL))
            .define("DIA", QDate(2023, 2, 28)).define("HORA", QTime(23, 59, 58, 100)).define("MOMENTO", momento)
            .define("MEMO", QString(QStringLiteral("Observação ")).repeated(5000)).define("REAL", 0.5);
        ins.executa();
        QCOMPARE(ins.linhasAfetadas(), 1u);
        // A default Valor binds null. Columns the statement does not mention are null as well, but
        // here the null has to travel as a bound value for a text, a number and a date.
        Consulta nulos(*t, "INSERT INTO T (ID, FIXO, VALOR, DIA) VALUES (:ID, :FIXO, :VALOR, :DIA)");
        nulos.define("ID", 2).define("FIXO", Valor()).define("VALOR", Valor()).define("DIA", Valor());
        nulos.executa();
        t->commit();

        auto t2 = c->iniciaTransacao();
        Consulta q(*t2, "SELECT T.*, OCTET_LENGTH(VARIAVEL) AS BYTES FROM T ORDER BY ID");
        q.executa();
        QVERIFY(q.proxima());
        QCOMPARE(q.valor("FIXO").texto(), QStringLiteral("ATENÇÃO   ")); // CHAR keeps its blanks
        QCOMPARE(q.valor("VARIAVEL").texto(), QStringLiteral("PRÓPRIO"));
        // PRÓPRIO has seven letters and must take seven bytes; stored as UTF-8 it would take eight
        // because of the accented one.
        QCOMPARE(q.valor("BYTES").inteiro(), 7);
        QCOMPARE(q.valor("VALOR").comoDecimal(), (Decimal{-123456789, 4}));
        QCOMPARE(q.valor("VALOR").texto(), QStringLiteral("-12345.6789"));
        QCOMPARE(q.valor("PEQUENO").inteiro(), 7);
        QCOMPARE(q.valor("GRANDE").inteiro(), qint64(9007199254740993LL));
        QCOMPARE(q.valor("DIA").data(), QDate(2023, 2, 28));
        QCOMPARE(q.valor("HORA").hora(), QTime(23, 59, 58, 100));
        QCOMPARE(q.valor("MOMENTO").dataHora(), momento);
        QCOMPARE(q.valor("MEMO").texto(), QString(QStringLiteral("Observação ")).repeated(5000));
        QCOMPARE(q.valor("REAL_").real(), 0.5);
        QVERIFY(q.proxima());
        QVERIFY(q.valor("FIXO").ehNulo());
        QVERIFY(q.valor("VALOR").ehNulo());
        QVERIFY(q.valor("DIA").ehNulo());
        QVERIFY(!q.proxima());

        // the metadata keeps the kinds the row checksum needs
        const auto &cols = q.colunas();
        // Looks a column up by name through the statement's own index, so the checks below do not
        // depend on the order in which SELECT T.* lists the columns.
        auto col = [&](const char *n) { return cols[q.indice(n)]; };
        QCOMPARE(col("FIXO").tipo, Tipo::Char);
        QCOMPARE(col("FIXO").tamanho, 10);
        QCOMPARE(col("VARIAVEL").tipo, Tipo::VarChar);
        QCOMPARE(col("VARIAVEL").tamanho, 40);
        QCOMPARE(col("VALOR").tipo, Tipo::Numeric);
        QCOMPARE(col("VALOR").escala, 4);
        QCOMPARE(col("ID").tipo, Tipo::Integer);
        QVERIFY(!col("ID").anulavel);
        QCOMPARE(col("PEQUENO").tipo, Tipo::SmallInt);
        QCOMPARE(col("GRANDE").tipo, Tipo::BigInt);
        QCOMPARE(col("MOMENTO").tipo, Tipo::Timestamp);
        QCOMPARE(col("MEMO").tipo, Tipo::BlobTexto);
        QCOMPARE(col("VALOR").relacao, QStringLiteral("T"));
    }

    // A new generator starts at zero, so the first value drawn is 1. The generator's name is part
    // of the SQL and cannot be a bound value, so a name carrying extra SQL must be refused, and so
    // must a lower-case one.
    void returningEGeradores()
    {
        auto c = criaComTabela();
        auto t = c->iniciaTransacao();
        QCOMPARE(c->proximoValor("GEN_T", *t), 1);
        QCOMPARE(c->proximoValor("GEN_T", *t), 2);
        QVERIFY_THROWS_EXCEPTION(Erro, c->proximoValor("GEN_T,0) FROM RDB$DATABASE; --", *t));
        QVERIFY_THROWS_EXCEPTION(Erro, c->proximoValor("gen_t", *t));
        Consulta q(*t, "INSERT INTO T (ID, VARIAVEL) VALUES (:ID, :V) RETURNING ID, VARIAVEL");
        q.define("ID", 10).define("V", "x");
        q.executa();
        // INSERT with RETURNING is read like a query: one row with the inserted values, then the
        // end.
        QVERIFY(q.proxima());
        QCOMPARE(q.valor("ID").inteiro(), 10);
        QCOMPARE(q.valor(1).texto(), QStringLiteral("x"));
        QVERIFY(!q.proxima());
    }

    // Errors must arrive as Erro with the engine's codes, and mistakes in binding must stop the
    // statement instead of storing something else.
    void erros()
    {
        auto c = criaComTabela();
        auto t = c->iniciaTransacao();
        try {
            // The misspelt command must fail in the constructor, since preparing happens there; no
            // execution is needed to find a syntax error.
            Consulta q(*t, "SELEC 1 FROM RDB$DATABASE");
            QFAIL("sem erro");
        } catch (const Erro &e) {
            QCOMPARE(e.sqlcode(), -104);
            QVERIFY(!e.gdscodes().isEmpty());
        }
        Consulta ins(*t, "INSERT INTO T (ID) VALUES (:ID)");
        ins.define("ID", 1);
        ins.executa();
        try {
            // Bound values stay after an execution, so running the statement again inserts ID 1 a
            // second time. That is a duplicate key and must not look like an update conflict,
            // which a caller would retry.
            ins.executa();
            QFAIL("sem erro");
        } catch (const Erro &e) {
            QVERIFY(e.contem(gds::unique_key_violation) || e.contem(gds::no_dup));
            QVERIFY(!e.ehConflitoAtualizacao());
        }
        Consulta longo(*t, "UPDATE T SET FIXO = :F WHERE ID = 1");
        // FIXO holds 10 characters and this text has 11, the smallest length that does not fit.
        longo.define("F", QString(11, u'x'));
        QVERIFY_THROWS_EXCEPTION(Erro, longo.executa()); // never cut silently
        Consulta semValor(*t, "UPDATE T SET FIXO = :F WHERE ID = :ID");
        // F is left without a value on purpose: a forgotten value must raise an error and not go
        // in as null. A name the statement does not have is refused as well.
        semValor.define("ID", 1);
        QVERIFY_THROWS_EXCEPTION(Erro, semValor.executa());
        QVERIFY_THROWS_EXCEPTION(Erro, semValor.define("OUTRO", 1));
        QVERIFY_THROWS_EXCEPTION(Erro, Conexao::abre({m_pasta.filePath("nao-existe.fdb")}));
    }

    // The engine's message of a very long path is longer than any fixed
    // buffer: it comes whole, ends where the engine's text ends and holds
    // nothing read past it.
    void mensagemLonga()
    {
        // One folder name of 5000 letters is longer than file systems allow, so the path cannot
        // exist and the open must fail with the whole path in its message.
        const QString pasta = m_pasta.filePath(QString(5000, u'p'));
        const QString banco = pasta + QStringLiteral("/nao-existe.fdb");
        try {
            Conexao::abre({banco});
            QFAIL("abriu um banco que não existe");
        } catch (const Erro &e) {
            const QString m = e.mensagem();
            QVERIFY2(m.size() > 2048, qPrintable(QString::number(m.size())));
            QVERIFY(m.contains(QString(1000, u'p')));
            // Every character is the engine's: printable text and line breaks.
            for (QChar c : m)
                QVERIFY2(c.isPrint() || c == u'\n', qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16)));
            // Twice the same error gives the same text (garbage would differ).
            try {
                Conexao::abre({banco});
            } catch (const Erro &e2) {
                QCOMPARE(e2.mensagem(), m);
            }
        }
    }

    // firebird.conf decides the engine's mode: whatever stands in its place
    // is made our file again, or the start is refused with the reason.
    void repararConfiguracao_data()
    {
        // The first column picks what is put in the place of firebird.conf, the second says
        // whether it can be repaired. The full folder is the one case refused, since replacing it
        // would mean deleting files that are not ours.
        QTest::addColumn<QString>("forma");
        QTest::addColumn<bool>("repara");
        QTest::newRow("conteúdo alheio") << "outro" << true;
        QTest::newRow("sem permissão") << "sem-permissao" << true;
        QTest::newRow("pasta vazia") << "pasta" << true;
        QTest::newRow("fifo") << "fifo" << true;
        QTest::newRow("link") << "link" << true;
        QTest::newRow("pasta com arquivos") << "pasta-cheia" << false;
    }
    void repararConfiguracao()
    {
        QFETCH(QString, forma);
        QFETCH(bool, repara);
        // Uses a folder of its own, so the configuration of the engine already running for the
        // other tests is not touched.
        QTemporaryDir programa;
        const QString raiz = programa.filePath("firebird");
        QVERIFY(QDir().mkpath(raiz));
        const QString conf = raiz + "/firebird.conf";
        const QByteArray cf = QFile::encodeName(conf);
        // Both forms start from a file with another server mode, so even the unreadable one would
        // show its old content if only its permissions were put right.
        if (forma == "outro" || forma == "sem-permissao") {
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ServerMode = Super\n");
            f.close();
            if (forma == "sem-permissao")
                QVERIFY(QFile::setPermissions(conf, {}));
        } else if (forma == "pasta" || forma == "pasta-cheia") {
            QVERIFY(QDir().mkpath(conf));
            if (forma == "pasta-cheia") {
                QFile f(conf + "/nota.txt");
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        } else if (forma == "fifo") {
            // A named pipe is a hard case because opening it to read or write can block until
            // another process opens the other end, which would hang the start instead of failing
            // it.
            QCOMPARE(::mkfifo(cf.constData(), 0600), 0);
        } else if (forma == "link") {
            QFile alvo(programa.filePath("alvo.conf"));
            QVERIFY(alvo.open(QIODevice::WriteOnly));
            alvo.write("ServerMode = Super\n");
            alvo.close();
            QVERIFY(QFile::link(alvo.fileName(), conf));
        }
        OpcoesFirebird opcoes;
        // An unusual value shows that the option reaches the file: it must appear below as
        // ConnectionTimeout = 7.
        opcoes.tempoLimiteConexao = 7;
        try {
            preparaRaizFirebird(programa.path(), opcoes);
            // Getting here means the start was accepted, which is an error in the case of the full
            // folder.
            QVERIFY2(repara, "aceitou uma pasta com arquivos no lugar de firebird.conf");
        } catch (const std::runtime_error &e) {
            QVERIFY2(!repara, e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(conf + " é uma pasta"), e.what());
            return;
        }
        // Taken only after the repair, because QFileInfo may keep what it read before. A link to a
        // file also counts as a file for isFile, so the link has to be ruled out separately.
        const QFileInfo info(conf);
        QVERIFY(info.isFile() && !info.isSymLink());
        QFile f(conf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray lido = f.readAll();
        QCOMPARE(lido, conteudoFirebirdConf(opcoes));
        QVERIFY(lido.contains("ServerMode = SuperClassic\n"));
        QVERIFY(lido.contains("\nConnectionTimeout = 7\n"));
        QVERIFY(info.permissions().testFlag(QFile::ReadOwner));
        // The target was written with "ServerMode = Super" and a line break, 18 + 1 = 19 bytes.
        // Another size would mean the repair wrote through the link instead of replacing it.
        if (forma == "link") // the file the link pointed at is left alone
            QCOMPARE(QFile(programa.filePath("alvo.conf")).size(), qint64(19));
    }

    // A committed row becomes visible to another attachment's open
    // transaction at its next statement.
    void leituraConfirmada()
    {
        auto a = criaComTabela();
        auto b = Conexao::abre({a->banco()});
        auto tb = b->iniciaTransacao();
        // Each call prepares and runs a new statement inside the same open transaction tb, so a
        // change in the count comes from the other side's commit and not from a new transaction
        // here.
        auto conta = [&] {
            Consulta q(*tb, "SELECT COUNT(*) FROM T");
            q.executa();
            q.proxima();
            return q.valor(0).inteiro();
        };
        QCOMPARE(conta(), 0);
        auto ta = a->iniciaTransacao();
        Consulta ins(*ta, "INSERT INTO T (ID) VALUES (1)");
        ins.executa();
        QCOMPARE(conta(), 0); // not committed yet
        ta->commit();
        QCOMPARE(conta(), 1);
    }

    // A snapshot reads the database as it was when it began, whatever others
    // commit meanwhile, and writes nothing.
    void leituraInstantanea()
    {
        auto a = criaComTabela();
        auto b = Conexao::abre({a->banco()});
        // Must begin before the insert below, since what it can see is fixed when it starts.
        auto foto = b->iniciaTransacaoInstantanea();
        auto conta = [](Transacao &t) {
            Consulta q(t, "SELECT COUNT(*) FROM T");
            q.executa();
            q.proxima();
            return q.valor(0).inteiro();
        };
        QCOMPARE(conta(*foto), 0);
        auto ta = a->iniciaTransacao();
        Consulta ins(*ta, "INSERT INTO T (ID) VALUES (1)");
        ins.executa();
        ta->commit();
        QCOMPARE(conta(*foto), 0);
        // Begun on the same connection as the snapshot and sees the row, which shows that the old
        // view belongs to the transaction and not to the attachment.
        auto agora = b->iniciaTransacao();
        QCOMPARE(conta(*agora), 1);
        Consulta escrita(*foto, "INSERT INTO T (ID) VALUES (2)");
        QVERIFY_THROWS_EXCEPTION(Erro, escrita.executa());
    }

    // While a cache lives, a statement text prepared before serves again
    // with new values (also after its transaction ended first); once it
    // ends, no prepared statement holds the table against a change.
    void consultasReaproveitadas()
    {
        auto c = criaComTabela();
        {
            // Declared first in the block, so it is destroyed after the statements and
            // transactions made there. Its end at the closing brace is what lets go of the
            // prepared statements before the table is altered.
            CacheConsultas cache(*c);
            for (int i = 1; i <= 3; ++i) {
                auto t = c->iniciaTransacao();
                Consulta q(*t, "INSERT INTO T (ID, VARIAVEL) VALUES (:ID, :V)");
                q.define("ID", i).define("V", QStringLiteral("linha %1").arg(i));
                q.executa();
                t->commit();
                // Ends the transaction object while q is still alive, the reverse of the usual
                // order. The next turn of the loop then uses the same text under a new
                // transaction.
                t.reset(); // the statement outlives its transaction
            }
            auto t = c->iniciaTransacao();
            for (int i = 1; i <= 3; ++i) {
                Consulta q(*t, "SELECT VARIAVEL, ID FROM T WHERE ID = :ID");
                q.define("ID", i);
                q.executa();
                QVERIFY(q.proxima());
                // Column data must be there for a statement that serves again, since it is not
                // prepared anew and valor by name depends on it.
                QCOMPARE(q.colunas().size(), 2);
                QCOMPARE(q.valor("VARIAVEL").texto(), QStringLiteral("linha %1").arg(i));
                // Two alike at once: the second prepares its own.
                Consulta outra(*t, "SELECT VARIAVEL, ID FROM T WHERE ID = :ID");
                // While q is still open on its row, this one asks for key 1. If both shared one
                // prepared statement, q's open result would be disturbed.
                outra.define("ID", 1);
                outra.executa();
                QVERIFY(outra.proxima());
                QCOMPARE(outra.valor(1).inteiro(), 1);
            }
            t->commit();
        }
        auto t = c->iniciaTransacao();
        // The engine carries out much of a table change at commit, so a statement still holding T
        // could make either of these two calls fail.
        c->executaDireto("ALTER TABLE T ADD NOVA INTEGER", *t);
        t->commit();
    }

    // The engine's look-up of the ICU library is cut short, not broken: a
    // name that is no library fails with the loader's message, other
    // libraries load as before, and the engine's ICU collations work (the
    // library is found under its real name).
    void bibliotecaIcu()
    {
        // Clears any earlier loader error, so the message read after the failed load belongs to
        // that load.
        dlerror();
        QVERIFY(dlopen("libicuuc.so.4_19", RTLD_LAZY) == nullptr);
        const char *erro = dlerror();
        QVERIFY(erro != nullptr);
        QVERIFY2(QByteArray(erro).contains("libicuuc.so.4_19"), erro);
        void *m = dlopen("libm.so.6", RTLD_LAZY);
        QVERIFY(m != nullptr);
        dlclose(m);

        auto c = Conexao::cria({novoBanco()});
        auto t = c->iniciaTransacao();
        Consulta q(*t, "SELECT CASE WHEN CAST('Ação' AS VARCHAR(10) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI = "
                       "'ACAO' THEN 1 ELSE 0 END FROM RDB$DATABASE");
        q.executa();
        QVERIFY(q.proxima());
        QCOMPARE(q.valor(0).inteiro(), 1);
    }

    // Two claims of one row: the second waits, then gets an update conflict
    // it can recognise and retry.
    void conflitoDeAtualizacao()
    {
        auto a = criaComTabela();
        {
            auto t = a->iniciaTransacao();
            Consulta ins(*t, "INSERT INTO T (ID, PEQUENO) VALUES (1, 1)");
            ins.executa();
            t->commit();
        }
        // This transaction changes the row and stays open, so it holds the row until its commit
        // further down.
        auto ta = a->iniciaTransacao();
        Consulta ua(*ta, "UPDATE T SET PEQUENO = -5 WHERE ID = 1");
        ua.executa();

        // Written by the other thread and read here only after join. The thread captures these
        // locals by reference, so they must outlive it.
        std::optional<Erro> erroB;
        std::atomic<bool> terminou{false};
        // The thread opens its own attachment to the same file, so the two updates compete as two
        // separate users would.
        std::thread outro([&] {
            auto b = Conexao::abre({a->banco()});
            auto tb = b->iniciaTransacao();
            try {
                Consulta ub(*tb, "UPDATE T SET PEQUENO = -7 WHERE ID = 1");
                ub.executa();
            } catch (const Erro &e) {
                erroB = e;
            }
            terminou = true;
        });
        // The other transaction must be waiting on the lock, not done: its
        // UPDATE of one row by key still running, seen twice in a row (the
        // engine's record-wait count of a waiting statement is not always
        // visible while it waits).
        auto esperando = [&] {
            // A new transaction for each look is needed, because the monitoring tables keep
            // showing the same picture for as long as one transaction lasts. The text of this
            // query contains the searched words too, so its own connection is left out; the update
            // held above uses -5 and does not match.
            auto t = a->iniciaTransacao();
            Consulta q(*t, "SELECT COUNT(*) FROM MON$STATEMENTS S WHERE S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                           "AND S.MON$STATE = 1 AND S.MON$SQL_TEXT CONTAINING 'PEQUENO = -7'");
            q.executa();
            q.proxima();
            return q.valor(0).inteiro() > 0;
        };
        int vistas = 0;
        QDeadlineTimer prazoEspera(30000);
        while (vistas < 2 && !terminou.load() && !prazoEspera.hasExpired()) {
            // A miss sets the count back to zero: seen, not seen, seen, seen gives 1, 0, 1, 2. The
            // loop also ends if the other side finishes or after 30 seconds, and the checks below
            // tell these apart.
            vistas = esperando() ? vistas + 1 : 0;
            QTest::qWait(10);
        }
        QVERIFY(!terminou.load()); // waiting on the lock
        QCOMPARE(vistas, 2);
        // Must come after the checks above: committing lets the waiting update go on, and it then
        // finds that the row has changed since.
        ta->commit();
        QDeadlineTimer prazo(30000);
        while (!terminou.load() && !prazo.hasExpired())
            QTest::qWait(10);
        QVERIFY(terminou.load()); // the commit released it
        outro.join();
        QVERIFY(erroB.has_value());
        QVERIFY(erroB->ehConflitoAtualizacao());
        // Both codes are expected in one error, since the engine reports an update conflict under
        // the general deadlock code.
        QVERIFY(erroB->contem(gds::deadlock));
        QVERIFY(erroB->contem(gds::update_conflict));
    }

    // SuperClassic with one lock folder: several processes write one file.
    void processosNoMesmoArquivo()
    {
        auto c = Conexao::cria({novoBanco()});
        executaScript(*c, "CREATE TABLE ESCRITA (ESCRITOR VARCHAR(10), N INTEGER);");
        // The helper program is looked for in the folder named by this environment variable, which
        // must be set for the test to run.
        const QString aux = qEnvironmentVariable("VEK_TEST_BIN") + "/db_escritor_aux";
        QList<QProcess *> procs;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The order is the one the helper reads: engine folder, database, writer id, row
            // count. The folder must be the one this process uses, so that they all share the same
            // locks.
            p->start(aux, {m_pasta.path(), c->banco(), QString::number(i), "50"});
            procs << p;
        }
        for (int i = 0; i < 50; ++i) { // this process writes while they do
            auto t = c->iniciaTransacao();
            Consulta q(*t, "INSERT INTO ESCRITA (ESCRITOR, N) VALUES ('local', :N)");
            q.define("N", i);
            q.executa();
            t->commit();
        }
        for (auto *p : procs) {
            // The helper returns 1 if the database raised an error and 2 if arguments were
            // missing, so a zero means its 50 commits went through.
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
        }
        auto t = c->iniciaTransacao();
        Consulta q(*t, "SELECT COUNT(*), COUNT(DISTINCT ESCRITOR) FROM ESCRITA");
        q.executa();
        QVERIFY(q.proxima());
        // Two helpers and this process write 50 rows each, 150 in all, under the names 0, 1 and
        // local. The second count catches a writer whose rows are missing while the total happens
        // to be right.
        QCOMPARE(q.valor(0).inteiro(), 150);
        QCOMPARE(q.valor(1).inteiro(), 3);
    }

    // Folders named as users name them (accents, blanks, letters WIN1252
    // lacks): the file is created, opened, shut down and brought back, its
    // forced writes switched, and reached through a server; data keeps
    // travelling as WIN1252. A missing file is named as it is.
    void caminhosComAcentos_data()
    {
        // The path is relative to the test folder and may hold several levels. The last case mixes
        // letters that WIN1252 cannot write, so a path converted to that character set would not
        // survive.
        QTest::addColumn<QString>("pasta");
        QTest::newRow("joão") << QStringLiteral("home/joão");
        QTest::newRow("Área de Trabalho") << QStringLiteral("Área de Trabalho/vek/Dados");
        QTest::newRow("fora do WIN1252") << QStringLiteral("Łódź ŐŰ 日本");
    }
    void caminhosComAcentos()
    {
        QFETCH(QString, pasta);
        const QString dir = m_pasta.filePath(pasta);
        QVERIFY(QDir().mkpath(dir));
        const QString banco = dir + QStringLiteral("/VEKOFFLINE ção.GDB");
        {
            // The connections here live in short blocks so that the file has no attachment from
            // this test when it is shut down below.
            auto c = Conexao::cria({banco});
            executaScript(*c, "CREATE TABLE T (NOME VARCHAR(20));");
        }
        QVERIFY(QFileInfo(banco).size() > 0);
        {
            auto c = Conexao::abre({banco});
            auto t = c->iniciaTransacao();
            Consulta ins(*t, "INSERT INTO T (NOME) VALUES (:NOME)");
            ins.define("NOME", QStringLiteral("SÃO JOÃO"));
            ins.executa();
            t->commit();
        }
        desligaBanco({banco});
        // Shows that the shutdown really took effect; without this check, bringing the database
        // back would prove nothing.
        QVERIFY_THROWS_EXCEPTION(Erro, Conexao::abre({banco}));
        religaBanco({banco});
        // Switches forced writes off and then on again, so both directions are tried and the file
        // is left with them on.
        defineEscritaForcada({banco}, false);
        defineEscritaForcada({banco}, true);
        {
            auto c = Conexao::abre({banco});
            auto t = c->iniciaTransacao();
            Consulta q(*t, "SELECT NOME FROM T");
            q.executa();
            QVERIFY(q.proxima());
            QCOMPARE(q.valor(0).texto(), QStringLiteral("SÃO JOÃO"));
        }
        try {
            Conexao::abre({dir + QStringLiteral("/não existe.GDB")});
            QFAIL("abriu um arquivo que não existe");
        } catch (const Erro &e) {
            QVERIFY2(e.mensagem().contains(dir + QStringLiteral("/não existe.GDB")), qPrintable(e.mensagem()));
        }
        ServidorFirebird servidor;
        QString erro;
        QVERIFY2(servidor.inicia(&erro), qPrintable(erro));
        {
            // Unlike the local opens above, this one gives an address made by the server helper, a
            // user and a password.
            auto c = Conexao::abre({servidor.endereco(banco), "SYSDBA", servidor.senha()});
            auto t = c->iniciaTransacao();
            Consulta q(*t, "SELECT MON$REMOTE_PROTOCOL, (SELECT FIRST 1 NOME FROM T) FROM MON$ATTACHMENTS "
                           "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
            q.executa();
            QVERIFY(q.proxima());
            // The protocol shows that the connection went through the network server and not
            // through the engine inside this process. The value is trimmed because the column may
            // come padded with blanks.
            QCOMPARE(q.valor(0).texto().trimmed(), QStringLiteral("TCPv4"));
            QCOMPARE(q.valor(1).texto(), QStringLiteral("SÃO JOÃO"));
        }
        servidor.para();
    }

    // A terminal reaches the database through the server as host/port:path.
    void atravesDoServidor()
    {
        const QString banco = novoBanco();
        // Creates the file and closes it at once, so this process holds no attachment when the
        // server opens it.
        Conexao::cria({banco})->fecha();
        ServidorFirebird servidor;
        QString erro;
        QVERIFY2(servidor.inicia(&erro), qPrintable(erro));
        {
            auto c = Conexao::abre({servidor.endereco(banco), "SYSDBA", servidor.senha()});
            auto t = c->iniciaTransacao();
            Consulta q(*t, "SELECT MON$REMOTE_PROTOCOL, _WIN1252 'ATENÇÃO' FROM MON$ATTACHMENTS "
                           "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
            q.executa();
            QVERIFY(q.proxima());
            QCOMPARE(q.valor(0).texto().trimmed(), QStringLiteral("TCPv4"));
            QCOMPARE(q.valor(1).texto(), QStringLiteral("ATENÇÃO"));
        }
        // The address and user are the ones that worked just before, so the refusal can only come
        // from the password.
        QVERIFY_THROWS_EXCEPTION(Erro, Conexao::abre({servidor.endereco(banco), "SYSDBA", "errada"}));
        servidor.para();
    }
};

// Supplies main with a QCoreApplication and no graphical part, so the tests run without a display
// while processes and timed waits still have an application to work with.
QTEST_GUILESS_MAIN(TestDb)
#include "test_db.moc"
