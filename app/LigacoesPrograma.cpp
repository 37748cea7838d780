/*
 * Fills two bundles of callbacks, one for the areas' stores and rules and one for the main window,
 * and hands each over only once it is complete. ligacoesAreas and ligacoesMenus fill a bundle,
 * ligacoesVazias names what is still empty in it, and instalaLigacoes throws on such a name or
 * passes the members to their owners. The callbacks written here fetch the process-wide modules
 * when they are called, not when they are filled. The recalculations are the exception in order:
 * they are copied, so they must be installed before ligacoesAreas runs. removeLigacoesAreas
 * empties the areas' hooks again before the modules go.
 */
#include "LigacoesPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/ui/VEKMensagensNovoBackup.h"
#include "exchange/ConfiguracaoServicoSequencia.h"
#include "exchange/VEKGeraXMLNotaFiscal.h"
#include "exchange/VEKImportaXMLSequenciaNumericaRN.h"
#include "exchange/VEKdmGeraXMLNotaFiscal.h"
#include "exchange/ui/VEKCancelaSequencia.h"
#include "exchange/ui/VEKExportarNotasFiscais.h"
#include "exchange/ui/VEKSolicitaSequencia.h"
#include "exchange/ui/VEKTransmitiNotas.h"
#include "invoices/LigacoesPrincipal.h"
#include "invoices/VEKValidaEmissaoNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "invoices/ui/VEKEmissaoNota.h"
#include "registers/VEKdmEmitente.h"
#include "registers/ui/VEKProdutos.h"
#include "registers/ui/VEKRemetenteDestinatarioTransportador.h"
#include "registers/ui/VEKSelecionaEmitente.h"

#include <QApplication>

namespace {

// A member added to one of these structures must be filled and checked
// below before this file builds again.
constexpr std::size_t kFuncao = sizeof(std::function<void()>);
// The size stands in for a member count, as each member is a std::function and these share one
// size whatever their signature. With 32-byte function objects five members make 160 bytes; a
// sixth makes 192 and the build stops here. The number, the filling and the ligacoesVazias line
// must change together.
static_assert(sizeof(ConsultasPrincipal) == 5 * kFuncao, "ConsultasPrincipal mudou: ligue e verifique o novo membro");
static_assert(sizeof(ArquivamentoNotas) == 3 * kFuncao, "ArquivamentoNotas mudou: ligue e verifique o novo membro");
static_assert(sizeof(ImpedimentosRestauracao) == 2 * kFuncao,
              "ImpedimentosRestauracao mudou: ligue e verifique o novo membro");
static_assert(sizeof(vek::atualizacao::Recalculos) == 3 * kFuncao, "Recalculos mudou: ligue e verifique o novo membro");
static_assert(sizeof(LigacoesCadastroEmitente) == 3 * kFuncao,
              "LigacoesCadastroEmitente mudou: ligue e verifique o novo membro");
// Eight callbacks and one text: the address is a QString, so it is added apart from the multiple
// of kFuncao.
static_assert(sizeof(LigacoesJanelaPrincipal) == 8 * kFuncao + sizeof(QString),
              "LigacoesJanelaPrincipal mudou: ligue e verifique o novo membro");
// Guards the outer structure: the asserts above notice a new callback inside a group, this one a
// whole new group that ligacoesVazias would otherwise pass over.
static_assert(sizeof(LigacoesAreas) == sizeof(ConsultasPrincipal) + sizeof(ArquivamentoNotas) +
                                           sizeof(ImpedimentosRestauracao) + sizeof(vek::atualizacao::Recalculos) +
                                           sizeof(LigacoesCadastroEmitente),
              "LigacoesAreas mudou: verifique o novo membro em ligacoesVazias");
static_assert(sizeof(LigacoesMenus) == sizeof(QMap<QString, TfrmPrincipalVEK::Abertura>) + kFuncao +
                                           sizeof(LigacoesJanelaPrincipal),
              "LigacoesMenus mudou: verifique o novo membro em ligacoesVazias");

// Every window is created, shown modally and freed.
template <typename T, typename... A> void abreAncestral(A &&...argumentos)
{
    auto janela = TURXfrmAncestral::Cria<T>(std::forward<A>(argumentos)...);
    janela->exec();
}

// The exchange XML of any emitter's invoice into the folder (the clean-up's
// archive), read by its key: another emitter or series may use the same
// number, and one of them may still be waiting for transmission.
QString GeraXMLArquivamento(const NotaLimpeza &nota, const QString &pasta)
{
    // The reader is the process-wide one, so this call changes the invoice it has open. Without a
    // reader the result is an empty name, the same answer as when no file name comes back below.
    TdmGeraXMLNotaFiscal *leitor = dmGeraXMLNotaFiscal();
    if (!leitor)
        return QString();
    // Must come before the generator runs, which works on the invoice the reader has open and is
    // not given the key itself.
    leitor->AbreNotaFiscalChave(nota.sqNotaFiscal);
    QString arquivo;
    // An invoice that reads as no row is logged with the reason.
    TGeraXMLNotaFiscal(leitor).GeraXMLNota(true, pasta, arquivo, nota.nomeArquivo);
    return arquivo;
}

// Adds the name to the list when the connection is absent and goes on, so that one pass gathers
// every gap instead of stopping at the first.
void verifica(QStringList &vazias, bool presente, const char *nome)
{
    // The macro below turns its arguments into text, so "l.consultasPrincipal.nomeEmitente"
    // arrives here and "consultasPrincipal.nomeEmitente" is listed. This holds only while the
    // checked parameter is called `l`: the two characters are cut without being looked at.
    if (!presente)
        vazias << QString::fromLatin1(nome).remove(0, 2); // without "l."
}
#define VEK_VERIFICA(lista, estrutura, membro) verifica(lista, bool(estrutura.membro), #estrutura "." #membro)

} // namespace

