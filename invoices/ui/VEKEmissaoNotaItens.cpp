// The invoice window's items and taxes: the item editor and grid
// ("Dados Produtos / Serviços"), the tax totals ("Dados Imposto"), the
// presumed-credit block of "Dados Complementares". Every amount comes from
// TTotalizadorNota.
#include "GrupoOpcoes.h"
#include "VEKEmissaoNota.h"
#include "VEKEmissaoNotaComum.h"
#include "invoices/CalculoNota.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/RegrasCreditoPresumido.h"
#include "invoices/RegrasTransporte.h"
#include "invoices/TotalizadorNota.h"
#include "invoices/VEKValidaEmissaoNota.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKdmAliquota.h"
#include "registers/VEKdmBaseCalcRedProd.h"
#include "registers/VEKdmCFOP.h"
#include "registers/VEKdmCredPresProd.h"
#include "registers/VEKdmGruposProdutos.h"
#include "registers/VEKdmProdutos.h"
#include "registers/VEKdmSituacaoTributaria.h"
#include "registers/VEKdmTipoCreditoPresumido.h"
#include "registers/VEKdmUnidadeMedida.h"
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using namespace vek;
using namespace vek::emissao;
using dataset::ConjuntoDados;

namespace {

// Null when the items module does not exist. The module keeps ownership, and the handlers test the
// pointer before they use it.
ConjuntoDados *itens() { return dmItensNota() ? &dmItensNota()->cdsItens_Nota : nullptr; }

// Shared by the total update and by the certificate box's exit. By this rule, an ICMS of 100,00
// with a presumed credit of 30,00 admits a certificate of up to 70,00, and 80,00 is refused.
const QString kMensagemCertificado = QStringLiteral(
    "!!! ATENÇÃO !!!\n\r O valor do campo \"CERTIFICADO CRÉDITO PR\" \n\r"
    "NÃO pode ser SUPERIOR ao valor da subtração dos campos: \n\r"
    "(\"VALOR ICMS OPER./PREST\" - \"VALOR CRÉDITO PRESUMIDO\")");

} // namespace

