/*
 * Drives Qt widgets bound to dataset fields against a real Firebird database, and checks both
 * directions: rows shown in the controls, and user input written through the dataset to the table.
 * Each test starts with a newly created database, a groups dataset that is already open, a clients
 * dataset still closed, and a data source over the clients. Tests that need bindings build the
 * controls on that source first and open the clients afterwards, so the controls must fill in
 * response to the opening. Saved results are read back with plain SQL, apart from the dataset's
 * own copy of the rows.
 */
#include "platform/dataset/Vinculos.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Consulta.h"
#include "platform/db/Script.h"
#include "platform/dialogs/Dialogos.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vek;
using namespace vek::dataset;
using db::Valor;

namespace {

db::ParametrosConexao banco(const QString &caminho)
{
    db::ParametrosConexao p;
    p.banco = caminho;
    return p;
}

// Client 1 has a value in every column and client 2 only in COD, NOME and ATIVO, so one step
// between them shows both filled and null fields. The final COMMIT makes the rows visible to the
// transactions the tests open later.
const char *const kEsquema = R"(
    CREATE TABLE GRUPO (COD_GRUPO INTEGER NOT NULL PRIMARY KEY, DESC_GRUPO VARCHAR(30) NOT NULL);
    CREATE TABLE CLIENTE (
      COD INTEGER NOT NULL PRIMARY KEY,
      NOME VARCHAR(40) NOT NULL,
      CEP VARCHAR(9),
      LIMITE NUMERIC(15,4),
      TIPO VARCHAR(20),
      COD_GRUPO INTEGER,
      NASCIMENTO DATE,
      OBS BLOB SUB_TYPE TEXT,
      ATIVO CHAR(1));
    INSERT INTO GRUPO VALUES (1, 'FRUTAS');
    INSERT INTO GRUPO VALUES (2, 'VERDURAS');
    INSERT INTO CLIENTE VALUES (1, 'ANA', '70000000', 100.5, 'PESSOA FÍSICA', 2, '1990-05-17', 'nota', 'S');
    INSERT INTO CLIENTE (COD, NOME, ATIVO) VALUES (2, 'BRUNO', 'N');
    COMMIT;
)";

// A small register form: one control of each kind, named as a window names them.
struct Formulario {
    // Must stay the first member: the controls below take its address as their parent while they
    // are initialized, and it deletes them when the form goes out of scope.
    QWidget janela;
    QLineEdit *nome = new QLineEdit(&janela);
    QLineEdit *cep = new QLineEdit(&janela);
    QLineEdit *limite = new QLineEdit(&janela);
    QComboBox *tipo = new QComboBox(&janela);
    QComboBox *grupo = new QComboBox(&janela);
    QDateEdit *nascimento = new QDateEdit(&janela);
    QPlainTextEdit *obs = new QPlainTextEdit(&janela);
    QCheckBox *ativo = new QCheckBox(&janela);
    QTableView *grade = new QTableView(&janela);

    Formulario(FonteDados *fonte, ConjuntoDados *grupos)
    {
        auto *l = new QVBoxLayout(&janela);
        for (QWidget *w : std::initializer_list<QWidget *>{nome, cep, limite, tipo, grupo, nascimento, obs, ativo, grade})
            l->addWidget(w);
        // The bindings are not kept in members; a test that needs one gets it back from its
        // control with Vinculo::de.
        new VinculoEdicao(nome, fonte, "NOME");
        new VinculoEdicao(cep, fonte, "CEP");
        new VinculoEdicao(limite, fonte, "LIMITE");
        new VinculoCombo(tipo, fonte, "TIPO", {"PESSOA FÍSICA", "PESSOA JURÍDICA"});
        // Bound to the lookup field, not to a column: the combo shows DESC_GRUPO, while a choice
        // is stored in COD_GRUPO.
        new VinculoComboConsulta(grupo, fonte, "LKP_GRUPO");
        new VinculoData(nascimento, fonte, "NASCIMENTO");
        new VinculoMemo(obs, fonte, "OBS", 20);
        new VinculoCaixaMarcacao(ativo, fonte, "ATIVO", Valor("S"), Valor("N"));
        new VinculoGrade(grade, fonte, {{"NOME", {}, {}, false}, {"LKP_GRUPO", {}, {}, false}});
    }
};

