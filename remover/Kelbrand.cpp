// Uninstalls the database server of this machine, without a window.
// Exit code 0 when the uninstaller ran and succeeded; otherwise the code of
// vek::remocao::Resultado, with the reason on standard error.
#include "Remocao.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString arquivo = qEnvironmentVariable("VEK_REGISTRO", QString::fromLatin1(vek::remocao::kArquivoRegistroPadrao));
    const auto r = vek::remocao::removeServidor(arquivo);
    if (r.resultado != vek::remocao::Resultado::Removido)
        QTextStream(stderr) << "Kelbrand: " << r.motivo << Qt::endl;
    return static_cast<int>(r.resultado);
}
