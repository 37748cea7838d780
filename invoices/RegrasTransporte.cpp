/*
 * Keeps the state of an invoice's transport tab in m_e: the values, the controls that are open,
 * the fields that must be filled and whether the carrier was discarded. Each event rewrites part
 * of that state, so a call builds on what earlier ones left. A choice stores its value first and
 * then runs the matching Aplica method, which may clear other values; AbreNotaGravada instead
 * rebuilds locks and requirements around a saved invoice. Locks and requirements are separate
 * sets, so changing one leaves the other as it was.
 */
#include "RegrasTransporte.h"
#include "CalculoNota.h"
#include <QRegularExpression>

namespace vek::transporte {

namespace {

const QString kProprio = QStringLiteral("PRÓPRIO");
const QString kProprioOutros = QStringLiteral("PRÓPRIO / OUTROS");
const QString kDeTerceiros = QStringLiteral("DE TERCEIROS");
const QString kTangido = QStringLiteral("TANGIDO");
// Only the label offered to the user; the value stored is kTangido, and TipoDe reads both texts as
// the same type.
const QString kTangidoRotulo = QStringLiteral("TANGIDO/ SEM TRANSPORTE");

// The four freight controls and the five freight fields.
const QStringList kControlesFrete{controle::Frete, controle::AliqFrete, controle::CredFrete, controle::SomarFrete};
// The freight tax is a field here but not among the controls above: no rule opens its control once
// the constructor has locked it, even where the field is required.
const QStringList kCamposFrete{campo::Frete, campo::AliqFrete, campo::CredFrete, campo::IcmsFrete, campo::SomarFrete};

// Takes the first list by value, so the shared constant lists passed in are never changed.
QStringList mais(QStringList a, const QStringList &b)
{
    a += b;
    return a;
}

} // namespace

// The text to store for a type. Nenhum gives an empty text, which TipoDe turns back into Nenhum.
QString ValorTipo(TipoTransporte tipo)
{
    switch (tipo) {
    case TipoTransporte::Proprio: return kProprio;
    case TipoTransporte::ProprioOutros: return kProprioOutros;
    case TipoTransporte::DeTerceiros: return kDeTerceiros;
    case TipoTransporte::Tangido: return kTangido;
    case TipoTransporte::Nenhum: break;
    }
    return {};
}

// Trims the text but compares case and accents exactly; an empty or unknown text becomes Nenhum
// rather than an error.
TipoTransporte TipoDe(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t == kProprio)
        return TipoTransporte::Proprio;
    if (t == kProprioOutros)
        return TipoTransporte::ProprioOutros;
    if (t == kDeTerceiros)
        return TipoTransporte::DeTerceiros;
    if (t == kTangido || t == kTangidoRotulo)
        return TipoTransporte::Tangido;
    return TipoTransporte::Nenhum;
}

QStringList RotulosTipo() { return {kProprio, kProprioOutros, kDeTerceiros, kTangidoRotulo}; }

bool EhProprio(TipoTransporte tipo) { return tipo == TipoTransporte::Proprio || tipo == TipoTransporte::ProprioOutros; }

const QStringList &CamposVolume()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QStringList c{campo::VolQuant, campo::VolNumero, campo::VolEspecie,
                               campo::VolMarca, campo::VolPesoBrt, campo::VolPesoLiq};
    return c;
}

const QStringList &ControlesVolume()
{
    static const QStringList c{controle::VolQuant, controle::VolNumero, controle::VolEspecie,
                               controle::VolMarca, controle::VolPesoBrt, controle::VolPesoLiq};
    return c;
}

const QStringList &CamposTransporte()
{
    static const QStringList c = mais({campo::Tipo, campo::JaContratado, campo::FretePorConta, campo::Identificacao,
                                       campo::Placa, campo::Renavam},
                                      mais(CamposVolume(), mais(kCamposFrete, {campo::Transportador})));
    return c;
}

