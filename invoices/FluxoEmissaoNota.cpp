/*
 * Runs one attempt to issue an invoice, from the first check to the printed copies. Emite prepares
 * the window and restores it afterwards; inside it emite checks the datasets, emiteBloco
 * validates, claims a number and fills the header, and grava stores and prints. Two flags carry
 * the state of the claim between them: m_reservado means a number is held and must be given back
 * through desfaz if the attempt fails, m_gravada means the invoice is stored and keeps its number
 * whatever happens next. The text functions add the labelled values and the carrier notice to the
 * additional data and take out those of an earlier attempt.
 */
#include "FluxoEmissaoNota.h"
#include "NotaAlterada.h"
#include "ImpressaoSemImpressora.h"
#include "core/ExigeModulo.h"
#include "CodigosImpressao.h"
#include "EstadoEmissaoNota.h"
#include "VEKDataModuleRelatorios.h"
#include "VEKEmissaoNotaRN.h"
#include "VEKdmItensNota.h"
#include "VEKdmNotaFiscal.h"
#include "core/Money.h"
#include "core/Relogio.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKBuscaXMLVersaoSistema.h"
#include "core/VEKobjNotaFiscal.h"
#include "core/VEKobjRemetDestinTransp.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/dataset/ConjuntoDados.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/report/Relatorio.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <cstdlib>
#include <stdexcept>

using namespace vek;
namespace dlg = vek::dialogs;

namespace {

TdmNotaFiscal &notas() { return exigeModulo(dmNotaFiscal(), "dmNotaFiscal"); }

TdmPrincipal &principal() { return exigeModulo(dmPrincipal(), "dmPrincipal"); }

TdmItensNota &itens() { return exigeModulo(dmItensNota(), "dmItensNota"); }

// campo is a header column and rotulo the text written before its amount. SemAcrescimosEmissao
// searches for the same text, so after a change of wording the old label is no longer removed from
// drafts saved with it.
struct Rotulo {
    const char *campo;
    QString rotulo;
};

// The labelled values, in their order.
const QList<Rotulo> &rotulos()
{
    static const QList<Rotulo> r{
        {"VLR_FRETE", QStringLiteral(" Valor do Frete: ")},
        {"VLR_ICMS_OPER_PREST", QStringLiteral(" Valor ICMS Operação /Prestação: ")},
        {"VLR_CERTIF_CREDTO_PR", QStringLiteral(" Certificado Crédito PR (Produtor Rural): ")},
        {"VLR_CRED_PRES_PROD", QStringLiteral(" Crédito Apropriado: ")},
        {"VLR_ICMS_RECOLHER", QStringLiteral(" Valor a Recolher: ")},
        {"VLR_RESSARCIMENTO",
         QStringLiteral(" Valor a ser repassado ao produtor (art. 75, inciso XXXIII, do RICMS): ")},
    };
    return r;
}

// Used only for the log line of emite; a value outside the enumeration gives an empty text.
QString nomeEstado(dataset::Estado e)
{
    switch (e) {
    case dataset::Estado::Inativo: return QStringLiteral("Inativo");
    case dataset::Estado::Navegacao: return QStringLiteral("Navegacao");
    case dataset::Estado::Insercao: return QStringLiteral("Insercao");
    case dataset::Estado::Edicao: return QStringLiteral("Edicao");
    case dataset::Estado::DefineChave: return QStringLiteral("DefineChave");
    }
    return QString();
}

QString versaoPrograma()
{
    if (TConfigApp *c = log::atual())
        return c->Versao();
    return QString();
}

void erro(const QString &texto) { dlg::MessageDlg(texto, dlg::Tipo::Erro, dlg::Ok); }
void aviso(const QString &texto) { dlg::MessageDlg(texto, dlg::Tipo::Aviso, dlg::Ok); }
void informa(const QString &texto) { dlg::MessageDlg(texto, dlg::Tipo::Informacao, dlg::Ok); }

} // namespace

// Lets the window repaint while the issue keeps its thread busy. Pending clicks and keys are
// delivered too, so Emite calls HabilitaEmitir(false) before the first use.
void TJanelaEmissaoNota::ProcessaMensagens() { QCoreApplication::processEvents(); }

