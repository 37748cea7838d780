/*
 * Exercises the product register against a real test database: its dataset, the checks made before
 * a save, direct insert and delete, group filtering and the restore of a saved packet. Each test
 * builds its own Ambiente, which registers the data modules globally and loads three known
 * products, so no test depends on rows left by another. Edits go through cdsProdutos and reach the
 * database only when its updates are applied; results are then read back with separate SQL, so the
 * dataset's view and the stored rows are checked independently.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/BackupTabelas.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/packet/Pacote.h"
#include "registers/VEKProdutosRN.h"
#include "registers/VEKdmProdutos.h"
#include <QFile>
#include <QTest>

// Valor and Verificacao are used as columns of a data-driven test, which stores them in QVariant.
// The declarations must stand at global scope, outside the anonymous namespace, and before their
// first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(vek::db::Valor)
Q_DECLARE_METATYPE(TProdutosRN::Verificacao)

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;
using db::Valor;
using Verificacao = TProdutosRN::Verificacao;

namespace {

// A fresh program folder with three products: 1 and 2 in group 12, 3 in group 1.
struct Ambiente {
    // Declaration order matters: members are built top to bottom and destroyed in reverse.
    // produtos takes the address of dm and dados takes programa, so both must come after what they
    // use.
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    TdmProdutos produtos{&dm};
    DadosTeste dados{programa};

    Ambiente()
    {
        // The modules are registered before any test code runs because TProdutosRN is created
        // without arguments and works on the registered product module.
        defineDmPrincipal(&dm);
        defineDmProdutos(&produtos);
        insere(12, 1, "LEITE PASTEURIZADO", "LEITE E LATICÍNIOS");
        insere(12, 2, "QUEIJO MINAS", "LEITE E LATICÍNIOS");
        insere(1, 3, "MILHO EM ESPIGA", "PRODUTOS AGRÍCOLAS");
        // The rows above carry hand-written codes, which leave the generator untouched. Setting it
        // to 3 makes the next generated code 4, the value verificaGravacao expects.
        dados.executa("SET GENERATOR GEN_PRODUTO TO 3");
    }
    // The body runs before the members are destroyed, so the global pointers are cleared while
    // both modules still exist. Without this they would dangle into the next test.
    ~Ambiente()
    {
        defineDmProdutos(nullptr);
        defineDmPrincipal(nullptr);
    }
    void insere(int grupo, int codigo, const QString &descricao, const QString &descGrupo)
    {
        dados.executa("INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) "
                      "VALUES (:G, :C, :D, :DG)",
                      {{"G", grupo}, {"C", codigo}, {"D", descricao}, {"DG", descGrupo}});
    }
    // Reads the stored row, not the dataset, as "group/description", for example "12/QUEIJO
    // MINAS". A missing code gives a null string, so comparing with QString() proves that the
    // product is absent.
    QString produto(int codigo)
    {
        const Valor v = dados.valor("SELECT COD_GRUPO || '/' || DESC_PRODUTO FROM PRODUTOS WHERE COD_PRODUTO = :C",
                                    {{"C", codigo}});
        return v.ehNulo() ? QString() : v.texto();
    }
    ConjuntoDados &cds() { return produtos.cdsProdutos; }
    // Moves the dataset's cursor to the product and returns whether it was found; the edits that
    // follow act on that row.
    bool posiciona(int codigo) { return cds().localiza(QStringLiteral("COD_PRODUTO"), Valor(qint64(codigo))); }
};

TProduto produto(int grupo, int codigo, const QString &descricao, const QString &descGrupo = QString())
{
    TProduto p;
    p.setCodGrupo(grupo);
    p.setCodProduto(codigo);
    p.setDescProduto(descricao);
    p.setDescGrupo(descGrupo);
    return p;
}

} // namespace

class TestProdutos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // A change of cdsProdutos the database refuses goes to the standard
    // reconcile dialog; its answer decides: Abortar keeps the change (the
    // error goes on), Cancelar undoes it. Nothing is written.
    void erroAoGravarVaiAoDialogo_data()
    {
        QTest::addColumn<int>("resposta");
        QTest::newRow("abortar") << int(dialogs::Abortar);
        QTest::newRow("cancelar") << int(dialogs::Cancelar);
    }
    // The conflict is staged in a fixed order: edit locally, remove the row with direct SQL, queue
    // the dialog answer, then apply. The update finds no row to change, which raises the dialog.
    void erroAoGravarVaiAoDialogo()
    {
        QFETCH(int, resposta);
        Ambiente a;
        a.cds().abre();
        QVERIFY(a.posiciona(2));
        a.cds().edita();
        a.cds().defineValor("DESC_PRODUTO", "QUEIJO PRATO");
        // Posts the edit to the dataset's pending changes only; nothing is sent to the database
        // until aplicaAtualizacoes.
        a.cds().grava();
        a.dados.executa("DELETE FROM PRODUTOS WHERE COD_PRODUTO = 2"); // gone under us
        // The answer must be queued before the apply, since the dialog is raised from inside that
        // call.
        a.roteiro.responde(dialogs::Botao(resposta));
        if (resposta == dialogs::Abortar) {
            QVERIFY_THROWS_EXCEPTION(std::exception, a.cds().aplicaAtualizacoes());
            QCOMPARE(a.cds().quantidadeAlteracoes(), 1);
        } else {
            a.cds().aplicaAtualizacoes();
            QCOMPARE(a.cds().quantidadeAlteracoes(), 0);
            QVERIFY(a.posiciona(2));
            // Cancelling restores the old description in the dataset, although the row itself no
            // longer exists in the database.
            QCOMPARE(a.cds().valor("DESC_PRODUTO").texto(), QStringLiteral("QUEIJO MINAS"));
        }
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        const auto &m = a.roteiro.mostradas()[0];
        QCOMPARE(m.tipo, dialogs::Tipo::Erro);
        QCOMPARE(m.botoes, dialogs::Botoes(dialogs::Abortar | dialogs::Cancelar));
        QVERIFY2(m.texto.startsWith("Erro ao alterar o registro (PRODUTOS):"), qPrintable(m.texto));
        QCOMPARE(a.produto(2), QString());
    }

    void declaracao()
    {
        Ambiente a;
        a.cds().abre();
        QCOMPARE(a.cds().quantidade(), 3);
        // Ordered by group name, then description.
        QCOMPARE(a.cds().valor("DESC_PRODUTO").texto(), QStringLiteral("LEITE PASTEURIZADO"));
        a.cds().ultimo();
        QCOMPARE(a.cds().valor("DESC_PRODUTO").texto(), QStringLiteral("MILHO EM ESPIGA"));
        // Collects the fields whose tag is 1, in field order, so both the set of marked fields and
        // their sequence are fixed by the comparison.
        QStringList pesquisa;
        for (const dataset::Campo *c : a.cds().campos())
            if (c->tag == 1)
                pesquisa << c->nome();
        QCOMPARE(pesquisa, (QStringList{"DESC_PRODUTO", "DESC_GRUPO"}));
        QCOMPARE(a.cds().campo("COD_PRODUTO").rotulo, QStringLiteral("CÓDIGO PRODUTO"));
        QCOMPARE(a.cds().campo("DESC_PRODUTO").rotulo, QStringLiteral("DESCRIÇÃO DO PRODUTO"));
        a.produtos.cdsOrigem_Produto_Servico.abre();
        QCOMPARE(a.produtos.cdsOrigem_Produto_Servico.campo("DESC_ORIGEM").rotulo, QStringLiteral("DESCRIÇÃO ORIGEM"));
    }

    // The checks of a save, each on a fresh copy of the three products.
    void verificaGravacao_data()
    {
        QTest::addColumn<int>("codigo"); // 0: a new product
        QTest::addColumn<Valor>("grupo");
        QTest::addColumn<Valor>("descricao");
        QTest::addColumn<Verificacao>("esperado");
        QTest::newRow("inclusão vazia") << 0 << Valor() << Valor() << Verificacao::SemAlteracao;
        QTest::newRow("edição sem mudança") << 1 << Valor(12) << Valor("LEITE PASTEURIZADO") << Verificacao::SemAlteracao;
        QTest::newRow("renomeia para outro do grupo") << 1 << Valor(12) << Valor("QUEIJO MINAS") << Verificacao::Duplicado;
        // Product 3 takes the group and description that product 1 already holds. Uniqueness is on
        // the pair, so the same description in group 1 passes in the next row.
        QTest::newRow("muda para grupo com a descrição") << 3 << Valor(12) << Valor("LEITE PASTEURIZADO")
                                                         << Verificacao::Duplicado;
        QTest::newRow("mesma descrição em outro grupo") << 1 << Valor(1) << Valor("LEITE PASTEURIZADO")
                                                        << Verificacao::Pronto;
        QTest::newRow("inclusão repetida no grupo") << 0 << Valor(1) << Valor("MILHO EM ESPIGA") << Verificacao::Duplicado;
        QTest::newRow("inclusão em outro grupo") << 0 << Valor(12) << Valor("MILHO EM ESPIGA") << Verificacao::Pronto;
    }
    void verificaGravacao()
    {
        QFETCH(int, codigo);
        QFETCH(Valor, grupo);
        QFETCH(Valor, descricao);
        QFETCH(Verificacao, esperado);
        Ambiente a;
        a.cds().abre();
        if (codigo) {
            QVERIFY(a.posiciona(codigo));
            a.cds().edita();
        } else {
            a.cds().anexa();
        }
        a.cds().defineValor("COD_GRUPO", grupo);
        a.cds().defineValor("DESC_PRODUTO", descricao);
        TProdutosRN rn;
        // Must run before the code is inspected, because this call is what assigns it. With the
        // generator at 3, an accepted or duplicate inclusion gets 4.
        QCOMPARE(rn.VerificaGravacao(), esperado);
        // A code is made for a new row once the save goes past "no change",
        // and an existing code is kept.
        if (esperado != Verificacao::SemAlteracao)
            QCOMPARE(a.cds().valor("COD_PRODUTO"), Valor(qint64(codigo ? codigo : 4)));
        else if (!codigo)
            QVERIFY(a.cds().valor("COD_PRODUTO").ehNulo());
    }

    // Required fields end the save with the main module's message.
    void camposObrigatorios()
    {
        Ambiente a;
        a.cds().abre();
        a.cds().anexa();
        a.cds().defineValor("COD_GRUPO", 12);
        TProdutosRN rn;
        // Fills the code first, so the description is the only required field still missing and
        // the message can be matched exactly.
        rn.GeraCodigoProduto();
        try {
            rn.ValidaCamposProduto();
            QFAIL("descrição vazia aceita");
        } catch (const ECampoObrigatorio &e) {
            QCOMPARE(e.mensagem(), QStringLiteral("\n\rCampo (DESCRIÇÃO DO PRODUTO) de preenchimento obrigatorio"));
        }
        a.cds().defineValor("DESC_PRODUTO", "MANTEIGA");
        // DESC_GRUPO is still unset here, so a missing group name does not block the save.
        QVERIFY(rn.ValidaCamposProduto());
    }

    void descricaoDoGrupo()
    {
        Ambiente a;
        ConjuntoDados grupos;
        grupos.defineProvedor(a.dm.Provedor());
        grupos.defineSql("SELECT COD_GRUPO, DESC_GRUPO FROM GRUPOS_PRODUTOS");
        grupos.abre();
        a.cds().abre();
        a.cds().anexa();
        TProdutosRN rn;
        a.cds().defineValor("COD_GRUPO", 12);
        rn.PreencheDescricaoGrupo(grupos);
        QCOMPARE(a.cds().valor("DESC_GRUPO").texto(), QStringLiteral("LEITE E LATICÍNIOS"));
        // An unknown group must clear the name filled in by the previous call; otherwise the
        // product would keep the description of group 12.
        a.cds().defineValor("COD_GRUPO", 9999);
        rn.PreencheDescricaoGrupo(grupos);
        QVERIFY(a.cds().valor("DESC_GRUPO").ehNulo());
    }

    void filtraProdutosGrupo()
    {
        Ambiente a;
        a.produtos.FiltraProdutosGrupo("12");
        QCOMPARE(a.produtos.cdsLkpProdutos.quantidade(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(a.produtos.cdsLkpProdutos.valorEm(i, a.produtos.cdsLkpProdutos.campo("COD_GRUPO")), Valor(qint64(12)));
        QCOMPARE(a.produtos.cdsLkpProdutos.posicao(), 0);
        // The group arrives as text: surrounding spaces are ignored, and an empty text below gives
        // an empty list rather than all products.
        a.produtos.FiltraProdutosGrupo(" 1 ");
        QCOMPARE(a.produtos.cdsLkpProdutos.quantidade(), 1);
        a.produtos.FiltraProdutosGrupo("");
        QCOMPARE(a.produtos.cdsLkpProdutos.quantidade(), 0);
    }

    void existeEExclui()
    {
        Ambiente a;
        QVERIFY(a.produtos.ExisteProduto(12, "QUEIJO MINAS"));
        QVERIFY(!a.produtos.ExisteProduto(1, "QUEIJO MINAS"));
        // The description is left blank, so the deletion cannot depend on it. The result tells
        // whether a row was removed, hence false on the second call.
        QVERIFY(a.produtos.ExcluiProduto(produto(12, 2, "")));
        QVERIFY(!a.produtos.ExisteProduto(12, "QUEIJO MINAS"));
        QVERIFY(!a.produtos.ExcluiProduto(produto(12, 2, ""))); // nothing went
    }

    // Inserting under a taken code replaces that product; an insert that the
    // database refuses leaves the product that held the code in place.
    void insereSubstituiOuNada()
    {
        Ambiente a;
        // Code 2 belongs to a product of group 12, yet the new one is in group 1: the code alone
        // decides which product is replaced.
        QVERIFY(a.produtos.InsereProduto(produto(1, 2, "SOJA", "PRODUTOS AGRÍCOLAS")));
        QCOMPARE(a.produto(2), QStringLiteral("1/SOJA"));

        // The description has 81 characters, so the insert fails after the old product 3 was due
        // to give way. The failure comes back as false and is logged, not thrown.
        QVERIFY(!a.produtos.InsereProduto(produto(1, 3, QString(81, QLatin1Char('X')))));
        QCOMPARE(a.produto(3), QStringLiteral("1/MILHO EM ESPIGA"));
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{9E4A2F61-7B3C-4D85-A1F0-6C2E8B5D3A47}"));

        // Inside an open unit of work the pair joins it.
        a.dm.IniciaTransacao();
        QVERIFY(a.produtos.InsereProduto(produto(5, 1, "CAFÉ EM GRÃO")));
        // Undoing the outer transaction must bring product 1 back, which would be impossible had
        // InsereProduto committed on its own.
        a.dm.CancelaTransacao();
        QCOMPARE(a.produto(1), QStringLiteral("12/LEITE PASTEURIZADO"));
    }

    // Restore: rows already registered (same group and description) are
    // skipped, a row whose code another product holds replaces it, new rows
    // go in; the generator then moves past the highest code, so a product
    // included afterwards gets a free code.
    void restauraEIncluiDepois()
    {
        Ambiente a;
        packet::Pacote p;
        p.tabela = "PRODUTOS";
        p.colunas = {{"COD_GRUPO", db::Tipo::Integer, 4, 0, false},
                     {"COD_PRODUTO", db::Tipo::Integer, 4, 0, false},
                     {"DESC_PRODUTO", db::Tipo::VarChar, 80, 0, false},
                     {"DESC_GRUPO", db::Tipo::VarChar, 80, 0, true}};
        // Traced against the three starting products: the first row repeats product 2 under code
        // 40 and is skipped, the second takes over code 3, and the third is new. That leaves 3 + 1
        // = 4 rows.
        p.linhas = {{Valor(qint64(12)), Valor(qint64(40)), Valor("QUEIJO MINAS"), Valor("LEITE E LATICÍNIOS")},
                    {Valor(qint64(5)), Valor(qint64(3)), Valor("CAFÉ TORRADO"), Valor("CAFÉ")},
                    {Valor(qint64(5)), Valor(qint64(250)), Valor("CAFÉ EM GRÃO"), Valor()}};
        const QString arquivo = a.programa.pasta() + "/Produtos.xml";
        p.grava(arquivo);

        // Through the backup's registration, as a restore of an archive does.
        const auto tabela = backup::TabelaRegistrada("Produtos");
        QVERIFY(tabela);
        QCOMPARE(tabela->exporta().quantidade(), 3);
        QVERIFY(tabela->restaura(arquivo));
        QCOMPARE(a.produto(40), QString());                        // already registered as 2
        QCOMPARE(a.produto(2), QStringLiteral("12/QUEIJO MINAS"));
        QCOMPARE(a.produto(3), QStringLiteral("5/CAFÉ TORRADO"));   // replaced
        QCOMPARE(a.produto(250), QStringLiteral("5/CAFÉ EM GRÃO"));
        QCOMPARE(a.dados.conta("PRODUTOS"), qint64(4));

        a.cds().abre();
        a.cds().anexa();
        a.cds().defineValor("COD_GRUPO", 1);
        a.cds().defineValor("DESC_PRODUTO", "FEIJÃO");
        TProdutosRN rn;
        QCOMPARE(rn.VerificaGravacao(), Verificacao::Pronto);
        // The highest restored code is 250, so the generator continues with 251.
        QCOMPARE(a.cds().valor("COD_PRODUTO"), Valor(qint64(251)));
        a.cds().grava();
        a.cds().aplicaAtualizacoes();
        QCOMPARE(a.produto(251), QStringLiteral("1/FEIJÃO"));

        // The generator never moves back.
        a.dados.executa("SET GENERATOR GEN_PRODUTO TO 900");
        a.produtos.AjustaGeradorProduto();
        // GEN_ID with a step of 0 reads the generator without advancing it. The highest code is
        // 251, below 900, so the adjustment must leave it alone.
        QCOMPARE(a.dados.valor("SELECT GEN_ID(GEN_PRODUTO, 0) FROM RDB$DATABASE"), Valor(qint64(900)));
    }

    // A row that cannot be written does not stop the others; the restore
    // then reports the failure. A damaged packet is refused as a whole.
    void restauraComFalha()
    {
        Ambiente a;
        packet::Pacote p;
        // DESC_PRODUTO is declared here with 200 characters, so the packet can carry the
        // 81-character text and the refusal comes from the database, not from the packet.
        p.colunas = {{"COD_GRUPO", db::Tipo::Integer, 4, 0, false},
                     {"COD_PRODUTO", db::Tipo::Integer, 4, 0, false},
                     {"DESC_PRODUTO", db::Tipo::VarChar, 200, 0, false},
                     {"DESC_GRUPO", db::Tipo::VarChar, 80, 0, true}};
        p.linhas = {{Valor(qint64(5)), Valor(qint64(60)), Valor(QString(81, QLatin1Char('Y'))), Valor()},
                    {Valor(qint64(5)), Valor(qint64(61)), Valor("CAFÉ MOÍDO"), Valor("CAFÉ")}};
        const QString arquivo = a.programa.pasta() + "/Produtos.xml";
        p.grava(arquivo);
        QVERIFY(!a.produtos.RestauraProdutos(arquivo));
        QCOMPARE(a.produto(61), QStringLiteral("5/CAFÉ MOÍDO"));
        // Only the row that was written counts: code 61 sets the generator even though the restore
        // as a whole returned false.
        QCOMPARE(a.dados.valor("SELECT GEN_ID(GEN_PRODUTO, 0) FROM RDB$DATABASE"), Valor(qint64(61)));

        QFile f(arquivo);
        // ReadWrite keeps the existing content, so the resize cuts just the last three bytes. The
        // incomplete packet then raises ErroPacote instead of returning false.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.resize(f.size() - 3);
        f.close();
        QVERIFY_THROWS_EXCEPTION(packet::ErroPacote, a.produtos.RestauraProdutos(arquivo));
    }
};

// Supplies main and runs the private slots. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file rather than a header.
QTEST_MAIN(TestProdutos)
#include "test_produtos.moc"
