#pragma once
// TRegrasTransporte: what the transport tab of the invoice window allows and
// requires. It holds the transport values of the invoice header, the fields
// the issue check must find filled and the controls the user may touch, and
// each operation is one event of the tab (a type chosen, "already hired"
// chosen, a carrier picked, the start municipality chosen, a stored invoice
// reopened). The window copies the values into cdsNotaFiscal, sets the
// required marks (Tag 2 / 0) and enables its controls by name; it never
// decides any of it itself.
//
// Where a choice made by code would run another group's handler, the
// resulting state is computed directly.
//
//   TRegrasTransporte r;
//   r.Carrega(valoresDaNota);
//   r.EscolheTipo(TipoTransporte::DeTerceiros, natureza);
//   r.EscolheJaContratado(u"SIM"_s);
//   r.TransportadorEscolhido({.cpfCnpj = ..., .inscricao = InscricaoTransportador::Ausente}, true, false);
//   aplica(r.Estado());
#include "core/Money.h"
#include <QSet>
#include <QString>
#include <QStringList>

namespace vek::transporte {

// The choices of "Tipo:." in order.
enum class TipoTransporte { Nenhum, Proprio, ProprioOutros, DeTerceiros, Tangido };

inline const QString kSim = QStringLiteral("SIM");
inline const QString kNao = QStringLiteral("NÃO");
inline const QString kOutros = QStringLiteral("OUTROS");

// Stored value (TRANSP_TIPO): "", "PRÓPRIO", "PRÓPRIO / OUTROS", "DE TERCEIROS", "TANGIDO".
QString ValorTipo(TipoTransporte tipo);
// From a stored value or a caption; anything else is Nenhum.
TipoTransporte TipoDe(const QString &texto);
// The four captions of the type group, in order: the stored values, but
// "TANGIDO/ SEM TRANSPORTE".
QStringList RotulosTipo();
bool EhProprio(TipoTransporte tipo); // "PRÓPRIO" or "PRÓPRIO / OUTROS"

// Header fields the tab manages.
namespace campo {
inline const QString Tipo = QStringLiteral("TRANSP_TIPO");
inline const QString JaContratado = QStringLiteral("TRANSP_JA_CONTRATADO");
inline const QString FretePorConta = QStringLiteral("TRANSP_FRETE_POR_CONTA");
inline const QString Identificacao = QStringLiteral("TRANSP_IDENTIFICACAO");
inline const QString Placa = QStringLiteral("TRANSP_PLACA");
inline const QString Renavam = QStringLiteral("TRANSP_RENAVAM");
inline const QString VolQuant = QStringLiteral("VOL_QUANT");
inline const QString VolNumero = QStringLiteral("VOL_NUMERO");
inline const QString VolEspecie = QStringLiteral("VOL_ESPECIE");
inline const QString VolMarca = QStringLiteral("VOL_MARCA");
inline const QString VolPesoBrt = QStringLiteral("VOL_PESO_BRT");
inline const QString VolPesoLiq = QStringLiteral("VOL_PESO_LIQ");
inline const QString Frete = QStringLiteral("VLR_FRETE");
inline const QString AliqFrete = QStringLiteral("VLR_ALIQ_FRETE");
inline const QString CredFrete = QStringLiteral("VLR_CREDTO_PRES");
inline const QString IcmsFrete = QStringLiteral("VLR_ICMS_FRTE");
inline const QString SomarFrete = QStringLiteral("SOMAR_FRETE_TOTAL_NOTA");
// Stands for the thirteen fields of the carrier copy (cdsTransportadorNF).
inline const QString Transportador = QStringLiteral("cdsTransportadorNF");
} // namespace campo

// Controls of the tab, by objectName.
namespace controle {
inline const QString GrupoTipo = QStringLiteral("dbrgrpTRANSP_TIPO");
inline const QString GrupoJaContratado = QStringLiteral("dbrgrpTRANSP_JA_CONTRATADO");
inline const QString GrupoFretePorConta = QStringLiteral("dbrgrpTRANSP_FRETE_POR_CONTA");
inline const QString Identificacao = QStringLiteral("dbedtTRANSP_IDENTIF");
inline const QString Placa = QStringLiteral("dbedtTRANSP_PLACA");
inline const QString Renavam = QStringLiteral("dbedtTRANSP_RENAVAM");
inline const QString VolQuant = QStringLiteral("dbedtVOL_QUANT");
inline const QString VolNumero = QStringLiteral("dbedtVOL_NUMERO");
inline const QString VolEspecie = QStringLiteral("dbedtVOL_ESPECIE");
inline const QString VolMarca = QStringLiteral("dbedtVOL_MARCA");
inline const QString VolPesoBrt = QStringLiteral("dbedtVOL_PESO_BRT");
inline const QString VolPesoLiq = QStringLiteral("dbedtVOL_PESO_LIQ");
inline const QString PesquisaTransportador = QStringLiteral("btnPesquisaTransportador");
inline const QString Frete = QStringLiteral("dbedtVLR_FRETE");
inline const QString AliqFrete = QStringLiteral("dblkcbxVLR_ALIQ_FRETE");
inline const QString CredFrete = QStringLiteral("dblkcbxVLR_CREDTO_PRES");
inline const QString IcmsFrete = QStringLiteral("dbedtVLR_ICMS_FRTE");
inline const QString SomarFrete = QStringLiteral("dbrgrpSOMAR_FRETE_NOTA");
} // namespace controle

// Every managed field and control, in tab order.
const QStringList &CamposTransporte();
const QStringList &ControlesTransporte();
const QStringList &CamposVolume();
const QStringList &ControlesVolume();

// The transport values of the header.
struct ValoresTransporte {
    QString tipo;          // TRANSP_TIPO
    QString jaContratado;  // TRANSP_JA_CONTRATADO
    QString fretePorConta; // TRANSP_FRETE_POR_CONTA
    QString identificacao; // TRANSP_IDENTIFICACAO
    QString placa, renavam;
    Money quantidade, numero; // VOL_QUANT, VOL_NUMERO
    QString especie, marca;   // VOL_ESPECIE, VOL_MARCA
    Money pesoBruto, pesoLiquido;
    Money frete;           // VLR_FRETE
    int aliquotaFrete = 0; // VLR_ALIQ_FRETE: a key of ALIQUOTA_BC
    int creditoFrete = 0;  // VLR_CREDTO_PRES: a key of ALIQUOTA_BC
    Money icmsFrete;       // VLR_ICMS_FRTE
    QString somarFrete;    // SOMAR_FRETE_TOTAL_NOTA
    friend bool operator==(const ValoresTransporte &, const ValoresTransporte &) = default;
};

struct EstadoTransporte {
    ValoresTransporte valores;
    QSet<QString> obrigatorios; // campo:: names (campo::Transportador for the carrier copy)
    QSet<QString> habilitados;  // controle:: names
    // The chosen carrier was dropped (the window empties its boxes and the
    // carrier object); cleared by the window once it has done so.
    bool transportadorDescartado = false;
};

// The carrier's state registration as the freight rules see it.
enum class InscricaoTransportador { Ausente, ValidaEstadoSede, Outra };
// `validaEstadoSede`: the check of the home state ("QK") answered 0.
InscricaoTransportador ClassificaInscricao(const QString &inscricao, bool validaEstadoSede);

struct DadosTransportador {
    QString cpfCnpj;
    InscricaoTransportador inscricao = InscricaoTransportador::Ausente;
};

// Plates: the old form "LLL-NNNN" and the current "LLLNLNN" (letters in any
// case, blanks around ignored).
bool PlacaValida(const QString &placa);
inline const QString kMensagemPlaca = QStringLiteral(
    "A placa informada não possui formatação válida.\n\r"
    "Deverá ser preechida por 03 letras e 04 números. Ex: \"ABC-1234\"");
inline const QString kMensagemTipoNatureza = QStringLiteral(
    "Para natureza operação igual à \"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE\", apenas os tipos \"PRÓPRIOS\" ou "
    "\"PRÓPRIO / OUTROS\" poderão ser selecionados!");

class TRegrasTransporte {
public:
    // As designed: every control enabled but the freight-payer group, the
    // identification box and the freight ICMS (computed, never typed);
    // nothing required.
    TRegrasTransporte();

