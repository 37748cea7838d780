/*
 * Builds the product window over the product and group data sets and moves it between browsing and
 * editing. Including or editing a record enables the two inputs and disables the grid; cancelling
 * or completing a save does the reverse. A save first asks TProdutosRN for a verdict, then
 * validates the fields, then runs the base class save, and at the end reloads the set and returns
 * to the saved product. The group list is opened in FormCreate and stays open until the window is
 * destroyed.
 */
#include "VEKProdutos.h"
#include "registers/VEKProdutosRN.h"
#include "registers/VEKdmGruposProdutos.h"
#include "registers/VEKdmProdutos.h"
#include "platform/dialogs/Dialogos.h"
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;

namespace {

// Called from the constructor's initializer list, so a missing module ends construction with an
// exception before this class builds its own widgets, and m_produtos always refers to a real
// module.
TdmProdutos &produtosDe(TdmProdutos *produtos)
{
    if (TdmProdutos *p = produtos ? produtos : dmProdutos())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados de produtos não criado."));
}

// Unlike the products, the groups may be missing: the result is then null, and the handlers and
// the destructor test for it before they touch the set.
ConjuntoDados *gruposDe(TdmGruposProdutos *grupos)
{
    TdmGruposProdutos *g = grupos ? grupos : dmGruposProdutos();
    return g ? &g->cdsGrupos_Produtos : nullptr;
}

} // namespace

TfrmProdutos::TfrmProdutos(TdmProdutos *produtos, TdmGruposProdutos *grupos, QWidget *parent)
    : TURXfrmAncestralVEK(parent), m_produtos(produtosDe(produtos))
{
    setObjectName(QStringLiteral("frmProdutos"));
    setWindowTitle(QStringLiteral("..: Cadastro de Produtos"));
    setProperty("HelpContext", 241);

    dsLkpGrupos = new dataset::FonteDados(this);
    dsLkpGrupos->setObjectName(QStringLiteral("dsLkpGrupos"));
    // A data set already attached to the source is kept; the module's own set is only the default.
    if (!dsAncestral->conjunto())
        dsAncestral->defineConjunto(&m_produtos.cdsProdutos);
    if (!dsLkpGrupos->conjunto())
        dsLkpGrupos->defineConjunto(gruposDe(grupos));

    auto *layout = new QVBoxLayout(AreaCliente());
    auto *campos = new QFormLayout;
    dblkcbxCOD_GRUPO = new QComboBox(AreaCliente());
    dblkcbxCOD_GRUPO->setObjectName(QStringLiteral("dblkcbxCOD_GRUPO"));
    dblkcbxCOD_GRUPO->setProperty("HelpContext", 250);
    new dataset::VinculoComboConsulta(dblkcbxCOD_GRUPO, dsAncestral, QStringLiteral("COD_GRUPO"), dsLkpGrupos->conjunto(),
                                      QStringLiteral("COD_GRUPO"), QStringLiteral("DESC_GRUPO"));
    // After the binding has written the chosen group: its name goes with it.
    connect(dblkcbxCOD_GRUPO, &QComboBox::activated, this, [this] {
        Executa([this] {
            // Outside an edit there is no open record to receive the group's name, so the choice
            // writes nothing.
            if (Conjunto()->emEdicao() && dsLkpGrupos->conjunto())
                TProdutosRN(&m_produtos).PreencheDescricaoGrupo(*dsLkpGrupos->conjunto());
        });
    });
    campos->addRow(new QLabel(QStringLiteral("Grupos:."), AreaCliente()), dblkcbxCOD_GRUPO);

    dbeDescricao_Produto = new QLineEdit(AreaCliente());
    dbeDescricao_Produto->setObjectName(QStringLiteral("dbeDescricao_Produto"));
    dbeDescricao_Produto->setProperty("HelpContext", 250);
    dataset::defineCaixa(dbeDescricao_Produto, dataset::Caixa::Maiusculas);
    new dataset::VinculoEdicao(dbeDescricao_Produto, dsAncestral, QStringLiteral("DESC_PRODUTO"));
    campos->addRow(new QLabel(QStringLiteral("Descrição do Produto:."), AreaCliente()), dbeDescricao_Produto);
    layout->addLayout(campos);

    DBGrid1 = new QTableView(AreaCliente());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *grade = new dataset::VinculoGrade(DBGrid1, dsAncestral,
                                            {{QStringLiteral("DESC_GRUPO"), QStringLiteral("GRUPOS"), {}, false},
                                             {QStringLiteral("DESC_PRODUTO"), QStringLiteral("DESCRIÇÃO DO PRODUTO"), {}, false}});
    grade->defineColunaPrincipal(QStringLiteral("DESC_PRODUTO"));
    layout->addWidget(DBGrid1, 1);

    connect(actAncestralAjuda, &QAction::triggered, this, [] { SolicitaAjuda(); });
}