const QStringList &ControlesTransporte()
{
    static const QStringList c =
        mais({controle::GrupoTipo, controle::GrupoJaContratado, controle::GrupoFretePorConta, controle::Identificacao,
              controle::Placa, controle::Renavam},
             mais(ControlesVolume(),
                  mais({controle::PesquisaTransportador}, mais(kControlesFrete, {controle::IcmsFrete}))));
    return c;
}

// A blank registration wins over the flag: "  " with validaEstadoSede true is still Ausente.
InscricaoTransportador ClassificaInscricao(const QString &inscricao, bool validaEstadoSede)
{
    if (inscricao.trimmed().isEmpty())
        return InscricaoTransportador::Ausente;
    return validaEstadoSede ? InscricaoTransportador::ValidaEstadoSede : InscricaoTransportador::Outra;
}

// Trims and upper-cases before matching, so " abc-1234 " and "abc1d23" pass. "ABC1234" fails both
// patterns: four digits need the hyphen, and without it the fifth character must be a letter.
bool PlacaValida(const QString &placa)
{
    static const QRegularExpression antiga(QStringLiteral("^[A-Z]{3}-[0-9]{4}$"));
    static const QRegularExpression atual(QStringLiteral("^[A-Z]{3}[0-9][A-Z][0-9]{2}$"));
    const QString p = placa.trimmed().toUpper();
    return antiga.match(p).hasMatch() || atual.match(p).hasMatch();
}

TRegrasTransporte::TRegrasTransporte()
{
    // Opens everything first and then closes the three exceptions; the other order would open them
    // again. No field is required yet.
    habilita(ControlesTransporte());
    habilita({controle::GrupoFretePorConta, controle::Identificacao, controle::IcmsFrete}, false);
}

// ---- helpers

void TRegrasTransporte::habilita(const QString &c, bool sim)
{
    if (sim)
        m_e.habilitados.insert(c);
    else
        m_e.habilitados.remove(c);
}

void TRegrasTransporte::habilita(const QStringList &cs, bool sim)
{
    for (const QString &c : cs)
        habilita(c, sim);
}

// The sets hold each name once, so requiring a field twice, or releasing one that was not
// required, does no harm. The last call for a name decides, which is why the order of calls in the
// rules below matters.
void TRegrasTransporte::exige(const QString &c, bool sim)
{
    if (sim)
        m_e.obrigatorios.insert(c);
    else
        m_e.obrigatorios.remove(c);
}

void TRegrasTransporte::exige(const QStringList &cs, bool sim)
{
    for (const QString &c : cs)
        exige(c, sim);
}

// Clears only the identification shown and leaves the discard flag alone, so
// TransportadorEscolhido can use it while a carrier is being picked.
void TRegrasTransporte::limpaExibicaoTransportador() { m_e.valores.identificacao.clear(); }

void TRegrasTransporte::limpaTransportador()
{
    limpaExibicaoTransportador();
    // Stays raised through the later rules; among these methods only AbreNotaGravada lowers it.
    m_e.transportadorDescartado = true;
}

// The freight rate and credit combos show the fixed rows; the stored keys
// follow, so the freight tax computed from the keys is the one shown.
void TRegrasTransporte::posicionaLinhasFixas()
{
    m_e.valores.aliquotaFrete = calculo::kChaveAliquota;
    m_e.valores.creditoFrete = calculo::kChaveCredito;
}

// Clears the identification along with the vehicle and volumes, so a caller that needs that text
// must save it beforehand or write it afterwards.
void TRegrasTransporte::zeraVolumesEVeiculo()
{
    auto &v = m_e.valores;
    v.identificacao.clear();
    v.placa.clear();
    v.renavam.clear();
    v.especie.clear();
    v.marca.clear();
    v.numero = v.pesoBruto = v.pesoLiquido = v.quantidade = Money();
}

// Rate, credit and the add-freight answer are left alone; callers set those themselves.
void TRegrasTransporte::zeraFrete() { m_e.valores.frete = m_e.valores.icmsFrete = Money(); }