// Builds the item page from top to bottom: editor, command buttons, grid and sum. The object names
// given here are the ones the handlers pass to controle(), so a name changed here must be changed
// there as well.
void TfrmEmissaoNota::montaProdutos(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    auto *editor = new QGroupBox(aba);
    auto *g = new QGridLayout(editor);
    // The arguments after the source are the item field that is written, the set offered, its key
    // column and the column shown. A missing register module gives a null set instead of a crash
    // here.
    auto *grupo = lista(editor, QStringLiteral("dblkcbxGrupo_Produto"), dsLkpItemNota, QStringLiteral("COD_GRUPO"),
                        dmGruposProdutos() ? &dmGruposProdutos()->cdsLkpGrupos_Produtos : nullptr,
                        QStringLiteral("COD_GRUPO"), QStringLiteral("DESC_GRUPO"));
    // The product is stored by its description and not by a code, so DESC_PRODUTO is both key and
    // text. That is why the duplicate key of an item is built on DESC_ITEM.
    auto *produto = lista(editor, QStringLiteral("dblkcbxProdutos"), dsLkpItemNota, QStringLiteral("DESC_ITEM"),
                          dmProdutos() ? &dmProdutos()->cdsLkpProdutos : nullptr, QStringLiteral("DESC_PRODUTO"),
                          QStringLiteral("DESC_PRODUTO"));
    auto *origem = lista(editor, QStringLiteral("dblkcbxOrigem"), dsLkpItemNota, QStringLiteral("COD_ORIGEM"),
                         dmProdutos() ? &dmProdutos()->cdsOrigem_Produto_Servico : nullptr, QStringLiteral("COD_ORIGEM"),
                         QStringLiteral("DESC_ORIGEM"));
    auto *unidade = lista(editor, QStringLiteral("dblkcbxUnid_Medida"), dsLkpItemNota, QStringLiteral("SIGLA_UND"),
                          dmUnidadeMedida() ? &dmUnidadeMedida()->cdsUnidade_Medida : nullptr,
                          QStringLiteral("SIGLA_UND_MEDIDA"), QStringLiteral("LOOKUP"));
    auto *quantidade = edicao(editor, QStringLiteral("dbedtQuantidade"), dsLkpItemNota, QStringLiteral("QUANTIDADE_ITEM"));
    filtroDigitacao(quantidade, TipoDigitacao::Quantidade);
    auto *unitario = edicao(editor, QStringLiteral("dbedtValor_Unitario"), dsLkpItemNota, QStringLiteral("VLR_UNIT_ITEM"));
    filtroDigitacao(unitario, TipoDigitacao::Quantidade);
    auto *total = edicao(editor, QStringLiteral("dbedtVLR_TOTAL_ITEM"), dsLkpItemNota, QStringLiteral("VLR_TOTAL_ITEM"));
    // The total is calculated by CalculaTotalItem. It is also left out of m_camposItem, so opening
    // the editor does not open this box.
    total->setEnabled(false);
    auto *incluiProduto = botao(editor, QStringLiteral("btnIncluirProduto"), QStringLiteral("+"),
                                QStringLiteral("Cadastro de Produtos"));
    auto *cst = lista(editor, QStringLiteral("dblkcbxCST"), dsLkpItemNota, QStringLiteral("COD_CST"),
                      dmSituacaoTributaria() ? &dmSituacaoTributaria()->cdsSituacao_Tributaria : nullptr,
                      QStringLiteral("CST"), QStringLiteral("SITUACAO"));
    // The rate, the reduction and the credit share the same key and text columns but come from
    // three different sets. Each stores its key in its own COD_ field, while the matching amount
    // lives in a separate VLR_ field.
    auto *aliquota = lista(editor, QStringLiteral("dblkcbxAliquota_Produto"), dsLkpItemNota,
                           QStringLiteral("COD_ALIQ_ICMS_ITEM"), dmAliquota() ? &dmAliquota()->cdsAliquota : nullptr,
                           QStringLiteral("SQ_ALIQUOTA_BC"), QStringLiteral("VLR_ALIQUOTA"));
    auto *reducao = lista(editor, QStringLiteral("dblkcbxBase_Calc_Red_DE"), dsLkpItemNota,
                          QStringLiteral("COD_BS_CALC_REDUZ_ITEM"),
                          dmBaseCalcRedProd() ? &dmBaseCalcRedProd()->cdsBase_Calc_Red_Prod : nullptr,
                          QStringLiteral("SQ_ALIQUOTA_BC"), QStringLiteral("VLR_ALIQUOTA"));
    auto *credito = lista(editor, QStringLiteral("dblkcbxCredito_Presumido_Prod"), dsLkpItemNota,
                          QStringLiteral("COD_CRED_PRESUMIDO_ITEM"),
                          dmCredPresProd() ? &dmCredPresProd()->cdsCredito_Presumido_Prod : nullptr,
                          QStringLiteral("SQ_ALIQUOTA_BC"), QStringLiteral("VLR_ALIQUOTA"));
    linha(g, 0, 0, QStringLiteral("Grupo:."), grupo, 3);
    linha(g, 1, 0, QStringLiteral("Produto / Serviço:."), produto, 3);
    g->addWidget(incluiProduto, 1, 4);
    linha(g, 2, 0, QStringLiteral("Origem:."), origem, 3);
    linha(g, 3, 0, QStringLiteral("Unidade de Medida:."), unidade);
    linha(g, 3, 2, QStringLiteral("Quantidade:."), quantidade);
    linha(g, 4, 0, QStringLiteral("Valor Unit. R$:."), unitario);
    linha(g, 4, 2, QStringLiteral("Valor Total R$:."), total);
    linha(g, 5, 0, QStringLiteral("Tributação:."), cst, 3);
    linha(g, 6, 0, QStringLiteral("Alíquota ICMS:."), aliquota);
    linha(g, 6, 2, QStringLiteral("BC Reduzida De:."), reducao);
    linha(g, 7, 0, QStringLiteral("Crédito Presumido De:."), credito);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    l->addWidget(editor);
    // The controls that open and close together with the item. A new input of the editor has to be
    // added here, or it will ignore HabilitaCamposItem and DesabilitaCamposItem.
    m_camposItem = {grupo, produto, origem, unidade, quantidade, unitario, cst, aliquota, reducao, credito, incluiProduto};

    auto *comandos = new QHBoxLayout;
    comandos->setObjectName(QStringLiteral("pnlBotoesItens"));
    // The order matters: the connections further down take the buttons by position, from 0 for
    // "Adicionar" to 4 for "Cancelar". A button inserted in the middle would shift the handlers of
    // those after it.
    const std::pair<const char *, const char *> kComandos[] = {{"sBtnAdicionaItensNota", "Adicionar"},
                                                               {"sBtnEditaItensNota", "Editar"},
                                                               {"sBtnConfirmaItensNota", "Gravar"},
                                                               {"sBtnDeletaItensNota", "Deletar"},
                                                               {"sBtnCancelarItens", "Cancelar"}};
    QList<QToolButton *> botoes;
    for (const auto &[nome, dica] : kComandos) {
        auto *b = botao(aba, QLatin1String(nome), QString::fromUtf8(dica), QString::fromUtf8(dica));
        comandos->addWidget(b);
        botoes << b;
    }
    lblInclusaoEdicaoEmAndamento = new QLabel(
        QStringLiteral("Inclusão / Edição de produto em andamento. Clique no icone \"Gravar\" antes de finalizar a emissão da nota."), aba);
    lblInclusaoEdicaoEmAndamento->setObjectName(QStringLiteral("lblInclusaoEdicaoEmAndamento"));
    lblInclusaoEdicaoEmAndamento->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // Its place is kept while hidden, so the buttons and the grid stay put
    // when it shows.
    QSizePolicy politica = lblInclusaoEdicaoEmAndamento->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    lblInclusaoEdicaoEmAndamento->setSizePolicy(politica);
    lblInclusaoEdicaoEmAndamento->hide();
    comandos->addWidget(lblInclusaoEdicaoEmAndamento, 1);
    l->addLayout(comandos);

    dbgrdProdutos = new QTableView(aba);
    dbgrdProdutos->setObjectName(QStringLiteral("dbgrdProdutos"));
    dbgrdProdutos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdProdutos->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are changed through the editor above, where the checks and the totals run, and not by
    // typing in the grid.
    dbgrdProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrdProdutos->verticalHeader()->hide();
    auto *grade = new dataset::VinculoGrade(dbgrdProdutos, dsLkpItemNota,
                                            {{QStringLiteral("ITEM_NOTA"), QStringLiteral("ITENS"), {}, false},
                                             {QStringLiteral("DESC_ITEM"), QStringLiteral("PRODUTOS / SERVIÇOS"), {}, false},
                                             {QStringLiteral("COD_CST"), QStringLiteral("C.S.T."), {}, false},
                                             {QStringLiteral("SIGLA_UND"), QStringLiteral("UND."), {}, false},
                                             {QStringLiteral("QUANTIDADE_ITEM"), QStringLiteral("QTD."), {}, false},
                                             {QStringLiteral("VLR_UNIT_ITEM"), QStringLiteral("VALOR UNITÁRIO"), {}, false},
                                             {QStringLiteral("VLR_TOTAL_ITEM"), QStringLiteral("VALOR TOTAL"), {}, false},
                                             {QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"), QStringLiteral("BC REDUZIDA"), {}, false},
                                             {QStringLiteral("VLR_ALIQ_ICMS_ITEM"), QStringLiteral("ICMS"), {}, false},
                                             {QStringLiteral("VLR_CRED_PRESUMIDO_ITEM"), QStringLiteral("CRÉDITO PRESUMIDO"), {}, false}});
    grade->defineColunaPrincipal(QStringLiteral("DESC_ITEM"));
    l->addWidget(dbgrdProdutos, 1);

    auto *soma = new QHBoxLayout;
    soma->addStretch();
    soma->addWidget(new QLabel(QStringLiteral("Somatório Total dos Produtos:."), aba));
    // Enabled but read-only, so the sum can be selected and copied but not typed over.
    // AtualizaTotaisNota fills it.
    edtTotalNota = caixa(aba, QStringLiteral("edtTotalNota"), true);
    edtTotalNota->setReadOnly(true);
    edtTotalNota->setAlignment(Qt::AlignRight);
    edtTotalNota->setFixedWidth(160);
    soma->addWidget(edtTotalNota);
    l->addLayout(soma);

    connect(botoes[0], &QToolButton::clicked, this,
            [this] { Guarda("{2B6D8F40-1A3C-4E5F-8B7D-9C0E1F2A3B41}", [this] { sBtnAdicionaItensNotaClick(); }); });
    connect(botoes[1], &QToolButton::clicked, this,
            [this] { Guarda("{5C7E9A51-2B4D-4F6A-9C8E-0D1F2A3B4C52}", [this] { sBtnEditaItensNotaClick(); }); });
    connect(botoes[2], &QToolButton::clicked, this,
            [this] { Guarda("{6D8FAB62-3C5E-4A7B-8D9F-1E2A3B4C5D63}", [this] { sBtnConfirmaItensNotaClick(); }); });
    connect(botoes[3], &QToolButton::clicked, this,
            [this] { Guarda("{7E9ABC73-4D6F-4B8C-9EAF-2F3B4C5D6E74}", [this] { sBtnDeletaItensNotaClick(); }); });
    connect(botoes[4], &QToolButton::clicked, this,
            [this] { Guarda("{8FABCD84-5E7A-4C9D-AFB0-3A4C5D6E7F85}", [this] { sBtnCancelarItensClick(); }); });
    // The activated signal comes from a choice by the user, not from code that changes the
    // selection, so filling the fields of an item does not start the tax rules.
    connect(cst, &QComboBox::activated, this,
            [this] { Guarda("{9ABCDE95-6F8B-4DAE-B0C1-4B5D6E7F8A96}", [this] { dblkcbxCSTClick(); }); });
    // A group chosen: the product list narrows to it.
    connect(grupo, &QComboBox::activated, this, [this] {
        // The group is read from the item's field and not from the combo, so the filter follows
        // what the binding has stored.
        Guarda("{AB0CDEA6-7A9C-4EBF-C1D2-5C6E7F8A9BA7}", [] {
            if (TdmProdutos *p = dmProdutos(); p && itens() && itens()->ativo())
                p->FiltraProdutosGrupo(itens()->valor(QStringLiteral("COD_GRUPO")).texto());
        });
    });
    connect(incluiProduto, &QToolButton::clicked, this, [this] {
        Guarda("{BC1DEFB8-8BAD-4FC0-D2E3-6D7F8A9BACB9}", [this] {
            // The opener is a hook that may be unset, in which case the button only filters again
            // and moves the focus. The filter is repeated after the call so that the product list
            // is read anew for the item's group.
            if (AbreCadastroProdutos)
                AbreCadastroProdutos(this);
            if (TdmProdutos *p = dmProdutos(); p && itens() && itens()->ativo())
                p->FiltraProdutosGrupo(itens()->valor(QStringLiteral("COD_GRUPO")).texto());
            // A disabled box cannot take the focus, so it is moved only when the group can be
            // edited.
            if (QWidget *g = controle(QStringLiteral("dblkcbxGrupo_Produto")); g && g->isEnabled())
                g->setFocus();
        });
    });
    unitario->installEventFilter(this);
    quantidade->installEventFilter(this);
}

// Builds the tax boxes from a table, two to a row. The calculated amounts are display only; the
// certificate, other expenses, IPI and insurance can be typed.
void TfrmEmissaoNota::montaImpostos(QWidget *aba)
{
    auto *l = new QVBoxLayout(aba);
    auto *caixaImpostos = new QGroupBox(aba);
    auto *g = new QGridLayout(caixaImpostos);
    // One row of the table: the control's name, its caption, the header field it is bound to and
    // whether the user may type in it.
    struct Def {
        const char *nome, *rotulo, *campo;
        bool editavel; // typed through the money filter, which owns the length
    };
    static const Def kCampos[] = {
        {"dbedtBASE_CALC_ICMS_OPER_PREST", "Base de Calc. ICMS Operação / Prestação:.", "VLR_BASE_CALC_ICMS_OPER_PREST", false},
        {"dbedtVLR_ICMS_OPER_PREST", "Valor ICMS Operação /Prestação:.", "VLR_ICMS_OPER_PREST", false},
        {"dbedtVLR_CREDTO_PRES", "Valor Crédito Presumido:.", "VLR_CRED_PRES_PROD", false},
        {"dbedtCERTIF_CREDTO_PR", "Valor Certificado Crédito PR:.", "VLR_CERTIF_CREDTO_PR", true},
        {"dbedtVLR_ICMS_RECOLHER", "Valor ICMS a Recolher:.", "VLR_ICMS_RECOLHER", false},
        {"dbedtVLR_TOTAL_PROD_PREST", "Valor Total dos Produtos / Prestação:.", "VLR_TOTAL_PROD_PREST", false},
        {"dbedtOUTRAS_DESP_ACESSORIAIS", "Outras Despesas Acessórias:.", "VLR_OUTRAS_DESP_ACESSORIAIS", true},
        {"dbedtVLR_TOTAL_IPI", "Valor Total do IPI:.", "VLR_TOTAL_IPI", true},
        {"dbedtVLR_SEGURO", "Valor do Seguro:.", "VLR_SEGURO", true},
        {"dbedtVLR_TOTAL_VEK", "Valor Total da VEK:.", "VLR_TOTAL_VEK", false},
    };
    int i = 0;
    for (const Def &d : kCampos) {
        // No maximum length is passed, since for the boxes that can be typed the filter governs
        // the length.
        auto *e = edicao(caixaImpostos, QLatin1String(d.nome), dsAncestral, QLatin1String(d.campo));
        e->setAlignment(Qt::AlignRight);
        e->setEnabled(d.editavel);
        if (d.editavel) {
            // Only the boxes that can be typed get the money filter and are watched by the window.
            // The others change through their binding.
            filtroDigitacao(e, TipoDigitacao::Monetaria);
            e->installEventFilter(this);
        }
        // Each box takes two grid columns, caption and control. With i = 3 the row is 3 / 2 = 1
        // and the column (3 % 2) * 2 = 2, so the fourth box is on the second row at the right.
        linha(g, i / 2, (i % 2) * 2, QString::fromUtf8(d.rotulo), e);
        ++i;
    }
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    l->addWidget(caixaImpostos);
    l->addStretch();
}

// ---------------------------------------------------------------- item editor

void TfrmEmissaoNota::HabilitaCamposItem()
{
    // Opens every control of the editor without looking at the item. The tax rules must therefore
    // run afterwards, or boxes they had closed would be open again.
    for (QWidget *w : m_camposItem)
        w->setEnabled(true);
}

void TfrmEmissaoNota::DesabilitaCamposItem()
{
    for (QWidget *w : m_camposItem)
        w->setEnabled(false);
}

// Sets the item buttons and the grid by whether a row is being edited. With the module missing or
// the set closed both flags are false, so only "Adicionar" and the grid stay enabled.
void TfrmEmissaoNota::AtualizaBotoesItens()
{
    const ConjuntoDados *c = itens();
    // A set in edit does not count as having items here, so "Editar" and "Deletar" need a stored
    // row with no edit in progress.
    const bool temItens = c && c->ativo() && !c->vazio() && !c->emEdicao();
    const bool editando = c && c->ativo() && c->emEdicao();
    controle(QStringLiteral("sBtnAdicionaItensNota"))->setEnabled(!editando);
    controle(QStringLiteral("sBtnEditaItensNota"))->setEnabled(!editando && temItens);
    controle(QStringLiteral("sBtnDeletaItensNota"))->setEnabled(!editando && temItens);
    controle(QStringLiteral("sBtnCancelarItens"))->setEnabled(editando);
    controle(QStringLiteral("sBtnConfirmaItensNota"))->setEnabled(editando);
    // The grid is locked during an edit so that a click on another row cannot move the set away
    // from the item in the editor.
    dbgrdProdutos->setEnabled(!editando);
}

// Recalculates the invoice's totals and shows the sum of the items. A false result means the
// certificate exceeded what the new amounts allow; the user is told, and the sum is still
// refreshed.
void TfrmEmissaoNota::AtualizaTotaisNota()
{
    if (!totalizador().AtualizaTotaisNota())
        dialogs::MessageDlg(kMensagemCertificado, dialogs::Tipo::Erro, dialogs::Ok);
    edtTotalNota->setText(totalizador().TotalItensTexto());
}

void TfrmEmissaoNota::ZeraValoresNota() { totalizador().ZeraValoresNota(); }

// Writes quantity times unit value into the item being edited. Outside an edit it does nothing, so
// a stored row is not changed by leaving a box.
void TfrmEmissaoNota::CalculaTotalItem()
{
    ConjuntoDados *c = itens();
    if (!c || !c->emEdicao())
        return;
    // Typing still held by the boxes is written to the fields first; without this the total would
    // be taken from the previous values.
    c->atualizaRegistro();
    const Money q = Money::deValor(c->valor(QStringLiteral("QUANTIDADE_ITEM")));
    const Money u = Money::deValor(c->valor(QStringLiteral("VLR_UNIT_ITEM")));
    c->defineValor(QStringLiteral("VLR_TOTAL_ITEM"), calculo::TotalItem(q, u).paraValor());
}

// For a "SIMPLES FATURAMENTO" operation the item carries no ICMS rate or base reduction: both are
// zeroed and their boxes closed. For any other operation both boxes are opened, so the caller must
// want them open when it calls this.
void TfrmEmissaoNota::AplicaRegraSimplesFaturamento()
{
    ConjuntoDados *c = itens();
    const ConjuntoDados *cfop = dmCFOP() ? &dmCFOP()->cdsCFOP : nullptr;
    // The search is for the exact capitals anywhere in the description, so "VENDA - SIMPLES
    // FATURAMENTO" matches. With no CFOP module, or its set closed or empty, the operation counts
    // as an ordinary one.
    const bool simples = cfop && cfop->ativo() && !cfop->vazio()
                         && cfop->valor(QStringLiteral("NATUREZA_OPERACAO")).texto().contains(QStringLiteral("SIMPLES FATURAMENTO"));
    auto *aliquota = controle(QStringLiteral("dblkcbxAliquota_Produto"));
    auto *reducao = controle(QStringLiteral("dblkcbxBase_Calc_Red_DE"));
    if (simples && c && c->emEdicao()) {
        // The lookup key and the amount are separate fields, so both are reset; otherwise the
        // combo could show one rate while the item kept another.
        c->defineValor(QStringLiteral("COD_ALIQ_ICMS_ITEM"), calculo::kChaveAliquota);
        c->defineValor(QStringLiteral("COD_BS_CALC_REDUZ_ITEM"), calculo::kChaveReducao);
        c->defineValor(QStringLiteral("VLR_ALIQ_ICMS_ITEM"), Money().paraValor());
        c->defineValor(QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"), Money().paraValor());
    }
    aliquota->setEnabled(!simples);
    reducao->setEnabled(!simples);
}

// Applies the chosen tax situation to the item: which of the rate, reduction and credit may be
// chosen, and which values are reset.
void TfrmEmissaoNota::dblkcbxCSTClick()
{
    ConjuntoDados *c = itens();
    if (!c || !c->emEdicao())
        return;
    // A missing CST becomes -1 so that it is not mistaken for code 0, which is a valid situation
    // with a branch of its own.
    const int cst = c->valor(QStringLiteral("COD_CST")).ehNulo() ? -1 : int(c->valor(QStringLiteral("COD_CST")).inteiro());
    auto *aliquota = controle(QStringLiteral("dblkcbxAliquota_Produto"));
    auto *reducao = controle(QStringLiteral("dblkcbxBase_Calc_Red_DE"));
    auto *credito = controle(QStringLiteral("dblkcbxCredito_Presumido_Prod"));
    // A situation without taxation clears the rate, the credit and the reduction, each in both its
    // amount and its key, before their boxes are closed.
    if (calculo::CstSemTributacao(cst)) {
        c->defineValor(QStringLiteral("VLR_ALIQ_ICMS_ITEM"), Money().paraValor());
        c->defineValor(QStringLiteral("VLR_CRED_PRESUMIDO_ITEM"), Money().paraValor());
        c->defineValor(QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"), Money().paraValor());
        c->defineValor(QStringLiteral("COD_ALIQ_ICMS_ITEM"), calculo::kChaveAliquota);
        c->defineValor(QStringLiteral("COD_CRED_PRESUMIDO_ITEM"), calculo::kChaveCredito);
        c->defineValor(QStringLiteral("COD_BS_CALC_REDUZ_ITEM"), calculo::kChaveReducao);
        for (QWidget *w : {aliquota, reducao, credito})
            w->setEnabled(false);
        // Leaves before the simple-billing rule, which would open the rate and reduction boxes
        // again for an ordinary operation.
        return;
    }
    if (cst == 0) {
        reducao->setEnabled(false);
        aliquota->setEnabled(true);
        credito->setEnabled(true);
        c->defineValor(QStringLiteral("COD_BS_CALC_REDUZ_ITEM"), calculo::kChaveReducao);
        c->defineValor(QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"), Money().paraValor());
    } else {
        for (QWidget *w : {aliquota, reducao, credito})
            w->setEnabled(true);
    }
    // Comes after the branches because it sets the rate and reduction boxes itself: in a
    // simple-billing operation it closes and zeroes what they may just have opened.
    AplicaRegraSimplesFaturamento();
}

// Starts a new item: marks the items as unconfirmed, appends a row, fills its starting values and
// opens the editor. Nothing happens unless the invoice is being written.
void TfrmEmissaoNota::sBtnAdicionaItensNotaClick()
{
    ConjuntoDados *c = itens();
    if (!c || !escrevendo())
        return;
    // With an insertion already under way no second row is appended; only the operation's tax rule
    // is applied again, in case the CFOP has changed meanwhile.
    if (c->estado() == dataset::Estado::Insercao) {
        AplicaRegraSimplesFaturamento();
        return;
    }
    lblInclusaoEdicaoEmAndamento->show();
    m_estado->ItensConfirmados = false;
    // 1 stands for an insertion and 2 for an edit. GravaItem passes it on, and the duplicate check
    // depends on it.
    m_estado->AcaoItem = 1;
    // A closed set is opened for the key of the current draft, so the new row joins the items of
    // this invoice.
    if (!c->ativo())
        dmItensNota()->FiltraItensNota({}, {}, m_estado->SQNotaAtual, 2);
    c->anexa();
    // Needs the appended row, because it prepares that row for the invoice whose key it receives.
    dmItensNota()->PreparaNovoItem(m_estado->SQNotaAtual);
    // Amounts start at zero and not at null. A quantity or unit value left at zero is still
    // refused by the required-field check when the item is stored.
    for (const char *f : {"VLR_BS_CALC_REDUZ_ITEM", "VLR_ALIQ_ICMS_ITEM", "VLR_CRED_PRESUMIDO_ITEM", "QUANTIDADE_ITEM",
                          "VLR_UNIT_ITEM", "VLR_TOTAL_ITEM", "VLR_FRETE_ITEM"})
        c->defineValor(QLatin1String(f), Money().paraValor());
    c->defineValor(QStringLiteral("URXCRC"), QStringLiteral("0"));
    HabilitaCamposItem();
    AtualizaBotoesItens();
    // Must follow HabilitaCamposItem, since a disabled control cannot receive the focus.
    controle(QStringLiteral("dblkcbxGrupo_Produto"))->setFocus();
    AplicaRegraSimplesFaturamento();
}

// Opens the current item for editing. It takes the same path as an insertion, but with action 2,
// which makes the duplicate check compare the item with its values from before the edit.
void TfrmEmissaoNota::sBtnEditaItensNotaClick()
{
    ConjuntoDados *c = itens();
    if (!c || c->vazio() || !escrevendo())
        return;
    lblInclusaoEdicaoEmAndamento->show();
    m_estado->ItensConfirmados = false;
    m_estado->AcaoItem = 2;
    c->edita();
    // The products offered are those of the item's group, its own among them.
    if (TdmProdutos *p = dmProdutos())
        p->FiltraProdutosGrupo(c->valor(QStringLiteral("COD_GRUPO")).texto());
    HabilitaCamposItem();
    AtualizaBotoesItens();
    // Runs after HabilitaCamposItem has opened everything, so that a simple-billing operation
    // closes the rate and reduction again.
    AplicaRegraSimplesFaturamento();
    controle(QStringLiteral("dblkcbxGrupo_Produto"))->setFocus();
}

// Stores the item in the editor. The issue flow calls this too, through ConfirmaItens, and reads
// the outcome from ItensConfirmados, as there is no return value.
void TfrmEmissaoNota::sBtnConfirmaItensNotaClick()
{
    // The flow can arrive here from any page, so the tab is switched before a check has something
    // to show.
    pgc1->setCurrentWidget(abas[7]);
    // Pending typing is written to its fields first.
    if (ConjuntoDados *c = itens(); c && c->emEdicao())
        c->atualizaRegistro();
    // Calculated before storing, so the row and the invoice's sum hold the total of what was typed
    // last.
    CalculaTotalItem();
    GravaItem();
    // The warning stays while the item is still in edit, which is the case after a refused check.
    // Once the row is stored it disappears.
    lblInclusaoEdicaoEmAndamento->setVisible(itens() && itens()->emEdicao());
}

// Checks and stores the item, then closes the editor. ItensConfirmados is lowered at the start and
// raised only after success, so each early return leaves the items unconfirmed.
bool TfrmEmissaoNota::GravaItem()
{
    ConjuntoDados *c = itens();
    m_estado->ItensConfirmados = false;
    if (!c || !c->emEdicao())
        return false;
    try {
        // The required-field check on the item, first failing field
        // named: a choice missing, or a quantity or unit value not above zero.
        QString campo;
        // An empty name afterwards means the check passed. Otherwise the field is shown to the
        // user and the item remains open for correction.
        TValidaEmissaoNota().VerificaCamposObrigatorios(c, campo);
        if (!campo.isEmpty()) {
            MostraCampo(campo);
            return false;
        }
        if (!ConfirmaGravacaoItem(m_estado->AcaoItem))
            return false;
    } catch (const std::exception &e) {
        // An exception is logged and turned into a refusal, so callers have only the result and
        // ItensConfirmados to look at.
        VEK_LOG_ERRO("{BC1DEFB7-8BAD-4FC0-D2E3-6D7F8A9BACB8}", MensagemDe(e));
        return false;
    }
    // Comes after the row is stored: the set is out of edit by then, so the buttons return to
    // "Adicionar", "Editar" and "Deletar".
    AtualizaBotoesItens();
    DesabilitaCamposItem();
    m_estado->ItensConfirmados = true;
    return true;
}

// Refuses an incomplete or repeated item, then stores it and refreshes what depends on the items:
// the totals and the GTA and environmental licence fields. Returning false leaves the row in edit.
bool TfrmEmissaoNota::ConfirmaGravacaoItem(int acao)
{
    ConjuntoDados *c = itens();
    if (dmItensNota()->ItemIncompleto()) {
        // Said to the user: with the message only in the log, "Gravar"
        // seemed to do nothing.
        dialogs::MessageDlg(QStringLiteral("TODOS OS CAMPOS são de preenchimento obrigatório."), dialogs::Tipo::Aviso,
                            dialogs::Ok);
        return false;
    }
    // Group, description and origin identify an item. Each part is trimmed, so "MILHO " and
    // "MILHO" in the same group and origin are the same item.
    const auto chaveDe = [](const db::Valor &g, const db::Valor &d, const db::Valor &o) {
        return EstadoEmissaoNota::ChaveItem(g.texto().trimmed(), d.texto().trimmed(), o.texto().trimmed());
    };
    const QString nova = chaveDe(c->valor(QStringLiteral("COD_GRUPO")), c->valor(QStringLiteral("DESC_ITEM")),
                                 c->valor(QStringLiteral("COD_ORIGEM")));
    const auto repetido = [this] {
        dialogs::MessageDlg(QStringLiteral("Produto / Serviço já existente na lista."), dialogs::Tipo::Erro, dialogs::Ok);
        m_estado->ItensConfirmados = false;
        return false;
    };
    if (acao == 2) {
        // The old values have to be read before grava(), while the row still distinguishes them
        // from the edited ones.
        const QString antiga = chaveDe(c->campo(QStringLiteral("COD_GRUPO")).valorAntigo(),
                                       c->campo(QStringLiteral("DESC_ITEM")).valorAntigo(),
                                       c->campo(QStringLiteral("COD_ORIGEM")).valorAntigo());
        // An edit that changes only the quantity keeps the same key and skips the list. Without
        // this test the item would find its own key there and be refused as a duplicate.
        if (antiga != nova) {
            // The test also enters the new key when it is absent, which RecarregaListaItens relies
            // on to fill the list. The old key is removed only after the new one is accepted, so a
            // refused edit leaves the list as it was.
            if (m_estado->ItemJaExisteNaLista(nova))
                return repetido();
            m_estado->RemoveItemDaLista(antiga);
        }
    } else if (m_estado->ItemJaExisteNaLista(nova)) {
        return repetido();
    }
    // The item stays with the draft (in the working set) until the whole
    // invoice is stored: no item row without its header.
    c->grava();
    // Runs after grava() so that the stored row is counted. The amounts do not depend on the
    // success message that follows.
    AtualizaTotaisNota();
    AjustaCampoGTA();
    AjustaCampoLicencaAmbiental();
    dialogs::MessageDlg(QStringLiteral("PRODUTO/SERVIÇO cadastrado com sucesso!"), dialogs::Tipo::Informacao, dialogs::Ok);
    return true;
}

// Builds the list of item keys again from the rows of the set. A closed or missing set leaves the
// list empty.
void TfrmEmissaoNota::RecarregaListaItens()
{
    ConjuntoDados *c = itens();
    m_estado->ListaAuxiliarItens.clear();
    if (!c || !c->ativo())
        return;
    // The rows are read by position, so the current item is not moved. The result of the call is
    // ignored, because here it is used only to enter each key.
    for (int p = 0; p < c->quantidade(); ++p)
        m_estado->ItemJaExisteNaLista(EstadoEmissaoNota::ChaveItem(
            c->textoEm(p, c->campo(QStringLiteral("COD_GRUPO"))).trimmed(),
            c->textoEm(p, c->campo(QStringLiteral("DESC_ITEM"))).trimmed(),
            c->textoEm(p, c->campo(QStringLiteral("COD_ORIGEM"))).trimmed()));
}

// Deletes the current item after a confirmation, then brings the key list, numbering, totals and
// dependent fields into line.
void TfrmEmissaoNota::sBtnDeletaItensNotaClick()
{
    ConjuntoDados *c = itens();
    if (!c || !c->ativo())
        return;
    if (dialogs::MessageDlg(QStringLiteral("Deseja EXCLUIR este PRODUTO/SERVIÇO?"), dialogs::Tipo::Aviso,
                            dialogs::Sim | dialogs::Nao)
        != dialogs::Sim)
        return;
    // A row being inserted is not stored yet, so it is dropped by cancelling and there is nothing
    // to renumber.
    if (c->vazio() || c->estado() == dataset::Estado::Insercao) {
        c->cancela();
    } else {
        // The key is taken before the deletion, while the row is still current. If it stayed in
        // the list, the same product could not be added again.
        m_estado->RemoveItemDaLista(EstadoEmissaoNota::ChaveItem(c->valor(QStringLiteral("COD_GRUPO")).texto().trimmed(),
                                                                 c->valor(QStringLiteral("DESC_ITEM")).texto().trimmed(),
                                                                 c->valor(QStringLiteral("COD_ORIGEM")).texto().trimmed()));
        c->exclui();
        totalizador().RenumeraItensETotaliza();
    }
    DesabilitaCamposItem();
    AtualizaBotoesItens();
    AtualizaTotaisNota();
    AjustaCampoGTA();
    AjustaCampoLicencaAmbiental();
    lblInclusaoEdicaoEmAndamento->hide();
    // Deleting the last item leaves the invoice unconfirmed; with at least one left, the items
    // count as confirmed.
    m_estado->ItensConfirmados = !c->vazio();
}

// Abandons the insertion or edit after a confirmation and returns the editor to rest.
void TfrmEmissaoNota::sBtnCancelarItensClick()
{
    ConjuntoDados *c = itens();
    if (!c || !c->ativo())
        return;
    if (dialogs::MessageDlg(QStringLiteral("Deseja CANCELAR a INCLUSÃO/EDIÇÃO do PRODUTO/SERVIÇO?"), dialogs::Tipo::Aviso,
                            dialogs::Sim | dialogs::Nao)
        != dialogs::Sim)
        return;
    c->cancela();
    // The list is rebuilt from the rows that remain, so a key belonging to the abandoned change
    // cannot block a later item.
    RecarregaListaItens();
    AtualizaBotoesItens();
    DesabilitaCamposItem();
    lblInclusaoEdicaoEmAndamento->hide();
    // Cancelling the insertion of the first item leaves no rows, and so nothing confirmed.
    // Otherwise the earlier items count again.
    m_estado->ItensConfirmados = !c->vazio();
}

// ---------------------------------------------------------------- header money

void TfrmEmissaoNota::dbedtVLR_FRETEExit()
{
    // The box can also be left while an invoice is only being viewed, and then its stored amounts
    // must not be recalculated.
    if (!escrevendo())
        return;
    // The freight's ICMS is renewed first, so the totals that follow are taken with the new value.
    totalizador().CalculaIcmsFrete();
    AtualizaTotaisNota();
}

// Index 0 closes the freight's rate and credit, and index 1 opens them. Any other index leaves the
// two boxes as they are, but the amounts are recalculated in each case.
void TfrmEmissaoNota::dbrgrpSOMAR_FRETE_NOTAClick()
{
    if (!escrevendo())
        return;
    const int i = dbrgrpSOMAR_FRETE_NOTA->ItemIndex();
    auto *aliquota = controle(transporte::controle::AliqFrete);
    auto *credito = controle(transporte::controle::CredFrete);
    if (i == 0) {
        aliquota->setEnabled(false);
        credito->setEnabled(false);
        // The keys are reset before CalculaIcmsFrete runs, so a rate chosen earlier is not used
        // for a freight whose boxes are now closed.
        Conjunto()->defineValor(transporte::campo::AliqFrete, calculo::kChaveAliquota);
        Conjunto()->defineValor(transporte::campo::CredFrete, calculo::kChaveCredito);
    } else if (i == 1) {
        aliquota->setEnabled(true);
        credito->setEnabled(true);
    }
    totalizador().CalculaIcmsFrete();
    AtualizaTotaisNota();
}

// Recalculates the ICMS to collect when the certificate box is left. False tells the caller that
// the value was refused and the user has been sent back to the box; outside writing there is
// nothing to check and the answer is true.
bool TfrmEmissaoNota::dbedtCERTIF_CREDTO_PRExit()
{
    if (!escrevendo())
        return true;
    const bool aceito = totalizador().CalculaIcmsRecolher();
    // Done for a refused value as well, since the 0 that replaces it also counts towards the
    // amounts.
    totalizador().CalculaValorTotalNota();
    if (aceito)
        return true;
    // The refused value is gone: the box shows the 0 that counts (its binding
    // repaints it), so the message is said once and the invoice never goes
    // on with a value other than the one on screen.
    dialogs::MessageDlg(kMensagemCertificado, dialogs::Tipo::Erro, dialogs::Ok);
    if (QWidget *caixa = controle(QStringLiteral("dbedtCERTIF_CREDTO_PR")))
        caixa->setFocus();
    return false;
}

// ---------------------------------------------------------------- presumed credit

void TfrmEmissaoNota::AvaliaCreditoPresumido()
{
    const ConjuntoDados *n = Conjunto();
    if (!n || !n->ativo())
        return;
    // The recipient may not be chosen yet; its document is then passed as an empty text.
    const TRemetDestinTransp *d = m_estado->ObjDestinatario.get();
    const bool aberto = credito::CreditoPresumidoAberto(n->valor(QStringLiteral("DESC_TIPO_REQUERENTE")).texto(),
                                                        n->valor(QStringLiteral("NATUREZA_OPER")).texto(),
                                                        d ? d->CpfCnpj() : QString());
    dbrgrpDESTI_IND_COOP->setEnabled(aberto);
    if (!aberto) {
        // Index 1 is the "no" answer and index 0 the "yes", as the click handlers read them. A
        // closed credit therefore shows "no" in both groups.
        dbrgrpDESTI_IND_COOP->Escolhe(1);
        dbrgrpDESTI_IND_COOP1->setEnabled(false);
        dbrgrpDESTI_IND_COOP1->Escolhe(1);
    }
}

// Sets the presumed-credit block from the invoice's stored answers. Unlike AvaliaCreditoPresumido
// it writes to the fields itself, so it needs the set in edit.
void TfrmEmissaoNota::RestauraCreditoPresumido()
{
    ConjuntoDados *n = Conjunto();
    if (!n || !n->emEdicao())
        return;
    const TRemetDestinTransp *d = m_estado->ObjDestinatario.get();
    const bool aberto = credito::CreditoPresumidoAberto(n->valor(QStringLiteral("DESC_TIPO_REQUERENTE")).texto(),
                                                        n->valor(QStringLiteral("NATUREZA_OPER")).texto(),
                                                        d ? d->CpfCnpj() : QString());
    auto *tipo = controle(QStringLiteral("dblkcbxTipoDestinatarioRessarcido"));
    auto *rotulo = controle(QStringLiteral("lblInfCredPresumido"));
    auto *ressarcimento = controle(QStringLiteral("dbedtVLR_RESSARCIMENTO"));
    dataset::Campo &valor = n->campo(QStringLiteral("VLR_RESSARCIMENTO"));
    // The three parts go together: a box the user cannot reach must hold zero and must not be
    // required, or the invoice could not pass the required-field check.
    const auto semRessarcimento = [&] {
        ressarcimento->setEnabled(false);
        valor.defineValor(Money().paraValor());
        valor.tag = 0;
        valor.obrigatorio = false;
    };
    // Anything other than the "no" value counts as yes, an empty field included.
    const bool cooperativa = n->valor(QStringLiteral("DESTI_IND_COOP")).texto().trimmed() != transporte::kNao;
    if (!aberto || !cooperativa) {
        // When the credit is open, this point is reached only because the answer is already "no",
        // so there is nothing to write.
        if (!aberto)
            n->defineValor(QStringLiteral("DESTI_IND_COOP"), transporte::kNao);
        // With the credit open the first group stays available, so the user can still change the
        // answer to "yes"; the controls that depend on it are closed either way.
        dbrgrpDESTI_IND_COOP->setEnabled(aberto);
        dbrgrpDESTI_IND_COOP1->setEnabled(false);
        n->defineValor(QStringLiteral("RESSARC_CRDTO_PRESUMIDO"), transporte::kNao);
        tipo->setEnabled(false);
        rotulo->setEnabled(false);
        semRessarcimento();
        return;
    }
    // The casts give the list a single element type, since the groups are of another class than
    // the controls found by name.
    for (QWidget *w : {static_cast<QWidget *>(dbrgrpDESTI_IND_COOP), static_cast<QWidget *>(dbrgrpDESTI_IND_COOP1), tipo, rotulo})
        w->setEnabled(true);
    // A reimbursement already answered "yes" keeps its stored amount and only has its box opened.
    if (n->valor(QStringLiteral("RESSARC_CRDTO_PRESUMIDO")).texto().trimmed() != transporte::kNao)
        ressarcimento->setEnabled(true);
    else
        semRessarcimento();
}

// Answering "yes" opens the reimbursement question and the recipient type. Answering "no" closes
// them and clears the values they had given.
void TfrmEmissaoNota::dbrgrpDESTI_IND_COOPClick()
{
    if (!escrevendo())
        return;
    auto *tipo = controle(QStringLiteral("dblkcbxTipoDestinatarioRessarcido"));
    auto *rotulo = controle(QStringLiteral("lblInfCredPresumido"));
    if (dbrgrpDESTI_IND_COOP->ItemIndex() == 0) {
        dbrgrpDESTI_IND_COOP1->setEnabled(true);
        // The second question starts at "no", so the reimbursement has to be chosen explicitly
        // after the first answer.
        dbrgrpDESTI_IND_COOP1->Escolhe(1);
        tipo->setEnabled(true);
        rotulo->setEnabled(true);
        return;
    }
    dbrgrpDESTI_IND_COOP1->setEnabled(false);
    dbrgrpDESTI_IND_COOP1->Escolhe(1);
    tipo->setEnabled(false);
    rotulo->setEnabled(false);
    ConjuntoDados *n = Conjunto();
    // The fields are cleared as well as the controls, or a closed block would still send an amount
    // and a credit type with the invoice.
    n->defineValor(QStringLiteral("VLR_RESSARCIMENTO"), Money().paraValor());
    n->defineValor(QStringLiteral("COD_TIPO_CRED_PRESUMIDO"), 0);
    n->defineValor(QStringLiteral("RESSARC_CRDTO_PRESUMIDO"), transporte::kNao);
}

// Ties the reimbursement amount to its answer: with "yes" the box is open and required, with "no"
// closed and optional. The issue flow runs it too, through AtualizaRessarcimento, so it must give
// the same result when repeated.
void TfrmEmissaoNota::dbrgrpDESTI_IND_COOP1Click()
{
    if (!escrevendo())
        return;
    ConjuntoDados *n = Conjunto();
    dataset::Campo &valor = n->campo(QStringLiteral("VLR_RESSARCIMENTO"));
    const bool sim = dbrgrpDESTI_IND_COOP1->ItemIndex() == 0;
    controle(QStringLiteral("dbedtVLR_RESSARCIMENTO"))->setEnabled(sim);
    valor.tag = sim ? 2 : 0;
    valor.obrigatorio = sim;
    // Only "no" resets the amount. With "yes" the value already typed is kept, which lets the flow
    // call this without losing it.
    if (!sim)
        valor.defineValor(Money().paraValor());
}
