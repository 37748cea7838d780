/*
 * Applies the party register's rules to two rows that must stay together: the party and its
 * address, linked by the emitter and by the party's code, which the address holds in COD_USUARIO.
 * PreparaInclusao creates that link and ValidaRemetenteDestinatarioTransportador writes it again
 * before the checks. Saving and deleting both run inside a UnidadeTrabalho that is confirmed only
 * when both halves succeeded. After a failed save, a snapshot of the party row is used to bring
 * back what was typed. Some checks raise and others show a message and return false, so callers
 * must handle both.
 */
#include "VEKRemetenteDestinatarioTransportadorRN.h"
#include "VEKdmLogradouro.h"
#include "VEKdmRemetenteDestinatarioTransportador.h"
#include "core/URXFWUtils.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;
using db::Valor;

namespace {

// These texts are compared character by character with DESC_TIPO_IDENTIFICACAO of the row, accents
// included; altering one makes rows stored with the old text unknown to RegrasIdentificacao.
const QString kPessoaFisica = QStringLiteral("PESSOA FÍSICA");
const QString kJuridicaInscrita = QStringLiteral("PESSOA JURÍDICA INSCRITA EM VELMORA");
const QString kJuridicaNaoInscrita = QStringLiteral("PESSOA JURÍDICA NÃO INSCRITA EM VELMORA");
const QString kProdutorRural = QStringLiteral("PRODUTOR RURAL PESSOA FÍSICA");
const QString kMei = QStringLiteral("MICROEMPREENDEDOR INDIVIDUAL (MEI)");

// The home state in two forms that must change together: the number is compared with the address's
// COD_UF, the letters go to the registration check.
constexpr int kUFPadrao = 14;          // the home state
const QString kSiglaUFPadrao = QStringLiteral("QK");

TdmPrincipal &principal()
{
    if (TdmPrincipal *p = dmPrincipal())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados principal não criado."));
}

void erro(const QString &texto) { dialogs::MessageDlg(texto, dialogs::Tipo::Erro, dialogs::Ok); }

QString texto(const ConjuntoDados &c, const char *campo) { return c.valor(QLatin1String(campo)).texto(); }

// What the user typed into a row, to put it back after a failed save.
struct Foto {
    // Decides after a failed save whether the row is reopened for edit or appended again.
    Estado estado = Estado::Navegacao;
    QList<std::pair<QString, Valor>> valores;
};

Foto fotografa(const ConjuntoDados &c)
{
    Foto f;
    f.estado = c.estado();
    // Only fields of nature Dados are copied; the others are not typed values to put back.
    for (const dataset::Campo *campo : c.campos())
        if (campo->natureza() == dataset::Natureza::Dados)
            f.valores.append({campo->nome(), campo->valor()});
    return f;
}

void preenche(ConjuntoDados &c, const Foto &f)
{
    // Read-only fields keep what the dataset gave them. The caller puts the row in edit or insert
    // first, as values are written to it here.
    for (const auto &[nome, valor] : f.valores)
        if (!c.campo(nome).somenteLeitura)
            c.defineValor(nome, valor);
}

} // namespace

TRemetenteDestinatarioTransportadorRN::TRemetenteDestinatarioTransportadorRN(TdmRemetDestTransp *partes,
                                                                             TdmLogradouro *logradouro)
    : m_partes(partes), m_logradouro(logradouro)
{
}

TdmRemetDestTransp &TRemetenteDestinatarioTransportadorRN::partes() const
{
    if (TdmRemetDestTransp *p = m_partes ? m_partes : dmRemetDestTransp())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados de remetentes / destinatários / transportadores não criado."));
}

TdmLogradouro &TRemetenteDestinatarioTransportadorRN::logradouro() const
{
    if (TdmLogradouro *l = m_logradouro ? m_logradouro : dmLogradouro())
        return *l;
    throw dataset::Erro(QStringLiteral("Módulo de dados de logradouros não criado."));
}

// ---------------------------------------------------------------- identification

const QStringList &TRemetenteDestinatarioTransportadorRN::TiposIdentificacao()
{
    static const QStringList tipos{kPessoaFisica, kJuridicaInscrita, kJuridicaNaoInscrita, kProdutorRural, kMei};
    return tipos;
}

