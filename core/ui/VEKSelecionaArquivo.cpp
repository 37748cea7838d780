#include "VEKSelecionaArquivo.h"
#include <QFileDialog>
#include <QStringList>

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

QString SelecionaArquivo(const QString &diretorioInicial, const QString &filtro, const QString &atual, QWidget *pai)
{
    QFileDialog dialogo(pai, QString(), diretorioInicial, FiltroDialogoArquivo(filtro));
    dialogo.setObjectName(QStringLiteral("OpenDialog"));
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return atual;
    return dialogo.selectedFiles().first().trimmed();
}