// The joined names go into what() for the log, while the list itself stays in `vazias` so that the
// start can build its own message from it.
LigacoesIncompletas::LigacoesIncompletas(const QStringList &v)
    : std::logic_error(("Ligações do programa vazias: " + v.join(QStringLiteral(", "))).toStdString()), vazias(v)
{
}

QStringList acoesDeOutrasAreas()
{
    // These names are the keys ligacoesMenus must use. A name listed here without an entry there
    // stops the start; an entry there that is not listed here is installed without being checked.
    return {QStringLiteral("actRemetDestTransp"),  QStringLiteral("actProdutos"),
            QStringLiteral("actManterEmitentes"),  QStringLiteral("actTrocarEmitente"),
            QStringLiteral("actExportarNota"),     QStringLiteral("actReceberSequencia"),
            QStringLiteral("actCancelarSequencia"), QStringLiteral("actTransmitirNotas")};
}

LigacoesAreas ligacoesAreas()
{
    LigacoesAreas l;
    l.consultasPrincipal = ConsultasRegrasPrincipal();
    l.arquivamentoNotas = ArquivamentoRegrasPrincipal();
    // Replaces one member of the set just assigned, so it has to follow that assignment; the other
    // way round the whole set would overwrite it.
    l.arquivamentoNotas.geraXML = GeraXMLArquivamento;
    // The restore's refusals that other areas answer: invoices waiting for
    // transmission (their exchange files are written on the way, as the
    // transmission would; a pending invoice that got no file still counts)
    // and numbers not yet used.
    l.impedimentosRestauracao.notasPendentes = [] {
        QStringList arquivos;
        QString lista;
        TGeraXMLNotaFiscal gerador;
        gerador.GeraXMLPendentes(arquivos, lista);
        // Both lists count: three files written and one invoice that got none give 4, and a
        // restore is held back by either kind.
        return int(arquivos.size() + gerador.NotasNaoGeradas().size());
    };
    l.impedimentosRestauracao.lotesDisponiveis = [] {
        qint64 inicio = 0, fim = 0, lote = 0;
        // Only the returned value decides; the three variables are there because the call takes
        // them, and what they hold afterwards is dropped.
        return TImportaXMLSequenciaNumericaRN().ObtemLotesDisponiveis(inicio, fim, lote) > 0;
    };
    // Copies what is installed at this moment. ModulosPrograma therefore calls
    // ligaRecalculosAtualizacao first; members still empty here would be reported by
    // ligacoesVazias.
    l.recalculos = vek::atualizacao::recalculos();
    // A violated emitter row asks the number store and, when numbers are
    // left, opens the sequence cancel window over the register.
    l.cadastroEmitente.existemNumerosLivres = [](const QString &codigo) {
        // The accessor is tested first, so a call made while there is no number store answers
        // false instead of going through a null pointer.
        return dmSequenciaNumerica() && dmSequenciaNumerica()->VerificaExistencia(3, codigo, {}, {});
    };
    l.cadastroEmitente.existemNotasPendentes = [] {
        return dmSequenciaNumerica() && dmSequenciaNumerica()->VerificaExistencia(2, {}, {}, {});
    };
    l.cadastroEmitente.abreCancelamentoSequencia = [] {
        // No window is known when this bundle is filled, so the parent is whichever one is active
        // at the moment of the call; with none active the dialog has no parent.
        TfrmCancelaSequencia janela(QApplication::activeWindow());
        janela.exec();
    };
    return l;
}

