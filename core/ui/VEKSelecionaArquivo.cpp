/*
 * Builds the program's file and folder choosers on Qt's own dialog instead of the platform's. Both
 * selection functions create a dialog on the stack, pass it through PreparaDialogoArquivo for
 * columns, widths and size, and run it modally. A proxy model between the file system model and
 * the view rewrites the text of the detail columns. Filters written with bars are turned into Qt's
 * syntax on the way in.
 */
#include "VEKSelecionaArquivo.h"
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QStringList>
#include <QTreeView>

QString FiltroDialogoArquivo(const QString &filtro)
{
    if (!filtro.contains(u'|'))
        return filtro;
    const QStringList partes = filtro.split(u'|');
    QStringList filtros;
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QString padroes = partes[i + 1];
        padroes.replace(u';', u' ');
        filtros.append(partes[i] + QStringLiteral(" (") + padroes.simplified() + u')');
    }
    return filtros.join(QStringLiteral(";;"));
}

namespace {

// The chooser's size, type and date columns in Portuguese whatever the
// machine's locale: Qt writes them with the system's locale ("281 bytes",
// "Folder", "18 Dec 2026"), which the program's conventions do not reach.
class ColunasArquivoBr : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &indice, int papel) const override
    {
        auto *arquivos = qobject_cast<QFileSystemModel *>(sourceModel());
        // Only displayed text is replaced; icons, alignment and the name column pass through, as
        // does everything when the source is not a file system model.
        if (papel != Qt::DisplayRole || indice.column() == 0 || !arquivos)
            return QIdentityProxyModel::data(indice, papel);
        // The index belongs to the proxy, while the file system model accepts only its own
        // indexes.
        const QModelIndex origem = mapToSource(indice);
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        const bool pasta = arquivos->isDir(origem);
        switch (indice.column()) {
        case 1:
            return pasta ? QString() : br.formattedDataSize(arquivos->size(origem));
        case 2: {
            if (pasta)
                return QStringLiteral("Pasta");
            // Only what follows the last dot counts: "dados.tar.gz" shows as "Arquivo GZ", and a
            // name without a suffix as plain "Arquivo".
            const QString extensao = arquivos->fileInfo(origem).suffix().toUpper();
            return extensao.isEmpty() ? QStringLiteral("Arquivo") : QStringLiteral("Arquivo ") + extensao;
        }
        case 3:
            return br.toString(arquivos->lastModified(origem), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(indice, papel);
        }
    }
};

} // namespace

void PreparaDialogoArquivo(QFileDialog &dialogo)
{
    // Owned by the dialog, so it lives as long as the view that uses it.
    dialogo.setProxyModel(new ColunasArquivoBr(&dialogo));
    // The proxy model and the child widgets looked up by name below exist only in Qt's own dialog,
    // not in a native one.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setViewMode(QFileDialog::Detail);
    // The name takes what is left; "Data de modificação" and dates as
    // dd/MM/yyyy hh:mm were cut at the default widths.
    if (auto *arvore = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *h = arvore->header();
        h->setStretchLastSection(false);
        h->setMinimumSectionSize(h->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 4);
        for (int i = 0; i < h->count(); ++i)
            h->setSectionResizeMode(i, i == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    // The title bar and the panels of the desktop leave room.
    const QScreen *tela = dialogo.screen();
    const QRect area = tela ? tela->availableGeometry() : QRect(0, 0, 1280, 720);
    // On an 800 x 560 area this gives 760 x 480; on a large screen it stays at 880 x 520.
    dialogo.resize(qMin(880, area.width() - 40), qMin(520, area.height() - 80));
    // The places on the left ("Computador", the home folder) shown whole.
    if (auto *divisao = dialogo.findChild<QSplitter *>(QStringLiteral("splitter"))) {
        // Measured in the dialog's font plus a fixed margin. The rest of the width goes to the
        // file list, so this has to follow the resize.
        const int lugares = dialogo.fontMetrics().horizontalAdvance(QStringLiteral("Computador")) + 64;
        divisao->setSizes({lugares, dialogo.width() - lugares});
    }
}

QString SelecionaArquivo(const QString &diretorioInicial, const QString &filtro, const QString &atual, QWidget *pai)
{
    QFileDialog dialogo(pai, QString(), diretorioInicial, FiltroDialogoArquivo(filtro));
    dialogo.setObjectName(QStringLiteral("OpenDialog"));
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    PreparaDialogoArquivo(dialogo);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return atual;
    return dialogo.selectedFiles().first().trimmed();
}

QString SelecionaPasta(const QString &titulo, const QString &diretorioInicial, QWidget *pai)
{
    QFileDialog dialogo(pai, titulo, diretorioInicial);
    dialogo.setObjectName(QStringLiteral("FolderDialog"));
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly);
    PreparaDialogoArquivo(dialogo);
    // Cancelling gives an empty string here, where SelecionaArquivo hands back the caller's
    // current value; the chosen folder is also returned untrimmed.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return dialogo.selectedFiles().first();
}