// ---- events

void TRegrasTransporte::ReiniciaTransporte(TipoTransporte tipo)
{
    // The argument only decides whether the type group stays open. The stored type is cleared in
    // either case, so a caller that wants TANGIDO kept must write it again after this call.
    auto &v = m_e.valores;
    // Nothing of a transport is left, the carrier included: a copy nobody
    // sees must not be stored with the invoice.
    limpaTransportador();
    exige(campo::Transportador, false);
    habilita(controle::PesquisaTransportador, false);
    habilita(controle::GrupoTipo, tipo != TipoTransporte::Nenhum);
    v.tipo.clear();
    v.jaContratado.clear();
    v.fretePorConta.clear();
    v.identificacao.clear();
    v.frete = v.icmsFrete = Money();
    v.aliquotaFrete = v.creditoFrete = 0;
    v.somarFrete = kNao;
    v.placa.clear();
    v.renavam.clear();
    v.especie.clear();
    v.marca.clear();
    v.quantidade = v.numero = v.pesoBruto = v.pesoLiquido = Money();
    habilita(mais({controle::GrupoJaContratado, controle::GrupoFretePorConta, controle::Identificacao, controle::IcmsFrete,
                   controle::Placa, controle::Renavam},
                  mais(kControlesFrete, ControlesVolume())),
             false);
    exige(mais({campo::Tipo, campo::JaContratado, campo::FretePorConta, campo::Identificacao, campo::Placa, campo::Renavam},
               mais(kCamposFrete, CamposVolume())),
          false);
}

// Applies the defaults, locks and requirements of a type. Except for Tangido it does not store the
// type, so the caller writes it to the values first: the third-party case runs
// AplicaTransporteJaContratado, which reads it back through Tipo(). Nenhum changes nothing.
void TRegrasTransporte::AplicaTipoTransporte(TipoTransporte tipo)
{
    auto &v = m_e.valores;
    switch (tipo) {
    case TipoTransporte::Proprio:
    case TipoTransporte::ProprioOutros:
        // Own transport keeps plate and RENAVAM as typed; only freight, hiring answers and
        // identification are reset.
        posicionaLinhasFixas();
        v.somarFrete = kNao;
        v.identificacao.clear();
        v.jaContratado.clear();
        v.fretePorConta.clear();
        zeraFrete();
        exige(mais({campo::SomarFrete, campo::FretePorConta, campo::JaContratado, campo::Identificacao, campo::AliqFrete,
                    campo::CredFrete, campo::Frete, campo::IcmsFrete},
                   CamposVolume()),
              false);
        habilita(mais({controle::Placa, controle::Renavam, controle::PesquisaTransportador}, ControlesVolume()));
        habilita({controle::Identificacao, controle::Frete, controle::AliqFrete, controle::CredFrete, controle::SomarFrete,
                  controle::GrupoFretePorConta, controle::GrupoJaContratado},
                 false);
        break;
    case TipoTransporte::DeTerceiros:
        // "Já Contratado" moves to "NÃO": its rules run first.
        v.jaContratado = kNao;
        // Its "NÃO" branch makes the freight fields required, and those requirements stay. It also
        // releases the freight payer and the identification, so the lines that require them must
        // come after this call.
        AplicaTransporteJaContratado();
        posicionaLinhasFixas();
        v.jaContratado = kNao;
        v.somarFrete = kNao;
        v.fretePorConta = kOutros;
        zeraVolumesEVeiculo();
        zeraFrete();
        exige({campo::JaContratado, campo::FretePorConta, campo::Identificacao});
        exige(CamposVolume(), false);
        habilita(mais({controle::Identificacao, controle::Frete, controle::AliqFrete, controle::CredFrete,
                       controle::SomarFrete, controle::GrupoFretePorConta, controle::GrupoJaContratado},
                      ControlesVolume()));
        habilita({controle::Placa, controle::Renavam, controle::PesquisaTransportador}, false);
        break;
    case TipoTransporte::Tangido:
        ReiniciaTransporte(TipoTransporte::Tangido);
        v.tipo = kTangido;
        habilita(controle::PesquisaTransportador, false);
        break;
    case TipoTransporte::Nenhum:
        break;
    }
}

