/*
 * Drives ConjuntoDados, an editable dataset over a Firebird table, against a real database that
 * init() builds anew for each run of a test. A typical test opens a dataset made by produtos(),
 * edits rows, and posts them with grava(), which keeps them in a log of pending changes;
 * aplicaAtualizacoes() then writes that log to the base. The base is checked through consulta()
 * and conta(), which use transactions of their own and so see what was committed and not what the
 * dataset holds in memory. Expected values come from the three products in kEsquema, so a change
 * there touches many tests. The masks and the SQL builders are tested on plain values, with no
 * dataset opened.
 */
#include "platform/dataset/Atualizacao.h"
#include "platform/dataset/ConjuntoDados.h"
#include "platform/dataset/Exportacao.h"
#include "platform/dataset/Mascara.h"
#include "platform/dataset/ModeloConjunto.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Consulta.h"
#include "platform/db/Script.h"
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vek;
using namespace vek::dataset;
using db::Valor;

namespace {

// Sets nothing but the path; the other parameters keep the defaults of ParametrosConexao.
db::ParametrosConexao banco(const QString &caminho)
{
    db::ParametrosConexao p;
    p.banco = caminho;
    return p;
}

// The tests count on details of these rows: codes 1 and 3 share group 1, code 3 alone has a null
// CADASTRO and a name with accents, and OBS is null in all three. By name the order is 2, 3, 1,
// which differs from the order by code and makes a sort visible.
const char *const kEsquema = R"(
    CREATE TABLE GRUPO (COD_GRUPO INTEGER NOT NULL PRIMARY KEY, DESC_GRUPO VARCHAR(30) NOT NULL);
    CREATE TABLE PRODUTO (
      COD INTEGER NOT NULL PRIMARY KEY,
      NOME VARCHAR(40) NOT NULL,
      SIGLA CHAR(3),
      PRECO NUMERIC(15,4),
      COD_GRUPO INTEGER,
      CADASTRO DATE,
      OBS BLOB SUB_TYPE TEXT);
    INSERT INTO GRUPO VALUES (1, 'FRUTAS');
    INSERT INTO GRUPO VALUES (2, 'VERDURAS');
    INSERT INTO PRODUTO (COD, NOME, SIGLA, PRECO, COD_GRUPO, CADASTRO) VALUES (1, 'MORANGO', 'MOR', 12.5, 1, '2024-03-01');
    INSERT INTO PRODUTO (COD, NOME, SIGLA, PRECO, COD_GRUPO, CADASTRO) VALUES (2, 'ALFACE', 'ALF', 3.25, 2, '2024-03-02');
    INSERT INTO PRODUTO (COD, NOME, SIGLA, PRECO, COD_GRUPO, CADASTRO) VALUES (3, 'MAÇÃ', 'MAC', 7.9, 1, NULL);
    COMMIT;
)";

// Reads one value through its own transaction (what another terminal sees).
Valor consulta(db::Conexao &c, const QString &sql)
{
    auto t = c.iniciaTransacao();
    db::Consulta q(*t, sql);
    q.executa();
    // No row gives an empty Valor, which is also what a null column compares equal to, so a test
    // that expects null has to show by other means that the row exists.
    const Valor v = q.proxima() ? q.valor(0) : Valor();
    // The value is taken out first, then the cursor is closed, and the transaction it runs in ends
    // last.
    q.fechaCursor();
    t->commit();
    return v;
}

// The condition is appended as it stands, so callers write the word WHERE themselves; with no
// argument the whole table is counted.
qint64 conta(db::Conexao &c, const QString &where = QString())
{
    return consulta(c, "SELECT COUNT(*) FROM PRODUTO " + where).inteiro();
}

} // namespace