// The leading blank is part of the text. SemAcrescimosEmissao finds the notice by its exact
// wording, so a notice stored under another wording would stay in the draft and a second one would
// be put before it.
const QString TFluxoEmissaoNota::kAvisoTransportador = QStringLiteral(
    " O requerente deverá informar os dados do transportador no verso da VEK. Caso o transporte seja realizado por "
    "pessoa física/jurídica não inscrita no cadastro de contribuintes de Velmora, esta Nota Fiscal deverá estar "
    "acompanhada do comprovante de recolhimento do ICMS devido sobre o transporte.");
const QString TFluxoEmissaoNota::kPendenciasItens = QStringLiteral(
    "Existem pendências com a inclusão dos Produtos/Serviços. Gentileza verificar antes de concluir com a emissão da "
    "nota.");
const QString TFluxoEmissaoNota::kEmitidaImpressa = QStringLiteral("VEK Emitida e impressa com sucesso.");
const QString TFluxoEmissaoNota::kEmitida = QStringLiteral("VEK Emitida com sucesso.");
const QString TFluxoEmissaoNota::kPerguntaImpressao = QStringLiteral(
    "Configure o papel e a impressora de acordo com o padrão exigido pelo sistema.\n\rDeseja imprimir a nota "
    "corrente?");
const QString TFluxoEmissaoNota::kBaseViolada = QStringLiteral(
    "Sua base de dados foi violada. A nota fiscal sera apenas salva para futura emissão. Transmita as notas "
    "pendentes, cancele as sequências numéricas existentes e solicite uma nova sequência para continuar emitindo "
    "novas notas.");
const QString TFluxoEmissaoNota::kSemSequencia = QStringLiteral(
    "Não existe sequencia numérica disponível. A nota fiscal será SALVA para futura emissão.");
const QString TFluxoEmissaoNota::kFalhaReserva = QStringLiteral(
    "Não foi possível reservar um número para a nota fiscal: %1\nA nota não foi emitida nem salva e continua na "
    "tela. Verifique a conexão com a base de dados e emita a nota novamente.");

// VerificaVersaoSistema is negated: m_versaoMaisNova answers true when that check answers false.
// Both functions are held as members, so the version check and the end of the process can be
// replaced without changing the flow.
TFluxoEmissaoNota::TFluxoEmissaoNota(TJanelaEmissaoNota &janela)
    : m_janela(janela), m_versaoMaisNova([] { return !TBuscaVersaoSistema().VerificaVersaoSistema(); }),
      m_encerra([](int codigo) { std::exit(codigo); })
{
}

// ---------------------------------------------------------------- pieces

QString TFluxoEmissaoNota::BlocoValores(const dataset::ConjuntoDados &nota)
{
    QString bloco;
    for (const Rotulo &r : rotulos()) {
        const Money v = Money::deValor(nota.valor(QLatin1String(r.campo)));
        // Zero and negative amounts are left out. A freight of 1234.50 has to read " Valor do
        // Frete: R$: 1.234,50 | ", because the pattern in SemAcrescimosEmissao expects dots in the
        // thousands, a comma before two decimals and the closing bar; a change of format here
        // needs the same change there.
        if (v > Money())
            bloco += r.rotulo + QStringLiteral("R$: ") + v.formata(u"#,##0.00") + QStringLiteral(" | ");
    }
    return bloco;
}

// Makes a repeated issue of the same draft possible without piling up text: the notice goes first,
// then each labelled amount, whatever its value was at the time.
QString TFluxoEmissaoNota::SemAcrescimosEmissao(const QString &texto)
{
    QString t = texto;
    bool mudou = false;
    const QString aviso = kAvisoTransportador.trimmed();
    if (t.contains(aviso)) {
        // The form with the leading blank goes first, so that no blank is left behind; the second
        // removal catches a notice whose leading blank was trimmed, as ComAvisoTransportador does
        // to a text that already begins with it.
        t.remove(kAvisoTransportador);
        t.remove(aviso);
        mudou = true;
    }
    // A piece, then the blank that separated it from the next one, or the
    // full stop the carrier rule put after the last one.
    for (const Rotulo &r : rotulos()) {
        // The three endings are a blank, a full stop that closes the text, and the end of the text
        // itself. "Obs Valor do Frete: R$: 10,00 |." matches through the second and leaves "Obs";
        // the same text without the stop matches through the third. The label is escaped because
        // some hold parentheses and dots.
        const QRegularExpression peca(QRegularExpression::escape(r.rotulo)
                                      + QStringLiteral("R\\$: -?[0-9.]*[0-9],[0-9]{2} \\|(?: |\\.(?=\\s*$)|(?=\\s*$))"));
        const qsizetype antes = t.size();
        t.remove(peca);
        mudou = mudou || t.size() != antes;
    }
    // Only a text that lost something is trimmed, to clear the blanks around the removed pieces.
    // One without additions goes back exactly as typed, outer blanks included.
    if (mudou) {
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        while (!t.isEmpty() && t.front().isSpace())
            t.remove(0, 1);
    }
    return t;
}