// Sends real key events, so read-only state, masks and the dataset's state apply as they do for a
// user. A line edit is emptied first and the cursor put back at the start, because under a mask
// the blanks remain and typing has to begin at the first position. Other widgets receive the keys
// at their current cursor.
void digita(QWidget *w, const QString &texto)
{
    w->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->home(false);
    }
    QTest::keyClicks(w, texto);
}

} // namespace

class TestVinculos : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;
    // Gives each test its own file, v1.fdb, v2.fdb and so on, so no test sees rows changed by
    // another.
    int m_seq = 0;
    std::unique_ptr<db::Conexao> m_con;
    std::unique_ptr<ConjuntoDados> m_grupos, m_clientes;
    std::unique_ptr<FonteDados> m_fonte;

    // Returns the first column of the first row, or a default Valor when the query finds nothing.
    // It reads in a new transaction, so it sees only committed data: changes still held in the
    // dataset do not show up here. The value is copied before the cursor closes.
    Valor le(const QString &sql)
    {
        auto t = m_con->iniciaTransacao();
        db::Consulta q(*t, sql);
        q.executa();
        const Valor v = q.proxima() ? q.valor(0) : Valor();
        q.fechaCursor();
        return v;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_pasta.isValid());
        db::configuraFirebird(m_pasta.path());
    }

    void init()
    {
        m_con = db::Conexao::cria(banco(m_pasta.filePath(QStringLiteral("v%1.fdb").arg(++m_seq))));
        db::executaScript(*m_con, QString::fromUtf8(kEsquema));
        m_grupos = std::make_unique<ConjuntoDados>("cdsGrupo");
        m_grupos->defineProvedor(Provedor::de(*m_con));
        m_grupos->defineSql("SELECT * FROM GRUPO ORDER BY COD_GRUPO");
        m_grupos->abre();
        m_clientes = std::make_unique<ConjuntoDados>("cdsCliente");
        m_clientes->defineProvedor(Provedor::de(*m_con));
        m_clientes->defineSql("SELECT * FROM CLIENTE ORDER BY COD");
        // Names the table and key columns used to write changes back; the SELECT above only loads
        // rows.
        m_clientes->defineAtualizacao("CLIENTE", {"COD"});
        // The hyphen is only displayed: '70000000' in the column appears as 70000-000, and typing
        // 72000123 stores those eight digits alone.
        m_clientes->declara({.nome = "CEP", .mascara = "00000-000;0;_"});
        // For ANA, COD_GRUPO 2 is searched for in m_grupos and gives VERDURAS. The lookup holds a
        // raw pointer to that dataset, so m_grupos has to outlive m_clientes.
        m_clientes->declaraConsulta({.nome = "LKP_GRUPO", .rotulo = "GRUPO"},
                                    {.camposChave = "COD_GRUPO", .lista = m_grupos.get(), .chavesLista = "COD_GRUPO",
                                     .campoResultado = "DESC_GRUPO"});
        m_fonte = std::make_unique<FonteDados>(nullptr, m_clientes.get());
    }
    void cleanup()
    {
        // Released from the dependent to what it depends on: the source points at the clients, the
        // clients look up the groups, and both datasets use the connection.
        m_fonte.reset();
        m_clientes.reset();
        m_grupos.reset();
        m_con.reset();
    }

    // What the database holds reaches every kind of control, and what the
    // user puts in the controls reaches the database.
    void idaEVolta()
    {
        dialogs::DialogosRoteirizados roteiro;
        Formulario f(m_fonte.get(), m_grupos.get());
        f.janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.janela));
        m_clientes->abre();
        QCOMPARE(f.nome->text(), QStringLiteral("ANA"));
        // The limit comes from the column, VARCHAR(40); the form never sets it.
        QCOMPARE(f.nome->maxLength(), 40);
        QCOMPARE(f.cep->displayText(), QStringLiteral("70000-000"));
        QCOMPARE(f.limite->text(), QStringLiteral("100,5"));
        QCOMPARE(f.tipo->currentText(), QStringLiteral("PESSOA FÍSICA"));
        QCOMPARE(f.grupo->currentText(), QStringLiteral("VERDURAS"));
        QCOMPARE(f.nascimento->date(), QDate(1990, 5, 17));
        QCOMPARE(f.obs->toPlainText(), QStringLiteral("nota"));
        QVERIFY(f.ativo->isChecked());
        QCOMPARE(f.grade->currentIndex().row(), 0);
        QCOMPARE(f.grade->model()->data(f.grade->model()->index(0, 1)).toString(), QStringLiteral("VERDURAS"));

        m_clientes->proximo();
        QCOMPARE(f.nome->text(), QStringLiteral("BRUNO"));
        QCOMPARE(f.cep->displayText(), QStringLiteral("_____-___"));
        // A null COD_GRUPO matches no group, so the combo has no current item rather than keeping
        // VERDURAS from the previous row.
        QCOMPARE(f.grupo->currentIndex(), -1);
        QCOMPARE(f.nascimento->text(), QStringLiteral(" ")); // null date shows blank
        QVERIFY(!f.ativo->isChecked());
        QCOMPARE(f.grade->currentIndex().row(), 1);

        // Typing while the dataset is only browsing is refused.
        digita(f.nome, "X");
        QCOMPARE(f.nome->text(), QStringLiteral("BRUNO"));

        m_clientes->edita();
        digita(f.nome, "BRUNA");
        digita(f.cep, "72000123");
        digita(f.limite, "1.234,56");
        f.tipo->setFocus();
        // With nothing selected, Down picks the first item: PESSOA FÍSICA here, and FRUTAS, code
        // 1, in the group combo below.
        QTest::keyClick(f.tipo, Qt::Key_Down);
        f.grupo->setFocus();
        QTest::keyClick(f.grupo, Qt::Key_Down);
        QCOMPARE(m_clientes->valor("COD_GRUPO"), Valor(qint64(1))); // a choice is written at once
        f.nascimento->setDate(QDate(2000, 1, 2));
        f.obs->setFocus();
        QTest::keyClicks(f.obs, "linha1");
        QTest::keyClick(f.obs, Qt::Key_Return);
        QTest::keyClicks(f.obs, "linha2 e mais do que cabe");
        // 6 characters of linha1, 1 for the line break and 13 of the second line make 20, so the
        // text is cut after "linha2 e mais".
        QCOMPARE(f.obs->toPlainText().size(), 20); // the memo's limit
        f.ativo->setFocus();
        QTest::keyClick(f.ativo, Qt::Key_Space);
        f.obs->setFocus(); // the name was left: written already; the rest waits for the post
        QCOMPARE(m_clientes->valor("NOME"), Valor("BRUNA"));
        // Posting only completes the edit in the dataset; the update reaches the table with
        // aplicaAtualizacoes, which must run before the SELECTs below.
        m_clientes->grava();
        m_clientes->aplicaAtualizacoes();
        QVERIFY(roteiro.mostradas().isEmpty());

        QCOMPARE(le("SELECT NOME FROM CLIENTE WHERE COD = 2"), Valor("BRUNA"));
        QCOMPARE(le("SELECT CEP FROM CLIENTE WHERE COD = 2"), Valor("72000123"));
        // The typed 1.234,56 is read with a dot for thousands and a comma for decimals. At the
        // column's scale of 4 it is 12345600, that is 1234.5600.
        QCOMPARE(le("SELECT LIMITE FROM CLIENTE WHERE COD = 2"), Valor(db::Decimal{12345600, 4}));
        QCOMPARE(le("SELECT TIPO FROM CLIENTE WHERE COD = 2"), Valor("PESSOA FÍSICA"));
        QCOMPARE(le("SELECT COD_GRUPO FROM CLIENTE WHERE COD = 2"), Valor(qint64(1)));
        QCOMPARE(le("SELECT NASCIMENTO FROM CLIENTE WHERE COD = 2"), Valor(QDate(2000, 1, 2)));
        // The break is stored as CR LF, so the column holds 21 characters although the control
        // counted 20.
        QCOMPARE(le("SELECT OBS FROM CLIENTE WHERE COD = 2"), Valor("linha1\r\nlinha2 e mais"));
        QCOMPARE(le("SELECT ATIVO FROM CLIENTE WHERE COD = 2"), Valor("S"));

        // A text that is not a value of its field stops the post.
        m_clientes->edita();
        digita(f.limite, "abc");
        // The focus is still in the limit field, so its text has not been converted yet; the post
        // itself makes the control hand over its value, and that is where the exception arises.
        try {
            m_clientes->grava();
            QFAIL("gravou um limite inválido");
        } catch (const Erro &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("'abc' não é um valor numérico válido."));
        }
        // A refused post leaves the record in edit with the focus on the offending control, so the
        // user can correct it. Cancelling then brings back the saved value, shown without the
        // thousands dot.
        QCOMPARE(m_clientes->estado(), Estado::Edicao);
        QVERIFY(f.limite->hasFocus());
        m_clientes->cancela();
        QCOMPARE(f.limite->text(), QStringLiteral("1234,56"));
    }

    void somenteLeituraDestaqueEFoco()
    {
        Formulario f(m_fonte.get(), m_grupos.get());
        f.janela.show();
        // hasFocus() is true only inside the active window, so the focus checks below depend on
        // this.
        QApplication::setActiveWindow(&f.janela);
        QVERIFY(QTest::qWaitForWindowActive(&f.janela));
        m_clientes->abre();
        m_clientes->edita();

        Vinculo::de(f.nome)->defineSomenteLeitura(true);
        QVERIFY(f.nome->isReadOnly());
        // QComboBox has no read-only property of its own, so the binding has to hold back the key;
        // the same Down changes the item once the flag is cleared.
        Vinculo::de(f.tipo)->defineSomenteLeitura(true);
        f.tipo->setFocus();
        QTest::keyClick(f.tipo, Qt::Key_Down);
        QCOMPARE(f.tipo->currentText(), QStringLiteral("PESSOA FÍSICA"));
        Vinculo::de(f.tipo)->defineSomenteLeitura(false);
        QTest::keyClick(f.tipo, Qt::Key_Down);
        QCOMPARE(m_clientes->valor("TIPO"), Valor("PESSOA JURÍDICA"));

        Vinculo::de(f.cep)->destaca(true);
        QCOMPARE(f.cep->palette().color(QPalette::Base), kCorObrigatorio);
        Vinculo::de(f.cep)->destaca(false);
        QVERIFY(f.cep->palette().color(QPalette::Base) != kCorObrigatorio);

        m_clientes->focaControle(m_clientes->campo("CEP"));
        QVERIFY(f.cep->hasFocus());
        m_clientes->focaControle(m_clientes->campo("COD_GRUPO"));
        QVERIFY(f.grupo->hasFocus()); // the lookup combo edits the key field

        // For a lookup combo the edited field is the key, not LKP_GRUPO, which is why focusing
        // COD_GRUPO reached it. A grid edits no single field and returns null.
        QCOMPARE(Vinculo::de(f.grupo)->campoEditado(), &m_clientes->campo("COD_GRUPO"));
        QCOMPARE(Vinculo::de(f.nome)->campoEditado(), &m_clientes->campo("NOME"));
        QVERIFY(Vinculo::de(f.grade)->ehGrade());
        QCOMPARE(Vinculo::de(f.grade)->campoEditado(), nullptr);
        m_clientes->cancela();

        // The grid moves the dataset only while it browses.
        f.grade->selectRow(1);
        QCOMPARE(m_clientes->posicao(), 1);
        m_clientes->edita();
        // While a record is being edited, selecting another row leaves the dataset where it is.
        // After the cancel, the grid's current row is back in line with position 1.
        f.grade->selectRow(0);
        QCOMPARE(m_clientes->posicao(), 1);
        m_clientes->cancela();
        QCOMPARE(f.grade->currentIndex().row(), 1);

        // A data source pointed at another dataset rebinds its controls.
        m_fonte->defineConjunto(nullptr);
        QCOMPARE(f.nome->text(), QString());
        // The dataset kept its position while detached, so the controls come back with BRUNO and
        // not with the first row.
        m_fonte->defineConjunto(m_clientes.get());
        QCOMPARE(f.nome->text(), QStringLiteral("BRUNO"));
    }

    // A view moving its selection while a row leaves must not move the
    // dataset: the row deleted is the one that was current.
    void gradeDuranteExclusao()
    {
        Formulario f(m_fonte.get(), m_grupos.get());
        f.janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.janela));
        m_clientes->abre();
        QCOMPARE(f.grade->currentIndex().row(), 0);
        QStringList rolagens;
        m_clientes->aposRolar = [&rolagens](ConjuntoDados &c) { rolagens << c.valor("NOME").texto(); };
        // Removing row 0 makes the view choose a new current row by itself. If that choice reached
        // the dataset, the list would hold more than one scroll or the wrong record could go.
        m_clientes->exclui();
        QCOMPARE(rolagens, QStringList{"BRUNO"}); // once, after the delete
        QCOMPARE(m_clientes->quantidade(), 1);
        QCOMPARE(m_clientes->valor("NOME"), Valor("BRUNO"));
        m_clientes->aplicaAtualizacoes();
        f.grade->viewport()->repaint();
        QCOMPARE(f.grade->model()->data(f.grade->model()->index(0, 0)).toString(), QStringLiteral("BRUNO"));
        QCOMPARE(f.grade->currentIndex().row(), 0);
        QCOMPARE(le("SELECT NOME FROM CLIENTE"), Valor("BRUNO"));
    }

    // A grid as a user sees it: whole titles, contents up to a cap, the
    // main text column (NOME, the largest text field) takes the spare width
    // rather than the last column, rows one line high even for long texts.
    void gradeDimensionada()
    {
        {
            // The block ends the transaction before the dataset opens. The new name is exactly 40
            // characters, filling the column.
            auto t = m_con->iniciaTransacao();
            m_con->executaDireto("UPDATE CLIENTE SET NOME = 'COOPERATIVA DOS PRODUTORES DO VALE VERDE' WHERE COD = 1", *t);
            t->commit();
        }
        QWidget janela;
        auto *l = new QVBoxLayout(&janela);
        auto *grade = new QTableView(&janela);
        l->addWidget(grade);
        auto *v = new VinculoGrade(grade, m_fonte.get(),
                                   {{"NOME", {}, {}, false},
                                    {"CEP", "CÓDIGO DE ENDEREÇAMENTO POSTAL", {}, false},
                                    {"ATIVO", "SITUAÇÃO DO CADASTRO", {}, false}});
        m_clientes->abre();
        janela.resize(900, 300);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        QCoreApplication::processEvents();
        QHeaderView *h = grade->horizontalHeader();
        QCOMPARE(v->colunaPrincipal(), 0);
        // sectionSizeHint is the width the title needs, so no title may be cut, even where the
        // contents are much shorter, as in ATIVO.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(h->sectionSize(i) >= h->sectionSizeHint(i), qPrintable(QString::number(i)));
        const QFontMetrics fm(grade->font());
        QVERIFY(h->sectionSize(0) > fm.horizontalAdvance("COOPERATIVA DOS PRODUTORES DO VALE VERDE"));
        // No mostly empty column stretches: the last one keeps its title's width.
        QCOMPARE(h->sectionSize(2), h->sectionSizeHint(2));
        // The columns fill the viewport exactly: no empty strip at the right and nothing to scroll
        // sideways.
        QCOMPARE(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), grade->viewport()->width());
        QVERIFY(!grade->wordWrap());
        QVERIFY(grade->rowHeight(0) < 2 * fm.height());

        // The grid asks for room for its titles and a few rows: squeezed, it
        // keeps every title whole and the main column gives up its contents.
        janela.resize(100, 100);
        // Polls because the layout and the column widths follow the resize through later events.
        // The window cannot really shrink to 100 pixels, since the grid's minimum size holds it
        // open.
        QTRY_VERIFY(h->sectionSize(0) < fm.horizontalAdvance("COOPERATIVA DOS PRODUTORES"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(h->sectionSize(i) >= h->sectionSizeHint(i));
        QVERIFY(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2) <= grade->viewport()->width());
        QVERIFY(grade->height() >= 6 * grade->rowHeight(0));
        // Wider, the main column takes the difference.
        janela.resize(1200, 300);
        QTRY_COMPARE(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), grade->viewport()->width());
    }

    void caixa()
    {
        QLineEdit e;
        defineCaixa(&e, Caixa::Maiusculas);
        QTest::keyClicks(&e, "acao");
        // Text inserted by code is converted as well as typed keys, accented letters included: ção
        // becomes ÇÃO.
        e.insert(QStringLiteral("ção"));
        QCOMPARE(e.text(), QStringLiteral("ACAOÇÃO"));
        // Changing the mode also affects text already there: after one more key the whole content
        // is lower case, not just the new x.
        defineCaixa(&e, Caixa::Minusculas);
        QTest::keyClicks(&e, "X");
        QCOMPARE(e.text(), QStringLiteral("acaoçãox"));
    }
};

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestVinculos)
#include "test_vinculos.moc"
