/*
 * Carries an invoice from draft to issued, and back again when an issue fails. The rules keep
 * nothing between calls beyond an optional main module pointer: what they read and change lives in
 * the shared store modules and their open datasets, above all cdsNotaFiscal, whose insert or edit
 * state decides how an invoice is saved. The gates come first and only report, then a number is
 * claimed, then the invoice, its items and the number row are written in one unit of work. A
 * claimed number must end up either used by a stored invoice or given back, so the failure paths
 * matter as much as the successful one. Most error handling logs and returns a plain answer, while
 * ENotaAlterada is passed on by the saving path so that the caller learns another terminal got
 * there first.
 */
#include "VEKEmissaoNotaRN.h"
#include "NotaAlterada.h"
#include "core/ExigeModulo.h"
#include "VEKDatamoduleEmissaoNota.h"
#include "VEKValidaEmissaoNota.h"
#include "VEKdmDestinatario.h"
#include "VEKdmItensNota.h"
#include "VEKdmNotaFiscal.h"
#include "VEKdmRemetente.h"
#include "VEKdmRequerente.h"
#include "VEKdmSequenciaNumerica.h"
#include "VEKdmTransportador.h"
#include "core/Relogio.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKobjNotaFiscal.h"
#include "core/VEKobjRemetDestinTransp.h"
#include "log/Log.h"
#include "platform/dataset/ConjuntoDados.h"
#include "registers/VEKdmTipoNaturezaOperacao.h"
#include <stdexcept>

using namespace vek;

namespace {

// These four accessors fetch the module anew at each call, so no reference to a store is kept
// inside the class. The text handed to exigeModulo is the name of the module being asked for.
TdmNotaFiscal &notas() { return exigeModulo(dmNotaFiscal(), "dmNotaFiscal"); }
TdmItensNota &itens() { return exigeModulo(dmItensNota(), "dmItensNota"); }
TdmSequenciaNumerica &numeros() { return exigeModulo(dmSequenciaNumerica(), "dmSequenciaNumerica"); }
TdmEmissaoNota &emissao() { return exigeModulo(dmEmissaoNota(), "dmEmissaoNota"); }

// A null party and a party whose name is only blanks both give an empty string, so callers test
// for a missing party with a single isEmpty().
QString nomeDe(const TRemetDestinTransp *p) { return p ? p->DescRemetDestinTransp().trimmed() : QString(); }

// Fields never required by the first gate: number and series come
// with the claim, and the header's copies of the parties' names and
// documents are filled from the parties at issue (the parties themselves are
// checked by name instead).
const QStringList &camposNuncaObrigatorios()
{
    // Built once, on the first call. The names are compared without regard to case by
    // AjustaCamposObrigatorios, and a field listed here stays optional whatever its tag says.
    static const QStringList c{
        QStringLiteral("NUMERO_NOTA"),         QStringLiteral("SERIE_NOTA"),
        QStringLiteral("REMET_DESC"),          QStringLiteral("DEST_DESC"),
        QStringLiteral("REMET_CPF_CNPJ"),      QStringLiteral("DEST_CPF_CNPJ"),
        QStringLiteral("DESC_REMETENTE"),      QStringLiteral("REMETENTE_CPF_CNPJ"),
        QStringLiteral("DESC_DESTINATARIO"),   QStringLiteral("DESTINATARIO_CPF_CNPJ"),
    };
    return c;
}

// A version's parts as numbers ("1.03.00" -> 1, 3, 0).
QList<int> partesVersao(const QString &versao)
{
    const QString t = versao.trimmed();
    // An empty text is refused here because split would otherwise return one empty part, and the
    // error would not say that the version itself was missing.
    if (t.isEmpty())
        throw std::invalid_argument("versão vazia");
    QList<int> r;
    for (const QString &p : t.split(u'.')) {
        bool ok = false;
        // toInt reads in base 10, so a leading zero has no effect: "03" is 3 and "08" is 8.
        const int n = p.toInt(&ok);
        // One bad part rejects the whole version: "1..0" fails on its empty middle part, "1.x" on
        // its letter and "1.-3" on its sign.
        if (!ok || n < 0 || p.isEmpty())
            throw std::invalid_argument(QStringLiteral("'%1' não é uma versão").arg(versao).toStdString());
        r << n;
    }
    return r;
}

} // namespace