TfrmProdutos::~TfrmProdutos()
{
    // The set belongs to the data module, so it is closed here and not deleted.
    if (ConjuntoDados *grupos = dsLkpGrupos->conjunto())
        grupos->fecha();
}

void TfrmProdutos::habilitaEdicoes(bool habilita)
{
    dblkcbxCOD_GRUPO->setEnabled(habilita);
    dbeDescricao_Produto->setEnabled(habilita);
}

void TfrmProdutos::FormCreate()
{
    // A list that is already open is left alone.
    if (ConjuntoDados *grupos = dsLkpGrupos->conjunto(); grupos && !grupos->ativo())
        grupos->abre();
    TURXfrmAncestralVEK::FormCreate();
}

void TfrmProdutos::FormShow()
{
    TURXfrmAncestralVEK::FormShow();
    // Comes after the base handler, so the inputs end up disabled whatever that handler did with
    // them.
    habilitaEdicoes(false);
    pnlBaseBotosAncestralVEK->setFocus();
}

void TfrmProdutos::actdbAncestralIncluirExecute()
{
    // The grid is disabled before the record opens, so the user cannot move to another row in the
    // middle of the edit.
    DBGrid1->setEnabled(false);
    habilitaEdicoes(true);
    TURXfrmAncestralVEK::actdbAncestralIncluirExecute();
    // Must follow habilitaEdicoes(true): Qt gives no focus to a disabled widget.
    dblkcbxCOD_GRUPO->setFocus();
}

void TfrmProdutos::actdbAncestralEditarExecute()
{
    habilitaEdicoes(true);
    DBGrid1->setEnabled(false);
    TURXfrmAncestralVEK::actdbAncestralEditarExecute();
}

void TfrmProdutos::actdbAncestralCancelarExecute()
{
    habilitaEdicoes(false);
    DBGrid1->setEnabled(true);
    TURXfrmAncestralVEK::actdbAncestralCancelarExecute();
}

void TfrmProdutos::actdbAncestralGravarExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    c->atualizaRegistro(); // what is still being typed counts
    TProdutosRN rn(&m_produtos);
    switch (rn.VerificaGravacao()) {
    case TProdutosRN::Verificacao::SemAlteracao:
        dialogs::MessageDlg(QStringLiteral("Não houve alteração no produto. A operação será CANCELADA!"),
                            dialogs::Tipo::Informacao, dialogs::Ok);
        // Takes the full cancel path, so the inputs are locked and the grid is enabled just as
        // when the user cancels.
        actdbAncestralCancelarExecute();
        return;
    case TProdutosRN::Verificacao::Duplicado:
        dialogs::MessageDlg(QStringLiteral("Já existe um produto cadastrado neste grupo com esta descrição."),
                            dialogs::Tipo::Erro, dialogs::Ok);
        return;
    case TProdutosRN::Verificacao::Pronto:
        break;
    }
    // Returns nothing that is tested here, so it can hold back the save below only by throwing.
    rn.ValidaCamposProduto();
    TURXfrmAncestralVEK::actdbAncestralGravarExecute();
    // The base save returns no result, so success is read from the set: it must be browsing with
    // no change pending. A row that was posted but not applied gives Navegacao with 1 change,
    // which still counts as a failure.
    if (c->estado() != Estado::Navegacao || c->quantidadeAlteracoes() != 0)
        return; // the save failed: its message is shown and the record stays in edit
    habilitaEdicoes(false);
    // Read before the set is closed, because the current row is lost then. The reload may place
    // the product at another position, so it is found again by its code.
    const QVariant codigo = c->valor(QStringLiteral("COD_PRODUTO")).paraVariant();
    c->fecha();
    c->abre();
    c->localiza(QStringLiteral("COD_PRODUTO"), db::Valor::deVariant(codigo));
    DBGrid1->setEnabled(true);
}

void TfrmProdutos::actdbAncestralExcluirComMensagemExecute()
{
    TURXfrmAncestralVEK::actdbAncestralExcluirComMensagemExecute();
    // Runs whether the deletion was carried out or declined, as the base handler reports neither.
    DBGrid1->setEnabled(true);
}
