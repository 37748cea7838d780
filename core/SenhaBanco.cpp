#include "SenhaBanco.h"
#include "platform/system/PastaPrograma.h"
#include <QFile>

QString usuarioAdministradorBanco() { return QStringLiteral("SYSDBA"); }

QString senhaAdministradorBanco()
{
    const QString ambiente = qEnvironmentVariable("VEKOFFLINE_SENHA_BANCO");
    if (!ambiente.isEmpty())
        return ambiente;
    QFile f(vek::sys::caminhoNaPasta(QStringLiteral("firebird/senha")));
    if (f.open(QIODevice::ReadOnly)) {
        const QString linha = QString::fromUtf8(f.readLine()).trimmed();
        if (!linha.isEmpty())
            return linha;
    }
    return QStringLiteral("plovetrin");
}
