/*
 * Drives the base record window and its register variant through their actions, buttons and keys
 * against a small real table. Apart from the creation test, each test builds its own Ambiente: a
 * program folder, the main data module, a dataset working on its connection, and a second
 * connection that sees committed data only. Message boxes go to a script that supplies the answers
 * and notes at that moment whether a transaction was open, which lets the tests prove the order of
 * commit, rollback and message. One test window is instantiated on both base classes, so a test
 * chooses the behaviour it covers.
 */
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/ui/VEKAncestralLocal.h"
#include "platform/dataset/Vinculos.h"
#include "platform/db/Consulta.h"
#include "platform/db/Script.h"
#include "platform/dialogs/Dialogos.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;
using db::Valor;

namespace {

// The tests count on these exact rows. By COD the order is ALFA, BETA, GAMA, so BETA is the middle
// record, and its nulls serve the export. NOME is NOT NULL, which makes it the required field. The
// generator stands at 100, so the first included record gets 101.
const char *const kEsquema = R"(
    CREATE TABLE TESTE_REGISTRO (
      COD INTEGER NOT NULL PRIMARY KEY,
      NOME VARCHAR(40) NOT NULL,
      SIGLA CHAR(3),
      VALOR NUMERIC(15,4));
    CREATE GENERATOR GEN_TESTE_REGISTRO;
    SET GENERATOR GEN_TESTE_REGISTRO TO 100;
    INSERT INTO TESTE_REGISTRO VALUES (1, 'ALFA', 'ALF', 1.5);
    INSERT INTO TESTE_REGISTRO VALUES (2, 'BETA', NULL, NULL);
    INSERT INTO TESTE_REGISTRO VALUES (3, 'GAMA', 'GAM', 10);
    COMMIT;
)";

// Scripted answers that also note, for every message, whether the main data
// module still had its transaction open and what another terminal saw.
class DialogosObservados : public dialogs::DialogosRoteirizados {
public:
    // Optional: without it an empty string is noted, so the list still gains one entry per
    // message.
    std::function<QString()> observa;
    // Both lists grow by one entry per message. limpa() comes from the base class and does not
    // touch them, so a test that compares them after an earlier message clears them itself.
    QList<bool> transacaoAberta;
    QStringList observado;
    dialogs::Botao mostra(const dialogs::Mensagem &m) override
    {
        // Noted before the base class answers, so the entry is the state at the moment the box
        // would appear. The first condition covers a message shown while no main data module is
        // registered.
        transacaoAberta << (dmPrincipal() && dmPrincipal()->TransacaoAtiva());
        observado << (observa ? observa() : QString());
        return DialogosRoteirizados::mostra(m);
    }
    QStringList textos() const
    {
        QStringList r;
        for (const auto &m : mostradas())
            r << m.texto;
        return r;
    }
};

// A fresh program folder, main data module and test register.
struct Ambiente {
    // The program folder is built first and destroyed last, and the second connection is the first
    // to go, so the database folder outlives both connections.
    ProgramaTeste programa;
    DialogosObservados roteiro;
    TdmPrincipal dm;
    ConjuntoDados cds{QStringLiteral("cdsTesteRegistro")};
    std::unique_ptr<db::Conexao> outro; // another terminal

    Ambiente()
    {
        defineDmPrincipal(&dm);
        db::executaScript(dm.MainConnection(), QString::fromUtf8(kEsquema));
        dataset::Provedor p;
        p.conexao = [this]() -> db::Conexao & { return dm.MainConnection(); };
        // Gives the dataset the transaction the main data module has open, so that its changes are
        // committed or rolled back together with the window's save or delete.
        p.transacaoAtual = [this] { return dm.TransacaoAtual(); };
        cds.defineProvedor(p);
        cds.defineSql(QStringLiteral("SELECT * FROM TESTE_REGISTRO ORDER BY COD"));
        cds.defineAtualizacao(QStringLiteral("TESTE_REGISTRO"), {QStringLiteral("COD")});
        // Tag 1 puts a field in the search list, in the order declared. The label is what the list
        // and the required-field message show; SIGLA has none and appears under its field name.
        // COD and VALOR have no tag and are not offered.
        cds.declara({.nome = "COD", .rotulo = "CÓDIGO"});
        cds.declara({.nome = "NOME", .rotulo = "NOME DO REGISTRO", .tag = 1});
        cds.declara({.nome = "SIGLA", .tag = 1});
        // The key is filled as soon as a record is started, before anything is typed. A cancelled
        // insert therefore uses up a number, and gaps in COD are normal.
        cds.aoNovoRegistro = [this](ConjuntoDados &c) {
            c.defineValor("COD", dm.RetornaProximoCodigo(QStringLiteral("GEN_TESTE_REGISTRO")));
        };
        db::ParametrosConexao banco;
        banco.banco = programa.banco();
        outro = db::Conexao::abre(banco);
    }
    // Cleared before the members are destroyed, so no test sees a pointer to a module that is
    // gone.
    ~Ambiente() { defineDmPrincipal(nullptr); }

