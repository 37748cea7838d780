/*
 * Shows a report in a preview window and prints it on request. The preview widget asks for its
 * pages through a signal, desenha draws the report onto the printer that came with it, and a
 * failure there is kept as text. Printing takes another path: imprime gets a second printer from
 * m_seletor and runs the report again on that one. instalaVisualizacao ties this to the report
 * module and turns the kept error into a result after the window closes.
 */
#include "VEKVisualizacaoRelatorio.h"
#include "core/ui/TamanhoJanela.h"

#include "invoices/VEKDataModuleRelatorios.h"
#include "platform/dialogs/MensagemStatus.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <QVBoxLayout>

bool SeletorImpressoraDialogo::existeImpressora() const
{
    return vek::report::ImpressoraPadrao().existeImpressora();
}

std::unique_ptr<QPrinter> SeletorImpressoraDialogo::impressora(const QString &tituloTrabalho)
{
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    vek::report::preparaImpressora(*p, tituloTrabalho);
    // The dialog stores the user's choices in *p itself, which is why the preparation is repeated
    // once it is accepted.
    QPrintDialog dialogo(p.get(), m_pai);
    dialogo.setWindowTitle(QStringLiteral("Opções de Impressão"));
    if (dialogo.exec() != QDialog::Accepted)
        return nullptr;
    // The pages are laid out for A4 from the sheet's edge.
    vek::report::preparaImpressora(*p, tituloTrabalho);
    return p;
}

// relatorio is held by reference and drawn again on demand, so it must outlive the window.
TfrmVisualizacaoRelatorio::TfrmVisualizacaoRelatorio(vek::report::Relatorio &relatorio,
                                                     vek::report::SeletorImpressora *seletor, QWidget *pai)
    : QDialog(pai),
      m_relatorio(relatorio),
      m_seletor(seletor),
      m_impressoraPrevia(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmVisualizacaoRelatorio"));
    setWindowTitle(QStringLiteral("Previsão do Relatório"));
    // After this m_seletor is non-null whichever way the window was built, so imprime uses it
    // unchecked; m_dialogo owns only the fallback.
    if (!m_seletor) {
        m_dialogo = std::make_unique<SeletorImpressoraDialogo>(this);
        m_seletor = m_dialogo.get();
    }
    vek::report::preparaImpressora(*m_impressoraPrevia, relatorio.titulo());

    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("tbVisualizacao"));
    m_previa = new QPrintPreviewWidget(m_impressoraPrevia.get(), this);
    m_previa->setObjectName(QStringLiteral("ppwVisualizacao"));
    connect(m_previa, &QPrintPreviewWidget::paintRequested, this, &TfrmVisualizacaoRelatorio::desenha);

    QAction *imprimir = m_barra->addAction(QStringLiteral("Imprimir"));
    imprimir->setObjectName(QStringLiteral("actImprimir"));
    connect(imprimir, &QAction::triggered, this, [this] { imprime(); });
    m_barra->addSeparator();
    QAction *anterior = m_barra->addAction(QStringLiteral("Página anterior"));
    // Pages count from 1; on the first page this asks for page 0, which the widget ignores.
    connect(anterior, &QAction::triggered, this, [this] { m_previa->setCurrentPage(m_previa->currentPage() - 1); });
    QAction *proxima = m_barra->addAction(QStringLiteral("Próxima página"));
    connect(proxima, &QAction::triggered, this, [this] { m_previa->setCurrentPage(m_previa->currentPage() + 1); });
    m_barra->addSeparator();
    QAction *cem = m_barra->addAction(QStringLiteral("100 %"));
    connect(cem, &QAction::triggered, this, [this] {
        // Leaves any fit mode first, otherwise the next resize would rescale the pages and lose
        // the 100 %.
        m_previa->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_previa->setZoomFactor(1.0);
    });
    QAction *pagina = m_barra->addAction(QStringLiteral("Página inteira"));
    connect(pagina, &QAction::triggered, m_previa, &QPrintPreviewWidget::fitInView);
    QAction *mais = m_barra->addAction(QStringLiteral("Ampliar"));
    // A direct connection would pass the signal's bool as the zoom factor, so false would arrive
    // as 0; the lambda keeps the default step.
    connect(mais, &QAction::triggered, m_previa, [this] { m_previa->zoomIn(); });
    QAction *menos = m_barra->addAction(QStringLiteral("Reduzir"));
    connect(menos, &QAction::triggered, m_previa, [this] { m_previa->zoomOut(); });
    m_barra->addSeparator();
    QAction *fechar = m_barra->addAction(QStringLiteral("Fechar"));
    fechar->setObjectName(QStringLiteral("actFechar"));
    connect(fechar, &QAction::triggered, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_barra);
    layout->addWidget(m_previa, 1);

    m_previa->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_previa->setZoomFactor(1.0);
    vek::ui::ajustaNaTela(this, QSize(1000, 800));
}

// Defined here because the unique_ptr to QPrinter needs the complete type, which the header only
// declares.
TfrmVisualizacaoRelatorio::~TfrmVisualizacaoRelatorio() = default;

int TfrmVisualizacaoRelatorio::paginas() const
{
    return m_previa->pageCount();
}

void TfrmVisualizacaoRelatorio::desenha(QPrinter *impressora)
{
    QString erro;
    // Signal handlers return nothing, so the reason is stored; a later successful pass does not
    // clear it.
    if (!vek::report::desenha(m_relatorio, *impressora, &erro))
        m_erroDesenho = erro;
}

bool TfrmVisualizacaoRelatorio::imprime(QString *erro)
{
    auto impressora = m_seletor->impressora(m_relatorio.titulo());
    if (!impressora) {
        if (erro)
            *erro = QStringLiteral("Nenhuma impressora escolhida.");
        return false;
    }
    return vek::report::imprime(m_relatorio, *impressora, erro);
}

void instalaVisualizacao(TdmRelatorios &relatorios, QWidget *pai)
{
    relatorios.DefineStatus([](const QString &texto) { vek::dialogs::mostraMensagemStatus(texto); });
    // pai is captured as a bare pointer and must still exist whenever a preview is opened.
    relatorios.DefineVisualizador([pai](vek::report::Relatorio &relatorio, QString *erro) {
        TfrmVisualizacaoRelatorio janela(relatorio, nullptr, pai);
        janela.setWindowState(janela.windowState() | Qt::WindowMaximized);
        janela.exec();
        // Checked after exec() because drawing happens while the window is up. Closing without
        // printing still counts as success.
        if (!janela.erroDesenho().isEmpty()) {
            if (erro)
                *erro = janela.erroDesenho();
            return false;
        }
        return true;
    });
}
