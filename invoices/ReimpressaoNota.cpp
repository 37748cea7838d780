/*
 * Reprints, previews, cancels and recovers stored invoices, and turns what happens into dialogs,
 * log entries and result values. Reprinting and cancelling begin with a fresh read of the header
 * through leNota, test its status and only then act. The report and invoice modules are shared and
 * keep their data and settings between calls, so the print destination is set again before a
 * report runs. Recovery takes two calls: VerificaRecuperacao gives the verdict and RecuperaNota
 * makes the copy without repeating those checks, so the verdict has to come first.
 */
#include "ReimpressaoNota.h"
#include "NotaAlterada.h"
#include "core/ExigeModulo.h"
#include "VEKDataModuleRelatorios.h"
#include "ImpressaoSemImpressora.h"
#include "VEKEmissaoNotaRN.h"
#include "VEKdmNotaFiscal.h"
#include "core/Relogio.h"
#include "core/URXFWUtils.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "log/Log.h"
#include "platform/dataset/ConjuntoDados.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/report/Relatorio.h"
#include "platform/text/FormatoBr.h"
#include <stdexcept>

using namespace vek;
namespace dlg = vek::dialogs;

namespace {

// Looked up again at each call, so no reference to the module is kept from one operation to the
// next.
TdmNotaFiscal &notas() { return exigeModulo(dmNotaFiscal(), "dmNotaFiscal"); }

TdmRelatorios &relatorios() { return exigeModulo(dmRelatorios(), "dmRelatorios"); }

void aviso(const QString &texto) { dlg::MessageDlg(texto, dlg::Tipo::Aviso, dlg::Ok); }
void erro(const QString &texto) { dlg::MessageDlg(texto, dlg::Tipo::Erro, dlg::Ok); }
void informa(const QString &texto) { dlg::MessageDlg(texto, dlg::Tipo::Informacao, dlg::Ok); }

const QString kSomenteEmitida = QStringLiteral(
    "Para esta funcionalidade, a nota fiscal selecionada deverá ter sido EMITIDA e/ou TRANSMITIDA.");

} // namespace

TReimpressaoNota::TReimpressaoNota(TdmPrincipal *dm) : m_dm(dm) {}

// A module given to the constructor wins. Without one the global module is resolved at call time,
// so this object can be built before that module exists.
TdmPrincipal &TReimpressaoNota::dm() const
{
    return exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal");
}

// Rows with status 7 are left out by the query itself, so for the callers such an invoice does not
// exist. When no row comes back the defaults stand: existe false, status 0 and an invalid date.
// Callers must test existe before using the rest.
TReimpressaoNota::Nota TReimpressaoNota::leNota(const QString &numero, const QString &serie)
{
    Nota n;
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT SQ_NOTA_FISCAL, COD_STATUS, DATA_EMISSAO FROM NOTA_FISCAL "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND NUMERO_NOTA = :NUMERO_NOTA "
                                             "AND SERIE_NOTA = :SERIE_NOTA AND COD_STATUS <> 7"));
    q.define(QStringLiteral("COD_EMITENTE"), dm().CodEmitenteAtual())
        .define(QStringLiteral("NUMERO_NOTA"), numero)
        .define(QStringLiteral("SERIE_NOTA"), serie);
    q.executa();
    if (q.proxima()) {
        n.existe = true;
        n.sq = q.valor(0).texto();
        n.status = q.valor(1).ehNulo() ? 0 : int(q.valor(1).inteiro());
        n.emissao = q.valor(2).data();
    }
    return n;
}

// ---------------------------------------------------------------- reprint

bool TReimpressaoNota::ItensIntegros(const QString &numero, const QString &serie)
{
    try {
        const Nota nota = leNota(numero, serie);
        // Two flags are needed because an empty result never enters the loop: an invoice without
        // items leaves integros true and algum false, and still fails. A missing invoice starts
        // with integros false and skips the query.
        bool algum = false;
        bool integros = nota.existe;
        if (nota.existe) {
            // The checksum is verified on the row as fetched, so the query takes every column; a
            // shorter list would change what ValidaURXCRC receives.
            ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ "
                                                     "ORDER BY ITEM_NOTA"));
            q.define(QStringLiteral("SQ"), nota.sq);
            q.executa();
            while (q.proxima()) {
                algum = true;
                if (!TURXUtils::ValidaURXCRC(TURXLinha::daConsulta(q))) {
                    integros = false;
                    break;
                }
            }
        }
        if (!integros || !algum) {
            log::info(QStringLiteral("[frmEmissaoNota.sBtnReimprimirNFClick] ITENS DA NOTA/SERIE: ") + numero
                      + QStringLiteral(" / ") + serie + QStringLiteral(" FORAM VIOLADOS."));
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{4B7E2D19-8A3C-4F61-B0D5-6C1E9F3A2B87}", e);
        // A read error counts as a failed check, so ReimprimeNota does not go on to print items it
        // could not verify.
        return false;
    }
}