    // What another terminal reads (committed data only).
    Valor le(const QString &sql)
    {
        // A new transaction for each read makes commits since the last read visible; one kept open
        // could go on showing old data. Without a row the result is a null value. The cursor is
        // closed before the transaction goes out of scope.
        auto t = outro->iniciaTransacao();
        db::Consulta q(*t, sql);
        q.executa();
        const Valor v = q.proxima() ? q.valor(0) : Valor();
        q.fechaCursor();
        return v;
    }
    // The condition is appended as written, so it must bring its own WHERE; left empty, the whole
    // table is counted.
    qint64 conta(const QString &where = QString())
    {
        return le("SELECT COUNT(*) FROM TESTE_REGISTRO " + where).inteiro();
    }
};

// The base class is a template parameter, so inherited members must be reached through this->. The
// object name can be chosen so that the help test can tell two windows of this type apart.
template <class Base>
class TfrmTesteRegistro : public Base {
public:
    QTableView *dbgrdRegistros;
    QLineEdit *dbedtNome;
    QLineEdit *dbedtSigla;
    QLineEdit *dbedtValor;

    explicit TfrmTesteRegistro(ConjuntoDados *cds, const QString &nome = QStringLiteral("frmTesteRegistro"))
    {
        this->setObjectName(nome);
        this->dsAncestral->defineConjunto(cds);
        auto *l = new QVBoxLayout(this->AreaCliente());
        dbgrdRegistros = adiciona<QTableView>(l, "dbgrdRegistros");
        new dataset::VinculoGrade(dbgrdRegistros, this->dsAncestral, {{"COD", {}, {}, false}, {"NOME", {}, {}, false}});
        dbedtNome = adiciona<QLineEdit>(l, "dbedtNome");
        new dataset::VinculoEdicao(dbedtNome, this->dsAncestral, "NOME");
        dbedtSigla = adiciona<QLineEdit>(l, "dbedtSigla");
        new dataset::VinculoEdicao(dbedtSigla, this->dsAncestral, "SIGLA");
        dbedtValor = adiciona<QLineEdit>(l, "dbedtValor");
        // Tag 30 exempts this field from being read-only while browsing; it is set before the
        // binding is made.
        dataset::defineTag(dbedtValor, 30);
        new dataset::VinculoEdicao(dbedtValor, this->dsAncestral, "VALOR");
    }

private:
    template <class W>
    W *adiciona(QVBoxLayout *l, const char *nome)
    {
        auto *w = new W(this->AreaCliente());
        w->setObjectName(QLatin1String(nome));
        l->addWidget(w);
        return w;
    }
};
using TfrmBase = TfrmTesteRegistro<TURXfrmAncestral>;
using TfrmVEK = TfrmTesteRegistro<TURXfrmAncestralVEK>;

// Returns the short names of the enabled table actions plus export: actdbAncestralIncluir becomes
// Incluir and actAncestralExportar becomes Exportar. The prefixes are cut from a copy of the name,
// so the actions keep theirs.
QStringList acoesHabilitadas(const TURXfrmAncestral &j)
{
    QStringList r;
    for (const QAction *a : j.actions()) {
        if (a->isEnabled() && (a->property("Categoria") == "Tabela" || a->objectName() == "actAncestralExportar"))
            r << a->objectName().remove(QStringLiteral("actdbAncestral")).remove(QStringLiteral("actAncestral"));
    }
    return r;
}

