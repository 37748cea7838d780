/*
 * Describes the sender's role to the shared party-copy base: one function builds the table name,
 * header column, texts and markers, and the constructor hands them over once. The two public
 * datasets are the base's own under this role's names, so the base and the callers work on the
 * same rows.
 */
#include "VEKdmRemetente.h"

namespace {

TdmCopiaParte::Membro membroRemetente()
{
    TdmCopiaParte::Marcadores m{
        .edita = "{DC661B9D-AE7E-42FB-AE96-098A3757C387}",
        .exclui = "{9715EADE-5B03-49CA-B5CA-42A16822977D}",
        .excluiAusente = "E7D45EE1-10A9-4E5A-881B-F0A820E4DFB2",
        .existe = "{87B6DE1B-43AB-4A0C-A808-BB994F30372A}",
        .abreCandidatos = "{EBCC0BFB-553D-45C7-BA4B-9EB130663058}",
        .abreCopias = "{3100F597-C893-45F0-A176-8929E36F95A9}",
        .filtra = "{36904443-1EC3-4037-BDB0-4D9591773063}",
        .insere = "{DA1F4C92-FCBE-4C20-90B6-D26E6B22B1A0}",
        .insereInvalido = "{75338C9C-2F6A-4560-9215-773228FBBCE9}",
        .endereco = "{DC99DA1C-D03A-43E2-9633-FA93C095049E}",
    };
    return {TdmCopiaParte::Papel::Remetente,
            QStringLiteral("NF_REMETENTE"),
            QStringLiteral("DESC_REMETENTE"),
            false,
            QStringLiteral("[REMETENTE] INVÁLIDO"),
            QStringLiteral("cdsRemetente"),
            QStringLiteral("cdsRemetenteNF"),
            QStringLiteral("RemententeNF"),
            m};
}

TdmRemetente *g_dmRemetente = nullptr;

} // namespace

// The references bind to members of the base, which is built first.
TdmRemetente::TdmRemetente(TdmPrincipal *dm)
    : TdmCopiaParte(dm, membroRemetente()), cdsRemetente(m_candidatos), cdsRemetenteNF(m_copias)
{
}

TdmRemetente::~TdmRemetente()
{
    // Destroying an instance that is not the published one leaves the published pointer alone.
    if (g_dmRemetente == this)
        g_dmRemetente = nullptr;
}

TdmRemetente *dmRemetente() { return g_dmRemetente; }
void defineDmRemetente(TdmRemetente *dm) { g_dmRemetente = dm; }