// Puts the notice in front of the text, and only when it is not there yet. "Entrega" becomes the
// notice followed by "Entrega."; an empty text gets no full stop and gives the notice alone.
QString TFluxoEmissaoNota::ComAvisoTransportador(const QString &texto)
{
    QString t = texto.trimmed();
    if (!t.isEmpty()) {
        static const QString pontuacao = QStringLiteral("!,.;?");
        if (pontuacao.contains(t.back()))
            t.chop(1);
        else
            t += u'.';
    }
    // Compared without its final full stop, which the rule above may take.
    if (!t.contains(kAvisoTransportador.trimmed().chopped(1)))
        t = kAvisoTransportador + t;
    return t;
}

// Old additions go out before the new block is appended, so a text that already passed through
// here ends up with one set of values. Nothing is written to the dataset: emiteBloco calls it once
// to measure and once to store.
QString TFluxoEmissaoNota::DadosAdicionaisEmissao(const QString &textoAtual, const QString &bloco,
                                                  bool avisoTransportador)
{
    QString t = SemAcrescimosEmissao(textoAtual) + bloco;
    if (avisoTransportador)
        t = ComAvisoTransportador(t);
    return t;
}

// The sum is rounded before its sign is tested, so fractions of a cent do not count: 0.004 becomes
// 0.00 and gives false, 0.01 gives true. Amounts that cancel out, such as 5.00 and -5.00, also
// give false.
bool TFluxoEmissaoNota::GeraDAE(const Money &icmsFrete, const Money &icmsRecolher)
{
    return (icmsFrete + icmsRecolher).arredondado2().sinal() > 0;
}

// ---------------------------------------------------------------- the issue

TFluxoEmissaoNota::Resultado TFluxoEmissaoNota::Emite()
{
    EstadoEmissaoNota &est = m_janela.Estado();
    // These flags must describe this attempt alone: the catch block of emite decides by them
    // whether to give a number back and which message to show, and a value left from the previous
    // invoice would mislead it.
    m_emitida = m_reservado = m_gravada = m_eraRascunhoSalvo = false;
    m_numero.clear();
    m_serie.clear();
    // The key is copied before any call to the window; desfaz works with this copy, whatever
    // est.SQNotaAtual holds by then.
    m_sq = est.SQNotaAtual;

    m_janela.HabilitaEmitir(false);
    // Zeros fill the shared state until emiteBloco puts the claimed number and series there. Both
    // are emptied after the attempt, whatever its outcome.
    est.NumeroNotaAtual = QStringLiteral("000000000");
    est.SerieNotaAtual = QStringLiteral("000");
    m_janela.CursorEspera(true);
    m_janela.FocaBarraBotoes();
    m_janela.ProcessaMensagens();

    // The answer when emite throws. The exception is not passed on, so the calls below that give
    // the window back to the user still run.
    Resultado r = Resultado::Erro;
    try {
        r = emite();
    } catch (const std::exception &e) {
        // Only the gates before the guarded block get here (a missing module).
        VEK_LOG_ERRO("{6F1D2B8E-4C3A-4E59-9F0B-2A7C5D1E8B36}", e);
    }

    est.NumeroNotaAtual.clear();
    est.SerieNotaAtual.clear();
    m_janela.HabilitaRecuperacao();
    m_janela.ProcessaMensagens();
    m_janela.LiberaCamposObrigatorios();
    m_janela.CursorEspera(false);
    m_janela.HabilitaEmitir(true);
    log::info(QString(172, u'='));
    // Set by grava once the invoice is stored, so it is also true when the copies failed to print.
    if (m_emitida)
        m_janela.MostraStatus(QStringLiteral("Atualizando tabelas.\n\r Por favor aguarde."), 2000);
    return r;
}

