#pragma once
// TfrmNoticiasAplicativo: the program's news (the updater fetches them) and
// where to find support. Read only.
#include <QDialog>
#include <memory>

class QPlainTextEdit;
class QTableView;
class TdmNoticiasAplicativo;
class TdmPrincipal;
namespace vek::dataset { class ModeloConjunto; }

class TfrmNoticiasAplicativo : public QDialog {
    Q_OBJECT
public:
    // Null: the process's dmPrincipal().
    explicit TfrmNoticiasAplicativo(QWidget *parent = nullptr, TdmPrincipal *dm = nullptr);
    ~TfrmNoticiasAplicativo() override;

    QTableView *grdNoticias;
    QPlainTextEdit *mmoNoticia;

protected:
    // Reopens the news; an error is logged and the window stays empty.
    void showEvent(QShowEvent *evento) override;

private:
    void MostraNoticiaAtual();
    std::unique_ptr<TdmNoticiasAplicativo> m_dm;
    vek::dataset::ModeloConjunto *m_modelo = nullptr;
};
