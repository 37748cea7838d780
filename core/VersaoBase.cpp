/*
 * Compares the schema version stored in the database with the program's own and lets the start
 * continue only when they match. A mismatch ends the start on a terminal; on the server machine it
 * leads through the checks for a newer database and for other connections to the upgrade. The
 * stored version is then read again and the connection reopened. Refusals leave as
 * EncerraPrograma, which the outer handlers pass on unchanged.
 */
#include "VersaoBase.h"
#include "AtualizacaoBase.h"
#include "EncerraPrograma.h"
#include "VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/Rede.h"

using namespace vek;

// Reads through the given connection on each call, with no cache, so a call after the upgrade sees
// the new value.
QString VersaoBaseArmazenada(TdmPrincipal &dm)
{
    ConsultaPrincipal q(dm, QStringLiteral("SELECT VALOR FROM PARAMETROS WHERE CAMPO = :CAMPO"));
    q.define(QStringLiteral("CAMPO"), QStringLiteral("Versao"));
    q.executa();
    // A missing row gives an empty text, which then counts as a version different from the
    // program's.
    return q.proxima() ? q.valor(0).texto() : QString();
}

namespace {

const QString kCr = QStringLiteral("\r");

// Never returns: callers rely on the throw and have no return of their own after the call.
[[noreturn]] void encerraIncompativel(const QString &versaoPrograma, const QString &versaoBase)
{
    dialogs::MessageDlg(QStringLiteral("Versão do Sistema (") + versaoPrograma +
                            QStringLiteral(") incompatível com a versão do banco de dados (") + versaoBase +
                            QStringLiteral(").") + kCr + QStringLiteral("Não foi possível executar o VEKOFFLINE.") +
                            kCr + QStringLiteral("Contate o suporte da URX."),
                        dialogs::Tipo::Aviso, dialogs::Ok);
    throw EncerraPrograma(CodigoSaida::InicioRecusado);
}

} // namespace

void VerificaVersaoBase(TdmPrincipal &dm, const std::function<bool()> &executaAtualizacao)
{
    try {
        const QString ipServidor =
            GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::IpServidor);
        const QString versaoPrograma = dm.ConfigApp().Versao();
        QString versaoBase = VersaoBaseArmazenada(dm);
        // Exact text equality, so the usual start ends here without testing the machine or other
        // connections.
        if (versaoBase == versaoPrograma)
            return;

        if (!sys::ehEstaMaquina(ipServidor)) {
            const QString crlf = QStringLiteral("\r\n");
            dialogs::MessageDlg(QStringLiteral("VERSÃO DESATUALIZADA NO SERVIDOR: ") + ipServidor + crlf +
                                    QStringLiteral("Versão Aplicativo: ") + versaoPrograma + crlf +
                                    QStringLiteral("Versão Instalada no Servidor: ") + versaoBase + crlf +
                                    QStringLiteral("Atualize a versão do aplicativo primeiramente no "
                                                   "servidor e em seguida nos terminais."),
                                dialogs::Tipo::Erro, dialogs::Ok);
            throw EncerraPrograma(CodigoSaida::InicioRecusado);
        }

        // A database written by a newer program is never taken back.
        if (atualizacao::comparaVersoes(versaoBase, versaoPrograma) > 0)
            encerraIncompativel(versaoPrograma, versaoBase);
        // Tables are dropped and altered: terminals still attached would
        // work on a changing schema (and their claims in flight be voided).
        int outras = 0;
        // Also fills outras, which the message shows.
        if (dm.ExistemOutrasConexoes(&outras)) {
            dialogs::MessageDlg(QStringLiteral("Existem ") + QString::number(outras) +
                                    QStringLiteral(" usuários conectados a esta base. Solicite que os mesmos "
                                                   "finalizem a aplicação para que a base de dados seja atualizada."),
                                dialogs::Tipo::Aviso, dialogs::Ok);
            throw EncerraPrograma(CodigoSaida::InicioRecusado);
        }

        // An empty std::function tests false, and the upgrade then runs directly with a default
        // Progresso.
        const bool sucesso = executaAtualizacao ? executaAtualizacao()
                                                : atualizacao::ExecutaAtualizacao(dm, atualizacao::Progresso{});
        if (!sucesso) {
            dialogs::MessageDlg(QStringLiteral("Ocorreram erros na conversão da base de dados.") + kCr +
                                    QStringLiteral("Não foi possível executar o VEKOFFLINE.") + kCr +
                                    QStringLiteral("Contate o suporte da URX."),
                                dialogs::Tipo::Aviso, dialogs::Ok);
            throw EncerraPrograma(CodigoSaida::InicioRecusado);
        }
        // Reported success is not enough: the version is read again, and the start goes on only if
        // it now equals the program's.
        versaoBase = VersaoBaseArmazenada(dm);
        if (versaoBase != versaoPrograma)
            encerraIncompativel(versaoPrograma, versaoBase);

        try {
            // The session that ran the upgrade is closed and a new one opened before the program
            // continues.
            dm.DesconectaBanco();
            dm.ConectaBanco();
        } catch (const EncerraPrograma &) {
            dialogs::MessageDlg(QStringLiteral("Não foi possível conectar ao banco de dados após a conversão.") + kCr +
                                    QStringLiteral("Contate o suporte da URX."),
                                dialogs::Tipo::Aviso, dialogs::Ok);
            VEK_LOG_ERRO("{DC64FE76-6798-4498-AD77-650A37551DD3}", QStringLiteral("reconexão após a conversão"));
            // Rethrown as it is, so the exit code chosen by the failed connection is kept.
            throw;
        }
    } catch (const EncerraPrograma &) {
        // Caught ahead of the std::exception handler, so a deliberate exit keeps its code and is
        // not logged as an unexpected error.
        throw;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{786A2E90-64C5-46A5-A4F2-FC48A6C3BDB4}", e);
        // Any other standard exception, a failed query for instance, becomes a refused start.
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    }
}
