#include "MenusPrincipal.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/ui/VEKMensagensNovoBackup.h"
#include "core/ui/VEKPrincipal.h"
#include "exchange/ConfiguracaoServicoSequencia.h"
#include "exchange/ui/VEKCancelaSequencia.h"
#include "exchange/ui/VEKExportarNotasFiscais.h"
#include "exchange/ui/VEKSolicitaSequencia.h"
#include "exchange/ui/VEKTransmitiNotas.h"
#include "invoices/VEKValidaEmissaoNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/ui/VEKEmissaoNota.h"
#include "registers/VEKdmEmitente.h"
#include "registers/ui/VEKCadastroEmitente.h"
#include "registers/ui/VEKProdutos.h"
#include "registers/ui/VEKRemetenteDestinatarioTransportador.h"
#include "registers/ui/VEKSelecionaEmitente.h"

namespace {

// Every window is created, shown modally and freed.
template <typename T, typename... A> void abreAncestral(A &&...argumentos)
{
    auto janela = TURXfrmAncestral::Cria<T>(std::forward<A>(argumentos)...);
    janela->exec();
}

} // namespace

void LigaMenusPrincipal(TfrmPrincipalVEK &janela)
{
    QWidget *pai = &janela;
    janela.DefineAbertura(QStringLiteral("actRemetDestTransp"),
                          [pai] { abreAncestral<TfrmRemetenteDestinatarioTransportador>(pai); });
    janela.DefineAbertura(QStringLiteral("actProdutos"),
                          [pai] { abreAncestral<TfrmProdutos>(nullptr, nullptr, pai); });
    janela.DefineAbertura(QStringLiteral("actManterEmitentes"),
                          [pai] { abreAncestral<TfrmCadastroEmitente>(nullptr, nullptr, pai); });
    janela.DefineAbertura(QStringLiteral("actTrocarEmitente"),
                          [pai] { abreAncestral<TfrmSelecionaEmitente>(nullptr, pai); });
    janela.DefineAberturaEmissao([pai](int modo) {
        auto emissao = TURXfrmAncestral::Cria<TfrmEmissaoNota>(pai);
        emissao->DefineModo(modo);
        emissao->exec();
    });
    janela.DefineAbertura(QStringLiteral("actExportarNota"),
                          [pai] { abreAncestral<TfrmExportarNotasFiscais>(nullptr, nullptr, pai); });
    janela.DefineAbertura(QStringLiteral("actReceberSequencia"), [pai] {
        TfrmSolicitaSequencia w(pai);
        w.exec();
    });
    janela.DefineAbertura(QStringLiteral("actCancelarSequencia"), [pai] {
        TfrmCancelaSequencia w(pai);
        w.exec();
    });
    janela.DefineAbertura(QStringLiteral("actTransmitirNotas"), [pai] {
        TfrmTransmissaoNota w(pai);
        w.exec();
    });

    LigacoesJanelaPrincipal &l = janela.Ligacoes;
    l.reabreEmitentes = [] {
        if (dmEmitente())
            dmEmitente()->cdsSelecionaEmitente.reabre();
    };
    l.selecionaEmitenteLogin = [pai] {
        auto escolha = TURXfrmAncestral::Cria<TfrmSelecionaEmitente>(nullptr, pai);
        escolha->DefineOrigem(TfrmSelecionaEmitente::kOrigemLogin);
        escolha->exec();
        return escolha->SaidaSolicitada();
    };
    l.sequenciaQuaseEsgotada = [](const QString &c) { return TValidaEmissaoNota().VerificaSequenciaQuaseEsgotada(c); };
    l.pendentesQuinzeDias = [](const QString &c) { return TValidaEmissaoNota().VerificaPendentesQuinzeDias(c); };
    l.semEmissaoNoventaDias = [](const QString &c) { return TValidaEmissaoNota().VerificaSemEmissaoNoventaDias(c); };
    l.transmissaoAtrasada = [](const QString &c) { return TValidaEmissaoNota().VerificaTransmissaoAtrasada(c); };
    l.notasNaoTransmitidas = [] { return dmNotaFiscal() && dmNotaFiscal()->ExistemNotasPendentes(1); };
    l.avisoBackup = [pai] {
        TdmEmitente *e = dmEmitente();
        TfrmMensagensBackup aviso(e ? &e->cdsEmitentesComNotasPendentes : nullptr,
                                  e ? &e->cdsEmitentesComSequencias : nullptr, pai);
        aviso.exec();
    };
    l.enderecoVersaoOnline =
        QStringLiteral("https://") + vek::troca::ConfiguracaoServicoSequencia::carrega().hostInternet;
}
