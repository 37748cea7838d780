/*
 * Turns invoice data and database counts into yes/no answers; the checks are independent of each
 * other and need no call order. The static ones compare the values handed in, while the stock,
 * register and date checks run a ConsultaPrincipal on dm() and reduce its rows to a count or a
 * date. contaNumeros feeds both number-stock checks and emissaoPendenteMaisAntiga both overdue
 * checks, which differ only in their limit. Dates become whole days in DiasEntre, counted from
 * midnight of the issue day. VerificaCamposObrigatorios stands apart: it warns the user in a
 * dialog and hands back a field name.
 */
#include "VEKValidaEmissaoNota.h"
#include "core/ExigeModulo.h"
#include "VEKDatamoduleEmissaoNota.h"
#include "core/Relogio.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKobjItensNota.h"
#include "core/VEKobjRemetDestinTransp.h"
#include "log/Log.h"
#include "platform/dataset/ConjuntoDados.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include <QCoreApplication>
#include <stdexcept>

using namespace vek;

namespace {

// Required amounts and quantities: a value of 0 counts as missing.
bool exigeMaiorQueZero(const QString &campo)
{
    // Built once and compared without regard to case, so the casing a dataset uses for its field
    // names does not matter.
    static const QStringList kCampos{
        QStringLiteral("VLR_FRETE"),       QStringLiteral("VOL_NUMERO"),    QStringLiteral("VOL_PESO_BRT"),
        QStringLiteral("VOL_PESO_LIQ"),    QStringLiteral("QUANTIDADE_ITEM"), QStringLiteral("VLR_UNIT_ITEM"),
        QStringLiteral("VOL_QUANT"),       QStringLiteral("VLR_RESSARCIMENTO")};
    return kCampos.contains(campo, Qt::CaseInsensitive);
}

// Null, zero, negative and non-numeric values all give false, so the caller can treat them alike
// as missing.
bool maiorQueZero(const db::Valor &v)
{
    if (v.ehNulo())
        return false;
    try {
        return Money::deValor(v) > Money();
    } catch (const std::exception &) {
        return false; // not a number: nothing greater than zero was given
    }
}

// The day the date fields hold when nothing was given (30/12/1899).
const QDate kDiaZero = QDate(1899, 12, 30);

} // namespace

TValidaEmissaoNota::TValidaEmissaoNota(TdmPrincipal *dm) : m_dm(dm) {}

