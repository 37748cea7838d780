/*
 * Supplies the recipient's settings to the shared copy logic of TdmCopiaParte and holds the
 * pointer to the process-wide instance.
 */
#include "VEKdmDestinatario.h"

namespace {

// What sets this role apart from the rest of the family: its table, description column,
// placeholder text, dataset names and log markers.
TdmCopiaParte::Membro membroDestinatario()
{
    TdmCopiaParte::Marcadores m{
        .edita = "{580E1041-A442-42F2-AE19-E6B11FF0F6EE}",
        .exclui = "{99ABB8B7-C352-46DF-AA7A-D8FA3E324FD8}",
        .excluiAusente = "6B75E4B6-3FAC-4C4C-A60E-3B4C73C41DA2",
        .existe = "{91F7DC2D-0D9A-4951-A331-EB4EA3ECE134}",
        .abreCandidatos = "{51C85D15-50BE-421C-BCF6-AA52695F78CD}",
        .abreCopias = "{7E69DB13-CFC1-4567-A88D-F9AF1207D03E}",
        .filtra = "{05E33A26-17F1-4E62-B3AD-85EBAD72D29B}",
        .insere = "{B442A53B-10A2-4378-8E72-353C308E561A}",
        .insereInvalido = "{DC826575-D5E7-4D1B-A592-5DD134C85661}",
        .endereco = "{F4E8EBA1-BE2C-4B2A-9644-D4F7F924354F}",
    };
    // The values are matched by position, so their order must follow what Membro expects.
    return {TdmCopiaParte::Papel::Destinatario,
            QStringLiteral("NF_DESTINATARIO"),
            QStringLiteral("DESC_DESTINATARIO"),
            false,
            QStringLiteral("[DESTINATÁRIO] INVÁLIDO"),
            QStringLiteral("cdsDestinatario"),
            QStringLiteral("cdsDestinatarioNF"),
            QStringLiteral("DestinatarioNF"),
            m};
}

TdmDestinatario *g_dmDestinatario = nullptr;

} // namespace

// The two public datasets are references to the base class's own, which exist by the time they are
// bound; they are other names for the same sets, not copies.
TdmDestinatario::TdmDestinatario(TdmPrincipal *dm)
    : TdmCopiaParte(dm, membroDestinatario()), cdsDestinatario(m_candidatos), cdsDestinatarioNF(m_copias)
{
}

TdmDestinatario::~TdmDestinatario()
{
    // Only the registered instance clears the pointer; destroying another one leaves it in place.
    if (g_dmDestinatario == this)
        g_dmDestinatario = nullptr;
}

TdmDestinatario *dmDestinatario() { return g_dmDestinatario; }
void defineDmDestinatario(TdmDestinatario *dm) { g_dmDestinatario = dm; }
