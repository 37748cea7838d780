/*
 * Gives callers one entry to load, save and try out the settings, handing the work to the global
 * data modules and a URL helper. It keeps no state of its own. Loading reports failure by
 * throwing, while saving answers false.
 */
#include "VEKConfiguracaoSistemaRN.h"
#include "Relogio.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKExceptions.h"
#include "VEKUtils.h"
#include "VEKdmParamentros.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/text/FormatoBr.h"

std::unique_ptr<TParametros> TConfiguracaoSistemaRN::ObtemConfiguracaoSistema()
{
    std::unique_ptr<TParametros> p;
    try {
        if (dmParamentros())
            p = dmParamentros()->CarregaParametros();
    } catch (const std::exception &) {
        // A failed load becomes an empty pointer, so it shares the log entry and EObjetoInvalido
        // below with a missing module.
        p.reset();
    }
    if (!p) {
        vek::log::info(QStringLiteral("Tabela de parâmetros do sistema INVÁLIDA. - TdmPrincipal.ObtemConfiguracaoSistema"));
        throw EObjetoInvalido(31, EObjetoInvalido::MontaOrigem(QStringLiteral("ObtemConfiguracaoSistema. -> "),
                                                               vek::agora()));
    }
    return p;
}

bool TConfiguracaoSistemaRN::GravaConfiguracaoSistema(const TParametros &p)
{
    return dmParamentros() && dmParamentros()->GravaParametros(p);
}

bool TConfiguracaoSistemaRN::TestaConexao(const TParametros &p)
{
    // The values come from p, so settings can be tried before they are saved.
    return dmPrincipal() && dmPrincipal()->TestaConexao(p.IpServidor(), p.Porta(), p.CaminhoBanco());
}

bool TConfiguracaoSistemaRN::VerificaURL(const QString &endereco, bool seguro, int tempoLimiteMs)
{
    // The original waited without limit once connected; a silent server would
    // hold the settings window forever. Nothing arriving for the time-out ends
    // the test.
    return VerificaURLDisponivel(endereco, seguro, tempoLimiteMs);
}