TFluxoEmissaoNota::Resultado TFluxoEmissaoNota::emite()
{
    EstadoEmissaoNota &est = m_janela.Estado();
    dataset::ConjuntoDados &cds = notas().cdsNotaFiscal;
    dataset::ConjuntoDados &cdsItens = itens().cdsItens_Nota;
    const QString estadoNota = QStringLiteral("estado: ") + nomeEstado(cds.estado());
    const QString estadoItens = QStringLiteral("estado: ") + nomeEstado(cdsItens.estado());

    // These gates stand outside the try block below because no number is claimed yet: there is
    // nothing to undo and the window may stay open.
    if (!est.ItensConfirmados) {
        erro(kPendenciasItens);
        return Resultado::Interrompida;
    }
    if (!cds.emEdicao()) {
        erro(QStringLiteral("Falha ao emitir nota, visando segurança dos dados, o aplicativo será finalizado."));
        log::info(QStringLiteral("Falha ao emitir nota. cdsNotaFiscal está em ") + estadoNota
                  + QStringLiteral(" e o cdsItens_Nota em ") + estadoItens);
        // Nothing half-written may be stored on the way out.
        cds.cancela();
        cds.cancelaAtualizacoes();
        cdsItens.cancela();
        cdsItens.cancelaAtualizacoes();
        m_encerra(99);
        // Reached only when m_encerra holds a function that returns; the default one ends the
        // process.
        return Resultado::Encerrada;
    }
    // An item still being edited is not part of the list yet. The attempt ends here even if
    // ConfirmaItens accepts it, and the user has to start the issue again.
    if (cdsItens.emEdicao()) {
        m_janela.ConfirmaItens();
        return Resultado::Interrompida;
    }
    if (cdsItens.quantidade() == 0) {
        aviso(QStringLiteral("Não existe nenhum Produto / Serviço cadastrado."));
        return Resultado::Interrompida;
    }
    // Tells a draft opened for editing from a new invoice. It is read before the store, which may
    // change the dataset's state, and desfaz hands it to DesfazEmissao.
    m_eraRascunhoSalvo = cds.estado() == dataset::Estado::Edicao;
    m_janela.MostraInconsistencias({});
    // Comes before emiteBloco because BlocoValores reads VLR_RESSARCIMENTO there; a later refresh
    // would not reach the text.
    m_janela.AtualizaRessarcimento();
    m_janela.ProcessaMensagens();

    try {
        return emiteBloco();
    } catch (const std::exception &e) {
        if (m_gravada) {
            // Stored means issued: the invoice and its number stay.
            erro(QStringLiteral("A nota fiscal nº %1 foi emitida e gravada, mas ocorreu um erro em seguida. Confira a "
                                "impressão e use \"Reimprimir Nota Fiscal\" se preciso.")
                     .arg(m_numero));
        } else {
            erro(QStringLiteral("Erro ao emitir nota."));
            // Without a claim m_numero is empty or already given back, so there is nothing to
            // undo.
            if (m_reservado)
                desfaz(QString::fromUtf8(e.what()));
        }
        VEK_LOG_ERRO("{B5E2A7C4-1D93-4F6A-8E0B-7C3D9A2F1E58}", e);
        m_janela.ProcessaMensagens();
        // From here on both outcomes are treated alike: pending item changes are dropped before
        // the tables are opened again, and the window closes.
        cdsItens.cancelaAtualizacoes();
        m_janela.LiberaCamposObrigatorios();
        m_janela.AbreTabelas();
        m_janela.FechaJanela();
        // After the store any failure is reported as FalhaImpressao, even one raised outside the
        // printing, so that the caller does not take the invoice for unissued.
        return m_gravada ? Resultado::FalhaImpressao : Resultado::Erro;
    }
}