std::optional<TRemetenteDestinatarioTransportadorRN::Identificacao>
TRemetenteDestinatarioTransportadorRN::RegrasIdentificacao(const QString &identificacao)
{
    // Outer spaces are forgiven, but a difference in case or accent gives no rules at all.
    const QString t = identificacao.trimmed();
    if (t == kPessoaFisica)
        return Identificacao{11, false, false, true};
    if (t == kJuridicaInscrita)
        return Identificacao{14, true, true, false};
    if (t == kJuridicaNaoInscrita)
        return Identificacao{14, false, true, false};
    // Takes 11 characters like "PESSOA FÍSICA", but keeps the registration required and does not
    // empty a longer CPF/CNPJ.
    if (t == kProdutorRural)
        return Identificacao{11, true, false, false};
    if (t == kMei)
        return Identificacao{14, true, true, false};
    return std::nullopt;
}

std::optional<TRemetenteDestinatarioTransportadorRN::Identificacao>
TRemetenteDestinatarioTransportadorRN::AplicaIdentificacao(const QString &identificacao)
{
    const auto regras = RegrasIdentificacao(identificacao);
    if (!regras)
        return std::nullopt;
    ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    // The flag belongs to the dataset's field, not to the row, so it stays when another row
    // becomes current; ValidaCamposObrigatorios therefore sets it again from the row's own text.
    c.campo(QStringLiteral("INSC_ESTADUAL")).obrigatorio = regras->inscricaoObrigatoria;
    if (c.emEdicao()) {
        if (!regras->inscricaoObrigatoria)
            c.defineValor(QStringLiteral("INSC_ESTADUAL"), Valor());
        // A CNPJ of 14 characters typed before the switch to "PESSOA FÍSICA" is emptied, while a
        // CPF of 11 stays.
        if (regras->limpaCpfLongo && texto(c, "CPF_CNPJ").size() > 11)
            c.defineValor(QStringLiteral("CPF_CNPJ"), Valor());
    }
    return regras;
}

// ---------------------------------------------------------------- edit, delete, save

void TRemetenteDestinatarioTransportadorRN::CancelaEdicao()
{
    logradouro().CancelaLogradouro();
    ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    if (c.emEdicao())
        c.cancela();
}

bool TRemetenteDestinatarioTransportadorRN::ExcluiLogradouro()
{
    const ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    return logradouro().ExcluiLogradouro(texto(c, "COD_EMITENTE"), texto(c, "COD_REMET_DEST_TRANSP"));
}

bool TRemetenteDestinatarioTransportadorRN::ExcluiRemetenteDestinatarioTransportador()
{
    const ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    const QString emitente = texto(c, "COD_EMITENTE");
    // Both keys are copied before the party is deleted, so the address delete does not depend on
    // which row is current afterwards.
    const QString codigo = texto(c, "COD_REMET_DEST_TRANSP");
    // One unit: a party whose address delete failed stays with its address.
    UnidadeTrabalho unidade(principal());
    // Returning without confirma gives up the unit, and the address is not touched.
    if (!partes().ExcluiRemetDestTransp(emitente, codigo))
        return false;
    const bool excluido = logradouro().ExcluiLogradouro(emitente, codigo);
    if (excluido)
        unidade.confirma();
    return excluido;
}

void TRemetenteDestinatarioTransportadorRN::GravaLogradouro()
{
    // An address is not written for a party that is not in the database; its pending changes are
    // left as they are.
    if (!ExisteRemetenteDestinatarioTransportador())
        return;
    // An error here skips the cancel below, so the address edit is still there for the save's
    // recovery.
    logradouro().AplicaLogradouro();
    logradouro().CancelaLogradouro();
}

void TRemetenteDestinatarioTransportadorRN::PreparaInclusao()
{
    const QString guid = RetornaGUID();
    const QString emitente = principal().CodEmitenteAtual();
    ConjuntoDados &endereco = logradouro().cdsLogradouro;
    // An address dataset that is already open is not reopened; the new row is simply appended to
    // it.
    if (!endereco.ativo())
        endereco.abre();
    endereco.anexa();
    ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    c.defineValor(QStringLiteral("COD_EMITENTE"), emitente);
    c.defineValor(QStringLiteral("COD_REMET_DEST_TRANSP"), guid);
    endereco.defineValor(QStringLiteral("COD_EMITENTE"), emitente);
    // The new party's code becomes the address's owner key, the same pairing that ExisteLogradouro
    // is later asked about by code.
    endereco.defineValor(QStringLiteral("COD_USUARIO"), guid);
}