TdmPrincipal &TValidaEmissaoNota::dm() const { return exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

// The sign is dropped, so the order of the arguments does not matter, and the integer division
// cuts the rest: 6 days and 23 hours are 601200 seconds, and 601200 / 86400 gives 6.
qint64 TValidaEmissaoNota::DiasEntre(const QDateTime &de, const QDateTime &ate)
{
    return qAbs(de.secsTo(ate)) / 86400;
}

// ---------------------------------------------------------------- required fields

void TValidaEmissaoNota::VerificaCamposObrigatorios(dataset::ConjuntoDados *cds, QString &campo)
{
    // Cleared before anything else, so a name left in the caller's string by an earlier call
    // cannot pass for a missing field.
    campo.clear();
    if (!cds)
        return;
    try {
        for (dataset::Campo *c : cds->campos()) {
            const QString nome = c->nome();
            if (nome.compare(QLatin1String("NUMERO_NOTA"), Qt::CaseInsensitive) == 0
                || nome.compare(QLatin1String("SERIE_NOTA"), Qt::CaseInsensitive) == 0 || !c->obrigatorio)
                continue;
            const QString rotulo = c->rotulo.isEmpty() ? nome : c->rotulo;
            const db::Valor v = c->valor();
            // These fields are judged by amount and not by text: a "0" is not blank and would get
            // through the test used for the other fields.
            if (exigeMaiorQueZero(nome)) {
                if (!maiorQueZero(v)) {
                    // The name goes out before the dialog opens, so it is already with the caller
                    // if showing the dialog throws.
                    campo = nome;
                    dialogs::MessageDlg(QStringLiteral("Campo ( ") + rotulo
                                            + QStringLiteral(" ) deverá ter valor MAIOR que 0 (ZERO)!"),
                                        dialogs::Tipo::Aviso, dialogs::Ok);
                    return;
                }
            } else if (v.ehNulo() || v.texto().trimmed().isEmpty()) {
                campo = nome;
                dialogs::MessageDlg(QStringLiteral("CAMPO ( ") + rotulo + QStringLiteral(" ) de preenchimento OBRIGATÓRIO!"),
                                    dialogs::Tipo::Aviso, dialogs::Ok);
                return;
            }
        }
        // Reached only after a full pass with no field missing; Qt then handles the events that
        // queued up meanwhile.
        QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{6E0C1F4B-52A7-4D0E-9A3B-8C61D2F7E915}", e);
    }
}

// The answer comes from the process-wide dmEmissaoNota(), so a main module given to the
// constructor has no say in this check.
bool TValidaEmissaoNota::ExisteSequenciaDisponivel(const QString &codEmitente)
{
    return exigeModulo(dmEmissaoNota(), "dmEmissaoNota").ExisteNumeroLivre(codEmitente);
}

// ---------------------------------------------------------------- rules on values

bool TValidaEmissaoNota::MudancaInvalida(const TRemetDestinTransp *remetente, const TRemetDestinTransp *destinatario)
{
    // An empty object takes the place of a null pointer, so the comparisons below need no null
    // tests. Two null parties are equal in name, CPF/CNPJ and address, and therefore give true.
    const TRemetDestinTransp vazia;
    const TRemetDestinTransp &r = remetente ? *remetente : vazia;
    const TRemetDestinTransp &d = destinatario ? *destinatario : vazia;
    if (r.DescRemetDestinTransp() != d.DescRemetDestinTransp() || r.CpfCnpj() != d.CpfCnpj())
        return true;
    // One differing part is enough for another address: the same street with numbers 10 and 12
    // gives false, a valid moving. The parts are compared as they are, without trimming.
    return r.TipoLogradouro() == d.TipoLogradouro() && r.Logradouro() == d.Logradouro() && r.Numero() == d.Numero()
        && r.CodTipoComplemento1() == d.CodTipoComplemento1() && r.CodTipoComplemento2() == d.CodTipoComplemento2()
        && r.CodTipoComplemento3() == d.CodTipoComplemento3() && r.CodTipoComplemento4() == d.CodTipoComplemento4()
        && r.CodTipoComplemento5() == d.CodTipoComplemento5() && r.CodTipoComplemento6() == d.CodTipoComplemento6()
        && r.DescComplemento1() == d.DescComplemento1() && r.DescComplemento2() == d.DescComplemento2()
        && r.DescComplemento3() == d.DescComplemento3() && r.DescComplemento4() == d.DescComplemento4()
        && r.DescComplemento5() == d.DescComplemento5() && r.DescComplemento6() == d.DescComplemento6()
        && r.Bairro() == d.Bairro() && r.Distrito() == d.Distrito() && r.Cep() == d.Cep()
        && r.CodMunicipio() == d.CodMunicipio() && r.SiglaUF() == d.SiglaUF();
}

bool TValidaEmissaoNota::FaltaPlacaRenavam(const QString &tipoTransporte, const QString &jaContratado,
                                           const QString &placa, int codMunicipioInicio, int codMunicipioDestinatario,
                                           const QString &renavam)
{
    // These exemptions come first and win over the carrier rule: even a hired carrier already
    // contracted needs no plate inside one municipality.
    if (codMunicipioInicio == codMunicipioDestinatario || tipoTransporte == kTangido)
        return false;
    // Either of the two identifies the vehicle, so one filled field is enough; a field holding
    // only spaces counts as blank.
    const bool faltam = placa.trimmed().isEmpty() && renavam.trimmed().isEmpty();
    if (tipoTransporte == kDeTerceiros)
        return jaContratado == kSim && faltam;
    return faltam;
}

bool TValidaEmissaoNota::ServicoTransporteInvalido(const QString &naturezaOperacao, const QList<TItensNota> &itens)
{
    if (naturezaOperacao != kServicoTransporte)
        return false;
    // The size is tested first because first() must not be called on an empty list.
    return itens.size() != 1 || itens.first().CodGrupo() != kGrupoServicoTransporte;
}

bool TValidaEmissaoNota::FreteIndevidoTransportadorInscrito(const QString &tipoTransporte, const QString &inscEstadual,
                                                            Money frete)
{
    // ConsisteInscricaoEstadual answers 0 when it accepts the registration. The transport kind is
    // compared first, so the registration is not examined for other kinds of transport.
    return tipoTransporte == kDeTerceiros && ConsisteInscricaoEstadual(inscEstadual, kUfInscricao) == 0
        && frete > Money();
}

bool TValidaEmissaoNota::FreteAusenteTransportadorNaoInscrito(const QString &tipoTransporte,
                                                              const QString &inscEstadual, Money frete)
{
    // The registration test is the reverse of the one in FreteIndevidoTransportadorInscrito, so
    // the same arguments can never make both checks true. A negative freight counts as absent,
    // like zero.
    return tipoTransporte == kDeTerceiros && ConsisteInscricaoEstadual(inscEstadual, kUfInscricao) != 0
        && !(frete > Money());
}

bool TValidaEmissaoNota::ValidaRenavam(const QString &renavam)
{
    if (renavam.size() != 11)
        return false;
    // Compared with '0' and '9' directly, as QChar::isDigit also accepts digits of other scripts,
    // whose codes would spoil the sum below.
    for (QChar c : renavam)
        if (c < u'0' || c > u'9')
            return false;
    // Example: in 00000000019 only the tenth digit, 1, adds to the sum, with weight 2. That gives
    // 2 x 10 mod 11 = 9, which equals the last digit, so the number is valid.
    static const char kPesos[] = "3298765432";
    int soma = 0;
    for (int i = 0; i < 10; ++i)
        soma += (renavam[i].unicode() - u'0') * (kPesos[i] - '0');
    int digito = soma * 10 % 11;
    // A remainder of 10 does not fit in one digit: a sum of 12 gives 120 mod 11 = 10, and the
    // check digit expected is then 0.
    if (digito == 10)
        digito = 0;
    return digito == renavam[10].unicode() - u'0';
}

// ---------------------------------------------------------------- stock and transmission

bool TValidaEmissaoNota::FaltamPartesCadastradas(const QString &)
{
    // Counts the rows of one kind. The second kind is counted only when the first has at least one
    // row, since the || below stops at the first failure.
    auto conta = [this](int tipo) {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT COUNT (*) FROM REMET_DESTIN_TRANSP WHERE COD_TIPO_CADASTRADO = :TIPO"));
        q.define(QStringLiteral("TIPO"), tipo);
        q.executa();
        return q.proxima() ? q.valor(0).inteiro() : 0;
    };
    return conta(1) < 1 || conta(2) < 1;
}

// `condicao` is joined to the statement as SQL text right after "AND", so it must be a complete,
// non-empty condition; the callers here pass literals. Only the emitter code travels as a
// parameter.
qint64 TValidaEmissaoNota::contaNumeros(const QString &codEmitente, const QString &condicao)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT COUNT(NUMERO_NOTA) FROM SEQUENCIA_NUMERICA "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND ")
                                  + condicao);
    q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
    q.executa();
    return q.proxima() ? q.valor(0).inteiro() : 0;
}