// The order of the steps matters. Whatever can stop the invoice because of its data is checked
// before the claim, since a claimed number must end up either stored by grava or returned by
// desfaz. An exception after the claim is handled by emite, which calls desfaz.
TFluxoEmissaoNota::Resultado TFluxoEmissaoNota::emiteBloco()
{
    EstadoEmissaoNota &est = m_janela.Estado();
    dataset::ConjuntoDados &cds = notas().cdsNotaFiscal;
    TEmissaoNotaRN rn;

    // Missing field or party.
    auto nota = rn.MontaNotaFiscal(est.ObjRemetente.get(), est.ObjDestinatario.get(), est.ObjTransportador.get());
    QString campo;
    rn.ObtemCampoObrigatorio(*nota, campo);
    // An empty campo means that nothing is missing. Only the three parties get a message here;
    // another field is just pointed out by the window.
    if (!campo.isEmpty()) {
        m_janela.MostraCampoFaltante(campo);
        if (campo == TEmissaoNotaRN::kFaltaRemetente)
            aviso(QStringLiteral("A escolha de um REMETENTE é obrigatória."));
        else if (campo == TEmissaoNotaRN::kFaltaDestinatario)
            aviso(QStringLiteral("A escolha de um DESTINATÁRIO é obrigatória."));
        else if (campo == TEmissaoNotaRN::kFaltaTransportador)
            aviso(QStringLiteral("A escolha de um TRANSPORTADOR é obrigatória."));
        return Resultado::Interrompida;
    }
    // A bad hour would stop the save: found now, not after a number is claimed.
    if (!m_janela.DadosJanelaValidos())
        return Resultado::Interrompida;
    {
        const db::Valor cfop = cds.valor(QStringLiteral("COD_CFOP"));
        if (cfop.ehNulo() || cfop.inteiro() == 0)
            rn.FiltraCFOP();
    }
    const QStringList inconsistencias = rn.ListaInconsistencias(*nota);
    if (!inconsistencias.isEmpty()) {
        m_janela.MostraInconsistencias(inconsistencias);
        return Resultado::Interrompida;
    }
    // An empty function skips the check. It stands before the claim, so an outdated program saves
    // the draft without using up a number.
    if (m_versaoMaisNova && m_versaoMaisNova()) {
        aviso(QStringLiteral("Já existe uma versão mais ATUALIZADA do sistema. A nota será apenas SALVA.\n\rEntre no "
                             "site da URX/QK e baixe a NOVA VERSÃO para ter acesso a esta funcionalidade."));
        m_janela.GravaNota();
        return Resultado::ApenasSalva;
    }
    // This count reserves nothing. It can be out of date by the time of the claim, which is why an
    // empty number is handled once more below.
    if (rn.QtdeNumerosDisponiveis() < 1)
        return apenasSalva(kSemSequencia);

    // The additional data: the labelled values replace those of an earlier
    // attempt; the whole text, carrier notice included, must fit its column
    // before a number is claimed.
    const QString campoDados = QStringLiteral("DADOS_ADICS_COMPLEM");
    // Both texts are compared exactly, capitals and accent included. The result is kept for two
    // uses, the length check and the notice added later, which must agree.
    const bool avisoTransportador = cds.valor(QStringLiteral("TRANSP_TIPO")).texto() == QStringLiteral("DE TERCEIROS")
                                    && cds.valor(QStringLiteral("TRANSP_JA_CONTRATADO")).texto() == QStringLiteral("NÃO");
    // Kept as typed, so that a failed claim can put back the text without the labelled values.
    const QString digitado = cds.valor(campoDados).texto();
    const QString bloco = BlocoValores(cds);
    const int limite = cds.campo(campoDados).tamanho();
    // A limit of 0 or less turns the check off. The text measured is the one the field ends up
    // with: the block is written just below and the notice before the store, by the same
    // functions, so that later step cannot pass the limit.
    if (limite > 0 && DadosAdicionaisEmissao(digitado, bloco, avisoTransportador).size() > limite) {
        aviso(QStringLiteral("Os Dados Complementares, somados aos valores da nota e ao aviso do transportador, passam "
                             "de %1 caracteres. Reduza o texto dos Dados Complementares e emita a nota novamente.")
                  .arg(limite));
        return Resultado::Interrompida;
    }
    // The notice is held back until the number and its checksum are confirmed. A draft saved
    // before that carries the labelled values only, and the next attempt replaces them.
    cds.defineValor(campoDados, DadosAdicionaisEmissao(digitado, bloco, false));

    // The claim.
    const db::Valor dataEmissaoAntes = cds.valor(QStringLiteral("DATA_EMISSAO"));
    cds.defineValor(QStringLiteral("DATA_EMISSAO"), hoje());
    QString numero;
    try {
        rn.ObtemProximoNumero(numero);
    } catch (const std::exception &e) {
        // Not an empty sequence: the claim itself failed (a lost connection,
        // an engine error). Nothing was claimed and nothing is saved; the
        // invoice stays on screen as the user typed it.
        cds.defineValor(campoDados, digitado);
        cds.defineValor(QStringLiteral("DATA_EMISSAO"), dataEmissaoAntes);
        erro(kFalhaReserva.arg(QString::fromUtf8(e.what()).trimmed()));
        return Resultado::Erro;
    }
    if (numero.isEmpty())
        // Another terminal took the last free number since the count.
        return apenasSalva(kSemSequencia);
    m_numero = numero;
    // From this line an exception makes emite call desfaz, which needs m_numero; the number is
    // therefore set first.
    m_reservado = true;
    rn.ObtemSerie(numero, m_serie);
    est.NumeroNotaAtual = m_numero;
    est.SerieNotaAtual = m_serie;
    cds.defineValor(QStringLiteral("NUMERO_NOTA"), m_numero);
    cds.defineValor(QStringLiteral("SERIE_NOTA"), m_serie);
    cds.defineValor(QStringLiteral("VERSAO"), versaoPrograma());
    // Writes one party's name and document into the header's own columns. A null party writes
    // empty texts, so the values of an earlier choice do not remain in a reopened draft.
    const auto copia = [&cds](const TRemetDestinTransp *p, const char *nome, const char *documento) {
        cds.defineValor(QLatin1String(nome), p ? p->DescRemetDestinTransp() : QString());
        cds.defineValor(QLatin1String(documento), p ? p->CpfCnpj() : QString());
    };
    copia(est.ObjDestinatario.get(), "DESC_DESTINATARIO", "DESTINATARIO_CPF_CNPJ");
    copia(est.ObjRemetente.get(), "DESC_REMETENTE", "REMETENTE_CPF_CNPJ");
    copia(est.ObjTransportador.get(), "DESC_TRANSPORTADOR", "TRANSPORTADOR_CPF_CNPJ");

    // The claimed row must be the row that was free; only then does its
    // checksum follow the claim.
    bool integro = false;
    {
        // Read and refreshed in one transaction.
        UnidadeTrabalho u(principal());
        integro = rn.VerificaURXCRCNumeroReservado(m_numero, m_serie);
        // The checksum is rewritten only when the row passed the check. Rewriting it without that
        // would make an altered row look valid from then on.
        if (integro) {
            rn.GravaURXCRCSequencia(m_numero, m_serie);
            u.confirma();
        }
    }
    // desfaz has to run before AcaoGravar: it empties the number and sets status 4, so what is
    // saved is a draft and not an invoice with a number it no longer holds.
    if (!integro) {
        desfaz(QStringLiteral("checksum da sequência numérica"));
        m_janela.LiberaCamposObrigatorios();
        erro(kBaseViolada);
        m_janela.AcaoGravar();
        return Resultado::ApenasSalva;
    }

    // Status 2 is set only now that the claimed row has passed its check; if the store fails,
    // desfaz replaces it with 4.
    cds.defineValor(QStringLiteral("COD_STATUS"), 2);
    // With 0.00 on freight and 12.50 to collect the column gets a number derived from the
    // invoice's; with both at zero it gets null. Null matters for a reopened draft, since imprime
    // prints the DAE whenever this column is not blank.
    if (GeraDAE(Money::deValor(cds.valor(QStringLiteral("VLR_ICMS_FRTE"))),
                Money::deValor(cds.valor(QStringLiteral("VLR_ICMS_RECOLHER")))))
        cds.defineValor(QStringLiteral("NUMERO_DAE_ICMS"), impressao::numeroDAE(m_numero));
    else
        cds.defineValor(QStringLiteral("NUMERO_DAE_ICMS"), db::Valor());
    if (avisoTransportador)
        cds.defineValor(campoDados, ComAvisoTransportador(cds.valor(campoDados).texto()));

    // Asked while the number is held but before the store. Answering no does not stop the issue:
    // grava stores the invoice either way and only skips the copies.
    const bool imprimir = dlg::MessageDlg(kPerguntaImpressao, dlg::Tipo::Confirmacao, dlg::Sim | dlg::Nao) == dlg::Sim;
    return grava(imprimir);
}