    const EstadoTransporte &Estado() const { return m_e; }
    EstadoTransporte &Estado() { return m_e; }
    const ValoresTransporte &Valores() const { return m_e.valores; }
    TipoTransporte Tipo() const { return TipoDe(m_e.valores.tipo); }
    bool Obrigatorio(const QString &campo) const { return m_e.obrigatorios.contains(campo); }
    bool Habilitado(const QString &controle) const { return m_e.habilitados.contains(controle); }

    // The values of the invoice as stored (marks and controls untouched).
    void Carrega(const ValoresTransporte &valores) { m_e.valores = valores; }

    // The user chose a type ("Tipo:."). False when the nature of operation
    // refuses it (show kMensagemTipoNatureza): the type is then "PRÓPRIO".
    bool EscolheTipo(TipoTransporte tipo, const QString &naturezaOperacao);
    // The tab for the chosen type.
    void AplicaTipoTransporte(TipoTransporte tipo);
    // "Já Contratado:." chosen ("SIM", "NÃO" or none).
    void EscolheJaContratado(const QString &valor);
    void AplicaTransporteJaContratado();
    // "Frete por Conta do:." chosen; `cpfCnpjTransportador` of the carrier
    // picked (empty when none).
    void EscolheFretePorConta(const QString &valor, const QString &cpfCnpjTransportador);
    void AplicaFretePorConta(const QString &cpfCnpjTransportador);
    // A carrier picked (or reloaded): identification for a third-party
    // payer and the freight fields from the registration. `freteAplicavel`
    // false (MEI requester, transport service) locks the freight.
    void TransportadorEscolhido(const DadosTransportador &t, bool freteAplicavel, bool edicaoEmAndamento);
    // The freight fields from the carrier's registration; `restaura` (a
    // stored invoice reopened) never empties the amounts.
    void AvaliaFreteTransportador(InscricaoTransportador inscricao, bool edicaoEmAndamento, bool restaura = false);
    // Start municipality against the recipient's (codes; 0 = unknown): the
    // same place means no transport at all.
    void AvaliaMunicipioInicioTransporte(int codMunicipioInicio, int codMunicipioDestinatario, bool edicaoEmAndamento);
    // Empties and locks the whole tab and shows `tipo` (Nenhum: no choice,
    // group locked).
    void ReiniciaTransporte(TipoTransporte tipo);
    // A new invoice: everything locked, then the current type applied.
    void BloqueiaTransporte();
    // A stored invoice reopened: the tab for its TRANSP_TIPO and
    // TRANSP_JA_CONTRATADO.
    void RestauraTipoTransporte();
    // A saved invoice opened for editing with its stored values (Carrega)
    // and the carrier of its copy: the tab restored for its type, hired
    // choice, carrier registration and freight payer, amounts kept.
    void AbreNotaGravada(const DadosTransportador &t, bool freteAplicavel);

private:
    void habilita(const QString &controle, bool sim = true);
    void habilita(const QStringList &controles, bool sim = true);
    void exige(const QString &campo, bool sim = true);
    void exige(const QStringList &campos, bool sim = true);
    void limpaExibicaoTransportador();
    void limpaTransportador();
    void posicionaLinhasFixas();
    void zeraVolumesEVeiculo();
    void zeraFrete();

    EstadoTransporte m_e;
};

} // namespace vek::transporte