TEmissaoNotaRN::TEmissaoNotaRN(TdmPrincipal *dm) : m_dm(dm) {}

TdmPrincipal &TEmissaoNotaRN::dm() const { return exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

const QStringList &TEmissaoNotaRN::LinhasInconsistencia()
{
    // ListaInconsistencias picks these lines by position, 0 to 8. A line inserted or moved here
    // changes the text reported by the acusa calls unless their indexes are changed with it.
    static const QStringList l{
        QStringLiteral("ERRO :... DADOS INICIAIS - A DATA SAÍDA / ENTRADA NÃO PODE SER INFERIOR A DATA ATUAL."),
        QStringLiteral("ERRO :... DADOS INICIAIS - A DATA SAÍDA / ENTRADA NÃO PODE SER SUPERIOR HÁ 60 DIAS DA DATA "
                       "ATUAL."),
        QStringLiteral("ERRO :... ABA DADOS PRODUTOS / SERVIÇOS - PARA OPERAÇÃO IGUAL À MUDANÇA O REMETENTE E O "
                       "DESTINATÁRIO DEVEM SER A MESMA PESSOA E OS ENDEREÇOS DIFERENTES."),
        QStringLiteral("ERRO :... ABA TRANSPORTE - CAMPO PLACA OU RENAVAM DE PREENCHIMENTO OBRIGATÓRIO."),
        QStringLiteral("ERRO :... ABA DADOS PRODUTOS / SERVIÇOS - PARA NATUREZA OPERAÇÃO IGUAL À \"PRESTAÇÃO DE "
                       "SERVIÇO DE TRANSPORTE\" A NOTA SÓ PODERÁ CONTER 1 (UM) PRODUTO DO GRUPO \"PRESTAÇÃO DE "
                       "SERVIÇO DE TRANSPORTE\"."),
        QStringLiteral("ERRO :... ABA TRANSPORTE - VALOR DO FRETE DEVERÁ SER SEMPRE 0 (ZERO) QUANDO O TRANSPORTE FOR "
                       "DE TERCEIROS E O TRANSPORTADOR FOR INSCRITO EM VELMORA."),
        QStringLiteral("ERRO :... ABA TRANSPORTE - VALOR DO FRETE DEVERÁ SER MAIOR QUE 0 (ZERO) QUANDO O TRANSPORTE "
                       "FOR DE TERCEIROS E O TRANSPORTADOR NÃO FOR INSCRITO EM VELMORA."),
        QStringLiteral("ERRO :... ABA DADOS COMPLEMENTARES - VALOR DO RESSARCIMENTO DEVERÁ SER MAIOR QUE 0 (ZERO)."),
        QStringLiteral("ERRO :... ABA TRANSPORTE - RENAVAM INVÁLIDO."),
    };
    return l;
}

// ---------------------------------------------------------------- operation codes

int TEmissaoNotaRN::CodigoTipoNota(const QString &tipoNota)
{
    // Upper-casing makes "saída" match as well, giving 1. Blanks are not trimmed, so " ENTRADA"
    // falls through to 0.
    const QString t = tipoNota.toUpper();
    if (t == QLatin1String("ENTRADA"))
        return 2;
    // The accented letter needs a UTF-16 literal: QLatin1String would read the bytes of a UTF-8
    // source one by one and never match.
    if (t == QStringLiteral("SAÍDA"))
        return 1;
    return 0;
}

TFiltroCFOP TEmissaoNotaRN::MontaFiltroCFOP(const QString &tipoNota, int tipoRequerente, std::optional<int> natureza)
{
    // For example, "SAÍDA" with requester 3 and nature 7 gives invoice type 1, circulation 1,
    // requester 3 and nature 7. A nature not chosen stays an empty optional instead of becoming a
    // code.
    TFiltroCFOP f;
    f.tipoRequerente = tipoRequerente;
    f.tipoCirculacao = 1;
    f.naturezaOperacao = natureza;
    f.tipoNota = CodigoTipoNota(tipoNota);
    return f;
}

void TEmissaoNotaRN::FiltraCFOP()
{
    dataset::ConjuntoDados &nota = notas().cdsNotaFiscal;
    // The codes of the choices shown in the invoice (each list holds the
    // text the invoice stores): numbers of the program's own lists, never
    // text typed by the user.
    int requerente = 0;
    if (TdmRequerente *r = dmRequerente()) {
        dataset::ConjuntoDados &lista = r->cdsTipo_Requerente;
        // The list is opened on first need and left open, so later calls search it without
        // reopening it.
        if (!lista.ativo())
            lista.abre();
        const db::Valor v = lista.procura({QStringLiteral("DESC_TIPO_REQUERENTE")},
                                          {nota.valor(QStringLiteral("DESC_TIPO_REQUERENTE"))},
                                          QStringLiteral("COD_TIPO_REQUERENTE"));
        // Without the module or a matching description the requester stays 0, and that 0 goes into
        // the filter like any other code.
        if (!v.ehNulo())
            requerente = int(v.inteiro());
    }
    // Optional, unlike the requester, so that "no nature found" remains distinct from any numeric
    // code when the filter is built.
    std::optional<int> natureza;
    if (TdmTipoNaturezaOperacao *n = dmTipoNaturezaOperacao()) {
        dataset::ConjuntoDados &lista = n->cdsTipo_Natureza_Operacao;
        if (!lista.ativo())
            lista.abre();
        const db::Valor v = lista.procura({QStringLiteral("DESCRICAO")}, {nota.valor(QStringLiteral("NATUREZA_OPER"))},
                                          QStringLiteral("SQ_TIPO_NAT_OPERACAO"));
        if (!v.ehNulo())
            natureza = int(v.inteiro());
    }
    exigeModulo(dmCFOP(), "dmCFOP")
        .FiltraCFOP(MontaFiltroCFOP(nota.valor(QStringLiteral("TIPO_NOTA")).texto(), requerente, natureza));
}

// ---------------------------------------------------------------- issue gates

void TEmissaoNotaRN::ObtemCampoObrigatorio(const TNotaFiscal &nota, QString &campo)
{
    // Cleared first, because an empty answer means nothing is missing and a value left from an
    // earlier call would block the issue.
    campo.clear();
    try {
        dataset::ConjuntoDados &cds = notas().cdsNotaFiscal;
        // The marks must be set before the check below, which looks for required fields left
        // empty. They are recomputed from the tags here, so marks released earlier, as by
        // RecuperaNotaFiscal, do not carry over into the issue.
        AjustaCamposObrigatorios(cds);
        TValidaEmissaoNota(m_dm).VerificaCamposObrigatorios(&cds, campo);
        if (!campo.isEmpty())
            return;
        // Passing this test and the next also proves that both parties exist, since nomeDe gives
        // an empty name for a null one. The municipality comparison further down relies on that.
        if (nomeDe(nota.Remetente()).isEmpty()) {
            campo = kFaltaRemetente;
            return;
        }
        if (nomeDe(nota.Destinatario()).isEmpty()) {
            campo = kFaltaDestinatario;
            return;
        }
        const QString tipo = nota.TranspTipo();
        const bool semTransportador = nomeDe(nota.Transportador()).isEmpty();
        // Animals on foot need no carrier, so this branch never reports one missing; it only
        // relaxes the marks of the carrier copy.
        if (tipo == TValidaEmissaoNota::kTangido) {
            LiberaCamposObrigatorios(exigeModulo(dmTransportador(), "dmTransportador").cdsTransportadorNF);
        } else if (tipo == TValidaEmissaoNota::kDeTerceiros) {
            // Anything other than kNao counts as hired, a blank answer included, so a blank answer
            // without a carrier name still reports the carrier as missing.
            if (nota.TranspJaContratado() != TValidaEmissaoNota::kNao && semTransportador)
                campo = kFaltaTransportador;
        } else if (tipo == QStringLiteral("PRÓPRIO") || tipo == QStringLiteral("PRÓPRIO / OUTROS")) {
            // Own transport needs a named carrier only when it leaves the municipality: with codes
            // 10 and 10 nothing is missing, with 10 and 20 the answer is kFaltaTransportador.
            const int origem = nota.Remetente()->CodMunicipio();
            const int destino = nota.Destinatario()->CodMunicipio();
            if (semTransportador && origem != destino)
                campo = kFaltaTransportador;
        }
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{8AAC1212-C006-4DBB-8A2D-E1EE56E51A41}", e);
    }
}

QStringList TEmissaoNotaRN::ListaInconsistencias(const TNotaFiscal &nota)
{
    const QStringList &linhas = LinhasInconsistencia();
    QStringList r;
    // Adds two entries per finding, the text and a blank, so the size of the list is twice the
    // number of inconsistencies. Callers should test for emptiness and not read the size as a
    // count.
    auto acusa = [&](int i) { r << linhas[i] << QString(); };

    // The exit date is a date: it is compared by day with today.
    const QDate hojeData = hoje();
    const QDate saida = nota.DataSaidaEntrada().isValid() ? nota.DataSaidaEntrada().date() : QDate();
    if (!saida.isValid() || saida < hojeData)
        acusa(0);
    // The sixtieth day is still accepted: with today at 10 March, 9 May passes and 10 May is
    // reported.
    if (saida.isValid() && saida > hojeData.addDays(60))
        acusa(1);

    // One item of the moving group is enough to apply the rule. The parties are the same for the
    // whole invoice, so the loop stops at the first such item and the line appears at most once.
    for (const TItensNota &i : nota.ItensNota())
        if (i.CodGrupo() == TValidaEmissaoNota::kGrupoMudanca) {
            if (TValidaEmissaoNota::MudancaInvalida(nota.Remetente(), nota.Destinatario()))
                acusa(2);
            break;
        }

    const TRemetDestinTransp *destinatario = nota.Destinatario();
    if (TValidaEmissaoNota::FaltaPlacaRenavam(nota.TranspTipo(), nota.TranspJaContratado(), nota.TranspPlaca(),
                                              nota.CodMunicipIniTransp(),
                                              destinatario ? destinatario->CodMunicipio() : 0, nota.TranspRenavam()))
        acusa(3);
    if (TValidaEmissaoNota::ServicoTransporteInvalido(nota.NaturezaOper(), nota.ItensNota()))
        acusa(4);
    // An invoice without a carrier is treated as one whose carrier has no state registration, so
    // both freight rules below receive an empty text.
    const QString inscricao = nota.Transportador() ? nota.Transportador()->InscEstadual() : QString();
    if (TValidaEmissaoNota::FreteIndevidoTransportadorInscrito(nota.TranspTipo(), inscricao, nota.VlrFrete()))
        acusa(5);
    if (TValidaEmissaoNota::FreteAusenteTransportadorNaoInscrito(nota.TranspTipo(), inscricao, nota.VlrFrete()))
        acusa(6);
    // The reimbursement is looked at only when the presumed credit answer is kSim. The comparison
    // is strict, so an amount equal to the default Money() is reported.
    if (nota.RessarcCrdtoPresumido() == TValidaEmissaoNota::kSim && !(nota.VlrRessarcimento() > Money()))
        acusa(7);
    // A blank RENAVAM is not judged here; whether one is needed at all is decided by the plate and
    // RENAVAM rule above.
    if (!nota.TranspRenavam().trimmed().isEmpty() && !TValidaEmissaoNota::ValidaRenavam(nota.TranspRenavam()))
        acusa(8);
    return r;
}

// ---------------------------------------------------------------- storing and undoing

bool TEmissaoNotaRN::GravaNotaFiscal(const QString &sqNotaFiscal, TNotaFiscal &nota)
{
    // Number and series are copied before anything is stored, so the failure paths give back
    // exactly the number the invoice came in with, whatever the store does to the object.
    const QString numero = nota.NumeroNota();
    const QString serie = nota.SerieNota();
    try {
        TdmNotaFiscal &nf = notas();
        const dataset::Estado estado = nf.cdsNotaFiscal.estado();
        bool gravou = false;
        // With the dataset in any other state nothing is attempted, and control drops straight to
        // the failure block, which still releases the number.
        if (estado == dataset::Estado::Insercao || estado == dataset::Estado::Edicao) {
            try {
                // The invoice, its items' number, its number marked used and
                // the checksums of header, items and number row commit
                // together: a crash in between must never leave a stored
                // invoice on a number still marked as claimed, a used number
                // without its invoice, nor an issued invoice whose checksums
                // do not hold (the reprint would call it violated for ever).
                UnidadeTrabalho u(dm());
                // The last argument tells the store what to do: 0 inserts a new invoice, 1
                // rewrites the stored one. A false result skips the commit and is handled below
                // exactly like an exception.
                if (emissao().GravaNotaCompleta(nota, sqNotaFiscal, estado == dataset::Estado::Insercao ? 0 : 1)) {
                    itens().AtualizaNumeroItens(sqNotaFiscal, numero, serie);
                    // The party copies, then the header's checksum.
                    nf.AtualizaPartesNota(numero, serie);
                    // An empty number means a draft is being saved: there is no number row to mark
                    // as used and no number under which to seal the items.
                    if (!numero.isEmpty()) {
                        itens().GravaURXCRCItens(numero, serie);
                        numeros().AtualizaStatusNumero(2, numero, serie, dm().CodEmitenteAtual());
                    }
                    // The commit comes last, and gravou is set only after it returns. If the
                    // commit itself throws, the flag is still false and the number is given back.
                    u.confirma();
                    gravou = true;
                }
            } catch (const ENotaAlterada &) {
                // Nothing was stored; this program's own claim goes back.
                numeros().LiberaNumero(numero, serie);
                // Leaves the inner try for the outer one, whose own ENotaAlterada handler passes
                // it on. The unit of work has already ended by the time this handler runs, so the
                // number is released outside it.
                throw;
            } catch (const std::exception &e) {
                VEK_LOG_ERRO("{ADC10844-E2B7-473E-9ADB-295BBEB02938}", e);
            }
        }
        if (!gravou) {
            // Only this program's own claim goes back: a number another
            // terminal holds, or one already in use, is left alone.
            numeros().LiberaNumero(numero, serie);
            log::info(QStringLiteral("FALHA AO INSERIR NOTA. SEQUÊNCIA NUMÉRICA RESTAURADA"));
            // Carries no message because the cause is already logged; it only jumps to the outer
            // handler, which turns the failure into a false result.
            throw std::runtime_error("");
        }
        return true;
    } catch (const ENotaAlterada &) {
        throw;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{ADC10844-E2B7-473E-9ADB-295BBEB02938}", e);
        return false;
    }
}

void TEmissaoNotaRN::DesfazEmissao(const QString &numero, const QString &serie, const QString &sqNotaFiscal,
                                   bool eraRascunhoSalvo)
{
    // The number is dealt with before the invoice and outside the unit of work below. If this call
    // throws, the invoice has not been touched yet.
    numeros().RestauraStatusNumero(1, numero, serie);

    // Only the invoice as this issue left it: a draft, or stored in status 2
    // on the number this program claimed. One that another terminal issued,
    // cancelled or deleted meanwhile stays as that terminal left it.
    const QString estadoDesteTerminal = QStringLiteral(
        "SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL AND (COD_STATUS = 4 OR (COD_STATUS = 2 AND NUMERO_NOTA = :NUMERO_NOTA "
        "AND SERIE_NOTA = :SERIE_NOTA))");
    // Stays null when no row meets the condition. A matching row must have status 4 or 2, so null
    // here can only mean that there is nothing for this terminal to undo.
    db::Valor status;
    {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT COD_STATUS FROM NOTA_FISCAL WHERE ") + estadoDesteTerminal);
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal)
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie);
        q.executa();
        if (q.proxima())
            status = q.valor(0);
    }
    const bool existe = !status.ehNulo();
    // Three cases follow. Status 2 on an invoice that began as a saved draft returns to draft;
    // status 4 stays a draft even if the caller passed false; status 2 on an invoice first stored
    // by this issue is deleted in the next branch.
    if (existe && (eraRascunhoSalvo || status.inteiro() == 4)) {
        // The user's saved draft survives a failed issue: back to status 4,
        // without the number it was about to take (nor its DAE number and
        // checksums, which belonged to that number). Stored as issued, it
        // comes back as a draft saved anew (a new save mark); still a draft,
        // it keeps its mark: nothing of it changed.
        UnidadeTrabalho u(dm());
        quint64 linhas = 0;
        {
            // The condition used for the read is repeated in the update, so an invoice changed by
            // another terminal in between matches no row. The CASE must see the status from before
            // the update, which is why URXCRC is assigned ahead of COD_STATUS.
            db::Consulta q(u.transacao(), QStringLiteral("UPDATE NOTA_FISCAL SET "
                                                         "URXCRC = CASE WHEN COD_STATUS = 4 THEN URXCRC "
                                                         "ELSE CAST(:MARCA AS VARCHAR(255)) END, "
                                                         "COD_STATUS = 4, NUMERO_NOTA = NULL, "
                                                         "SERIE_NOTA = NULL, NUMERO_DAE_ICMS = NULL "
                                                         "WHERE ")
                                              + estadoDesteTerminal);
            q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal)
                .define(QStringLiteral("NUMERO_NOTA"), numero)
                .define(QStringLiteral("SERIE_NOTA"), serie)
                .define(QStringLiteral("MARCA"), TdmNotaFiscal::NovaMarcaGravacao());
            q.executa();
            linhas = q.linhasAfetadas();
        }
        // The items are selected by key alone, without the status condition, so they may be
        // changed only when the header update matched. Otherwise an invoice issued elsewhere would
        // keep its header and lose the number on its items.
        if (linhas > 0) {
            db::Consulta q(u.transacao(), QStringLiteral("UPDATE NF_ITENS_NOTA SET NUMERO_NOTA = NULL, SERIE_NOTA = NULL, "
                                                         "URXCRC = NULL WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
            q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
            q.executa();
        }
        u.confirma();
    } else if (existe) {
        // Header, items and the three party copies, as one unit.
        try {
            // The expected status, number and series go along with the key, so the delete applies
            // to the invoice this issue stored and not to a later state of it. A draft cannot
            // reach this point, since status 4 was handled above.
            emissao().ExcluiNotaFiscal(sqNotaFiscal, {2, numero, serie});
        } catch (const ENotaAlterada &) {
            // Changed between the read and the delete: left alone (logged).
        }
    } else {
        log::info(QStringLiteral("[{29B65E13-2EA0-4E4A-8D85-9BF112A6023D}] Nota não desfeita: alterada em outro terminal "
                                 "ou não gravada. SqNota: ")
                  + sqNotaFiscal);
    }
    // Written on all three paths, including the one that left the invoice alone; it is missing
    // only when an error has already gone to the caller.
    log::info(log::localDe(std::source_location::current())
              + QStringLiteral(" [{29B65E13-2EA0-4E4A-8D85-9BF112A6023D}] - Retirou Sequencia numérica da transação. "
                               "Número nota: ")
              + numero + QStringLiteral(" | Série nota: ") + serie + QStringLiteral(" | SqNota: ") + sqNotaFiscal);
}