// A number still held is given back first, so the draft is saved without it. The message follows
// the save.
TFluxoEmissaoNota::Resultado TFluxoEmissaoNota::apenasSalva(const QString &mensagemDepois)
{
    if (m_reservado)
        desfaz(QStringLiteral("nota apenas salva"));
    m_janela.AcaoGravar();
    informa(mensagemDepois);
    return Resultado::ApenasSalva;
}

TFluxoEmissaoNota::Resultado TFluxoEmissaoNota::grava(bool imprimir)
{
    bool gravou = false;
    try {
        // Besides true and false there are two ways out by exception: ENotaAlterada is settled
        // here, any other goes up to emite with m_reservado still true, and the number is given
        // back there.
        gravou = m_janela.GravaNota();
    } catch (const ENotaAlterada &) {
        // The draft was issued, cancelled or deleted at another terminal
        // meanwhile: nothing was stored, the claim goes back, the invoice
        // stays as that terminal left it.
        desfaz(QStringLiteral("nota alterada em outro terminal"));
        aviso(kMensagemNotaAlterada);
        m_janela.ReabreListas();
        return Resultado::NaoEmitida;
    }
    if (!gravou) {
        // The store gave its own claim back already; the compensation only
        // tidies what the key may hold and never frees another's number.
        desfaz(QStringLiteral("falha ao gravar a nota"));
        return Resultado::NaoEmitida;
    }
    // Stored with its checksums (header, items and number row) in the
    // store's own commit.
    m_gravada = true;
    // The claim is now used up. Cleared before the printing, so that an error in the copies cannot
    // return the number of a stored invoice.
    m_reservado = false;
    m_janela.ProcessaMensagens();

    Resultado r = Resultado::Emitida;
    if (imprimir) {
        TdmRelatorios *relatorios = dmRelatorios();
        // Without the report module nothing is printed, yet the invoice stands and the result
        // stays Emitida.
        if (!relatorios) {
            aviso(TImpressaoSemImpressora::kSemImpressora);
        } else {
            // Without a printer the copies become PDF files in the program's
            // folder: the taxpayer still gets them.
            TImpressaoSemImpressora arquivo(*relatorios);
            QString falha;
            if (imprime(m_numero, m_serie, falha, &arquivo)) {
                // Meaningful only after imprime, since it is during the copies that the output may
                // turn to files.
                if (arquivo.EmArquivo()) {
                    arquivo.InformaArquivos(kEmitida);
                    r = Resultado::EmitidaEmArquivo;
                } else {
                    informa(kEmitidaImpressa);
                    r = Resultado::EmitidaImpressa;
                }
            } else {
                erro(QStringLiteral("A nota fiscal nº %1 foi emitida e gravada, mas nem todas as vias foram "
                                    "impressas: %2\nUse \"Reimprimir Nota Fiscal\" para imprimi-la novamente.")
                         .arg(m_numero, falha));
                r = Resultado::FalhaImpressao;
            }
            m_janela.ProcessaMensagens();
        }
        m_janela.LiberaCamposObrigatorios();
        m_emitida = true;
    } else {
        informa(kEmitida);
        m_emitida = true;
        m_janela.ProcessaMensagens();
        itens().cdsItens_Nota.cancelaAtualizacoes();
        m_janela.LiberaCamposObrigatorios();
        m_janela.AbreTabelas();
        m_janela.Estado().EdicaoEmAndamento = false;
    }
    m_janela.ReabreListas();
    return r;
}