// Lists the emitter's batches that still have a free number, then weighs each batch's size against
// the used count. With a batch of 100 numbers, 70 used give 700 <= 700 and true, while 69 give 700
// <= 690 and false.
bool TValidaEmissaoNota::LoteSetentaPorCento(const QString &codEmitente)
{
    QStringList lotes;
    {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT DISTINCT (SEQUENCIA_NUMERICA_GUID) FROM SEQUENCIA_NUMERICA "
                                                 "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1"));
        q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
        q.executa();
        while (q.proxima())
            lotes << q.valor(0).texto();
    }
    qint64 usados = -1; // read once, at the first batch that has numbers
    for (const QString &lote : lotes) {
        qint64 total = 0;
        {
            ConsultaPrincipal q(dm(), QStringLiteral("SELECT COUNT(NUMERO_NOTA) FROM SEQUENCIA_NUMERICA "
                                                     "WHERE COD_EMITENTE = :COD_EMITENTE "
                                                     "AND SEQUENCIA_NUMERICA_GUID = :SEQUENCIA_NUMERICA_GUID"));
            q.define(QStringLiteral("COD_EMITENTE"), codEmitente)
                .define(QStringLiteral("SEQUENCIA_NUMERICA_GUID"), lote);
            q.executa();
            total = q.proxima() ? q.valor(0).inteiro() : 0;
        }
        // A total of 0 would satisfy the comparison below for any used count and raise a warning
        // about a batch without numbers.
        if (total <= 0)
            continue;
        if (usados < 0)
            usados = contaNumeros(codEmitente, QStringLiteral("COD_STATUS = 2"));
        // 0.7 x total <= used, in whole numbers.
        if (7 * total <= 10 * usados)
            return true;
    }
    return false;
}

