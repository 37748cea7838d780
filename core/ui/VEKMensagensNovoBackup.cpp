/*
 * Shows the upgrade notice with up to two grids, one of pending invoices and one of sequences per
 * emitter. The constructor builds the labels and both grids over datasets that belong to the
 * caller; each showing then reopens those datasets, hides the grids without rows and picks one of
 * three fixed heights. A null dataset is accepted throughout and behaves as an empty list.
 */
#include "VEKMensagensNovoBackup.h"
#include "core/URXFWUtils.h"
#include "log/Log.h"
#include "platform/dataset/ConjuntoDados.h"
#include "platform/dataset/ModeloConjunto.h"
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using namespace vek;

namespace {

// The model is a child of the grid and is deleted with it. Without a dataset the grid gets no
// model, and the header settings are skipped too, because sections 0 and 1 exist only once a model
// with two columns is set.
QTableView *criaGrade(QWidget *pai, const QString &nome, dataset::ConjuntoDados *cds, const QString &total)
{
    auto *grade = new QTableView(pai);
    grade->setObjectName(nome);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->verticalHeader()->hide();
    if (cds) {
        grade->setModel(new dataset::ModeloConjunto(
            cds, {{QStringLiteral("EMITENTE"), QStringLiteral("EMITENTE")}, {total, total}}, grade));
        grade->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        grade->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
    return grade;
}

// An open dataset is closed first so that abre() reads the rows again.
void reabre(dataset::ConjuntoDados *cds)
{
    if (!cds)
        return;
    cds->fecha();
    cds->abre();
}

bool temLinhas(dataset::ConjuntoDados *cds) { return cds && cds->quantidade() > 0; }

} // namespace

// Both datasets are kept as plain pointers and never deleted here, so they must outlive the
// window.
TfrmMensagensBackup::TfrmMensagensBackup(dataset::ConjuntoDados *notasPendentes, dataset::ConjuntoDados *sequencias,
                                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_notas(notasPendentes), m_sequencias(sequencias)
{
    setObjectName(QStringLiteral("frmMensagensBackup"));
    setWindowTitle(QStringLiteral("..: Mensagem de Alerta"));
    auto *layout = new QVBoxLayout(this);
    lblTitulo = new QLabel(QStringLiteral("ATUALIZAÇÃO DA VERSÃO ") + TURXUtils::RetornaVersao(), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont negrito = lblTitulo->font();
    negrito.setBold(true);
    negrito.setPointSize(negrito.pointSize() + 2);
    lblTitulo->setFont(negrito);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(lblTitulo);
    auto *texto = new QLabel(QStringLiteral("Devido alteração de versão é necessário execução dos procedimentos:\n"
                                            "1º - Transmitir as Notas Fiscais de todos os Emitentes cadastrados na "
                                            "base de dados;\n"
                                            "2º - Cancelar as Sequências Numéricas existentes dos todos os Emitentes "
                                            "cadastrados na base de dados;\n"
                                            "3º - Realizar o BACKUP dos dados."),
                             this);
    texto->setObjectName(QStringLiteral("lblProcedimentos"));
    texto->setWordWrap(true);
    layout->addWidget(texto);
    grdNotasPendentes = criaGrade(this, QStringLiteral("grdNotasPendentes"), m_notas, QStringLiteral("TOTAL_NOTAS"));
    grdSequencias = criaGrade(this, QStringLiteral("grdSequencias"), m_sequencias, QStringLiteral("TOTAL_SEQUENCIA"));
    layout->addWidget(grdNotasPendentes, 1);
    layout->addWidget(grdSequencias, 1);
    // Keeps the layout from imposing its own minimum size on the window, which has to fit the
    // fixed heights chosen in showEvent.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(720, kAlturaSemGrade);
}

void TfrmMensagensBackup::showEvent(QShowEvent *evento)
{
    // An exception must not leave an event handler. If the first list fails, the second is not
    // reopened, and the window is still shown with whatever rows the datasets report.
    try {
        reabre(m_notas);
        reabre(m_sequencias);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{7C0D3F52-2B8E-4E0C-9B1D-6A4F7E2C91A3}", e);
    }
    const bool notas = temLinhas(m_notas);
    const bool sequencias = temLinhas(m_sequencias);
    grdNotasPendentes->setVisible(notas);
    grdSequencias->setVisible(sequencias);
    // Counts the grids to show: three rows of invoices and no sequences give 1 + 0 = 1, hence a
    // height of 260; rows in both give 420.
    const int grades = int(notas) + int(sequencias);
    const int altura = grades == 0 ? kAlturaSemGrade : grades == 1 ? kAlturaUmaGrade : kAlturaDuasGrades;
    // The maximum is moved before the resize, since growing from 170 to 420 under the old limit
    // would be cut back to 170.
    setMaximumHeight(altura);
    resize(width(), altura);
    QDialog::showEvent(evento);
}