// The lambdas keep the bare pointer `pai` and run long after this function returns, so the widget
// must outlive them. LigaMenusPrincipal meets this by passing the very window that stores them.
LigacoesMenus ligacoesMenus(QWidget *pai)
{
    LigacoesMenus l;
    l.aberturas.insert(QStringLiteral("actRemetDestTransp"),
                       [pai] { abreAncestral<TfrmRemetenteDestinatarioTransportador>(pai); });
    l.aberturas.insert(QStringLiteral("actProdutos"), [pai] { abreAncestral<TfrmProdutos>(nullptr, nullptr, pai); });
    l.aberturas.insert(QStringLiteral("actManterEmitentes"),
                       [pai] { abreAncestral<TfrmCadastroEmitente>(nullptr, nullptr, pai); });
    l.aberturas.insert(QStringLiteral("actTrocarEmitente"),
                       [pai] { abreAncestral<TfrmSelecionaEmitente>(nullptr, pai); });
    l.aberturas.insert(QStringLiteral("actExportarNota"),
                       [pai] { abreAncestral<TfrmExportarNotasFiscais>(nullptr, nullptr, pai); });
    l.aberturas.insert(QStringLiteral("actReceberSequencia"), [pai] {
        TfrmSolicitaSequencia w(pai);
        w.exec();
    });
    l.aberturas.insert(QStringLiteral("actCancelarSequencia"), [pai] {
        TfrmCancelaSequencia w(pai);
        w.exec();
    });
    l.aberturas.insert(QStringLiteral("actTransmitirNotas"), [pai] {
        TfrmTransmissaoNota w(pai);
        w.exec();
    });
    l.abreEmissao = [pai](int modo) {
        auto emissao = TURXfrmAncestral::Cria<TfrmEmissaoNota>(pai);
        // The mode has to be set before exec(), which returns only when the window is closed.
        emissao->DefineModo(modo);
        emissao->exec();
    };

    // A reference, so that the assignments below land in the bundle being returned; a copy would
    // leave l.janela empty and the check would refuse it.
    LigacoesJanelaPrincipal &j = l.janela;
    j.reabreEmitentes = [] {
        if (dmEmitente())
            dmEmitente()->cdsSelecionaEmitente.reabre();
    };
    j.selecionaEmitenteLogin = [pai] {
        auto escolha = TURXfrmAncestral::Cria<TfrmSelecionaEmitente>(nullptr, pai);
        escolha->DefineOrigem(TfrmSelecionaEmitente::kOrigemLogin);
        escolha->exec();
        // Read after exec() has returned, while `escolha` still keeps the window alive: the answer
        // is what the user left in it.
        return escolha->SaidaSolicitada();
    };
    // This and the next three questions build a fresh rule object per call, so the window's hooks
    // keep nothing between one question and the next.
    j.sequenciaQuaseEsgotada = [](const QString &c) { return TValidaEmissaoNota().VerificaSequenciaQuaseEsgotada(c); };
    j.pendentesQuinzeDias = [](const QString &c) { return TValidaEmissaoNota().VerificaPendentesQuinzeDias(c); };
    j.semEmissaoNoventaDias = [](const QString &c) { return TValidaEmissaoNota().VerificaSemEmissaoNoventaDias(c); };
    j.transmissaoAtrasada = [](const QString &c) { return TValidaEmissaoNota().VerificaTransmissaoAtrasada(c); };
    j.notasNaoTransmitidas = [] { return dmNotaFiscal() && dmNotaFiscal()->ExistemNotasPendentes(1); };
    j.avisoBackup = [pai] {
        // One lookup serves both datasets. Without the emitter module the dialog receives two null
        // pointers rather than addresses computed from a null module.
        TdmEmitente *e = dmEmitente();
        TfrmMensagensBackup aviso(e ? &e->cdsEmitentesComNotasPendentes : nullptr,
                                  e ? &e->cdsEmitentesComSequencias : nullptr, pai);
        aviso.exec();
    };
    // Read once, while the bundle is filled: unlike the callbacks, this text does not follow a
    // later change of the configuration.
    j.enderecoVersaoOnline =
        QStringLiteral("https://") + vek::troca::ConfiguracaoServicoSequencia::carrega().hostInternet;
    return l;
}