bool TFluxoEmissaoNota::imprime(const QString &numero, const QString &serie, QString &falha,
                                TImpressaoSemImpressora *arquivo)
{
    // Dereferenced without a test: the caller must have made sure that the report module exists,
    // as grava does.
    TdmRelatorios &r = *dmRelatorios();
    QStringList falhas;
    try {
        // The counter and the header's checksum, before the copies (which
        // change nothing stored).
        if (!notas().IncrementaImpressao(numero, serie, 2)) {
            // Cancelled at another terminal right after the store.
            falha = kMensagemNotaAlterada;
            return false;
        }
        if (!r.CarregaNotaImpressao(numero, serie)) {
            falha = r.UltimoErro().isEmpty() ? QStringLiteral("a nota não pôde ser lida para impressão.")
                                             : r.UltimoErro();
            return false;
        }
        m_janela.ProcessaMensagens();
        r.DefineDestino(TdmRelatorios::Destino::Impressora);
        // Runs one copy. A failure is noted under the copy's name and the next copies are still
        // tried, so one bad print does not cost the user the others.
        const auto executa = [&](const QString &relatorio, int via, const QString &nome, const QString &arquivoVia) {
            // rptNotaFiscal serves both copies of the invoice and TipoVia tells them apart, so it
            // must be set before each run.
            r.TipoVia = via;
            // The file name of a copy has to be known before the report runs, in case it ends up
            // as a file. With a null arquivo there is no such fallback.
            if (arquivo)
                arquivo->ProximaVia(numero, arquivoVia);
            if (!r.ExecutaRelatorio(relatorio))
                falhas << nome + QStringLiteral(" (") + r.UltimoErro() + u')';
            m_janela.ProcessaMensagens();
        };
        // Read from the report module's own dataset, loaded above by number and series, and not
        // from the one the window edits.
        const bool temDAE = !r.cdsNotaFiscal.valor(QStringLiteral("NUMERO_DAE_ICMS")).texto().trimmed().isEmpty();
        executa(QStringLiteral("rptNotaFiscal"), 1, QStringLiteral("1ª via"), QStringLiteral("1a_VIA"));
        if (temDAE)
            executa(QStringLiteral("rptDAE"), 1, QStringLiteral("DAE"), QStringLiteral("DAE"));
        executa(QStringLiteral("rptNotaFiscal"), 2, QStringLiteral("2ª via"), QStringLiteral("2a_VIA"));
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0E7A4C92-5B1D-4F83-A6C0-3D9E8B2F7A15}", e);
        // Unlike a false from ExecutaRelatorio, an exception skips the copies not yet run. Its
        // text joins the failures already noted.
        falhas << QString::fromUtf8(e.what());
    }
    // Two failed copies read "1ª via (...); 2ª via (...)", which grava puts into its message; an
    // empty list is the success.
    falha = falhas.join(QStringLiteral("; "));
    return falhas.isEmpty();
}