void clica(QWidget *janela, const char *botao)
{
    auto *b = janela->findChild<QToolButton *>(QLatin1String(botao));
    QVERIFY2(b, botao);
    // Qt ignores a click on a disabled button, so without this check a test would carry on as if
    // the action had run.
    QVERIFY2(b->isEnabled(), botao);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The focus checks and key presses need an active window, so this waits until the window really is
// active.
template <class J>
void mostra(J &janela)
{
    janela.show();
    QApplication::setActiveWindow(&janela);
    QVERIFY(QTest::qWaitForWindowActive(&janela));
}

} // namespace

class TestAncestral : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void criacaoSemConjunto()
    {
        // Present although no message is expected: the refusal must come as an exception, not as a
        // box.
        dialogs::DialogosRoteirizados roteiro;
        try {
            TURXfrmAncestral::Cria<TURXfrmAncestral>();
            QFAIL("criada sem tabela principal");
        } catch (const dataset::Erro &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("ERRO: A tabela principal da tela não foi preenchida,"));
        }
    }

    void habilitaAcoes_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QStringList>("habilitadas");
        const QStringList registro{"Incluir", "Excluir", "ExcluirComMensagem", "Editar"};
        QTest::newRow("fechado") << "fechado" << QStringList{};
        // With no records, including and refreshing stay possible, but there is nothing to move
        // through, edit or export.
        QTest::newRow("vazio") << "vazio" << QStringList{"Incluir", "Atualizar"};
        QTest::newRow("primeiro") << "primeiro" << registro + QStringList{"Atualizar", "Proximo", "Ultimo", "Exportar"};
        QTest::newRow("meio") << "meio"
                              << registro + QStringList{"Atualizar", "Primeiro", "Anterior", "Proximo", "Ultimo", "Exportar"};
        QTest::newRow("último") << "ultimo" << registro + QStringList{"Atualizar", "Primeiro", "Anterior", "Exportar"};
        QTest::newRow("inserindo") << "inserindo" << QStringList{"Gravar", "Cancelar"};
        QTest::newRow("editando") << "editando" << QStringList{"Gravar", "Cancelar"};
        // The change is posted to the dataset but not yet applied. Atualizar is missing because
        // refreshing is refused in that state, as the test atualizar shows; the navigation entries
        // are those of the first record.
        QTest::newRow("alteração pendente") << "pendente" << registro + QStringList{"Proximo", "Ultimo", "Exportar"};
    }
    void habilitaAcoes()
    {
        QFETCH(QString, situacao);
        QFETCH(QStringList, habilitadas);
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmBase>(&a.cds);
        ConjuntoDados &c = a.cds;
        if (situacao == "fechado")
            c.fecha();
        else if (situacao == "vazio") {
            // A filter that rejects each record empties the view, while the table and the open
            // dataset keep their rows.
            c.defineFiltro([](const dataset::Registro &) { return false; });
            c.defineFiltrado(true);
        } else if (situacao == "meio")
            c.vaiPara(1);
        else if (situacao == "ultimo")
            c.ultimo();
        else if (situacao == "inserindo")
            c.anexa();
        else if (situacao == "editando")
            c.edita();
        else if (situacao == "pendente") {
            c.edita();
            c.defineValor("NOME", "OUTRO");
            c.grava();
        }
        // The dataset was changed directly and not through the window, so the window is told to
        // recompute its actions before they are read.
        j->AtualizaEstado();
        QStringList obtidas = acoesHabilitadas(*j);
        obtidas.sort();
        habilitadas.sort();
        QCOMPARE(obtidas, habilitadas);
        QCOMPARE(j->actdbAncestralIncluir->toolTip(), QStringLiteral("Inserir novo registro"));
        QCOMPARE(j->actAncestralExportar->toolTip(), QStringLiteral("Exportar para arquivo"));
    }

    // Bound controls are read-only while browsing (Tag 30 excepted), grids
    // always; required fields have the required colour.
    void somenteLeituraEObrigatorios()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        mostra(*j);
        QVERIFY(j->dbedtNome->isReadOnly());
        QVERIFY(!j->dbedtValor->isReadOnly());
        QCOMPARE(j->dbgrdRegistros->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(j->dbedtNome->palette().color(QPalette::Base), dataset::kCorObrigatorio);
        QVERIFY(j->dbedtSigla->palette().color(QPalette::Base) != dataset::kCorObrigatorio);
        QCOMPARE(TURXfrmAncestral::RetornaCampoControle(j->dbedtSigla), &a.cds.campo("SIGLA"));
        // A grid shows several fields, so no single field belongs to it.
        QCOMPARE(TURXfrmAncestral::RetornaCampoControle(j->dbgrdRegistros), nullptr);
        // Editar must both unlock the field and open the transaction, and Cancelar must undo both;
        // a transaction left open would keep holding the record after the user gave up.
        clica(j.get(), "sBtnEditar");
        QVERIFY(!j->dbedtNome->isReadOnly());
        QVERIFY(a.dm.TransacaoAtiva());
        clica(j.get(), "sBtnCancelar");
        QVERIFY(j->dbedtNome->isReadOnly());
        QVERIFY(!a.dm.TransacaoAtiva());
    }

    // The framework window: an empty required field stops the save with its
    // message and keeps the window open until the user cancels.
    void obrigatorioEFechamentoBloqueado()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmBase>(&a.cds);
        mostra(*j);
        j->actdbAncestralIncluir->trigger();
        QCOMPARE(a.cds.estado(), Estado::Insercao);
        j->actdbAncestralGravar->trigger();
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QCOMPARE(a.roteiro.mostradas().last().texto, QStringLiteral("Campo ( NOME DO REGISTRO ) de preenchimento obrigatorio!"));
        QCOMPARE(a.roteiro.mostradas().last().tipo, dialogs::Tipo::Erro);
        QVERIFY(j->BloqueiaFechamento());
        QVERIFY(j->dbedtNome->hasFocus());
        QCOMPARE(a.cds.estado(), Estado::Insercao);

        // The count stays at 1: after a failed save the window refuses to close without asking
        // anything. The block is a state of the window, separate from the unsaved insert that
        // makes it ask further on.
        QVERIFY(!j->close()); // refused without a question
        QVERIFY(j->isVisible());
        QCOMPARE(a.roteiro.mostradas().size(), 1);

        // Cancel clears the block; closing with a new unsaved insert asks, and
        // "Sim" with the field still empty keeps the window open.
        j->actdbAncestralCancelar->trigger();
        QVERIFY(!j->BloqueiaFechamento());
        j->actdbAncestralIncluir->trigger();
        // No answer is queued, and the question then counts as accepted: the save runs, meets the
        // empty field and adds the third message. The comparison skips the first one, which came
        // from the earlier save.
        QVERIFY(!j->close());
        QCOMPARE(a.roteiro.textos().mid(1),
                 (QStringList{"Confirma a gravação do registro?", "Campo ( NOME DO REGISTRO ) de preenchimento obrigatorio!"}));
        QCOMPARE(a.roteiro.mostradas()[1].titulo, QStringLiteral("Gravação"));
        QVERIFY(j->isVisible());

        // The close action lifts the block; "Não" cancels the insert and closes.
        a.roteiro.responde(dialogs::Nao);
        j->actAncestralFechar->trigger();
        QVERIFY(!j->isVisible());
        // Still the three original rows, so neither of the two inserts reached the table.
        QCOMPARE(a.conta(), 3);
    }

    // Save through the toolbar of a register window: one transaction, committed
    // before the success message is shown.
    void gravaPelosBotoes()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        mostra(*j);
        clica(j.get(), "sBtnIncluir");
        QVERIFY(a.dm.TransacaoAtiva());
        QVERIFY(!j->edtValorPesquisar->isEnabled());
        j->dbedtNome->setFocus();
        QTest::keyClicks(j->dbedtNome, "DELTA");
        // Runs while the message is being shown and reads through the second connection. A result
        // of 1 is possible only if the commit came before the message.
        a.roteiro.observa = [&a] { return QString::number(a.conta("WHERE NOME = 'DELTA'")); };
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(a.roteiro.textos(), QStringList{"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"});
        QCOMPARE(a.roteiro.transacaoAberta, QList<bool>{false});
        QCOMPARE(a.roteiro.observado, QStringList{"1"}); // another terminal already sees it
        // The generator stood at 100 and this is the first insert, hence 101.
        QCOMPARE(a.le("SELECT COD FROM TESTE_REGISTRO WHERE NOME = 'DELTA'"), Valor(qint64(101)));
        QVERIFY(j->edtValorPesquisar->isEnabled());
        QCOMPARE(a.cds.estado(), Estado::Navegacao);

        // A failed save: error box after the rollback, logged, the record
        // stays in insert and the window will not close.
        a.roteiro.limpa();
        a.roteiro.transacaoAberta.clear();
        a.roteiro.observado.clear();
        clica(j.get(), "sBtnIncluir");
        // Nothing was typed, so NOME is empty and the save fails on the required field before a
        // row is stored.
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(a.roteiro.textos(), QStringList{"Campo ( NOME DO REGISTRO ) de preenchimento obrigatorio!"});
        QCOMPARE(a.roteiro.mostradas().last().tipo, dialogs::Tipo::Erro);
        QCOMPARE(a.roteiro.transacaoAberta, QList<bool>{false});
        QCOMPARE(a.cds.estado(), Estado::Insercao);
        QVERIFY(j->dbedtNome->hasFocus());
        QVERIFY(!j->close());
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{AB43C2D0-3EC0-4A8C-BFEC-A3129B73F12A}"));
        clica(j.get(), "sBtnCancelar");
        clica(j.get(), "btnAncestralFechar");
        QVERIFY(!j->isVisible());
        QVERIFY(!a.cds.ativo()); // the register window closes its dataset
        // Three original rows plus DELTA. The second insert failed and was then cancelled, so it
        // added nothing.
        QCOMPARE(a.conta(), 4);
    }

    // Closing a register window (Fechar, the window's X, Escape) while a
    // record is being included or edited asks before the typed data is
    // thrown away: "Não" keeps the window, the record and its transaction;
    // "Sim" closes and stores nothing.
    void descarteAoFechar_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("saida");
        // Two modes by three ways out give six rows, such as "inclusao Esc".
        for (const char *modo : {"inclusao", "edicao"})
            for (const char *saida : {"Fechar", "X", "Esc"})
                QTest::addRow("%s %s", modo, saida) << modo << saida;
    }
    void descarteAoFechar()
    {
        QFETCH(QString, modo);
        QFETCH(QString, saida);
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        mostra(*j);
        const bool inclui = modo == QLatin1String("inclusao");
        clica(j.get(), inclui ? "sBtnIncluir" : "sBtnEditar");
        j->dbedtNome->setFocus();
        // While editing, the field already holds ALFA. Selecting it makes the typed text replace
        // the old one, so that ZETA is the exact content in both modes.
        j->dbedtNome->selectAll();
        QTest::keyClicks(j->dbedtNome, "ZETA");
        // Escape is sent to the field and not to the window, as a user would press it, so the key
        // has to find its way from the focused control to the window.
        const auto fecha = [&] {
            if (saida == QLatin1String("Fechar"))
                clica(j.get(), "btnAncestralFechar");
            else if (saida == QLatin1String("X"))
                j->close();
            else
                QTest::keyClick(j->dbedtNome, Qt::Key_Escape);
        };
        a.roteiro.responde(dialogs::Nao);
        fecha();
        QCOMPARE(a.roteiro.textos(), QStringList{TURXfrmAncestralVEK::PerguntaDescarteEdicao});
        QCOMPARE(a.roteiro.mostradas().first().tipo, dialogs::Tipo::Aviso);
        QCOMPARE(a.roteiro.mostradas().first().botoes, dialogs::Sim | dialogs::Nao);
        QCOMPARE(a.roteiro.mostradas().first().padrao, dialogs::Nao); // Enter keeps what was typed
        QVERIFY(j->isVisible());
        QCOMPARE(a.cds.estado(), inclui ? Estado::Insercao : Estado::Edicao);
        QCOMPARE(j->dbedtNome->text(), QStringLiteral("ZETA"));
        QVERIFY(a.dm.TransacaoAtiva());

        // Empties the list so that the comparison after the second attempt sees only its own
        // question, which proves that the window asks again after a refusal.
        a.roteiro.limpa();
        a.roteiro.responde(dialogs::Sim);
        fecha();
        QCOMPARE(a.roteiro.textos(), QStringList{TURXfrmAncestralVEK::PerguntaDescarteEdicao});
        QVERIFY(!j->isVisible());
        // Both counts are needed: the first would catch an edit written over row 1, where the
        // total stays 3, and the second would catch an added record.
        QCOMPARE(a.conta("WHERE NOME = 'ZETA'"), 0);
        QCOMPARE(a.conta(), 3);
    }

    // Nothing typed, nothing asked.
    void fechaSemEdicaoNaoPergunta()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        mostra(*j);
        clica(j.get(), "btnAncestralFechar");
        QVERIFY(!j->isVisible());
        QVERIFY(a.roteiro.textos().isEmpty());
    }

    void exclusaoComMensagem()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        mostra(*j);
        // Two answers for two boxes: the first declines the question, the second dismisses the
        // notice that follows.
        a.roteiro.responde(dialogs::Nao);
        a.roteiro.responde(dialogs::Ok);
        clica(j.get(), "sBtnlExcluirComMensagem");
        QCOMPARE(a.roteiro.textos(),
                 (QStringList{"Confirma a exclusão do registro?", "Exclusão do registro cancelada pelo usuário."}));
        QCOMPARE(a.roteiro.mostradas()[0].titulo, QStringLiteral("Exclusão"));
        QCOMPARE(a.roteiro.mostradas()[0].tipo, dialogs::Tipo::Confirmacao);
        QCOMPARE(a.roteiro.mostradas()[1].titulo, QStringLiteral("Exclusão"));
        QVERIFY(!a.dm.TransacaoAtiva()); // the empty transaction was committed
        QCOMPARE(a.conta(), 3);
        QCOMPARE(a.cds.quantidade(), 3);

        a.roteiro.limpa();
        a.roteiro.transacaoAberta.clear();
        a.roteiro.observa = [&a] { return QString::number(a.conta("WHERE COD = 1")); };
        // No answer is queued this time, and the question counts as accepted.
        clica(j.get(), "sBtnlExcluirComMensagem");
        QCOMPARE(a.roteiro.textos(),
                 (QStringList{"Confirma a exclusão do registro?", "Exclusão do registro efetuada com sucesso."}));
        // The question is asked with the transaction already open, and the success message comes
        // after it has ended. At that second box the other connection counts 0 rows with COD 1, so
        // the end was a commit.
        QCOMPARE(a.roteiro.transacaoAberta, (QList<bool>{true, false}));
        QCOMPARE(a.roteiro.observado.last(), QStringLiteral("0"));
        // The deletion was applied at once and is not left pending. The dataset then stands on the
        // next record, COD 2, which the step below removes from outside.
        QCOMPARE(a.cds.quantidadeAlteracoes(), 0);
        QCOMPARE(a.cds.valor("COD"), Valor(qint64(2)));

        // A row another terminal removed first: the error box comes after the rollback.
        {
            // The dataset still holds COD 2 in memory after this commit. Its own delete then finds
            // no row in the table, which must be reported as an error and not pass for a success.
            auto t = a.outro->iniciaTransacao();
            a.outro->executaDireto("DELETE FROM TESTE_REGISTRO WHERE COD = 2", *t);
            t->commit();
        }
        a.roteiro.limpa();
        a.roteiro.transacaoAberta.clear();
        a.roteiro.observa = {};
        clica(j.get(), "sBtnlExcluirComMensagem");
        QCOMPARE(a.roteiro.textos(), (QStringList{"Confirma a exclusão do registro?",
                                                  "Registro não encontrado ou alterado por outro usuário."}));
        QCOMPARE(a.roteiro.mostradas().last().tipo, dialogs::Tipo::Erro);
        QCOMPARE(a.roteiro.transacaoAberta, (QList<bool>{true, false}));
    }

    void exportacao()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        const QString arquivo = a.programa.pasta() + QStringLiteral("/cdsTesteRegistro.txt");
        // A file left over from before would make the check that a refused export writes nothing
        // meaningless.
        QFile::remove(arquivo);
        a.cds.edita();
        j->ExportaTabela(j->dsAncestral);
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QCOMPARE(a.roteiro.mostradas()[0].texto,
                 QStringLiteral("Para exportar a tabela é necessário terminar a manutenção dos dados antes."));
        QCOMPARE(a.roteiro.mostradas()[0].titulo, QStringLiteral("Falha na Exportação"));
        QCOMPARE(a.roteiro.mostradas()[0].tipo, dialogs::Tipo::Erro);
        QVERIFY(!QFile::exists(arquivo));
        // The record is still being edited after the refused export. The new name has an accented
        // letter and the separator itself, to test encoding and quoting in the file.
        a.cds.defineValor("NOME", "ÁGUA; FRIA");
        a.cds.grava();
        a.cds.aplicaAtualizacoes();
        j->AtualizaEstado();

        j->actAncestralExportar->trigger();
        QCOMPARE(a.roteiro.mostradas().size(), 2);
        QCOMPARE(a.roteiro.mostradas()[1].texto, QStringLiteral("Tabela exportada com sucesso!"));
        QCOMPARE(a.roteiro.mostradas()[1].titulo, QStringLiteral("Finalização da Exportação"));
        QCOMPARE(a.roteiro.mostradas()[1].tipo, dialogs::Tipo::Informacao);
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first line holds the field names, each value is followed by a semicolon, and lines
        // end in CR LF. A text containing the separator is quoted, nulls are empty, 1.5 is written
        // with a decimal comma and 10 without decimals. The accented letter is the single byte C1,
        // as in Latin-1, not UTF-8. The escape ends there because G is not a hexadecimal digit.
        QCOMPARE(f.readAll(), QByteArray("COD;NOME;SIGLA;VALOR;\r\n"
                                         "1;\"\xC1GUA; FRIA\";ALF;1,5;\r\n"
                                         "2;BETA;;;\r\n"
                                         "3;GAMA;GAM;10;\r\n"));
    }

    void pesquisa()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        mostra(*j);
        QCOMPARE(j->cbbCampoPesquisa->count(), 2);
        QCOMPARE(j->cbbCampoPesquisa->itemText(0), QStringLiteral("NOME DO REGISTRO"));
        QCOMPARE(j->cbbCampoPesquisa->itemText(1), QStringLiteral("SIGLA"));
        QVERIFY(j->tmr1->isActive());
        QCOMPARE(j->tmr1->interval(), 100);

        const QColor normal = QApplication::palette(j->edtValorPesquisar).color(QPalette::Base);
        j->edtValorPesquisar->setFocus();
        // Typed in lower case, stored in capitals. GA matches the start of GAMA, so the dataset
        // moves to COD 3 and the bound field follows it.
        QTest::keyClicks(j->edtValorPesquisar, "ga");
        QCOMPARE(j->edtValorPesquisar->text(), QStringLiteral("GA"));
        QCOMPARE(a.cds.valor("COD"), Valor(qint64(3)));
        QCOMPARE(j->edtValorPesquisar->palette().color(QPalette::Text), QColor(Qt::blue));
        QCOMPARE(j->dbedtNome->text(), QStringLiteral("GAMA"));
        // GAX matches nothing. The colours signal the miss and the dataset stays on the last
        // match, so the user does not lose the place.
        QTest::keyClicks(j->edtValorPesquisar, "x");
        QCOMPARE(j->edtValorPesquisar->palette().color(QPalette::Base), QColor(Qt::red));
        QCOMPARE(j->edtValorPesquisar->palette().color(QPalette::Text), QColor(Qt::yellow));
        QCOMPARE(a.cds.valor("COD"), Valor(qint64(3)));
        // Three key presses remove the three letters of GAX. An empty search restores the normal
        // colours and leaves the dataset where it is.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(j->edtValorPesquisar, Qt::Key_Backspace);
        QCOMPARE(j->edtValorPesquisar->palette().color(QPalette::Base), normal);
        QCOMPARE(j->edtValorPesquisar->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(a.cds.valor("COD"), Valor(qint64(3)));

        // The search now runs on SIGLA, so AL finds ALF in record 1; on NOME it would find the
        // same record through ALFA.
        j->cbbCampoPesquisa->setCurrentIndex(1);
        QTest::keyClicks(j->edtValorPesquisar, "al");
        QCOMPARE(a.cds.valor("COD"), Valor(qint64(1)));

        // No records: the timer switches the search off.
        a.cds.defineFiltro([](const dataset::Registro &) { return false; });
        a.cds.defineFiltrado(true);
        // The handler is called directly, which spares the test a wait for the 100 ms timer.
        j->tmr1Timer();
        QVERIFY(!j->edtValorPesquisar->isEnabled());
        QVERIFY(j->actAncestralAjuda->isEnabled());
    }

    // No field with Tag 1: the list is empty, the search still enabled.
    void pesquisaSemCampos()
    {
        Ambiente a;
        // Declaring a field again replaces its settings, so both fields lose their tag before the
        // window builds its search list.
        a.cds.declara({.nome = "NOME", .rotulo = "NOME DO REGISTRO"});
        a.cds.declara({.nome = "SIGLA"});
        auto j = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds);
        mostra(*j);
        QCOMPARE(j->cbbCampoPesquisa->count(), 0);
        QVERIFY(j->cbbCampoPesquisa->isEnabled());
        QVERIFY(j->edtValorPesquisar->isEnabled());
    }

    void atualizar()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmBase>(&a.cds);
        a.cds.vaiPara(1);
        a.cds.edita();
        a.cds.defineValor("NOME", "BETA 2");
        a.cds.grava();
        try {
            // The change to BETA is posted but not applied, and a refresh would throw it away, so
            // it must be refused with an error.
            j->actdbAncestralAtualizarExecute();
            QFAIL("atualizou com alterações pendentes");
        } catch (const dataset::Erro &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("É necessário aplicar as alterações antes de efetuar esta operação"));
        }
        a.cds.aplicaAtualizacoes();
        {
            auto t = a.outro->iniciaTransacao();
            // COD 0 sorts before the other rows, so BETA moves from index 1 to index 2. A refresh
            // that restored the position by index would land on ALFA; the check on NOME below
            // catches that.
            a.outro->executaDireto("INSERT INTO TESTE_REGISTRO (COD, NOME) VALUES (0, 'ZERO')", *t);
            t->commit();
        }
        j->actdbAncestralAtualizarExecute();
        QCOMPARE(a.cds.quantidade(), 4);
        QCOMPARE(a.cds.valor("NOME"), Valor("BETA 2")); // back on the same record
    }

    // F1 reaches the newest register window alive, with the focused control.
    void ajuda()
    {
        Ambiente a;
        QStringList pedidos;
        // The handler keeps a reference to a local list, so it must be removed before this test
        // ends.
        TURXfrmAncestralVEK::DefineExibidorAjuda(
            [&pedidos](const QString &janela, const QString &controle) { pedidos << janela + "/" + controle; });
        auto antiga = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds, QStringLiteral("frmAntiga"));
        // The second window gets its own dataset on the same provider and query, so the two
        // windows do not share a current record.
        ConjuntoDados outro(QStringLiteral("cdsOutro"));
        outro.defineProvedor(a.cds.provedor());
        outro.defineSql(a.cds.sql());
        auto nova = TURXfrmAncestral::Cria<TfrmVEK>(&outro, QStringLiteral("frmNova"));
        mostra(*nova);
        nova->dbedtSigla->setFocus();
        QTest::keyClick(nova->dbedtSigla, Qt::Key_F1);
        QCOMPARE(pedidos, QStringList{"frmNova/dbedtSigla"});
        // The help button takes no focus: the field stays the subject.
        QCOMPARE(nova->btnAncestralAjuda->focusPolicy(), Qt::NoFocus);

        // With the newest window destroyed, the request goes to the one before it. That window was
        // never shown and has no focused control, so the name after the slash is empty.
        nova.reset();
        TURXfrmAncestralVEK::SolicitaAjuda();
        QCOMPARE(pedidos.last(), QStringLiteral("frmAntiga/"));
        antiga.reset();
        TURXfrmAncestralVEK::SolicitaAjuda(); // no window left: nothing happens
        QCOMPARE(pedidos.size(), 2);

        // Here a window exists but no handler does, the opposite of the case above, and the user
        // gets a notice instead of silence.
        TURXfrmAncestralVEK::DefineExibidorAjuda({});
        auto terceira = TURXfrmAncestral::Cria<TfrmVEK>(&a.cds, QStringLiteral("frmTerceira"));
        TURXfrmAncestralVEK::SolicitaAjuda();
        QCOMPARE(a.roteiro.textos(), QStringList{"Não há ajuda disponível para este campo."});
    }
};

// Needed after the class because Q_OBJECT is used inside a source file, whose generated code must
// be included here.
QTEST_MAIN(TestAncestral)
#include "test_ancestral.moc"