// For the transport nature of operation, third-party and herded are not accepted: the type becomes
// PRÓPRIO and the result is false, so the caller can tell that the choice was changed. The nature
// is compared untrimmed.
bool TRegrasTransporte::EscolheTipo(TipoTransporte tipo, const QString &naturezaOperacao)
{
    limpaTransportador();
    bool aceito = true;
    if (naturezaOperacao == calculo::kNaturezaTransporte
        && (tipo == TipoTransporte::DeTerceiros || tipo == TipoTransporte::Tangido)) {
        aceito = false;
        tipo = TipoTransporte::Proprio;
    }
    m_e.valores.tipo = ValorTipo(tipo);
    AplicaTipoTransporte(tipo);
    // An earlier reset for equal towns may have locked the type group; it has to open again so
    // that the user can choose another type.
    habilita(controle::GrupoTipo);
    return aceito;
}

void TRegrasTransporte::EscolheJaContratado(const QString &valor)
{
    limpaTransportador();
    m_e.valores.jaContratado = valor;
    AplicaTransporteJaContratado();
}

// Only kSim and kNao have rules of their own; with another text, such as an empty one, just the
// freight payer's lock and requirement follow the type.
void TRegrasTransporte::AplicaTransporteJaContratado()
{
    auto &v = m_e.valores;
    const bool terceiros = Tipo() == TipoTransporte::DeTerceiros;
    habilita(controle::GrupoFretePorConta, terceiros);
    // Both answers below release this requirement again, so for them it holds only if the caller
    // sets it afterwards, as AplicaTipoTransporte does.
    exige(campo::FretePorConta, terceiros);
    // Already hired: the carrier can be searched, and the freight amounts are zeroed, locked and
    // not required. The payer is set to kOutros, but the identification requirement stays as it
    // was.
    if (v.jaContratado == kSim) {
        habilita(controle::PesquisaTransportador);
        posicionaLinhasFixas();
        v.somarFrete = kNao;
        v.fretePorConta = kOutros;
        zeraVolumesEVeiculo();
        zeraFrete();
        exige(mais({campo::SomarFrete, campo::FretePorConta, campo::Placa, campo::Renavam, campo::AliqFrete,
                    campo::CredFrete, campo::Frete, campo::IcmsFrete},
                   CamposVolume()),
              false);
        habilita(mais({controle::Placa, controle::Renavam, controle::SomarFrete, controle::GrupoJaContratado},
                      ControlesVolume()));
        habilita({controle::Frete, controle::AliqFrete, controle::CredFrete}, false);
    } else if (v.jaContratado == kNao) {
        // Not hired yet: the carrier search closes and the freight becomes the required part.
        // Unlike the other answer, this one leaves the freight payer as chosen.
        habilita(controle::PesquisaTransportador, false);
        posicionaLinhasFixas();
        v.somarFrete = kNao;
        zeraVolumesEVeiculo();
        zeraFrete();
        exige(mais({campo::SomarFrete, campo::FretePorConta, campo::Identificacao, campo::Placa, campo::Renavam},
                   CamposVolume()),
              false);
        // The freight tax is required although its control stays locked, so its value has to come
        // from a calculation and not from typing.
        exige({campo::AliqFrete, campo::CredFrete, campo::Frete, campo::IcmsFrete});
        habilita({controle::Placa, controle::Renavam}, false);
        habilita(mais({controle::Frete, controle::AliqFrete, controle::CredFrete, controle::SomarFrete},
                      ControlesVolume()));
    }
}

void TRegrasTransporte::EscolheFretePorConta(const QString &valor, const QString &cpfCnpjTransportador)
{
    m_e.valores.fretePorConta = valor;
    AplicaFretePorConta(cpfCnpjTransportador);
}

