#pragma once
// The face through which windows and rules read and save the settings.
#include "VEKobjParametros.h"
#include <memory>

class TConfiguracaoSistemaRN {
public:
    // The settings; EObjetoInvalido (code 31) when they cannot be loaded.
    std::unique_ptr<TParametros> ObtemConfiguracaoSistema();
    bool GravaConfiguracaoSistema(const TParametros &p);
    // A temporary connection to IpServidor/Porta:CaminhoBanco.
    bool TestaConexao(const TParametros &p);
    // GET of the address (HTTPS when `seguro`); false on any failure or when
    // nothing arrives for `tempoLimiteMs`.
    bool VerificaURL(const QString &endereco, bool seguro, int tempoLimiteMs = 3000);
};