// ---------------------------------------------------------------- recovery

bool TEmissaoNotaRN::RecuperaNotaFiscal(const QString &numero, const QString &novaChave)
{
    try {
        TdmNotaFiscal &nf = notas();
        // Checked before any mark is released, so asking for an unknown number changes nothing in
        // the working sets.
        if (!nf.ExisteNotaNumero(numero))
            return false;
        LiberaCamposObrigatorios(nf.cdsNotaFiscal);
        LiberaCamposObrigatorios(itens().cdsItens_Nota);
        LiberaCamposObrigatorios(exigeModulo(dmRemetente(), "dmRemetente").cdsRemetenteNF);
        LiberaCamposObrigatorios(exigeModulo(dmDestinatario(), "dmDestinatario").cdsDestinatarioNF);
        LiberaCamposObrigatorios(exigeModulo(dmTransportador(), "dmTransportador").cdsTransportadorNF);
        // The copy starts only after all five sets are relaxed. Fields with a nonzero tag keep
        // their marks even then, because LiberaCamposObrigatorios touches tag 0 alone.
        nf.RecuperaNota(numero, novaChave);
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{779A7E23-9C48-4082-B6CF-4E922AFE330D}", e);
        return false;
    }
}

int TEmissaoNotaRN::ComparaVersoes(const QString &a, const QString &b)
{
    QList<int> pa = partesVersao(a);
    QList<int> pb = partesVersao(b);
    // Padding the shorter version with zeros makes "1.3" equal to "1.03.00" and lets the loop
    // below index both lists with one counter.
    while (pa.size() < pb.size())
        pa << 0;
    while (pb.size() < pa.size())
        pb << 0;
    // The first differing part decides and later ones are ignored: "1.2.9" against "1.03.00" stops
    // at 2 < 3 and gives -1.
    for (int i = 0; i < pa.size(); ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

bool TEmissaoNotaRN::VersaoAnterior(const QString &numero)
{
    QString versao;
    notas().ObtemVersaoNota(numero, versao);
    // Version 1.03.00 itself is not earlier, since the comparison gives 0. An unreadable version
    // throws instead of giving an answer, so callers must be ready for the exception.
    return ComparaVersoes(versao, QStringLiteral("1.03.00")) < 0;
}

// ---------------------------------------------------------------- required marks

void TEmissaoNotaRN::AjustaCamposObrigatorios(dataset::ConjuntoDados &cds)
{
    try {
        // Writes every mark in both directions, so earlier settings are lost. With tag 1,
        // NATUREZA_OPER becomes required while SERIE_NOTA does not; a tag of 0 or below always
        // clears the mark.
        for (dataset::Campo *c : cds.campos())
            c->obrigatorio = !camposNuncaObrigatorios().contains(c->nome(), Qt::CaseInsensitive) && c->tag > 0;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{36F1ABF6-BEE9-4D1E-9CE1-003EDF5C2C37}", e);
    }
}

void TEmissaoNotaRN::LiberaCamposObrigatorios(dataset::ConjuntoDados &cds)
{
    // Unlike AjustaCamposObrigatorios, this only ever removes marks and lets errors reach the
    // caller.
    for (dataset::Campo *c : cds.campos())
        if (c->tag == 0)
            c->obrigatorio = false;
}

// ---------------------------------------------------------------- drafts and documents

void TEmissaoNotaRN::IniciaNovaNota(const QString &sqNotaFiscal)
{
    try {
        dataset::ConjuntoDados &cds = notas().cdsNotaFiscal;
        // The three values are set one after another under one handler, so an error leaves the row
        // with those already set and is seen only in the log.
        cds.defineValor(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        cds.defineValor(QStringLiteral("COD_STATUS"), 4);
        cds.defineValor(QStringLiteral("COD_EMITENTE"), dm().CodEmitenteAtual());
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{D3BFB7F4-9A90-4B97-8DBF-C99CECBB1743}", e);
    }
}

bool TEmissaoNotaRN::NotaApenasSalva()
{
    const db::Valor v = notas().cdsNotaFiscal.valor(QStringLiteral("COD_STATUS"));
    // The null test comes first so that a row without a status is not taken for a draft.
    return !v.ehNulo() && v.inteiro() == 4;
}

bool TEmissaoNotaRN::ExcluiNotaSalva()
{
    if (!NotaApenasSalva())
        return false;
    // The list row may be old: the delete itself requires a draft.
    return emissao().ExcluiNotaFiscal(notas().cdsNotaFiscal.valor(QStringLiteral("SQ_NOTA_FISCAL")).texto(),
                                      EstadoNotaEsperado{});
}

bool TEmissaoNotaRN::itensExigem(bool gta)
{
    TdmNotaFiscal &nf = notas();
    dataset::ConjuntoDados &cds = itens().cdsItens_Nota;
    // A closed item set answers false, the same as a set whose items need no document.
    if (!cds.ativo())
        return false;
    // Read row by row without moving the cursor: the grid stays where it is.
    const dataset::Campo &grupo = cds.campo(QStringLiteral("COD_GRUPO"));
    int soma = 0;
    for (int p = 0; p < cds.quantidade(); ++p) {
        const db::Valor v = cds.valorEm(p, grupo);
        if (v.ehNulo())
            continue;
        const int codigo = int(v.inteiro());
        // The store answers with a number per group, and the answers are added over all rows. Rows
        // without a group were skipped, and a total above 0 means that at least one item needs the
        // document.
        soma += gta ? nf.ExigeGTA(codigo) : nf.ExigeLicencaAmbiental(codigo);
    }
    return soma > 0;
}

bool TEmissaoNotaRN::ItensExigemGTA() { return itensExigem(true); }
bool TEmissaoNotaRN::ItensExigemLicencaAmbiental() { return itensExigem(false); }

// ---------------------------------------------------------------- forwarders

void TEmissaoNotaRN::ObtemProximoNumero(QString &numero) { numeros().ReservaProximoNumero(numero); }

void TEmissaoNotaRN::ObtemSerie(const QString &numero, QString &serie) { numeros().ObtemSerieNumero(numero, serie); }

int TEmissaoNotaRN::QtdeNumerosDisponiveis()
{
    // Qt's toInt gives 0 for text that is not a number, so an unreadable count is taken as no
    // numbers left.
    return dm().RetornaQtdeNumerosDisponiveis(dm().CodEmitenteAtual()).toInt();
}

std::unique_ptr<TNotaFiscal> TEmissaoNotaRN::MontaNotaFiscal(TRemetDestinTransp *remetente,
                                                             TRemetDestinTransp *destinatario,
                                                             TRemetDestinTransp *transportador)
{
    return notas().MontaNotaFiscal(remetente, destinatario, transportador);
}

void TEmissaoNotaRN::PreencheDadosEmitente() { notas().PreencheDadosEmitente(); }

void TEmissaoNotaRN::AtualizaNumeroItens(const QString &sqNotaFiscal, const QString &numero, const QString &serie)
{
    itens().AtualizaNumeroItens(sqNotaFiscal, numero, serie);
}

void TEmissaoNotaRN::PreparaNovoItem(const QString &sqNotaFiscal) { itens().PreparaNovoItem(sqNotaFiscal); }

bool TEmissaoNotaRN::ItemIncompleto() { return itens().ItemIncompleto(); }

void TEmissaoNotaRN::FiltraPartesItens(const QString &sqNotaFiscal)
{
    try {
        // The four sets are opened in turn under one handler: an error in one leaves those after
        // it as they were, so the window may then show parties and items of different invoices.
        exigeModulo(dmRemetente(), "dmRemetente").AbreRemetenteNota(sqNotaFiscal, 1);
        exigeModulo(dmDestinatario(), "dmDestinatario").AbreDestinatarioNota(sqNotaFiscal, 1);
        exigeModulo(dmTransportador(), "dmTransportador").AbreTransportadorNota(sqNotaFiscal, 1);
        itens().FiltraItensNota(QString(), QString(), sqNotaFiscal, 2);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5FA6BDAB-22C3-453F-9843-BAA74BA51B7E}", e);
    }
}

bool TEmissaoNotaRN::NotaCompleta(const QString &numero, const QString &serie)
{
    return emissao().NotaCompleta(numero, serie);
}

void TEmissaoNotaRN::GravaURXCRCSequencia(const QString &numero, const QString &serie)
{
    numeros().GravaURXCRCSequencia(numero, serie);
}

bool TEmissaoNotaRN::VerificaURXCRCSequencia(const QString &numero, const QString &serie)
{
    return numeros().VerificaURXCRCSequencia(numero, serie);
}

bool TEmissaoNotaRN::VerificaURXCRCNumeroReservado(const QString &numero, const QString &serie)
{
    return numeros().VerificaURXCRCNumeroReservado(numero, serie);
}

void TEmissaoNotaRN::GravaURXCRCNota(const QString &numero, const QString &serie)
{
    // Seals header and items one after the other without opening a unit of work here.
    // GravaNotaFiscal does not use this method; it refreshes the same checksums inside its own
    // unit.
    notas().GravaURXCRCNota(numero, serie);
    itens().GravaURXCRCItens(numero, serie);
}

bool TEmissaoNotaRN::ExisteNotaNumero(const QString &numero) { return notas().ExisteNotaNumero(numero); }

bool TEmissaoNotaRN::NotaNaoRecuperavel(const QString &numero) { return notas().ExisteNotaNaoRecuperavel(numero); }

bool TEmissaoNotaRN::ExistemNotasEmitidas() { return notas().ContaNotasEmitidas() > 0; }