// Identification goes with kOutros: it is open and required for that payer, and cleared, locked
// and released for another. A carrier document, when given, replaces what was typed.
void TRegrasTransporte::AplicaFretePorConta(const QString &cpfCnpjTransportador)
{
    auto &v = m_e.valores;
    const bool outros = v.fretePorConta == kOutros;
    // With no carrier picked the hirer's identification is typed by the
    // user: it is kept, not replaced by an empty carrier document.
    if (!outros)
        v.identificacao.clear();
    else if (!cpfCnpjTransportador.isEmpty())
        v.identificacao = cpfCnpjTransportador;
    habilita(controle::Identificacao, outros);
    exige(campo::Identificacao, outros);
}

// Shows a newly picked carrier and lets its registration decide the freight. The old
// identification is cleared first, so a carrier without a document leaves it empty instead of
// showing the previous one.
void TRegrasTransporte::TransportadorEscolhido(const DadosTransportador &t, bool freteAplicavel,
                                               bool edicaoEmAndamento)
{
    auto &v = m_e.valores;
    limpaExibicaoTransportador();
    if (!t.cpfCnpj.isEmpty() && v.fretePorConta == kOutros)
        v.identificacao = t.cpfCnpj;
    if (freteAplicavel) {
        AvaliaFreteTransportador(t.inscricao, edicaoEmAndamento);
        return;
    }
    exige(kCamposFrete, false);
    // During an edit the amounts stay even though their controls are locked below; otherwise they
    // go back to zero.
    if (!edicaoEmAndamento) {
        v.frete = v.icmsFrete = Money();
        v.aliquotaFrete = v.creditoFrete = 0;
        v.somarFrete = kNao;
    }
    habilita(kControlesFrete, false);
}

// Sets the freight from the type first and the carrier's registration second. Own transport and
// ValidaEstadoSede zero and lock it, even during an edit or a reopening. Ausente and Outra open
// and require it, and differ only in old amounts: with a freight of 100 and both flags false,
// Ausente resets it to 0 and Outra keeps 100.
void TRegrasTransporte::AvaliaFreteTransportador(InscricaoTransportador inscricao, bool edicaoEmAndamento, bool restaura)
{
    auto &v = m_e.valores;
    const auto zera = [&v] {
        v.frete = v.icmsFrete = Money();
        v.aliquotaFrete = v.creditoFrete = 0;
        v.somarFrete = kNao;
    };
    if (EhProprio(Tipo())) {
        exige(kCamposFrete, false);
        zera();
        habilita(kControlesFrete, false);
    } else if (inscricao == InscricaoTransportador::Ausente) {
        exige(kCamposFrete);
        if (!edicaoEmAndamento && !restaura)
            zera();
        habilita(kControlesFrete);
    } else if (inscricao == InscricaoTransportador::ValidaEstadoSede) {
        exige(kCamposFrete, false);
        zera();
        habilita(kControlesFrete, false);
    } else {
        exige(kCamposFrete);
        habilita(kControlesFrete);
    }
}