// Writes r only when it refuses; on true the caller's value is untouched and the caller goes on.
// Status 2 or 5 passes, so a cancelled invoice (3) or a draft (4) gets the warning and Recusada.
bool TReimpressaoNota::podeReimprimir(const Nota &nota, const QString &numero, Resultado &r)
{
    if (!nota.existe || (nota.status != 2 && nota.status != 5) || numero.trimmed().isEmpty()) {
        aviso(kSomenteEmitida);
        r = Resultado::Recusada;
        return false;
    }
    return true;
}

// The order of the steps matters: status and item checksums are checked before the print counter
// is raised, so a refused or violated invoice is not counted. The data is loaded for printing only
// after the counter has been accepted.
TReimpressaoNota::Resultado TReimpressaoNota::ReimprimeNota(const QString &numero, const QString &serie)
{
    Resultado r = Resultado::FalhaImpressao;
    try {
        const Nota nota = leNota(numero, serie);
        if (!podeReimprimir(nota, numero, r))
            return r;
        if (!ItensIntegros(numero, serie)) {
            erro(QStringLiteral("O registro desta nota fiscal foi violado!"));
            return Resultado::Violada;
        }
        TdmRelatorios &rel = relatorios();
        // No printer: the copies as PDF files in the program's folder.
        TImpressaoSemImpressora arquivo(rel);
        // The print counter, with the header's checksum; nothing is printed
        // when another terminal changed the invoice since it was read.
        if (!notas().IncrementaImpressao(numero, serie, nota.status)) {
            aviso(kMensagemNotaAlterada);
            return Resultado::Alterada;
        }
        // Failures are collected instead of returned at once, so both copies are tried. If copy 1
        // fails and copy 2 prints, the list holds one entry and the result is FalhaImpressao
        // although one copy came out. A failed load adds its own entry and skips the loop.
        QStringList falhas;
        if (!rel.CarregaNotaImpressao(numero, serie)) {
            falhas << rel.UltimoErro();
        } else {
            rel.DefineDestino(TdmRelatorios::Destino::Impressora);
            rel.cdsItensNotaFiscal.primeiro();
            for (int via : {1, 2}) {
                // The copy number and the output name have to be in place before the report runs;
                // copy 1 is named with "1a_VIA".
                rel.TipoVia = via;
                arquivo.ProximaVia(numero, QStringLiteral("%1a_VIA").arg(via));
                if (!rel.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")))
                    falhas << QStringLiteral("%1ª via (%2)").arg(via).arg(rel.UltimoErro());
            }
        }
        if (!falhas.isEmpty()) {
            erro(QStringLiteral("Nem todas as vias da nota fiscal nº %1 foram impressas: %2")
                     .arg(numero, falhas.join(QStringLiteral("; "))));
            return Resultado::FalhaImpressao;
        }
        // Reached only when no copy failed, so EmArquivo means that both copies were written.
        if (arquivo.EmArquivo()) {
            arquivo.InformaArquivos(QString());
            return Resultado::EmArquivo;
        }
        return Resultado::Impressa;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{9A3F6C1B-2E84-4D57-A0B9-5E7C3D1F8A62}", e);
        return Resultado::FalhaImpressao;
    }
}

TReimpressaoNota::Resultado TReimpressaoNota::ReimprimeDAE(const QString &numero, const QString &serie)
{
    Resultado r = Resultado::FalhaImpressao;
    try {
        const Nota nota = leNota(numero, serie);
        if (!podeReimprimir(nota, numero, r))
            return r;
        TdmRelatorios &rel = relatorios();
        if (!rel.CarregaNotaImpressao(numero, serie)) {
            erro(QStringLiteral("O DAE da nota fiscal nº %1 não foi impresso: %2").arg(numero, rel.UltimoErro()));
            return Resultado::FalhaImpressao;
        }
        // The DAE number comes from the data just loaded, so the load must come first. A value of
        // blanks counts as none, and the method then ends before anything is sent to the printer
        // or to a file.
        if (rel.cdsNotaFiscal.valor(QStringLiteral("NUMERO_DAE_ICMS")).texto().trimmed().isEmpty()) {
            informa(QStringLiteral("Esta nota NÃO gerou DAE para pagamento."));
            return Resultado::SemDAE;
        }
        rel.DefineDestino(TdmRelatorios::Destino::Impressora);
        TImpressaoSemImpressora arquivo(rel);
        arquivo.ProximaVia(numero, QStringLiteral("DAE"));
        if (!rel.ExecutaRelatorio(QStringLiteral("rptDAE"))) {
            erro(QStringLiteral("O DAE da nota fiscal nº %1 não foi impresso: %2").arg(numero, rel.UltimoErro()));
            return Resultado::FalhaImpressao;
        }
        if (arquivo.EmArquivo()) {
            arquivo.InformaArquivos(QString());
            return Resultado::EmArquivo;
        }
        return Resultado::Impressa;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{1D8B5E3A-7C92-4A06-8F4E-2B9D6A3C5E71}", e);
        return Resultado::FalhaImpressao;
    }
}

bool TReimpressaoNota::ConsultaNota(const QString &numero, const QString &serie)
{
    // The status is not tested here, so the preview is not limited to issued invoices. A failed
    // load, a failed report and an exception all give false without a dialog.
    try {
        TdmRelatorios &rel = relatorios();
        if (!rel.CarregaNotaImpressao(numero, serie))
            return false;
        rel.DefineDestino(TdmRelatorios::Destino::Visualizacao);
        // ReimprimeNota leaves 2 in this shared property, so it is set back to 0 to keep the
        // preview from running as a second copy.
        rel.TipoVia = 0;
        return rel.ExecutaRelatorio(QStringLiteral("rptNotaFiscal"));
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{C62E8A4F-3B15-4D9E-A7C0-8F1B5D2E6A39}", e);
        return false;
    }
}

// ---------------------------------------------------------------- cancel

bool TReimpressaoNota::DentroDoPrazoCancelamento(const QDate &emissao, const QDate &hoje)
{
    // Calendar days are counted, not hours: issued on the 10th, the 11th gives 1 and is accepted
    // at any time of day, the 12th gives 2 and is refused. The isValid test is needed because
    // daysTo returns 0 for an invalid date, which would pass.
    return emissao.isValid() && emissao.daysTo(hoje) <= 1;
}

TReimpressaoNota::Cancelamento TReimpressaoNota::CancelaNota(const QString &numero, const QString &serie)
{
    try {
        const Nota nota = leNota(numero, serie);
        if (!nota.existe)
            return Cancelamento::SemResposta;
        // Only status 2 leaves this switch; the other values return from inside it. The rest of
        // the method relies on that, since the UPDATE expects a 2.
        switch (nota.status) {
        case 2:
            break;
        case 3:
            aviso(QStringLiteral("Esta nota já encontra-se cancelada."));
            return Cancelamento::JaCancelada;
        case 4:
            aviso(QStringLiteral("Não é possível cancelar uma nota ainda não emitida."));
            return Cancelamento::NaoEmitida;
        case 5:
        case 6:
            aviso(QStringLiteral("Não é possível cancelar uma nota já transmitida."));
            return Cancelamento::Transmitida;
        default:
            return Cancelamento::SemResposta;
        }
        if (!DentroDoPrazoCancelamento(nota.emissao, hoje())) {
            aviso(QStringLiteral("Uma nota somente pode ser cancelada até o dia posterior à data da sua emissão."));
            return Cancelamento::ForaDoPrazo;
        }
        // Asked after the other checks and before the unit of work opens, so a slow answer does
        // not keep it open. The invoice may change while the dialog waits, which is why the UPDATE
        // tests its state again.
        if (dlg::MessageDlg(QStringLiteral("Deseja cancelar nota de número ") + numero + QStringLiteral(" emitida em ")
                                + text::formataData(nota.emissao) + QStringLiteral(" ?"),
                            dlg::Tipo::Confirmacao, dlg::Sim | dlg::Nao)
            != dlg::Sim)
            return Cancelamento::Desistiu;
        // Declared outside the block so the outcome can be reported after the unit of work has
        // ended, not while it waits for the user to close a dialog.
        quint64 linhas = 0;
        {
            // Status and checksum together; only the note still issued on
            // its number changes.
            UnidadeTrabalho u(dm());
            db::Consulta q(u.transacao(), QStringLiteral("UPDATE NOTA_FISCAL SET COD_STATUS = 3 "
                                                         "WHERE SQ_NOTA_FISCAL = :SQ AND ")
                                              + condicaoEstadoEsperado());
            q.define(QStringLiteral("SQ"), nota.sq);
            // Binds the state the row must still have: status 2 with the same number and series.
            // If another terminal has cancelled it meanwhile, no row matches, linhas stays 0 and
            // the answer is Alterada.
            defineEstadoEsperado(q, {2, numero, serie});
            q.executa();
            linhas = q.linhasAfetadas();
            // The confirmation comes last: if writing the checksum throws, confirma is skipped and
            // the method returns Falha.
            if (linhas > 0) {
                notas().GravaURXCRCNota(numero, serie);
                u.confirma();
            }
        }
        if (linhas == 0) {
            aviso(kMensagemNotaAlterada);
            return Cancelamento::Alterada;
        }
        informa(QStringLiteral("Favor fazer a retenção de todas as vias do documento fiscal cancelado e informar no "
                               "verso do documento o motivo do cancelamento."));
        return Cancelamento::Cancelada;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{7E4A1C9D-6B28-4F35-9D0A-3C8E5B2F1A64}", e);
        return Cancelamento::Falha;
    }
}

// ---------------------------------------------------------------- recover

QString TReimpressaoNota::NumeroRecuperacao(const QString &digitado)
{
    QString digitos;
    for (QChar c : digitado)
        if (c.isDigit())
            digitos += c;
    // Tested before padding; otherwise an empty box would turn into 000000000 and no longer look
    // empty.
    if (digitos.isEmpty())
        return QString();
    // Pads but does not cut: "1.234" becomes 000001234, while eleven typed digits stay eleven.
    return digitos.rightJustified(9, u'0');
}

TReimpressaoNota::Recuperacao TReimpressaoNota::VerificaRecuperacao(const QString &numero)
{
    if (numero.trimmed().isEmpty()) {
        aviso(QStringLiteral("Favor inserir o número da nota fiscal que deseja recuperar!"));
        return Recuperacao::NumeroVazio;
    }
    TEmissaoNotaRN rn(m_dm);
    // The number is looked up as received; the nine-digit form comes from NumeroRecuperacao, which
    // is not called here.
    if (rn.NotaNaoRecuperavel(numero)) {
        aviso(QStringLiteral("Não é possivel recuperar uma nota com os status: \n\rCANCELADA,\n\rAPENAS SALVA,\n\r"
                             "CANCELADA/TRANSMITIDA,\n\rNOTA VIOLADA / CORROMPIDA,\n\rNOTA CANCELADA POR OFÍCIO."));
        return Recuperacao::StatusNaoRecuperavel;
    }
    if (!rn.ExisteNotaNumero(numero)) {
        aviso(QStringLiteral("Não existe a nota informada na base de dados."));
        return Recuperacao::Inexistente;
    }
    // Starts as true so that a failed read refuses: if the call throws, the assignment never
    // happens and the result is VersaoAnterior, not Permitida.
    bool anterior = true;
    try {
        anterior = rn.VersaoAnterior(numero);
    } catch (const std::exception &e) {
        // A version that cannot be read is not known to be 1.03.00 or later.
        VEK_LOG_ERRO("{2F9C7A3E-5D16-4B8A-9E0C-4A7D1B6E3F92}", e);
    }
    if (anterior) {
        aviso(QStringLiteral("A partir da versão 1.03.00, a recuperação de notas somente é permitido para notas "
                             "emitidas na 1.03.00 ou superior."));
        return Recuperacao::VersaoAnterior;
    }
    return Recuperacao::Permitida;
}

bool TReimpressaoNota::RecuperaNota(const QString &numero, const QString &novaChave)
{
    TEmissaoNotaRN rn(m_dm);
    // The copy must come first, because the assignments below adjust the header it leaves in
    // cdsNotaFiscal.
    if (!rn.RecuperaNotaFiscal(numero, novaChave)) {
        erro(QStringLiteral("Nota fiscal não localizada. Verifique se digitou os números corretamente."));
        return false;
    }
    try {
        dataset::ConjuntoDados &cds = notas().cdsNotaFiscal;
        cds.defineValor(QStringLiteral("DATA_EMISSAO"), hoje());
        cds.defineValor(QStringLiteral("DATA_SAIDA_ENTRADA"), hoje());
        // Emptied so the draft does not carry the number, series, DAE or additional data of the
        // invoice it was copied from.
        cds.defineValor(QStringLiteral("DADOS_ADICS_COMPLEM"), db::Valor());
        cds.defineValor(QStringLiteral("NUMERO_NOTA"), db::Valor());
        cds.defineValor(QStringLiteral("SERIE_NOTA"), db::Valor());
        cds.defineValor(QStringLiteral("NUMERO_DAE_ICMS"), db::Valor());
        // The new key keeps the draft's header distinct from the stored invoice.
        cds.defineValor(QStringLiteral("SQ_NOTA_FISCAL"), novaChave);
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{8C5B3E1A-4F72-4D96-B2E8-1A6C9D4F7B35}", e);
        return false;
    }
}