void TRemetenteDestinatarioTransportadorRN::GravaRemetenteDestinatarioTransportador(
    const std::function<void()> &gravaParte)
{
    ConjuntoDados &parte = partes().cdsRemetenteDestinatarioTransportador;
    ConjuntoDados &endereco = logradouro().cdsLogradouro;
    // Must be taken before gravaParte, which posts and applies the row and so changes the state
    // the snapshot records.
    const Foto foto = fotografa(parte);
    // Tells the recovery which half failed: false means gravaParte itself raised, true means the
    // party was applied and the address step failed.
    bool parteAplicada = false;
    UnidadeTrabalho unidade(principal());
    try {
        gravaParte();
        parteAplicada = true;
        GravaLogradouro();
        const QString codigo = texto(parte, "COD_REMET_DEST_TRANSP");
        // Both sides are asked again after the apply. A party that is not in the database is not
        // refused here, since GravaLogradouro wrote no address for it.
        if (ExisteRemetenteDestinatarioTransportador() && !logradouro().ExisteLogradouro(codigo))
            throw dataset::Erro(QStringLiteral("O endereço do remetente / destinatário / transportador não foi "
                                               "gravado. A operação será CANCELADA!"));
        unidade.confirma();
        return;
    } catch (...) {
        // The rollback comes before the rows are read again, or the reopened dataset could show
        // the party that is being undone.
        unidade.cancela();
        try {
            // Rereading is needed only when the party had been applied from an insert or an edit;
            // otherwise its change is still held by the dataset and reopening would lose it.
            if (parteAplicada && (foto.estado == Estado::Insercao || foto.estado == Estado::Edicao)) {
                // The party's change log went with the apply that was just
                // rolled back: the row is read again and what was typed is
                // put back, so the next save writes it again.
                QString codigo;
                // The code comes from the snapshot because closing the dataset below loses the
                // current row.
                for (const auto &[nome, valor] : foto.valores)
                    if (nome == QLatin1String("COD_REMET_DEST_TRANSP"))
                        codigo = valor.texto();
                parte.fecha();
                parte.abre();
                // An edited party is found by its code and edited again. An inserted one went with
                // the rollback, so it is appended anew, as is an edited one that can no longer be
                // found.
                if (foto.estado == Estado::Edicao
                    && parte.localiza(QStringLiteral("COD_REMET_DEST_TRANSP"), Valor(codigo)))
                    parte.edita();
                else
                    parte.anexa();
                preenche(parte, foto);
                // Runs after the refill, when the row has its code and emitter again.
                partes().FiltraLogradouro();
            } else if (parte.ativo() && !parte.emEdicao() && !parte.vazio()) {
                parte.edita(); // posted, its change still pending
            }
            // The address goes back to edit if it had already been posted; one still in edit is
            // left alone, as edita would add nothing.
            if (endereco.ativo() && !endereco.emEdicao() && !endereco.vazio())
                endereco.edita();
        } catch (...) {
            // the save's own error is what the user needs to see
        }
        // Rethrows the error that broke the save, not one raised during the recovery, which the
        // inner catch has swallowed.
        throw;
    }
}

// ---------------------------------------------------------------- checks

bool TRemetenteDestinatarioTransportadorRN::ValidaCamposObrigatorios()
{
    ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    // The registration is required as the row's own identification says.
    if (const auto regras = RegrasIdentificacao(texto(c, "DESC_TIPO_IDENTIFICACAO")))
        c.campo(QStringLiteral("INSC_ESTADUAL")).obrigatorio = regras->inscricaoObrigatoria;
    // An empty field leaves by exception, so the address is checked only once the party is
    // complete, and the return below is reached only when both are.
    principal().VerificaCamposObrigatorios(c);
    principal().VerificaCamposObrigatorios(logradouro().cdsLogradouro);
    return true;
}

bool TRemetenteDestinatarioTransportadorRN::ValidaCPFCNPJ()
{
    const QString cpfCnpj = texto(partes().cdsRemetenteDestinatarioTransportador, "CPF_CNPJ");
    // Length alone picks the rule: 11 characters are checked as a CPF, 14 as a CNPJ, and 12 also
    // as a CNPJ.
    return cpfCnpj.size() > 11 ? TURXUtils::ValidaCNPJ(cpfCnpj) : TURXUtils::ValidaCPF(cpfCnpj);
}

bool TRemetenteDestinatarioTransportadorRN::VerificaEmail()
{
    const QString email = texto(partes().cdsRemetenteDestinatarioTransportador, "EMAIL");
    return email.isEmpty() || ValidaEmail(email);
}

