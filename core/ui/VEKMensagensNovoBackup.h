#pragma once
// TfrmMensagensBackup: after an upgrade that needs a clean start, tells the
// user to transmit every emitter's invoices, cancel every sequence and take a
// backup, listing the emitters that still have pending invoices or numbers.
// Each list shows only when it has rows; the window's height follows.
#include <QDialog>
#include <functional>

class QLabel;
class QTableView;
namespace vek::dataset { class ConjuntoDados; }

class TfrmMensagensBackup : public QDialog {
    Q_OBJECT
public:
    // The emitter module's lists (EMITENTE, TOTAL_NOTAS) and (EMITENTE,
    // TOTAL_SEQUENCIA); either may be null (an empty list).
    TfrmMensagensBackup(vek::dataset::ConjuntoDados *notasPendentes, vek::dataset::ConjuntoDados *sequencias,
                        QWidget *parent = nullptr);

    static constexpr int kAlturaSemGrade = 170;
    static constexpr int kAlturaUmaGrade = 260;
    static constexpr int kAlturaDuasGrades = 420;

    QLabel *lblTitulo;
    QTableView *grdNotasPendentes;
    QTableView *grdSequencias;

protected:
    // Reopens both lists and fits the window to the grids that have rows.
    void showEvent(QShowEvent *evento) override;

private:
    vek::dataset::ConjuntoDados *m_notas;
    vek::dataset::ConjuntoDados *m_sequencias;
};