// Gives the number back through DesfazEmissao and then clears it from the header being edited.
// Each half has its own try, so when the first fails the header still loses the number. No
// std::exception leaves, which lets emite call it inside a catch block.
void TFluxoEmissaoNota::desfaz(const QString &motivo)
{
    try {
        TEmissaoNotaRN().DesfazEmissao(m_numero, m_serie, m_sq, m_eraRascunhoSalvo);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{D3A81F5C-7E24-4B96-8C0D-5F2E9A1B7C43}", e);
    }
    log::info(QStringLiteral("Emissão desfeita (") + motivo + QStringLiteral("). Número nota: ") + m_numero
              + QStringLiteral(" | Série nota: ") + m_serie);
    // Cleared even when DesfazEmissao failed: an exception raised later in the same attempt must
    // not start a second undo.
    m_reservado = false;
    // The invoice being written no longer holds the number: a later save
    // must store a draft, not an invoice on a number it gave back.
    try {
        dataset::ConjuntoDados &cds = notas().cdsNotaFiscal;
        // Values can only be set on a row open for editing; a header already closed is left as it
        // is.
        if (cds.emEdicao()) {
            cds.defineValor(QStringLiteral("NUMERO_NOTA"), db::Valor());
            cds.defineValor(QStringLiteral("SERIE_NOTA"), db::Valor());
            cds.defineValor(QStringLiteral("NUMERO_DAE_ICMS"), db::Valor());
            // Takes the place of the 2 that emiteBloco may have set, in keeping with the number
            // and series emptied above.
            cds.defineValor(QStringLiteral("COD_STATUS"), 4);
        }
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{D3A81F5C-7E24-4B96-8C0D-5F2E9A1B7C43}", e);
    }
}
