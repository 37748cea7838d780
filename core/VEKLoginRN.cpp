/*
 * Turns a typed login and password into a logged-in user or the reason for a refusal. Autentica
 * scrambles the password, EfetuaLogin looks the pair up and sets the logged-in user, and two
 * integrity checks then run against that user. The logged-in code is kept in the users module and
 * not here, so a check that fails has to clear it again.
 */
#include "VEKLoginRN.h"
#include "ContaInterna.h"
#include "ExigeModulo.h"
#include "VEKUtils.h"
#include "VEKdmParamentros.h"
#include "VEKdmUsuarios.h"
#include "log/Log.h"
#include "platform/system/ExecucaoDesenvolvedor.h"

TLoginRN::TLoginRN(TdmUsuarios *usuarios, TdmParamentros *parametros)
    : m_usuarios(vek::exigeModulo(usuarios ? usuarios : dmUsuarios(), "dmUsuarios")),
      m_parametros(vek::exigeModulo(parametros ? parametros : dmParamentros(), "dmParamentros"))
{
}

QString TLoginRN::MensagemBaseAlterada()
{
    return QStringLiteral("Base de dados alterada de forma inadequadamente. Entre em contato com URX para uma "
                          "análise e possível solução do problema.");
}

QString TLoginRN::MensagemUsuarioAlterado()
{
    return QStringLiteral("Usuário alterado inadequadamente. Não é possível fazer login no sistema.");
}

bool TLoginRN::EfetuaLogin(const QString &login, const QString &senhaEmbaralhada)
{
    const auto parametros = m_parametros.CarregaParametros();
    const bool localSolicitado = parametros->SolicitarLoginLocal().trimmed() == QLatin1String("1");
    // One hash check per login: the look-up is slow on purpose.
    const QString codigo = m_usuarios.RetornaCodigoUsuario(login, senhaEmbaralhada);
    // Leaving here does not touch the logged-in user, so a failed try keeps whatever was set
    // before.
    if (codigo.isEmpty())
        return false;
    const bool contaInterna =
        login.trimmed().toUpper() == loginMestre() || codigo == QString::number(CodUsuarioMestre);
    if (contaInterna && localSolicitado && !vek::sys::execucaoDesenvolvedor())
        return false;
    m_usuarios.DefineUsuarioLogado(codigo);
    return true;
}

bool TLoginRN::VerificaIntegridadeUsuario(const QString &codUsuario)
{
    return m_usuarios.VerificaIntegridadeUsuario(codUsuario);
}

bool TLoginRN::VerificaIntegridadeParametros() { return m_parametros.ValidaURXCRCParametros(); }

bool TLoginRN::SenhaProvisoria(const QString &codUsuario) { return m_usuarios.SenhaProvisoria(codUsuario); }

TLoginRN::Resultado TLoginRN::Autentica(const QString &login, const QString &senha, QString *codUsuario)
{
    if (!EfetuaLogin(login.trimmed(), EmbaralhaTexto(senha)))
        return Resultado::Invalido;
    // EfetuaLogin reports only success, so the code is read back from the module. The caller's
    // codUsuario is filled before the checks, so it also holds the code when the result is
    // UsuarioAlterado or BaseAlterada.
    const QString codigo = m_usuarios.CodUsuarioLogado();
    if (codUsuario)
        *codUsuario = codigo;
    if (!VerificaIntegridadeUsuario(codigo)) {
        // EfetuaLogin has already set this user; without the reset a refused login would leave
        // them logged in.
        m_usuarios.DefineUsuarioLogado(QString());
        return Resultado::UsuarioAlterado;
    }
    if (!VerificaIntegridadeParametros()) {
        m_usuarios.DefineUsuarioLogado(QString());
        VEK_LOG_ERRO("{CAB91C32-EFB2-4C53-8988-1FD7D1470AC9}", MensagemBaseAlterada());
        return Resultado::BaseAlterada;
    }
    return Resultado::Aceito;
}

TLoginRN::Resultado TLoginRN::LoginAutomatico(QString *codUsuario)
{
    return Autentica(loginMestre(), senhaMestre(), codUsuario);
}
