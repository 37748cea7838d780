#include "SenhaBanco.h"
#include "platform/system/ArquivoPrivado.h"
#include "platform/system/PastaPrograma.h"

QString usuarioAdministradorBanco() { return QStringLiteral("SYSDBA"); }

namespace {

// The environment, else the first line of a file of the program folder, else
// the default. A file that others may read is refused (SegredoExposto).
QString leSegredo(const char *variavel, const QString &arquivo, const QString &padrao)
{
    const QString ambiente = qEnvironmentVariable(variavel);
    if (!ambiente.isEmpty())
        return ambiente;
    return vek::sys::leSegredo(vek::sys::caminhoNaPasta(arquivo)).value_or(padrao);
}

} // namespace

QString senhaAdministradorBanco()
{
    return leSegredo("VEKOFFLINE_SENHA_BANCO", QStringLiteral("firebird/senha"), QStringLiteral("plovetrin"));
}

QString senhaArquivoBackup()
{
    return leSegredo("VEKOFFLINE_SENHA_BACKUP", QStringLiteral("senha_backup"),
                     QStringLiteral("{E7A3B9C2-5D14-4F6E-8B21-C3A8F0D2B419}"));
}

vek::db::ParametrosConexao credenciaisAdministrador(const QString &banco)
{
    vek::db::ParametrosConexao p;
    p.banco = banco;
    p.usuario = usuarioAdministradorBanco();
    p.senha = senhaAdministradorBanco();
    return p;
}
