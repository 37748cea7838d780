/*
 * Sets up the shared party-copy module for the carrier role: one record of settings goes to the
 * base class, which does the work, and two dataset names are offered as references to the base's
 * own sets. A process-wide pointer, set from outside, tells other units which instance to use; it
 * is null until then.
 */
#include "VEKdmTransportador.h"

namespace {

TdmCopiaParte::Membro membroTransportador()
{
    TdmCopiaParte::Marcadores m{
        .edita = "{E5823027-23ED-47D9-917A-C179BAD5107C}",
        .exclui = "{810BD984-8BF8-4C61-8F96-15EAD5132FC6}",
        .excluiAusente = "42D36F88-B4B2-4F11-8E8D-5D40FFE245D7",
        .existe = "{C0D63D51-2AA1-4D48-A2E7-2D8779D9CBC9}",
        .abreCandidatos = "{32245050-81D9-441B-AF98-E34A2F207875}",
        .abreCopias = "{76220D69-33A3-4BC0-86D9-BB62C08617FC}",
        .filtra = "{12ADA48E-42A7-45D9-A1CD-CDBBE9CE63AC}",
        .insere = "{063CE01B-F1BD-4247-AD0B-1AB5FB5EAF7D}",
        .insereInvalido = "{EF9A8946-3D03-4840-BFFF-5332C129A26E}",
        .endereco = "{F75C6DEB-B083-4272-9D6F-A21791E37A32}",
    };
    return {TdmCopiaParte::Papel::Transportador,
            QStringLiteral("NF_TRANSPORTADOR"),
            QStringLiteral("DESC_TRANSPORTADOR"),
            true,
            QStringLiteral("[TRANSPORTADOR] INVÁLIDO"),
            QStringLiteral("cdsTransportador"),
            QStringLiteral("cdsTransportadorNF"),
            QStringLiteral("TransportadorNF"),
            m};
}

TdmTransportador *g_dmTransportador = nullptr;

} // namespace

// The base is built before these references are bound, so m_candidatos and m_copias already exist;
// the two names are aliases.
TdmTransportador::TdmTransportador(TdmPrincipal *dm)
    : TdmCopiaParte(dm, membroTransportador()), cdsTransportador(m_candidatos), cdsTransportadorNF(m_copias)
{
}

TdmTransportador::~TdmTransportador()
{
    // Destroying an instance that is not the registered one leaves the pointer as it is.
    if (g_dmTransportador == this)
        g_dmTransportador = nullptr;
}

TdmTransportador *dmTransportador() { return g_dmTransportador; }
void defineDmTransportador(TdmTransportador *dm) { g_dmTransportador = dm; }