// Walks the groups in the order LigacoesAreas declares them. The tests only ask whether a callback
// holds a target; none is called, so no store is touched.
QStringList ligacoesVazias(const LigacoesAreas &l)
{
    QStringList v;
    VEK_VERIFICA(v, l.consultasPrincipal, existemEmitentes);
    VEK_VERIFICA(v, l.consultasPrincipal, nomeEmitente);
    VEK_VERIFICA(v, l.consultasPrincipal, existemNotasPendentes);
    VEK_VERIFICA(v, l.consultasPrincipal, integridadeBase);
    VEK_VERIFICA(v, l.consultasPrincipal, existeNumeroLivre);
    VEK_VERIFICA(v, l.arquivamentoNotas, geraXML);
    VEK_VERIFICA(v, l.arquivamentoNotas, geraPDF);
    VEK_VERIFICA(v, l.arquivamentoNotas, excluiNota);
    VEK_VERIFICA(v, l.impedimentosRestauracao, notasPendentes);
    VEK_VERIFICA(v, l.impedimentosRestauracao, lotesDisponiveis);
    VEK_VERIFICA(v, l.recalculos, sequencia);
    VEK_VERIFICA(v, l.recalculos, nota);
    VEK_VERIFICA(v, l.recalculos, partesNotas);
    VEK_VERIFICA(v, l.cadastroEmitente, existemNumerosLivres);
    VEK_VERIFICA(v, l.cadastroEmitente, existemNotasPendentes);
    VEK_VERIFICA(v, l.cadastroEmitente, abreCancelamentoSequencia);
    return v;
}

QStringList ligacoesVazias(const LigacoesMenus &l)
{
    QStringList v;
    // value() gives an empty callback for a key that is not in the map, so a missing entry and an
    // empty one are both listed, for example as "aberturas.actProdutos".
    for (const QString &acao : acoesDeOutrasAreas())
        if (!l.aberturas.value(acao))
            v << QStringLiteral("aberturas.") + acao;
    VEK_VERIFICA(v, l, abreEmissao);
    VEK_VERIFICA(v, l.janela, reabreEmitentes);
    VEK_VERIFICA(v, l.janela, selecionaEmitenteLogin);
    VEK_VERIFICA(v, l.janela, sequenciaQuaseEsgotada);
    VEK_VERIFICA(v, l.janela, pendentesQuinzeDias);
    VEK_VERIFICA(v, l.janela, semEmissaoNoventaDias);
    VEK_VERIFICA(v, l.janela, transmissaoAtrasada);
    VEK_VERIFICA(v, l.janela, notasNaoTransmitidas);
    VEK_VERIFICA(v, l.janela, avisoBackup);
    // The address is text, not a callback, so it is tested for emptiness and its name is written
    // out by hand, with the "l." that verifica cuts off.
    verifica(v, !l.janela.enderecoVersaoOnline.isEmpty(), "l.janela.enderecoVersaoOnline");
    return v;
}

void instalaLigacoes(const LigacoesAreas &l)
{
    // Checked before the first Define call, because nothing below undoes an earlier one: a throw
    // halfway would leave some areas connected and others not.
    if (const QStringList v = ligacoesVazias(l); !v.isEmpty())
        throw LigacoesIncompletas(v);
    DefineConsultasPrincipal(l.consultasPrincipal);
    DefineArquivamentoNotas(l.arquivamentoNotas);
    DefineImpedimentosRestauracao(l.impedimentosRestauracao);
    vek::atualizacao::defineRecalculos(l.recalculos);
    TfrmCadastroEmitente::DefineLigacoes(l.cadastroEmitente);
}

void instalaLigacoes(TfrmPrincipalVEK &janela, const LigacoesMenus &l)
{
    if (const QStringList v = ligacoesVazias(l); !v.isEmpty())
        throw LigacoesIncompletas(v);
    // Goes over the map itself, not over acoesDeOutrasAreas, so each action is handed over under
    // the name it was inserted with.
    for (auto it = l.aberturas.cbegin(); it != l.aberturas.cend(); ++it)
        janela.DefineAbertura(it.key(), it.value());
    janela.DefineAberturaEmissao(l.abreEmissao);
    janela.Ligacoes = l.janela;
}

// Puts empty structures back in place, so it can also run when the installation was refused and
// nothing had been set. The recalculations are not cleared here; ModulosPrograma::desliga takes
// them out with desligaRecalculosAtualizacao.
void removeLigacoesAreas()
{
    TfrmCadastroEmitente::DefineLigacoes({});
    DefineImpedimentosRestauracao({});
    DefineArquivamentoNotas({});
    DefineConsultasPrincipal({});
}
