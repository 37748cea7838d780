#include "VersaoBase.h"
#include "EncerraPrograma.h"
#include "VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/Rede.h"

using namespace vek;

QString VersaoBaseArmazenada(TdmPrincipal &dm)
{
    ConsultaPrincipal q(dm, QStringLiteral("SELECT VALOR FROM PARAMETROS WHERE CAMPO = :CAMPO"));
    q.define(QStringLiteral("CAMPO"), QStringLiteral("Versao"));
    q.executa();
    return q.proxima() ? q.valor(0).texto() : QString();
}

void VerificaVersaoBase(TdmPrincipal &dm)
{
    try {
        const QString ipServidor =
            GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::IpServidor);
        const QString versaoPrograma = dm.ConfigApp().Versao();
        const QString versaoBase = VersaoBaseArmazenada(dm);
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

        // The server upgrades an older database in place, step by step; a
        // version no step leads from (a newer database among them) ends here.
        // No step exists yet, so every difference ends here.
        const QString cr = QStringLiteral("\r");
        dialogs::MessageDlg(QStringLiteral("Versão do Sistema (") + versaoPrograma +
                                QStringLiteral(") incompatível com a versão do banco de dados (") + versaoBase +
                                QStringLiteral(").") + cr + QStringLiteral("Não foi possível executar o VEKOFFLINE.") +
                                cr + QStringLiteral("Contate o suporte da URX."),
                            dialogs::Tipo::Aviso, dialogs::Ok);
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    } catch (const EncerraPrograma &) {
        throw;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{786A2E90-64C5-46A5-A4F2-FC48A6C3BDB4}", e);
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    }
}