bool TRemetenteDestinatarioTransportadorRN::VerificaQuantidadeDigitos()
{
    ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    const auto regras = RegrasIdentificacao(texto(c, "DESC_TIPO_IDENTIFICACAO"));
    // Identifications without the fourteen-digit rule pass, and so does a row whose text is not
    // recognised. The length counts characters, so punctuation would count too.
    if (!regras || !regras->quatorzeDigitos || texto(c, "CPF_CNPJ").size() == 14)
        return true;
    erro(QStringLiteral("O campo CPF/CNPJ deve possuir 14 dígitos."));
    c.focaControle(c.campo(QStringLiteral("CPF_CNPJ")));
    return false;
}

bool TRemetenteDestinatarioTransportadorRN::ValidaRemetenteDestinatarioTransportador()
{
    ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    ConjuntoDados &endereco = logradouro().cdsLogradouro;
    const QString emitente = principal().CodEmitenteAtual();
    // The owner keys are written before the required-field check, so that it sees them filled.
    // Both rows must accept changes at this point.
    c.defineValor(QStringLiteral("COD_EMITENTE"), emitente);
    endereco.defineValor(QStringLiteral("COD_USUARIO"), c.valor(QStringLiteral("COD_REMET_DEST_TRANSP")));
    endereco.defineValor(QStringLiteral("COD_EMITENTE"), emitente);

    ValidaCamposObrigatorios();

    // Only a warning: the result is not changed and the checks below still run.
    if (VerificaDuplicidade())
        dialogs::MessageDlg(QStringLiteral("Já existe um Rementente/Destinatário/Transportador já cadastrado com "
                                           "este CPF/CNPJ e IE."),
                            dialogs::Tipo::Aviso, dialogs::Ok);

    // Tested ahead of the check digits so that an empty or blank number gets its own message
    // instead of the one for an invalid number.
    if (texto(c, "CPF_CNPJ").trimmed().isEmpty()) {
        erro(QStringLiteral("Campo \"CPF / CNPJ\" de preenchimento obrigatório."));
        return false;
    }
    if (!ValidaCPFCNPJ()) {
        erro(QStringLiteral("Número CPF/CNPJ inválido!"));
        return false;
    }
    if (!VerificaEmail()) {
        erro(QStringLiteral("O e-mail digitado não é válido!"));
        return false;
    }
    if (texto(endereco, "CEP").size() != 8) {
        erro(QStringLiteral("O Campo CEP deve 08 caracteres."));
        return false;
    }
    const QString inscricao = texto(c, "INSC_ESTADUAL");
    // A blank registration ends the checks with success; whether one is required was already
    // settled by ValidaCamposObrigatorios.
    if (inscricao.trimmed().isEmpty())
        return true;
    // Zero from ConsisteInscricaoEstadual means a valid registration. A non-zero result refuses
    // the party only when COD_UF is 14; with 15 the same registration passes, since the check
    // follows the home state's rule.
    if (ConsisteInscricaoEstadual(inscricao, kSiglaUFPadrao) != 0
        && endereco.valor(QStringLiteral("COD_UF")).inteiro() == kUFPadrao) {
        erro(QStringLiteral("Inscrição Estadual INVÁLIDA para o estado de VELMORA!"));
        return false;
    }
    return true;
}

bool TRemetenteDestinatarioTransportadorRN::ExisteRemetenteDestinatarioTransportador()
{
    const ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
    // Asks by the row's emitter and code, so both must be set before the call. The save relies on
    // it twice: before writing the address and when confirming that it was written.
    return partes().ExisteRemetDestTransp(texto(c, "COD_EMITENTE"), texto(c, "COD_REMET_DEST_TRANSP"));
}

bool TRemetenteDestinatarioTransportadorRN::VerificaDuplicidade()
{
    try {
        const ConjuntoDados &c = partes().cdsRemetenteDestinatarioTransportador;
        int modo;
        // The mode tells the query what it is judging: 0 for a new row, 1 for an edit of a stored
        // one. Other states have nothing to compare.
        if (c.estado() == Estado::Insercao)
            modo = 0;
        else if (c.estado() == Estado::Edicao)
            modo = 1;
        else
            return false;
        // CPF/CNPJ and registration are trimmed, so outer spaces typed by the user do not hide a
        // match.
        return partes().VerificaRemetDestTranspDuplicado(
            texto(c, "COD_EMITENTE"), texto(c, "COD_REMET_DEST_TRANSP"), texto(c, "CPF_CNPJ").trimmed(),
            texto(c, "INSC_ESTADUAL").trimmed(), int(c.valor(QStringLiteral("COD_TIPO_CADASTRADO")).inteiro()), modo);
    } catch (const std::exception &) {
        // A failed query counts as no duplicate, because the answer only feeds a warning and must
        // not stop the save.
        return false;
    }
}