void TRegrasTransporte::AvaliaMunicipioInicioTransporte(int codMunicipioInicio, int codMunicipioDestinatario,
                                                        bool edicaoEmAndamento)
{
    auto &v = m_e.valores;
    // Codes, not names: two towns of one name in different states are two
    // places. An unknown place (0) is never "the same".
    if (codMunicipioInicio > 0 && codMunicipioInicio == codMunicipioDestinatario) {
        // Nothing is transported between places in one town, so the type group is locked too.
        // Codes 5 and 5 end here; 0 and 0 go on to the rules below.
        ReiniciaTransporte(TipoTransporte::Nenhum);
        v.tipo.clear();
        return;
    }
    // A herded load stays herded when the towns change, with the rest of the tab emptied again.
    if (Tipo() == TipoTransporte::Tangido) {
        ReiniciaTransporte(TipoTransporte::Tangido);
        v.tipo = kTangido;
        return;
    }
    // Starts from the strictest set; the branches below release what the type does not need, so
    // they must run after this.
    exige({campo::Tipo, campo::JaContratado, campo::Frete, campo::AliqFrete, campo::CredFrete, campo::IcmsFrete,
           campo::SomarFrete});
    exige(mais({campo::Placa, campo::Renavam, campo::Identificacao}, CamposVolume()), false);
    habilita(mais({controle::GrupoTipo, controle::GrupoJaContratado}, ControlesVolume()));
    TipoTransporte tipo = Tipo();
    if (tipo == TipoTransporte::Nenhum) {
        // The choice moves to "PRÓPRIO / OUTROS": as if clicked.
        tipo = TipoTransporte::ProprioOutros;
        // The carrier is dropped and the type stored before its rules run, in the same order as
        // EscolheTipo.
        limpaTransportador();
        v.tipo = ValorTipo(tipo);
        AplicaTipoTransporte(tipo);
    }
    if (EhProprio(tipo)) {
        habilita({controle::GrupoFretePorConta, controle::GrupoJaContratado}, false);
        // Own transport has no freight: none of the freight fields is
        // required, whichever way the type was reached.
        exige({campo::FretePorConta, campo::JaContratado, campo::Frete, campo::AliqFrete, campo::CredFrete,
               campo::IcmsFrete, campo::SomarFrete},
              false);
    } else if (tipo == TipoTransporte::DeTerceiros) {
        habilita(controle::GrupoFretePorConta);
        exige(campo::FretePorConta);
    }
    // Opens the search for third parties as well, where AplicaTipoTransporte had closed it,
    // because the carrier becomes required below.
    habilita(controle::PesquisaTransportador);
    // Only outside an edit are the carrier and freight thrown away; an edit keeps what the invoice
    // already has.
    if (!edicaoEmAndamento) {
        limpaTransportador();
        zeraFrete();
        posicionaLinhasFixas();
    }
    habilita({controle::Placa, controle::Renavam});
    // The one place where the carrier becomes required; ReiniciaTransporte is the one that
    // releases it.
    exige(campo::Transportador);
}

void TRegrasTransporte::BloqueiaTransporte()
{
    habilita(controle::PesquisaTransportador, false);
    limpaTransportador();
    habilita(mais({controle::Placa, controle::Renavam, controle::Frete, controle::AliqFrete, controle::CredFrete,
                   controle::SomarFrete, controle::GrupoFretePorConta, controle::GrupoJaContratado},
                  ControlesVolume()),
             false);
    // The type's rules run last and may open some of these controls again: own transport reopens
    // plate, volumes and the carrier search. With no type the locks above remain.
    AplicaTipoTransporte(Tipo());
}

