/*
 * Shows fixed support contacts above a list of news titles, with the full text of the selected
 * title below. The constructor only lays out the widgets; the first showing opens the dataset held
 * by m_dm, attaches a model to the grid and selects the first row. From then on each change of the
 * current row leads to MostraNoticiaAtual, which copies that row's message into the memo.
 */
#include "VEKNoticiasAplicativo.h"
#include "core/VEKdmNoticiasAplicativo.h"
#include "log/Log.h"
#include "platform/dataset/ModeloConjunto.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

using namespace vek;

TfrmNoticiasAplicativo::TfrmNoticiasAplicativo(QWidget *parent, TdmPrincipal *dm)
    : QDialog(parent), m_dm(std::make_unique<TdmNoticiasAplicativo>(dm))
{
    setObjectName(QStringLiteral("frmNoticiasAplicativo"));
    setWindowTitle(QStringLiteral("..: Novidades do Aplicativo"));
    auto *layout = new QVBoxLayout(this);

    auto *suporte = new QGroupBox(QStringLiteral("SUPORTE AO PROGRAMA VEKOFFLINE:"), this);
    suporte->setObjectName(QStringLiteral("pnlSuporte"));
    auto *grade = new QGridLayout(suporte);
    const QList<QPair<QString, QString>> contatos = {
        {QStringLiteral("Telefones"), QStringLiteral("(0xx) 3210-4500 / 0800 000 4500")},
        {QStringLiteral("Fale Conosco"), QStringLiteral("https://www.fazenda.qk.gov/faleconosco")},
        {QStringLiteral("Correio Eletrônico"), QStringLiteral("suporte.vekoffline@fazenda.qk.gov")},
    };
    int linha = 0;
    for (const auto &c : contatos) {
        auto *legenda = new QLabel(c.first + QLatin1Char(':'), suporte);
        QFont negrito = legenda->font();
        negrito.setBold(true);
        legenda->setFont(negrito);
        auto *valor = new QLabel(c.second, suporte);
        valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grade->addWidget(legenda, linha, 0);
        grade->addWidget(valor, linha, 1);
        ++linha;
    }
    // After the loop linha is 3, one past the last contact, so this note falls on a fourth row, in
    // the value column below the mail address.
    grade->addWidget(new QLabel(QStringLiteral("(somente para mensagens que incluam anexos)"), suporte), linha, 1);
    grade->setColumnStretch(1, 1);
    layout->addWidget(suporte);

    grdNoticias = new QTableView(this);
    grdNoticias->setObjectName(QStringLiteral("grdNoticias"));
    grdNoticias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNoticias->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNoticias->setSelectionMode(QAbstractItemView::SingleSelection);
    grdNoticias->verticalHeader()->hide();
    layout->addWidget(grdNoticias, 1);

    mmoNoticia = new QPlainTextEdit(this);
    mmoNoticia->setObjectName(QStringLiteral("mmoNoticia"));
    mmoNoticia->setReadOnly(true);
    layout->addWidget(mmoNoticia, 1);
    resize(640, 520);
}

// Defined here because the header only declares TdmNoticiasAplicativo; the unique_ptr needs the
// complete type to delete it.
TfrmNoticiasAplicativo::~TfrmNoticiasAplicativo() = default;

void TfrmNoticiasAplicativo::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // A loaded list is kept on later showings, along with the selected row. When opening fails
    // m_modelo is still null, so the next showing tries again.
    if (m_modelo)
        return;
    try {
        m_dm->cdsNoticiasAplicativo.fecha();
        m_dm->cdsNoticiasAplicativo.abre();
        m_modelo = new dataset::ModeloConjunto(
            &m_dm->cdsNoticiasAplicativo,
            {{QStringLiteral("DS_TITULO"), QStringLiteral("NOTÍCIA")}, {QStringLiteral("DT_MENSAGEM"), QStringLiteral("DATA")}},
            this);
        grdNoticias->setModel(m_modelo);
        grdNoticias->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        grdNoticias->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        // Connected after setModel, because the view gets a new selection model with each model;
        // an earlier connection would watch nothing.
        connect(grdNoticias->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { MostraNoticiaAtual(); });
        if (m_modelo->rowCount() > 0)
            grdNoticias->selectRow(0);
        // Called directly as well because an empty list changes no current row and so sends no
        // signal; this clears the memo in that case.
        MostraNoticiaAtual();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{306CB35D-1D7F-4266-81A3-F53CFB8C19D5}", e);
    }
}

void TfrmNoticiasAplicativo::MostraNoticiaAtual()
{
    // No current row becomes -1, which the test below turns into an empty text. The upper bound
    // also covers a row that the dataset no longer has: with 4 rows, only 0 to 3 are read.
    const int linha = grdNoticias->currentIndex().isValid() ? grdNoticias->currentIndex().row() : -1;
    auto &cds = m_dm->cdsNoticiasAplicativo;
    mmoNoticia->setPlainText(linha >= 0 && linha < cds.quantidade()
                                 ? cds.textoEm(linha, cds.campo(QStringLiteral("DS_MENSAGEM")))
                                 : QString());
}
