#pragma once
// TfrmProdutos: the product register window. Checks live in TProdutosRN;
// the window asks for them in the order of a save and shows their messages.
#include "core/ui/VEKAncestralLocal.h"

class QComboBox;
class QLineEdit;
class QTableView;
class TdmGruposProdutos;
class TdmProdutos;

class TfrmProdutos : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    // Null modules: the process's instances (dmProdutos(), dmGruposProdutos()).
    explicit TfrmProdutos(TdmProdutos *produtos = nullptr, TdmGruposProdutos *grupos = nullptr,
                          QWidget *parent = nullptr);
    ~TfrmProdutos() override; // closes the group list

    // ---- design
    vek::dataset::FonteDados *dsLkpGrupos;
    QComboBox *dblkcbxCOD_GRUPO;
    QLineEdit *dbeDescricao_Produto;
    QTableView *DBGrid1;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void actdbAncestralIncluirExecute() override;
    void actdbAncestralEditarExecute() override;
    void actdbAncestralCancelarExecute() override;
    void actdbAncestralGravarExecute() override;
    void actdbAncestralExcluirComMensagemExecute() override;

private:
    void habilitaEdicoes(bool habilita);
    TdmProdutos &m_produtos;
};