// Sets locks and requirements from the stored type and hiring answer, without the default values
// that AplicaTipoTransporte writes. Freight, volumes and plate survive, except for Tangido, which
// is emptied.
void TRegrasTransporte::RestauraTipoTransporte()
{
    auto &v = m_e.valores;
    switch (Tipo()) {
    case TipoTransporte::Proprio:
    case TipoTransporte::ProprioOutros:
        exige(mais({campo::SomarFrete, campo::FretePorConta, campo::JaContratado, campo::Identificacao, campo::AliqFrete,
                    campo::CredFrete, campo::Frete, campo::IcmsFrete},
                   CamposVolume()),
              false);
        habilita(controle::Identificacao, false);
        habilita(mais({controle::Placa, controle::Renavam, controle::PesquisaTransportador}, ControlesVolume()));
        habilita({controle::Frete, controle::AliqFrete, controle::CredFrete, controle::SomarFrete,
                  controle::GrupoFretePorConta, controle::GrupoJaContratado},
                 false);
        break;
    case TipoTransporte::DeTerceiros:
        habilita(controle::GrupoFretePorConta);
        exige(campo::FretePorConta);
        if (v.jaContratado == kNao) {
            habilita(controle::PesquisaTransportador, false);
            // The freight tax is not required here, unlike after the user's own "NÃO";
            // AvaliaFreteTransportador may require it again once the carrier is known.
            exige({campo::JaContratado, campo::AliqFrete, campo::CredFrete, campo::Frete});
            exige(mais({campo::SomarFrete, campo::Placa, campo::Renavam, campo::IcmsFrete}, CamposVolume()), false);
            habilita({controle::Placa, controle::Renavam}, false);
            habilita(mais({controle::Frete, controle::AliqFrete, controle::CredFrete, controle::SomarFrete,
                           controle::GrupoJaContratado},
                          ControlesVolume()));
        } else if (v.jaContratado == kSim) {
            habilita(controle::PesquisaTransportador);
            // Removes the saved text, which is why AbreNotaGravada copies it before calling here.
            v.identificacao.clear();
            exige(campo::JaContratado);
            exige(mais({campo::SomarFrete, campo::Identificacao, campo::Placa, campo::Renavam, campo::AliqFrete,
                        campo::CredFrete, campo::Frete, campo::IcmsFrete},
                       CamposVolume()),
                  false);
            habilita(mais({controle::Placa, controle::Renavam, controle::GrupoJaContratado}, ControlesVolume()));
            habilita({controle::Frete, controle::AliqFrete, controle::CredFrete, controle::SomarFrete}, false);
        }
        break;
    case TipoTransporte::Tangido:
        ReiniciaTransporte(TipoTransporte::Tangido);
        v.tipo = kTangido;
        break;
    case TipoTransporte::Nenhum:
        break;
    }
}

// Rebuilds the tab for a saved invoice: type first, then the carrier's document, then the freight,
// and last the identification rules. Each step may overrule the locks of the one before.
void TRegrasTransporte::AbreNotaGravada(const DadosTransportador &t, bool freteAplicavel)
{
    auto &v = m_e.valores;
    // An invoice saved without transport (no type: sender and recipient in
    // one town, or no party yet) reopens as it was left. Asking for a
    // freight here would make it impossible to issue.
    if (Tipo() == TipoTransporte::Nenhum) {
        ReiniciaTransporte(TipoTransporte::Nenhum);
        // The reset above raised the flag; it is lowered so that merely opening the invoice does
        // not mark its carrier as discarded.
        m_e.transportadorDescartado = false;
        return;
    }
    // Herded, or no transport: the tab as when "TANGIDO/ SEM TRANSPORTE" is
    // chosen, everything empty and locked. No carrier means no freight to
    // ask for.
    if (Tipo() == TipoTransporte::Tangido) {
        // Returns with the discard flag raised by the reset, as a herded load has no carrier to
        // keep.
        RestauraTipoTransporte();
        return;
    }
    // Must be read before limpaTransportador clears it; it is put back below when there is no
    // carrier document to take its place.
    const QString identificacaoGravada = v.identificacao;
    limpaTransportador();
    RestauraTipoTransporte();
    if (!t.cpfCnpj.isEmpty() && v.fretePorConta == kOutros)
        v.identificacao = t.cpfCnpj;
    // The carrier's registration decides the freight last, as after a pick
    // (restoring the type again would lock a freight the carrier allows).
    if (freteAplicavel) {
        // Both flags are true so that a carrier without registration keeps the saved freight; own
        // transport and ValidaEstadoSede still zero it.
        AvaliaFreteTransportador(t.inscricao, true, true);
    } else {
        // Locks the freight but leaves the saved amounts in the values.
        exige(kCamposFrete, false);
        habilita(kControlesFrete, false);
    }
    if (v.fretePorConta == kOutros && t.cpfCnpj.isEmpty())
        v.identificacao = identificacaoGravada;
    // Sets the identification's lock and requirement from the saved payer, which the restore above
    // does not do for third parties. For a payer other than kOutros it also clears the text.
    AplicaFretePorConta(t.cpfCnpj);
    // The carrier shown is the invoice's own copy.
    m_e.transportadorDescartado = false;
}

} // namespace vek::transporte