// Qt Test runs each private slot as a test, apart from initTestCase(), init() and cleanup(), which
// it calls around them, and the slots ending in _data, which fill the table of cases for the test
// of the same name.
class TestDataset : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;
    // Numbers the database files: d1.fdb, d2.fdb and so on. It is never reset, since init() also
    // runs for each data row of a test and a repeated name would meet the file of an earlier run.
    int m_seq = 0;
    // Lives for one test. The datasets are locals of the test functions, so they are gone before
    // cleanup() closes the connection they use.
    std::unique_ptr<db::Conexao> m_con;

    // Returns the dataset still closed, so a test can declare more fields, change the SQL or hang
    // events before abre(). NOME is declared before COD on purpose: declared fields come first in
    // the catalogue, in the order of their declaration, and several tests rely on NOME being
    // column 0.
    std::unique_ptr<ConjuntoDados> produtos(db::Conexao &c)
    {
        auto d = std::make_unique<ConjuntoDados>(QStringLiteral("cdsProduto"));
        d->defineProvedor(Provedor::de(c));
        d->defineSql(QStringLiteral("SELECT * FROM PRODUTO ORDER BY COD"));
        // Names the table that changes are written to and the key that finds a row there; the
        // SELECT alone does not say either.
        d->defineAtualizacao(QStringLiteral("PRODUTO"), {QStringLiteral("COD")});
        d->declara({.nome = "NOME", .rotulo = "NOME DO PRODUTO", .tag = 1});
        d->declara({.nome = "COD", .rotulo = "CÓDIGO"});
        return d;
    }

    // The same list read on demand, `linhasPorPagina` rows at a time.
    std::unique_ptr<ConjuntoDados> produtosSobDemanda(db::Conexao &c, int linhasPorPagina)
    {
        auto d = produtos(c);
        // The main query now brings just the keys, which fix the number and order of the rows. The
        // columns come from the second statement, where %1 takes the keys of the rows to read.
        d->defineSql(QStringLiteral("SELECT COD FROM PRODUTO ORDER BY COD"));
        d->defineLeituraSobDemanda(linhasPorPagina, QStringLiteral("COD"),
                                   QStringLiteral("SELECT * FROM PRODUTO WHERE COD IN (%1)"));
        return d;
    }

    // Reads by position and leaves the current row where it is, so it can stand between two checks
    // of the cursor. It follows the view: rows filtered out or deleted are absent and the order is
    // the one in force.
    QList<qint64> codigos(const ConjuntoDados &d)
    {
        QList<qint64> r;
        for (int i = 0; i < d.quantidade(); ++i)
            r << d.valorEm(i, d.campo("COD")).inteiro();
        return r;
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the tests, as none of them can run without the folder.
        QVERIFY(m_pasta.isValid());
        // Done once, before the first connection is made in init().
        db::configuraFirebird(m_pasta.path());
    }

    // A fresh database for every test: they change rows.
    void init()
    {
        m_con = db::Conexao::cria(banco(m_pasta.filePath(QStringLiteral("d%1.fdb").arg(++m_seq))));
        // The script is read as UTF-8 because of the name MAÇÃ, which the search and export tests
        // compare letter by letter.
        db::executaScript(*m_con, QString::fromUtf8(kEsquema));
    }
    // Qt Test calls this after a failed test too, so the next init() starts without an open
    // connection.
    void cleanup() { m_con.reset(); }

    // A refused change reaches the apply-error handler with its kind and
    // row; Abortar keeps the log and raises, Cancelar undoes every pending
    // change without an error; nothing is applied either way.
    void erroAoAplicar_data()
    {
        // The enum travels through the data table as an int and is cast back in the handler.
        QTest::addColumn<int>("acao");
        QTest::newRow("abortar") << int(AcaoReconciliacao::Abortar);
        QTest::newRow("cancelar") << int(AcaoReconciliacao::Cancelar);
    }
    void erroAoAplicar()
    {
        QFETCH(int, acao);
        auto d = produtos(*m_con);
        d->abre();
        d->anexa();
        // The valid insert is posted before the refused one. If the apply did not undo itself as a
        // whole, code 7 would stay in the base and the final count would be 4 instead of 3.
        d->defineValor("COD", 7);
        d->defineValor("NOME", "KIWI");
        d->grava();
        d->anexa();
        d->defineValor("COD", 1); // the key MORANGO holds
        d->defineValor("NOME", "REPETIDO");
        d->grava();
        QList<ErroAplicacao> vistos;
        // Records what the handler is given. An error that came with a different dataset would not
        // be recorded, and the check for one entry would then fail.
        d->aoErroAplicacao = [&](ConjuntoDados &c, const ErroAplicacao &e) {
            if (&c == d.get())
                vistos << e;
            return AcaoReconciliacao(acao);
        };
        if (acao == int(AcaoReconciliacao::Abortar)) {
            QVERIFY_THROWS_EXCEPTION(db::Erro, d->aplicaAtualizacoes());
            QCOMPARE(d->quantidadeAlteracoes(), 2);
            // The three rows read plus the two inserts, still in the view because the log was
            // kept.
            QCOMPARE(d->quantidade(), 5);
        } else {
            d->aplicaAtualizacoes();
            QCOMPARE(d->quantidadeAlteracoes(), 0);
            QCOMPARE(codigos(*d), (QList<qint64>{1, 2, 3}));
        }
        QCOMPARE(vistos.size(), 1);
        QVERIFY(vistos[0].identificado);
        QCOMPARE(vistos[0].tipo, ComandoSql::Insercao);
        QCOMPARE(vistos[0].registro.value("NOME"), Valor("REPETIDO"));
        QVERIFY(!vistos[0].mensagem.isEmpty());
        QCOMPARE(conta(*m_con), 3);

        // A deletion reports the row's old values.
        d->cancelaAtualizacoes();
        d->localiza("COD", 2);
        d->exclui();
        {
            // Takes the row away behind the dataset's back, so that its own DELETE finds nothing
            // and counts as a refusal.
            auto t = m_con->iniciaTransacao();
            m_con->executaDireto("DELETE FROM PRODUTO WHERE COD = 2", *t);
            t->commit();
        }
        vistos.clear();
        // Abortar raises here and Cancelar does not. Both are accepted, since the point is what
        // the handler received.
        try {
            d->aplicaAtualizacoes();
        } catch (const Erro &) {
        }
        QCOMPARE(vistos.size(), 1);
        QCOMPARE(vistos[0].tipo, ComandoSql::Exclusao);
        QCOMPARE(vistos[0].registro.value("NOME"), Valor("ALFACE"));
    }

    // The field catalogue merges what was declared with what the query returns: type, size, scale
    // and NOT NULL come from the base, while label, tag and mask come from the declaration.
    void catalogo()
    {
        auto d = produtos(*m_con);
        d->declara({.nome = "SIGLA", .obrigatorio = true, .mascara = ">LLL;1;_"});
        d->abre();
        QStringList nomes;
        for (const Campo *c : d->campos())
            nomes << c->nome();
        // The three declared fields lead in the order of declaration; the rest follow in the order
        // of the table's columns.
        QCOMPARE(nomes, (QStringList{"NOME", "COD", "SIGLA", "PRECO", "COD_GRUPO", "CADASTRO", "OBS"}));

        // Field names are found whatever their case: "nome" gives NOME.
        const Campo &nome = d->campo("nome");
        QCOMPARE(nome.tipo(), db::Tipo::VarChar);
        QCOMPARE(nome.tamanho(), 40);
        QCOMPARE(nome.rotulo, QStringLiteral("NOME DO PRODUTO"));
        QCOMPARE(nome.tag, 1);
        QVERIFY(nome.obrigatorio);                       // NOT NULL
        QVERIFY(d->campo("SIGLA").obrigatorio);          // declared
        QVERIFY(!d->campo("PRECO").obrigatorio);
        QCOMPARE(d->campo("SIGLA").tipo(), db::Tipo::Char);
        QCOMPARE(d->campo("SIGLA").mascara, QStringLiteral(">LLL;1;_"));
        QCOMPARE(d->campo("PRECO").tipo(), db::Tipo::Numeric);
        QCOMPARE(d->campo("PRECO").escala(), 4);
        // With no declared label, the name of the field serves as one.
        QCOMPARE(d->campo("PRECO").rotulo, QStringLiteral("PRECO"));
        QCOMPARE(d->campo("OBS").tipo(), db::Tipo::BlobTexto);
        QCOMPARE(d->campo("COD").tabela(), QStringLiteral("PRODUTO"));

        QCOMPARE(d->quantidade(), 3);
        // Decimals are a scaled integer and a scale: 125000 with 4 places is 12.5.
        QCOMPARE(d->valor("PRECO"), Valor(db::Decimal{125000, 4}));
        // The plain text uses a decimal comma and drops the trailing zeros of the scale; a fixed
        // number of places needs a format, as set below.
        QCOMPARE(d->campo("PRECO").comoTexto(), QStringLiteral("12,5"));
        QCOMPARE(d->campo("CADASTRO").comoTexto(), QStringLiteral("01/03/2024"));
        d->campo("PRECO").formato = QStringLiteral("#,##0.00");
        QCOMPARE(d->campo("PRECO").textoExibicao(), QStringLiteral("12,50"));

        // A run-time change of the required flag survives a reopen.
        d->campo("PRECO").obrigatorio = true;
        // The column accepts nulls, so a flag that is still true after this can only have come
        // from the setting made at run time.
        d->reabre();
        QVERIFY(d->campo("PRECO").obrigatorio);

        // Parameters are bound; a declared field the query lacks fails the open.
        auto g = std::make_unique<ConjuntoDados>(QStringLiteral("cdsGrupo"));
        g->defineProvedor(Provedor::de(*m_con));
        g->defineSql(QStringLiteral("SELECT * FROM PRODUTO WHERE COD_GRUPO = :GRUPO ORDER BY COD"));
        // Parameter names ignore case as well: "grupo" fills :GRUPO.
        g->defineParametro(QStringLiteral("grupo"), 1);
        g->abre();
        QCOMPARE(codigos(*g), (QList<qint64>{1, 3}));
        auto falta = produtos(*m_con);
        falta->declara({.nome = "NAO_EXISTE"});
        QVERIFY_THROWS_EXCEPTION(Erro, falta->abre());
        // A failed open leaves the dataset closed, not half open.
        QVERIFY(!falta->ativo());
    }

    // States, change count and the events a data module hangs its rules on.
    void estadosEAlteracoes()
    {
        auto d = produtos(*m_con);
        QStringList eventos;
        d->aposAbrir = [&](ConjuntoDados &) { eventos << "aposAbrir"; };
        // Writes the code of the row that became current. A new row has no code yet, which is why
        // the list below holds a bare "aposRolar:".
        d->aposRolar = [&](ConjuntoDados &c) { eventos << "aposRolar:" + c.valor("COD").texto(); };
        d->aoNovoRegistro = [&](ConjuntoDados &c) {
            eventos << "aoNovoRegistro";
            // The new row already accepts values inside this event, which is how defaults are
            // given.
            c.defineValor("PRECO", Valor(db::Decimal{10000, 4}));
        };
        d->antesDeGravar = [&](ConjuntoDados &c) { eventos << "antesDeGravar:" + c.valor("NOME").texto(); };
        d->aposGravar = [&](ConjuntoDados &) { eventos << "aposGravar"; };
        d->antesDeExcluir = [&](ConjuntoDados &c) { eventos << "antesDeExcluir:" + c.valor("COD").texto(); };
        QSignalSpy estado(d.get(), &ConjuntoDados::estadoMudou);

        QCOMPARE(d->estado(), Estado::Inativo);
        d->abre();
        QCOMPARE(d->estado(), Estado::Navegacao);
        // Opening lands on the first row and reports that as a scroll, after the open itself.
        QCOMPARE(eventos, (QStringList{"aposAbrir", "aposRolar:1"}));
        QVERIFY(d->noInicio() && !d->noFim());
        QVERIFY_THROWS_EXCEPTION(Erro, d->defineValor("NOME", "X")); // not editing
        eventos.clear();

        d->edita();
        QCOMPARE(d->estado(), Estado::Edicao);
        QVERIFY(d->emEdicao());
        d->defineValor("NOME", "MORANGO SILVESTRE");
        QCOMPARE(d->quantidadeAlteracoes(), 0); // not posted yet
        d->grava();
        QCOMPARE(d->estado(), Estado::Navegacao);
        QCOMPARE(d->quantidadeAlteracoes(), 1);
        // The old value is the one read from the base, and it outlives the post: the change is
        // logged but not applied.
        QCOMPARE(d->campo("NOME").valorAntigo(), Valor("MORANGO"));

        // Editing back to the stored values leaves nothing pending.
        d->edita();
        d->defineValor("NOME", "MORANGO");
        d->grava();
        QCOMPARE(d->quantidadeAlteracoes(), 0);

        d->anexa();
        QCOMPARE(d->estado(), Estado::Insercao);
        // Positions count from 0, so a row added after the three at 0 to 2 is at 3.
        QCOMPARE(d->posicao(), 3);
        QCOMPARE(d->valor("PRECO"), Valor(db::Decimal{10000, 4})); // default from the event
        d->defineValor("COD", 10);
        d->defineValor("NOME", "UVA");
        // There is no row after this one, so the cursor stays and noFim() turns true; the event
        // list shows the post but no scroll.
        d->proximo(); // leaving a record posts it
        QCOMPARE(d->estado(), Estado::Navegacao);
        QCOMPARE(d->quantidadeAlteracoes(), 1);
        QCOMPARE(d->quantidade(), 4);
        QVERIFY(d->noFim());

        d->primeiro();
        d->exclui();
        // The pending insert of 10 and the deletion of 1. The earlier edit of row 1 had cancelled
        // itself out and adds nothing.
        QCOMPARE(d->quantidadeAlteracoes(), 2);
        QCOMPARE(d->quantidade(), 3);
        d->ultimo();
        d->exclui(); // the unapplied insert leaves no trace
        QCOMPARE(d->quantidadeAlteracoes(), 1);
        QCOMPARE(codigos(*d), (QList<qint64>{2, 3}));
        // Events since the clear above. Deleting row 1 moves to the next row, 2; deleting row 10,
        // the last, falls back to the one before it, 3.
        QCOMPARE(eventos, (QStringList{"antesDeGravar:MORANGO SILVESTRE", "aposGravar", "antesDeGravar:MORANGO",
                                       "aposGravar", "aoNovoRegistro", "aposRolar:", "antesDeGravar:UVA",
                                       "aposGravar", "aposRolar:1", "antesDeExcluir:1", "aposRolar:2",
                                       "aposRolar:10", "antesDeExcluir:10", "aposRolar:3"}));
        // Open, edit, post, edit, post, append, and the post made by proximo(). Moving and
        // deleting stay in Navegacao and give no notice.
        QCOMPARE(estado.count(), 7); // one notice per change of state

        // Closing drops the deletion that was still pending, without applying it and without an
        // error.
        d->fecha();
        QCOMPARE(d->estado(), Estado::Inativo);
        QCOMPARE(d->quantidadeAlteracoes(), 0);
    }

    void aplica()
    {
        auto d = produtos(*m_con);
        d->abre();
        d->edita();
        // Nine digits with all four decimal places in use, to show that the price reaches the base
        // without rounding.
        d->defineValor("PRECO", Valor(db::Decimal{123456789, 4})); // 12345,6789
        // The UPDATE has to look for the old key, 1, while it writes the new one, 100.
        d->defineValor("COD", 100);                                 // the key itself changes
        d->grava();
        d->localiza("COD", 2);
        d->exclui();
        d->anexa();
        d->defineValor("COD", 4);
        d->defineValor("NOME", "PERA");
        d->defineValor("SIGLA", "PER");
        d->grava();
        QCOMPARE(d->quantidadeAlteracoes(), 3);

        d->aplicaAtualizacoes();
        QCOMPARE(d->quantidadeAlteracoes(), 0);
        // Three rows at the start, less the deleted one, plus the inserted one; the change of key
        // keeps the count.
        QCOMPARE(conta(*m_con), 3);
        QCOMPARE(consulta(*m_con, "SELECT PRECO FROM PRODUTO WHERE COD = 100"), Valor(db::Decimal{123456789, 4}));
        QCOMPARE(conta(*m_con, "WHERE COD IN (1, 2)"), 0);
        QCOMPARE(consulta(*m_con, "SELECT NOME FROM PRODUTO WHERE COD = 4"), Valor("PERA"));
        // A missing row would read as an empty Valor too; the line above has shown that row 4 is
        // there.
        QCOMPARE(consulta(*m_con, "SELECT PRECO FROM PRODUTO WHERE COD = 4"), Valor()); // not assigned: stays null

        // The applied values are the new originals: the next change finds the row by its new key.
        d->localiza("COD", 100);
        d->edita();
        d->defineValor("NOME", "MORANGO 2");
        d->grava();
        d->aplicaAtualizacoes();
        QCOMPARE(consulta(*m_con, "SELECT NOME FROM PRODUTO WHERE COD = 100"), Valor("MORANGO 2"));
        d->aplicaAtualizacoes(); // nothing pending: nothing done
    }

    // A row that went away under us is an error, and the whole apply is undone.
    void aplicaComRegistroSumido()
    {
        auto d = produtos(*m_con);
        d->abre();
        // The insert is logged ahead of the edit that will fail, so the check that code 5 is
        // absent proves that work already done by the apply was undone.
        d->anexa();
        d->defineValor("COD", 5);
        d->defineValor("NOME", "KIWI");
        d->grava();
        d->localiza("COD", 2);
        d->edita();
        d->defineValor("NOME", "ALFACE CRESPA");
        d->grava();
        {
            auto t = m_con->iniciaTransacao();
            m_con->executaDireto("DELETE FROM PRODUTO WHERE COD = 2", *t);
            t->commit();
        }
        try {
            d->aplicaAtualizacoes();
            QFAIL("a alteração de um registro sumido foi aceita");
        } catch (const Erro &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
        }
        // Both changes stay in the log after the failure, and the apply can be tried again.
        QCOMPARE(d->quantidadeAlteracoes(), 2);
        QCOMPARE(conta(*m_con, "WHERE COD = 5"), 0);

        // Inside a unit of work the savepoint undoes only the apply.
        std::unique_ptr<db::Transacao> trabalho = m_con->iniciaTransacao();
        Provedor p = Provedor::de(*m_con);
        // While this returns a transaction, the dataset works inside it and leaves commit and
        // rollback to its owner. The variable is captured by reference, so the function sees
        // whatever it holds at the time of the call.
        p.transacaoAtual = [&trabalho]() { return trabalho.get(); };
        d->defineProvedor(p);
        // Done before the apply and in the same transaction: if the failed apply rolled everything
        // back, this change would be lost and the check after the commit would fail.
        m_con->executaDireto("UPDATE GRUPO SET DESC_GRUPO = 'FRUTAS FRESCAS' WHERE COD_GRUPO = 1", *trabalho);
        QVERIFY_THROWS_EXCEPTION(Erro, d->aplicaAtualizacoes());
        trabalho->commit();
        QCOMPARE(consulta(*m_con, "SELECT DESC_GRUPO FROM GRUPO WHERE COD_GRUPO = 1"), Valor("FRUTAS FRESCAS"));
        QCOMPARE(conta(*m_con, "WHERE COD = 5"), 0);

        // Cancelling the change of the vanished row lets the rest through.
        d->cancelaAtualizacoes();
        QCOMPARE(d->quantidadeAlteracoes(), 0);
        // The cancel covers the whole log, the insert of 5 included. Code 2 shows again because
        // the dataset restores its own copy of the row, though the base no longer has it.
        QCOMPARE(codigos(*d), (QList<qint64>{1, 2, 3}));
    }

    // The apply joins the open unit of work: nothing is seen until it commits.
    void aplicaNaTransacaoAtual()
    {
        auto d = produtos(*m_con);
        // A second connection to the same file does the work, which leaves m_con as the other
        // terminal that looks on. It is declared before the transaction, so it is destroyed after
        // it.
        auto outra = db::Conexao::abre(banco(m_con->banco()));
        std::unique_ptr<db::Transacao> trabalho;
        Provedor p = Provedor::de(*outra);
        // Gives null while no unit of work is open, as during the abre() below; the dataset then
        // has to manage without one.
        p.transacaoAtual = [&trabalho]() { return trabalho ? trabalho.get() : nullptr; };
        d->defineProvedor(p);
        d->abre();

        trabalho = outra->iniciaTransacao();
        d->exclui();
        d->aplicaAtualizacoes();
        // Row 1 is deleted inside the open transaction, but m_con must still count it.
        QCOMPARE(conta(*m_con, "WHERE COD = 1"), 1);
        trabalho->rollback();
        QCOMPARE(conta(*m_con, "WHERE COD = 1"), 1);

        trabalho = outra->iniciaTransacao();
        // The rollback does not reach back into the dataset: its log was emptied by the apply and
        // row 1 stays out of the view. The current row is now code 2, and that is the one deleted
        // here.
        d->exclui();
        d->aplicaAtualizacoes();
        trabalho->commit();
        trabalho.reset();
        QCOMPARE(conta(*m_con, "WHERE COD = 2"), 0);
    }

    void cancelamentos()
    {
        auto d = produtos(*m_con);
        d->abre();
        // Position 1 is code 2, ALFACE, neither the first nor the last row, so a cursor that
        // returns to the wrong place would show.
        d->vaiPara(1);
        d->edita();
        d->defineValor("NOME", "OUTRO");
        d->cancela();
        QCOMPARE(d->valor("NOME"), Valor("ALFACE"));
        QCOMPARE(d->estado(), Estado::Navegacao);

        d->insere(); // before the current row
        // The new row takes the position of the current one and pushes ALFACE down to 2.
        QCOMPARE(d->posicao(), 1);
        QCOMPARE(d->quantidade(), 4);
        d->cancela();
        QCOMPARE(d->quantidade(), 3);
        QCOMPARE(d->valor("COD"), Valor(qint64(2)));
        d->anexa();
        d->cancela();
        // Cancelling an append returns to the row that was current before it, not to the last row
        // of the list.
        QCOMPARE(d->valor("COD"), Valor(qint64(2)));

        d->edita();
        d->defineValor("NOME", "MUDADO");
        d->grava();
        d->anexa();
        d->defineValor("COD", 9);
        d->defineValor("NOME", "NOVO");
        d->grava();
        d->primeiro();
        // With this there is one change of each kind in the log: an edit of 2, an insert of 9 and
        // a deletion of 1. All are undone in one call, and row 1 must come back in its old place.
        d->exclui();
        QCOMPARE(d->quantidadeAlteracoes(), 3);
        d->cancelaAtualizacoes();
        QCOMPARE(d->quantidadeAlteracoes(), 0);
        QCOMPARE(codigos(*d), (QList<qint64>{1, 2, 3}));
        d->localiza("COD", 2);
        QCOMPARE(d->valor("NOME"), Valor("ALFACE"));
    }

    // Post refuses an empty NOT NULL field; database refusals pass as db::Erro.
    void gravaERecusas()
    {
        auto d = produtos(*m_con);
        d->abre();
        d->anexa();
        d->defineValor("COD", 7);
        try {
            d->grava();
            QFAIL("gravou sem o nome");
        } catch (const Erro &e) {
            // The message names the field by its label, as the user sees it on the screen, and not
            // by its column name.
            QCOMPARE(e.mensagem(), QStringLiteral("O campo \"NOME DO PRODUTO\" precisa de um valor."));
        }
        // A refused post keeps the insert open with what was typed, so the missing name can be
        // filled in and the post repeated.
        QCOMPARE(d->estado(), Estado::Insercao);
        d->defineValor("COD", 1); // a key that exists
        d->defineValor("NOME", "REPETIDO");
        // The dataset does not check for repeated keys, so this succeeds; the refusal comes from
        // the base at the apply.
        d->grava();
        try {
            d->aplicaAtualizacoes();
            QFAIL("chave repetida aceita");
        } catch (const db::Erro &e) {
            // The base may report a repeated key under either of these codes, so both are
            // accepted.
            QVERIFY(e.contem(db::gds::unique_key_violation) || e.contem(db::gds::no_dup));
        }
        QCOMPARE(d->quantidadeAlteracoes(), 1);
        QCOMPARE(conta(*m_con), 3);
    }

    void filtros()
    {
        auto d = produtos(*m_con);
        // A filter set before the open takes effect at the open; defining it is not enough, it
        // must also be switched on.
        d->defineFiltro(ConjuntoDados::filtroIgual("COD_GRUPO", 1));
        d->defineFiltrado(true);
        d->abre();
        QCOMPARE(codigos(*d), (QList<qint64>{1, 3}));
        // The last row of the filtered view, code 3.
        d->ultimo();
        d->edita();
        d->defineValor("COD_GRUPO", 2); // no longer passes: leaves the view when posted
        d->grava();
        QCOMPARE(codigos(*d), (QList<qint64>{1}));
        QCOMPARE(d->quantidadeAlteracoes(), 1);
        // Replacing the filter while it is on filters again at once, from all the rows and not
        // from those the old filter had let through: code 2 was hidden and now is the one shown.
        d->defineFiltro([](const Registro &r) { return r.texto("NOME").startsWith(u'A'); });
        QCOMPARE(codigos(*d), (QList<qint64>{2}));
        d->defineFiltrado(false);
        QCOMPARE(codigos(*d), (QList<qint64>{1, 2, 3}));
        // Switching the filter off goes to the first row; it does not stay on code 2, the row that
        // was visible before.
        QCOMPARE(d->posicao(), 0);
    }

    // Every search both on rows read at the open and on rows read on demand
    // (a page of one row: the rows past the current one are searched in the
    // database first).
    void localiza_data()
    {
        QTest::addColumn<int>("linhasPorPagina");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("opcoes");
        QTest::addColumn<int>("codigo"); // -1: not found, cursor kept on 2
        // Page 0 stands for the dataset that reads its rows at the open, so each case runs twice
        // and must give the same answer both ways.
        for (const int pagina : {0, 1}) {
            const char *modo = pagina ? " (sob demanda)" : "";
            // Starts a data row and fills its first column; the caller adds the other four with
            // <<. It returns a pointer because a plain auto return type would try to copy the row
            // object, which Qt does not allow.
            auto linha = [&](const char *nome) {
                return &(QTest::newRow(qPrintable(QString::fromUtf8(nome) + QString::fromUtf8(modo))) << pagina);
            };
            *linha("texto exato") << "NOME" << QVariant("ALFACE") << 0 << 2;
            *linha("exato não é prefixo") << "NOME" << QVariant("ALF") << 0 << -1;
            *linha("prefixo sem caixa") << "NOME" << QVariant("ma") << int(SemCaixa | Parcial) << 3;
            *linha("prefixo acentuado sem caixa") << "NOME" << QVariant("maçã") << int(SemCaixa | Parcial) << 3;
            *linha("prefixo com caixa") << "NOME" << QVariant("mor") << int(Parcial) << -1;
            *linha("char sem brancos") << "SIGLA" << QVariant("MAC") << 0 << 3;
            *linha("inteiro") << "COD" << QVariant(3) << 0 << 3;
            *linha("numeric") << "PRECO" << QVariant("12.5") << 0 << 1;
            *linha("nulo") << "CADASTRO" << QVariant() << 0 << 3;
            *linha("prefixo de número") << "PRECO" << QVariant("7,") << int(Parcial) << 3;
            *linha("ausente") << "NOME" << QVariant("ZZZ") << int(SemCaixa | Parcial) << -1;
        }
    }
    void localiza()
    {
        QFETCH(int, linhasPorPagina);
        QFETCH(QString, campo);
        QFETCH(QVariant, valor);
        QFETCH(int, opcoes);
        QFETCH(int, codigo);
        auto d = linhasPorPagina ? produtosSobDemanda(*m_con, linhasPorPagina) : produtos(*m_con);
        d->abre();
        // Starting on the middle row, code 2, makes the cases cover matches on both sides: "12.5"
        // is found on row 1, before the cursor, and "MAC" on row 3, after it.
        d->vaiPara(1);
        // Without options the whole value must match, so "ALF" does not find ALFACE. With Parcial
        // a number is compared by its text, decimal comma included: "7," finds 7,9.
        const bool achou = d->localiza(campo, Valor::deVariant(valor), OpcoesLocaliza(opcoes));
        QCOMPARE(achou, codigo >= 0);
        QCOMPARE(d->valor("COD").inteiro(), codigo >= 0 ? codigo : 2);
    }

    // A search over a long list read on demand asks the database for a
    // bounded number of rows however many match, and still lands on the
    // first match in the list's order (here the reverse of the table's, so
    // the first rows the database gives are the list's last). 2,020
    // products: 1-600 "RARO n", 601-2000 "PRODUTO n", 2001-2020 "00n"; the
    // list runs from 2020 down, its first row read at the open.
    void buscaEmListaLonga_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("codigo");      // -1: not found
        QTest::addColumn<int>("leiturasMax"); // rows the engine reads; -1: not checked
        // 1,400 names match, more than the limit of 1,000 reads, so a search that went through
        // every match would fail here.
        QTest::newRow("muitas, primeira fora das primeiras da base") << "produto" << 2000 << 1000;
        QTest::newRow("muitas, todas no fim da lista") << "raro" << 600 << -1;
        // Matches the ten names from PRODUTO 1990 to PRODUTO 1999; the list runs downwards, so
        // 1999 comes first.
        QTest::newRow("poucas") << "produto 199" << 1999 << 100;
        // The names of 2010 to 2019 are 002010 to 002019; all ten start with this text, and 2019
        // is the first in the list.
        QTest::newRow("só algarismos, pelo índice do texto em maiúsculas") << "00201" << 2019 << 100;
        QTest::newRow("nenhuma") << "zzz" << -1 << 100;
    }
    void buscaEmListaLonga()
    {
        QFETCH(QString, texto);
        QFETCH(int, codigo);
        QFETCH(int, leiturasMax);
        {
            // The loop starts at 4 because the schema already holds 1 to 3. Those keep their fruit
            // names, and the query below leaves them out.
            auto t = m_con->iniciaTransacao();
            m_con->executaDireto(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 4; BEGIN WHILE (I <= 2020) DO BEGIN "
                "INSERT INTO PRODUTO (COD, NOME) VALUES (:I, CASE WHEN :I <= 600 THEN 'RARO ' || :I "
                "WHEN :I <= 2000 THEN 'PRODUTO ' || :I ELSE '00' || :I END); I = I + 1; END END"), *t);
            // A prefix search that ignores case can use this index, since it holds the names in
            // capitals; the low limits of 100 reads depend on it.
            m_con->executaDireto(QStringLiteral("CREATE INDEX IX_PRODUTO_NOME ON PRODUTO COMPUTED BY (UPPER(NOME))"), *t);
            t->commit();
        }
        auto d = produtosSobDemanda(*m_con, 1);
        d->defineSql(QStringLiteral("SELECT COD FROM PRODUTO WHERE COD > 3 ORDER BY COD DESC"));
        d->abre();
        // Rows the engine has read on this attachment so far.
        auto lidas = [&] {
            return consulta(*m_con, QStringLiteral(
                "SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS A "
                "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION")).inteiro();
        };
        // No name starts with "000" (the last twenty start with "0020"), so the cursor is still on
        // the first row when the measured search begins.
        QVERIFY(!d->localiza("NOME", Valor("000"), SemCaixa | Parcial)); // the first search reads the indexes' list
        const qint64 antes = lidas();
        const bool achou = d->localiza("NOME", Valor(texto), SemCaixa | Parcial);
        const qint64 leituras = lidas() - antes;
        QCOMPARE(achou, codigo >= 0);
        if (achou)
            QCOMPARE(d->valor("COD").inteiro(), codigo);
        if (leiturasMax >= 0)
            QVERIFY2(leituras <= leiturasMax, qPrintable(QString::number(leituras)));
    }

    // Rows read on demand: the open reads the keys and a page; the others
    // are read when shown, made current, edited or deleted (what the base
    // holds then), and pending changes and searches treat them as any row.
    void leituraSobDemanda()
    {
        auto d = produtosSobDemanda(*m_con, 1);
        // The model is attached before the open, so the tester also watches the change from no
        // rows to three. It is declared after the dataset and therefore destroyed before it.
        ModeloConjunto modelo(d.get());
        QAbstractItemModelTester testador(&modelo, QAbstractItemModelTester::FailureReportingMode::QtTest);
        d->abre();
        QCOMPARE(modelo.rowCount(), 3);
        QCOMPARE(modelo.columnCount(), 7);
        QCOMPARE(d->valor("NOME"), Valor("MORANGO"));
        // Changed in the base after the open: rows not read yet show it.
        {
            auto t = m_con->iniciaTransacao();
            m_con->executaDireto(QStringLiteral("UPDATE PRODUTO SET NOME = 'AMORA' WHERE COD IN (1, 3)"), *t);
            t->commit();
        }
        QCOMPARE(d->valor("NOME"), Valor("MORANGO")); // read at the open
        // Asking the model for a cell is enough to have its row read: column 0 is NOME, and row 2
        // is code 3 as the base holds it now.
        QCOMPARE(modelo.data(modelo.index(2, 0)).toString(), QStringLiteral("AMORA"));
        QCOMPARE(d->valorEm(1, d->campo("PRECO")), Valor(db::Decimal{32500, 4}));
        // In the base codes 1 and 3 are both AMORA, but the dataset's copy of row 1 still says
        // MORANGO. The search must go by that copy and pass over row 1, though it comes first.
        QVERIFY(d->localiza("NOME", Valor("amora"), SemCaixa | Parcial));
        QCOMPARE(d->valor("COD"), Valor(qint64(3)));
        // Edited and deleted rows, one of them never read before.
        auto e = produtosSobDemanda(*m_con, 1);
        e->abre();
        e->vaiPara(2);
        // Row 2 was not in the first page, so it is read before the edit, and the name it brings
        // is already AMORA.
        e->edita();
        e->defineValor("SIGLA", "AMO");
        e->grava();
        e->vaiPara(1);
        e->exclui();
        QCOMPARE(e->quantidadeAlteracoes(), 2);
        e->aplicaAtualizacoes();
        QCOMPARE(conta(*m_con), 2);
        // SIGLA is a CHAR(3) filled with three letters, so no blanks come between the two texts.
        QCOMPARE(consulta(*m_con, "SELECT SIGLA || NOME FROM PRODUTO WHERE COD = 3"), Valor("AMOAMORA"));
        // No row at all: the catalogue still comes from the base.
        auto vazio = produtosSobDemanda(*m_con, 1);
        vazio->defineSql(QStringLiteral("SELECT COD FROM PRODUTO WHERE COD < 0"));
        vazio->abre();
        QVERIFY(vazio->vazio());
        QCOMPARE(vazio->campo("PRECO").escala(), 4);
    }

    void ordemEChave()
    {
        auto d = produtos(*m_con);
        d->abre();
        d->vaiPara(2);
        d->defineOrdem({"NOME"});
        // ALFACE, MAÇÃ, MORANGO.
        QCOMPARE(codigos(*d), (QList<qint64>{2, 3, 1}));
        QCOMPARE(d->valor("COD"), Valor(qint64(3))); // the current row is kept
        d->edita();
        d->defineValor("NOME", "ABACATE");
        d->grava();
        // ABACATE sorts before ALFACE, so posting the row moves it from the middle to the top, and
        // the cursor goes with it.
        QCOMPARE(codigos(*d), (QList<qint64>{3, 2, 1}));
        QCOMPARE(d->posicao(), 0);
        // An empty list of fields gives back the order of the query.
        d->defineOrdem({});
        QCOMPARE(codigos(*d), (QList<qint64>{1, 2, 3}));

        // Marks code 3, the current row, to return to it after the search by key.
        const Marcador m = d->marcador();
        // In this state defineValor() fills a search key and does not edit the current row.
        // vaiParaChave() then looks for a row that matches the fields given, here SIGLA alone.
        d->defineChave();
        QCOMPARE(d->estado(), Estado::DefineChave);
        d->defineValor("SIGLA", "ALF");
        QVERIFY(d->vaiParaChave());
        QCOMPARE(d->valor("COD"), Valor(qint64(2)));
        d->vaiParaMarcador(m);
        QCOMPARE(d->valor("COD"), Valor(qint64(3)));
    }

    void consultaECalculado()
    {
        // Declared before the products because their lookup field keeps a pointer to it; it must
        // outlive them.
        ConjuntoDados grupos(QStringLiteral("cdsGrupo"));
        grupos.defineProvedor(Provedor::de(*m_con));
        grupos.defineSql(QStringLiteral("SELECT * FROM GRUPO"));
        grupos.abre();
        auto d = produtos(*m_con);
        // The value of COD_GRUPO in the product is looked up in COD_GRUPO of the list, and
        // DESC_GRUPO of the row found is shown: group 1 gives FRUTAS.
        d->declaraConsulta({.nome = "LKP_GRUPO", .rotulo = "GRUPO"},
                           {.camposChave = "COD_GRUPO", .lista = &grupos, .chavesLista = "COD_GRUPO",
                            .campoResultado = "DESC_GRUPO"});
        d->declaraCalculado({.nome = "PRECO_DOBRO"}, db::Tipo::Numeric, 0, 4);
        d->aoCalcularCampos = [](ConjuntoDados &c) {
            // Asking for the value at 4 places makes the scaled integer match the scale written
            // below: 12.5 is 125000, doubled 250000, shown as 25.
            const db::Decimal p = c.valor("PRECO").decimal(4);
            c.defineValor("PRECO_DOBRO", Valor(db::Decimal{p.escalado * 2, 4}));
        };
        d->abre();
        QCOMPARE(d->valor("LKP_GRUPO"), Valor("FRUTAS"));
        // A lookup field is edited through its key field; a calculated one has no field behind it
        // to edit.
        QCOMPARE(d->campo("LKP_GRUPO").campoEditado(), &d->campo("COD_GRUPO"));
        QCOMPARE(d->campo("PRECO_DOBRO").campoEditado(), nullptr);
        QCOMPARE(d->campo("PRECO_DOBRO").comoTexto(), QStringLiteral("25"));
        QCOMPARE(d->textoEm(1, d->campo("LKP_GRUPO")), QStringLiteral("VERDURAS"));
        d->edita();
        // Works backwards through the list: VERDURAS is found in DESC_GRUPO and its code, 2, goes
        // to COD_GRUPO.
        d->defineValor("LKP_GRUPO", "VERDURAS"); // sets the key
        d->defineValor("PRECO", Valor(db::Decimal{10000, 4}));
        QCOMPARE(d->valor("COD_GRUPO"), Valor(qint64(2)));
        // Calculated again as soon as PRECO changed, before any post: 1 doubled is 2.
        QCOMPARE(d->campo("PRECO_DOBRO").comoTexto(), QStringLiteral("2"));
        // Calculated fields take values inside aoCalcularCampos; anywhere else the assignment is
        // refused.
        QVERIFY_THROWS_EXCEPTION(Erro, d->defineValor("PRECO_DOBRO", 1));
        d->grava();
        // PRODUTO has no LKP_GRUPO or PRECO_DOBRO column, so the apply must leave both out of the
        // UPDATE.
        d->aplicaAtualizacoes();
        QCOMPARE(consulta(*m_con, "SELECT COD_GRUPO FROM PRODUTO WHERE COD = 1"), Valor(qint64(2)));
    }

    // A calculated field that reads marks held outside the dataset: filled
    // again on the rows read so far when asked, the views told once, rows
    // not read yet left unread (calculated when read); or one row alone.
    void recalculo()
    {
        // Declared before the dataset, whose handler holds a reference to it.
        QSet<qint64> marcados;
        auto d = produtosSobDemanda(*m_con, 1);
        d->declaraCalculado({.nome = "MARCA"}, db::Tipo::VarChar, 1);
        d->aoCalcularCampos = [&marcados](ConjuntoDados &c) {
            c.defineValor("MARCA", marcados.contains(c.valor("COD").inteiro()) ? "S" : "N");
        };
        ModeloConjunto modelo(d.get(), {{"COD", {}, {}, false}, {"MARCA", {}, {}, false}});
        QAbstractItemModelTester testador(&modelo, QAbstractItemModelTester::FailureReportingMode::QtTest);
        d->abre();
        QCOMPARE(d->textoEm(1, d->campo("MARCA")), QStringLiteral("N")); // rows 1 and 2 read
        QSignalSpy alterados(&modelo, &QAbstractItemModel::dataChanged);
        // The dataset cannot know that this set changed; the fields keep their old values until
        // recalcula() is called.
        marcados = {1, 2, 3};
        d->recalcula();
        // One notice spans the whole grid, from the first cell to the last, instead of one for
        // each row read.
        QCOMPARE(alterados.count(), 1);
        QCOMPARE(alterados.first().at(0).toModelIndex(), modelo.index(0, 0));
        QCOMPARE(alterados.first().at(1).toModelIndex(), modelo.index(2, 1));
        QCOMPARE(d->valor("MARCA"), Valor("S"));
        QCOMPARE(modelo.data(modelo.index(1, 1)).toString(), QStringLiteral("S"));
        // The third row was not read: it shows what the base holds now.
        {
            auto t = m_con->iniciaTransacao();
            // If recalcula() had read the third row, the dataset would now hold its old name;
            // AMORA below proves that it did not.
            m_con->executaDireto(QStringLiteral("UPDATE PRODUTO SET NOME = 'AMORA' WHERE COD = 3"), *t);
            t->commit();
        }
        QCOMPARE(d->textoEm(2, d->campo("NOME")), QStringLiteral("AMORA"));
        QCOMPARE(d->textoEm(2, d->campo("MARCA")), QStringLiteral("S"));
        // One row.
        alterados.clear();
        marcados.remove(2);
        marcados.remove(3);
        // The argument is a position: 1 is code 2. Code 3 left the set too, but its row is not
        // asked for and goes on showing S.
        d->recalcula(1);
        QCOMPARE(alterados.count(), 1);
        QCOMPARE(alterados.first().at(0).toModelIndex(), modelo.index(1, 0));
        QCOMPARE(d->textoEm(1, d->campo("MARCA")), QStringLiteral("N"));
        QCOMPARE(d->textoEm(2, d->campo("MARCA")), QStringLiteral("S")); // not asked for
        // Calculated values belong to the screen and not to the table, so they never count as
        // changes to apply.
        QCOMPARE(d->quantidadeAlteracoes(), 0);
    }

    // The grid model keeps Qt's model rules through every kind of change.
    void modelo()
    {
        auto d = produtos(*m_con);
        ModeloConjunto todos(d.get());
        QAbstractItemModelTester testador(&todos, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A chosen column gives its field, title, colour and whether it is bold; an empty title
        // falls back to the label of the field. Both models hang on one dataset, so each change
        // below is checked through the two testers.
        ModeloConjunto escolhido(d.get(), {{"COD", "Nº", Qt::red, true}, {"PRECO", {}, {}, false}});
        QAbstractItemModelTester testador2(&escolhido, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(todos.rowCount(), 0);
        d->abre();
        QCOMPARE(todos.rowCount(), 3);
        QCOMPARE(todos.columnCount(), 7);
        QCOMPARE(todos.headerData(0, Qt::Horizontal).toString(), QStringLiteral("NOME DO PRODUTO"));
        QCOMPARE(escolhido.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nº"));
        QCOMPARE(escolhido.headerData(1, Qt::Horizontal).toString(), QStringLiteral("PRECO"));
        QCOMPARE(escolhido.data(escolhido.index(0, 1)).toString(), QStringLiteral("12,5"));
        QCOMPARE(escolhido.data(escolhido.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(escolhido.data(escolhido.index(0, 0), Qt::FontRole).value<QFont>().bold());

        QSignalSpy alterada(&escolhido, &QAbstractItemModel::dataChanged);
        d->edita();
        d->defineValor("PRECO", "1.5");
        // The grid is told when the value is assigned, without waiting for the post.
        QVERIFY(alterada.count() >= 1);
        QCOMPARE(escolhido.data(escolhido.index(0, 1)).toString(), QStringLiteral("1,5"));
        d->grava();
        d->insere();
        // A row being inserted already counts as a row of the model; cancelling it has to remove
        // it again.
        QCOMPARE(todos.rowCount(), 4);
        d->cancela();
        d->anexa();
        d->defineValor("COD", 8);
        d->defineValor("NOME", "FIGO");
        d->grava();
        d->exclui();
        d->defineFiltro(ConjuntoDados::filtroIgual("COD_GRUPO", 2));
        d->defineFiltrado(true);
        // ALFACE alone is in group 2.
        QCOMPARE(escolhido.rowCount(), 1);
        d->defineFiltrado(false);
        d->defineOrdem({"NOME"});
        // Sorted by name the first row is ALFACE, and column 0 of this model is its code.
        QCOMPARE(escolhido.data(escolhido.index(0, 0)).toString(), QStringLiteral("2"));
        // Cancelling and closing while a sort is in force makes the model rearrange and then empty
        // itself under the testers' eyes.
        d->cancelaAtualizacoes();
        d->fecha();
        QCOMPARE(todos.rowCount(), 0);
    }

    void exportacao()
    {
        auto d = produtos(*m_con);
        d->abre();
        d->edita();
        // Holds the three things that force quotes in the output: a line break, the separator and
        // the quote itself.
        d->defineValor("OBS", "linha 1\r\nlinha; 2 \"x\"");
        d->grava();
        d->defineFiltro([](const Registro &r) { return r.valor("COD").inteiro() != 2; });
        d->defineFiltrado(true);
        // The header uses field names, not labels, and every field ends with a semicolon, the last
        // one too. Nulls come out empty, quotes inside a text are doubled, and accented letters
        // take one byte each: Ç is C7 and Ã is C3. Row 2 is missing because the export follows the
        // filter, and OBS shows a value not yet applied.
        const QByteArray esperado =
            "NOME;COD;SIGLA;PRECO;COD_GRUPO;CADASTRO;OBS;\r\n"
            "MORANGO;1;MOR;12,5;1;01/03/2024;\"linha 1\r\nlinha; 2 \"\"x\"\"\";\r\n"
            "MA\xC7\xC3;3;MAC;7,9;1;;;\r\n";
        QCOMPARE(textoExportacao(*d), esperado);
    }

    void mascara_data()
    {
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<QString>("exibido");
        QTest::addColumn<QString>("valor");
        // A mask has three parts: the pattern, a flag that says whether literals stay in the value
        // (0 drops them, 1 keeps them), and the character shown for an empty place. The digits
        // trade places in Qt's notation: a required digit is 0 here and 9 there.
        QTest::newRow("cep sem literais") << "00000-000;0;_" << "99999-999;_" << "12345-678" << "12345678";
        QTest::newRow("cep com literais") << "00000-000;1;_" << "99999-999;_" << "12345-678" << "12345-678";
        // An optional digit is 9 here and 0 in Qt. The places left blank vanish from the value
        // along with the dots.
        QTest::newRow("nota opcional") << "999.999.999;0; " << "000.000.000; " << "123.45 .   " << "12345";
        QTest::newRow("vazio") << "00000-000;0;_" << "99999-999;_" << "_____-___" << "";
        QTest::newRow("letras e caixa") << ">LL<ll;0;_" << ">AA<aa;_" << "ABcd" << "ABcd";
        // The backslash makes the A a literal, which it must remain in Qt's mask, where a bare A
        // would ask for a letter.
        QTest::newRow("literal especial") << "\\A00;1;*" << "\\A99;*" << "A12" << "A12";
        QTest::newRow("fone") << "(00)0000-0000;0;_" << "(99)9999-9999;_" << "(61)3333-4444" << "6133334444";
    }
    void mascara()
    {
        QFETCH(QString, mascara);
        QFETCH(QString, qt);
        QFETCH(QString, exibido);
        QFETCH(QString, valor);
        const Mascara m(mascara);
        QCOMPARE(m.mascaraQt(), qt);
        QCOMPARE(m.valorDoTexto(exibido), valor);
    }

    void sqlDeAtualizacao()
    {
        const QList<ColunaGravavel> cols{{"COD", true}, {"NOME", false}, {"PRECO", false}};
        // Takes the old values, then the new ones. The price goes from 10 at 4 places to 100 at 5,
        // both 0.001, so it counts as unchanged and stays out of the SET; NOME is the one column
        // written.
        const ComandoSql u = montaAtualizacao("PRODUTO", cols, {Valor(1), Valor("A"), Valor(db::Decimal{10, 4})},
                                              {Valor(1), Valor("B"), Valor(db::Decimal{100, 5})});
        QCOMPARE(u.sql, QStringLiteral("UPDATE PRODUTO SET NOME = :P0 WHERE COD = :P1"));
        // The values follow the order of the parameters: the new name first, then the old key for
        // the WHERE.
        QCOMPARE(u.valores, (QList<Valor>{Valor("B"), Valor(1)}));
        // An empty statement tells the caller that there is nothing to send.
        QVERIFY(montaAtualizacao("PRODUTO", cols, {Valor(1), Valor("A"), Valor()}, {Valor(1), Valor("A"), Valor()})
                    .sql.isEmpty());
        // Null columns are left out of the INSERT, so the base fills them with its own default.
        QCOMPARE(montaInsercao("PRODUTO", cols, {Valor(1), Valor(), Valor()}).sql,
                 QStringLiteral("INSERT INTO PRODUTO (COD) VALUES (:P0)"));
        // The table name becomes part of the SQL text and cannot be passed as a parameter, so
        // anything but a plain name is refused.
        QVERIFY_THROWS_EXCEPTION(Erro, montaExclusao("PRODUTO; DROP", cols, {Valor(1), Valor(), Valor()}));
        // A comparison with a null key is true for no row, so the statement would do nothing; it
        // is refused instead.
        QVERIFY_THROWS_EXCEPTION(Erro, montaExclusao("PRODUTO", cols, {Valor(), Valor(), Valor()}));
        QVERIFY_THROWS_EXCEPTION(Erro, ConjuntoDados().defineAtualizacao("produto x", {"COD"}));
    }

    void situacaoCampos()
    {
        auto d = produtos(*m_con);
        d->declara({.nome = "SIGLA", .rotulo = "SIGLA DO PRODUTO", .obrigatorio = true});
        d->abre();
        d->vaiPara(1);
        // A snapshot of the current row, one entry per field in the order of the catalogue: 0 is
        // NOME, 2 is SIGLA and 3 is PRECO.
        const QList<SituacaoCampo> s = d->situacaoCampos();
        QCOMPARE(s.size(), 7);
        QCOMPARE(s[0].nome, QStringLiteral("NOME"));
        QVERIFY(s[0].obrigatorio);
        QCOMPARE(s[0].valor, Valor("ALFACE"));
        QCOMPARE(s[2].rotulo, QStringLiteral("SIGLA DO PRODUTO"));
        QVERIFY(s[2].obrigatorio);
        QVERIFY(!s[3].obrigatorio);
        QCOMPARE(s[3].valor, Valor(db::Decimal{32500, 4}));
    }

    // While controls are disabled they hear nothing; enabling sends one notice.
    void controlesDesabilitados()
    {
        auto d = produtos(*m_con);
        d->abre();
        int rolagens = 0;
        d->aposRolar = [&rolagens](ConjuntoDados &) { ++rolagens; };
        // The spies start after the open, so its notices are not counted.
        QSignalSpy dados(d.get(), &ConjuntoDados::dadosMudaram);
        QSignalSpy estado(d.get(), &ConjuntoDados::estadoMudou);
        d->desabilitaControles();
        QVERIFY(d->localiza("NOME", "MA", SemCaixa | Parcial));
        d->edita();
        d->cancela();
        QCOMPARE(dados.count(), 0);
        QCOMPARE(estado.count(), 0);
        // The event handler still ran for the move made by localiza(): disabling the controls
        // silences the signals to the views, not the rules hung on the dataset.
        QCOMPARE(rolagens, 1);
        d->habilitaControles();
        QCOMPARE(dados.count(), 1);
        // One notice stands for the two changes of state, edit and cancel, that went unheard.
        QCOMPARE(estado.count(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it is included
// below, after the class it refers to.
QTEST_MAIN(TestDataset)
#include "test_dataset.moc"