// Example: of 200 numbers, 20 free give 200 <= 200 and true, while 21 free give 210 <= 200 and
// false.
bool TValidaEmissaoNota::VerificaSequenciaQuaseEsgotada(const QString &codEmitente)
{
    const qint64 base = contaNumeros(codEmitente, QStringLiteral("COD_STATUS IN (1,2,5)"));
    const qint64 livres = contaNumeros(codEmitente, QStringLiteral("COD_STATUS = 1"));
    // free <= 0.1 x base, in whole numbers.
    return 10 * livres <= base;
}

QDate TValidaEmissaoNota::emissaoPendenteMaisAntiga(const QString &codEmitente)
{
    // The oldest one waiting, not the newest transmitted one: an emitter who
    // never transmitted is overdue as well, and one fresh invoice must not
    // hide an old one.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT MIN(DATA_EMISSAO) FROM NOTA_FISCAL "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS IN (2,3) "
                                             "AND DATA_EMISSAO > :DIA_ZERO"));
    q.define(QStringLiteral("COD_EMITENTE"), codEmitente).define(QStringLiteral("DIA_ZERO"), kDiaZero);
    q.executa();
    // MIN over no rows still returns one row, holding null, so the null test is what detects that
    // nothing is waiting.
    if (!q.proxima() || q.valor(0).ehNulo())
        return {};
    return q.valor(0).data();
}

// An invoice issued on the 1st counts from its midnight: through the 7th the difference is 6 whole
// days and the answer false, and from midnight of the 8th it is 7 and the answer true.
bool TValidaEmissaoNota::VerificaTransmissaoAtrasada(const QString &codEmitente)
{
    const QDate d = emissaoPendenteMaisAntiga(codEmitente);
    return d.isValid() && DiasEntre(QDateTime(d, QTime(0, 0)), agora()) > 6;
}

bool TValidaEmissaoNota::VerificaPendentesQuinzeDias(const QString &codEmitente)
{
    const QDate d = emissaoPendenteMaisAntiga(codEmitente);
    return d.isValid() && DiasEntre(QDateTime(d, QTime(0, 0)), agora()) > 15;
}

bool TValidaEmissaoNota::VerificaSemEmissaoNoventaDias(const QString &codEmitente)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT MAX(DATA_EMISSAO) FROM NOTA_FISCAL "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1"));
    q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
    q.executa();
    // MAX gives null when the emitter has no such invoice; that counts as no warning, not as an
    // endless gap.
    if (!q.proxima() || q.valor(0).ehNulo())
        return false;
    return DiasEntre(QDateTime(q.valor(0).data(), QTime(0, 0)), agora()) > 90;
}
