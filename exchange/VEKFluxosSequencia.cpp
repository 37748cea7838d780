/*
 * Runs the two conversations with the sequence service: receiving new numbers and cancelling a
 * lot. Both need a password, mark the request as running, test the internet once and ask
 * EscolhaServico again before a call which service to use. Reception keeps its writes in one unit
 * of work, from the list call through the installation to the commit; a failure on the way undoes
 * them, and success ends the program. Cancellation finds a lot, asks for confirmation and sends
 * its free number ranges one by one. Pauses, the program's end and some modules can be replaced
 * through DependenciasFluxo.
 */
#include "VEKFluxosSequencia.h"
#include "core/ExigeModulo.h"
#include "core/MensagensErro.h"
#include "Encerramento.h"
#include "VEKImportaXMLSequenciaNumericaRN.h"
#include "core/URXFWUtils.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKobjLoginDorsel.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include "registers/VEKdmEmitente.h"
#include <QCoreApplication>
#include <optional>
#include <stdexcept>

namespace vek::troca {

namespace textos {

QString senhaObrigatoria() { return QStringLiteral("Campo SENHA de preenchimento obrigatório."); }

QString confirmaRecebimento()
{
    return QStringLiteral("ATENÇÃO\n\r\n\rApós o recebimento das novas sequências o sistema será FINALIZADO para "
                          "atualização.\n\rDeseja continuar?");
}

namespace {
// Begins with its own line breaks, so it can be appended straight to a failure sentence.
const QString kTesteConectividade = QStringLiteral(
    "\n\r\n\rFavor executar o teste de conectividade e caso o serviço esteja indisponível tente mais tarde.\n\rO teste "
    "de conectividade encontra-se no menu Utilitários, opção configurações gerais.");
}

QString falhaReceberDados() { return QStringLiteral("Falha ao receber dados.") + kTesteConectividade; }
QString falhaAtualizarDados() { return QStringLiteral("Falha ao atualizar dados.") + kTesteConectividade; }
QString falhaCancelar() { return QStringLiteral("Falha ao cancelar sequências.") + kTesteConectividade; }

// Shown once the new sequences are committed, so the text reports them as installed and lists just
// the entries that were left out.
QString cancelamentosNaoAplicados(const QStringList &entradas)
{
    return QStringLiteral("As sequências foram recebidas e instaladas, mas os cancelamentos feitos pela URX/QK "
                          "abaixo não puderam ser aplicados nesta base (estão registrados no log):\n\r\n\r") +
           entradas.join(QStringLiteral("\n\r")) +
           QStringLiteral("\n\r\n\rSolicite suporte repassando esta mensagem.");
}

} // namespace textos

namespace {

const QString kErroReceber = QStringLiteral("Erro ao receber sequências numéricas.");
const QString kAbortado = QStringLiteral("Processo abortado pelo usuário. Suas sequências não foram canceladas.");

// An empty detail leaves the text as it is, without a dangling "Detalhe:" label.
QString comDetalhe(const QString &texto, const QString &detalhe)
{
    return detalhe.isEmpty() ? texto : texto + QStringLiteral("\n\r\n\rDetalhe: ") + detalhe;
}

// Log form that repeats the message: "x" becomes "x - x".
QString duasVezes(const QString &m) { return m + QStringLiteral(" - ") + m; }

// Lets the text and progress just set be painted before the next blocking step. Clicks and timers
// are delivered too, so other slots can run in the middle of a flow.
void bombeia() { QCoreApplication::processEvents(); }

// A module given in the dependencies wins over the process's own one.
TdmEmitente &emitente(const DependenciasFluxo &d)
{
    return exigeModulo(d.emitente ? d.emitente : dmEmitente(), "dmEmitente");
}

TdmPrincipal &principal() { return exigeModulo(dmPrincipal(), "dmPrincipal"); }

// Marks the request running for as long as the scope lives.
class Ocupado {
public:
    explicit Ocupado(AndamentoFluxo &a) : m_a(a) { m_a.ocupado(true); }
    // Runs on early returns and exceptions as well, so the window cannot stay marked as busy; the
    // events pumped afterwards let it show the change.
    ~Ocupado()
    {
        m_a.ocupado(false);
        bombeia();
    }

private:
    AndamentoFluxo &m_a;
};

// Runs one wait on the network with the status popup up.
template <typename F>
auto naRede(AndamentoFluxo &a, F &&f)
{
    // A scope object and not two plain calls: the popup also comes down when f throws, and f's
    // result is built before that happens.
    struct Escopo {
        AndamentoFluxo &a;
        explicit Escopo(AndamentoFluxo &x) : a(x) { a.aguardaServico(true); }
        ~Escopo() { a.aguardaServico(false); }
    } escopo(a);
    return f();
}

} // namespace

// ---- Receive ----------------------------------------------------------------------

FluxoRecebeSequencia::FluxoRecebeSequencia(AndamentoFluxo &andamento, DependenciasFluxo dependencias)
    : m_andamento(andamento), m_dep(std::move(dependencias))
{
}

// Returns before touching the service or the database when the password is empty or the user
// declines. Otherwise recebe does the work and this method turns what it throws into a log entry,
// an undo and a message. The program is ended only for Concluido.
Desfecho FluxoRecebeSequencia::executa(const QString &senha)
{
    if (senha.isEmpty()) {
        dialogs::MessageDlg(textos::senhaObrigatoria(), dialogs::Tipo::Aviso, dialogs::Ok);
        m_andamento.focaSenha();
        return Desfecho::SemSenha;
    }
    if (dialogs::MessageDlg(textos::confirmaRecebimento(), dialogs::Tipo::Informacao, dialogs::Sim | dialogs::Nao)
        != dialogs::Sim)
        return Desfecho::Desistiu;

    // The same pause is handed to importa, so a replacement given in the dependencies covers both
    // this flow and the import.
    const auto espera = [this](int ms) { m_dep.espera ? m_dep.espera(ms) : esperaComEventos(ms); };
    TImportaXMLSequenciaNumericaRN importa(m_dep.configuracao.limiteNumerosLote);
    importa.DefineEspera(espera);
    if (m_dep.encerra)
        importa.DefineEncerramento(m_dep.encerra);
    m_andamento.progresso(0);
    // The outcome that stands unless recebe returns another one.
    Desfecho desfecho = Desfecho::Falhou;
    {
        // The block bounds the lifetime of the busy mark and of the unit of work: both are gone
        // before the program is ended below.
        Ocupado ocupado(m_andamento);
        EscolhaServico escolha(m_dep.configuracao, m_dep.sonda);
        naRede(m_andamento, [&] { escolha.testaInternet(); });
        TSolicitaSequenciaRN rn(m_dep.configuracao);

        // Declared outside recebe so that desfaz, called from the handlers below, can still reach
        // it. It stays empty until recebe starts the unit.
        std::optional<UnidadeTrabalho> unidade;
        // Filled in by the import of the list. While it is empty there is no stored lot to delete,
        // and desfaz only cancels the unit.
        QString guidLote;
        // Takes back what this reception stored, then shows the message: no
        // lock waits on a message box.
        const auto desfaz = [&] {
            // The delete needs the unit still active, so it goes before cancela. Its own failure
            // is just logged: letting it out would skip the cancel below and replace the error
            // being handled.
            try {
                if (unidade && unidade->ativa() && !guidLote.isEmpty())
                    importa.ExcluiSequenciaPorGUID(guidLote);
            } catch (const std::exception &e) {
                VEK_LOG_ERRO("{AF12B05D-9EFA-4FC4-861B-8EAD98A4BDAC}", duasVezes(QString::fromUtf8(e.what())));
            }
            // May find no unit at all, when the error came before recebe had started one.
            if (unidade)
                unidade->cancela();
        };
        // No connection: take back what was stored, then the warning.
        const auto semConexao = [&] {
            desfaz();
            dialogs::MessageDlg(escolha.mensagemSemConexao(), dialogs::Tipo::Aviso, dialogs::Ok);
            return Desfecho::SemConexao;
        };
        // The steps from the list call to the commit; a refusal or a
        // failed install returns, any error leaves by exception.
        const auto recebe = [&]() -> Desfecho {
            // Started before the service is called, so what the import stores falls inside it and
            // can be undone as a whole.
            unidade.emplace(principal());
            const std::unique_ptr<TLoginDORSEL> login = emitente(m_dep).CriaLoginDORSEL();
            m_andamento.texto(QStringLiteral("Baixando arquivo de sequência numérica. Por favor aguarde."));
            bombeia();
            m_andamento.progresso(10);
            espera(400);

            // An empty answer means that no service can be reached now. This is asked again before
            // the installation, since the connection may have dropped in between.
            std::optional<TipoServico> tipo = naRede(m_andamento, [&] { return escolha.paraChamada(); });
            if (!tipo)
                return semConexao();
            QString lista;
            // Logs the failure under an identifier that tells the two kinds of service apart, then
            // lets it go on; the undo and the message belong to the outer handlers.
            try {
                lista = naRede(m_andamento, [&] {
                    return rn.RecuperarSequenciasDisponiveis(*tipo, login->IdentificacaoSolicitante(), login->Login(),
                                                             senha, login->Dominio());
                });
            } catch (const std::exception &e) {
                if (*tipo == TipoServico::Internet)
                    VEK_LOG_ERRO("{4896CF7E-E62A-4B11-8DFC-E4CCCB9D9EDA}", e);
                else if (*tipo == TipoServico::Intranet)
                    VEK_LOG_ERRO("{78F438B5-05AD-4D67-BEAC-6336AE490D89}", duasVezes(QString::fromUtf8(e.what())));
                // Rethrows the same object, so an ERespostaServico still reaches its own handler
                // outside.
                throw;
            }
            bombeia();
            espera(400);
            m_andamento.progresso(20);
            qint64 idLote = 0;
            QString mensagem;
            // A false return is a refusal and not an exception: mensagem carries the reason, and
            // the result is Recusado, where errors give Falhou. On success idLote names the lot to
            // install.
            if (!importa.ImportaSequenciasDisponiveis(lista, idLote, mensagem, guidLote)) {
                m_andamento.progresso(60);
                bombeia();
                desfaz();
                dialogs::MessageDlg(QStringLiteral("Erro ao receber sequências numéricas.\n\r\n\r") + mensagem,
                                    dialogs::Tipo::Erro, dialogs::Ok);
                return Desfecho::Recusado;
            }
            m_andamento.progresso(30);
            m_andamento.texto(QStringLiteral("Sequência recebida com sucesso."));
            bombeia();
            espera(400);
            m_andamento.progresso(40);
            m_andamento.texto(QStringLiteral("Aguarde enquanto a base de dados é atualizada."));
            bombeia();
            espera(400);
            // At most the first 20 characters are sent: a value of 24 loses its last 4, a shorter
            // one goes unchanged.
            const QString hash =
                (m_dep.numeroHD ? m_dep.numeroHD() : TURXUtils::RetornaNumeroHD(sys::pastaPrograma())).left(20);
            tipo = naRede(m_andamento, [&] { return escolha.paraChamada(); });
            if (!tipo)
                return semConexao();
            // Uses the idLote read from the list, so it can only come after that import has
            // succeeded.
            const QString instalacao = naRede(m_andamento, [&] {
                return rn.InstalarSequencia(*tipo, idLote, hash, login->Login(), senha, login->Dominio());
            });
            m_andamento.progresso(50);
            // No reason comes back from this step, so the user gets the general text with the
            // advice to run the connectivity test.
            if (!importa.ImportaInstalacao(instalacao)) {
                m_andamento.progresso(60);
                bombeia();
                m_andamento.texto(kErroReceber);
                desfaz();
                dialogs::MessageDlg(textos::falhaAtualizarDados(), dialogs::Tipo::Erro, dialogs::Ok);
                return Desfecho::Falhou;
            }
            m_andamento.progresso(60);
            bombeia();
            m_andamento.texto(QStringLiteral("Sequência Instalada com Sucesso!"));
            m_andamento.progresso(80);
            // Commits before the message boxes below, which may stay open for as long as the user
            // likes, and before the program ends.
            unidade->confirma();
            // The sequences are already committed at this point: entries that could not be applied
            // give a warning, and the flow still ends as Concluido.
            if (!importa.EntradasNaoAplicadas().isEmpty())
                dialogs::MessageDlg(textos::cancelamentosNaoAplicados(importa.EntradasNaoAplicadas()),
                                    dialogs::Tipo::Aviso, dialogs::Ok);
            dialogs::MessageDlg(QStringLiteral("Base de dados ATUALIZADA.\n\r\n\rO sistema será FINALIZADO para "
                                               "utilização das novas sequências."),
                                dialogs::Tipo::Informacao, dialogs::Ok);
            m_andamento.progresso(90);
            return Desfecho::Concluido;
        };
        try {
            // Both handlers keep one order: log, undo, then message. For an ERespostaServico the
            // user reads the service's own message; for other errors, the general text with the
            // detail added.
            desfecho = recebe();
        } catch (const ERespostaServico &e) {
            m_andamento.progresso(90);
            VEK_LOG_ERRO("{AF12B05D-9EFA-4FC4-861B-8EAD98A4BDAC}", duasVezes(e.mensagem()));
            desfaz();
            dialogs::MessageDlg(QStringLiteral("Erro ao receber sequências numéricas.\n\r\n\r") + e.mensagem(),
                                dialogs::Tipo::Erro, dialogs::Ok);
            desfecho = Desfecho::Falhou;
        } catch (const std::exception &e) {
            m_andamento.progresso(90);
            const QString m = QString::fromUtf8(e.what());
            VEK_LOG_ERRO("{AF12B05D-9EFA-4FC4-861B-8EAD98A4BDAC}", duasVezes(m));
            desfaz();
            dialogs::MessageDlg(comDetalhe(textos::falhaReceberDados(), mensagemUsuario(e)), dialogs::Tipo::Erro,
                                dialogs::Ok);
            desfecho = Desfecho::Falhou;
        }
        // Reached whatever the outcome, so the bar is also filled after a refusal or a failure.
        m_andamento.progresso(100);
    }
    // The real encerraPrograma leaves the process and does not come back; the return below is
    // reached after a reception only when another ending was installed.
    if (desfecho == Desfecho::Concluido)
        m_dep.encerra ? m_dep.encerra() : encerraPrograma();
    return desfecho;
}

// ---- Cancel -----------------------------------------------------------------------

FluxoCancelaSequencia::FluxoCancelaSequencia(AndamentoFluxo &andamento, DependenciasFluxo dependencias)
    : m_andamento(andamento), m_dep(std::move(dependencias))
{
}

// Unlike reception, it asks for confirmation only after the lots are known, because the questions
// depend on how many there are. No unit of work is opened here: cancela handles one range after
// another.
Desfecho FluxoCancelaSequencia::executa(const QString &senha)
{
    if (senha.isEmpty()) {
        dialogs::MessageDlg(textos::senhaObrigatoria(), dialogs::Tipo::Aviso, dialogs::Ok);
        m_andamento.focaSenha();
        return Desfecho::SemSenha;
    }
    const auto espera = [this](int ms) { m_dep.espera ? m_dep.espera(ms) : esperaComEventos(ms); };
    TImportaXMLSequenciaNumericaRN importa(m_dep.configuracao.limiteNumerosLote);
    m_andamento.progresso(0);
    // Lives until the method returns, so the window stays marked as busy through the questions and
    // the whole of cancela.
    Ocupado ocupado(m_andamento);
    EscolhaServico escolha(m_dep.configuracao, m_dep.sonda);
    naRede(m_andamento, [&] { escolha.testaInternet(); });
    TSolicitaSequenciaRN rn(m_dep.configuracao);
    bombeia();

    const QString base = QStringLiteral("VERIFICANDO SEQUÊNCIAS DISPONÍVEIS PARA CANCELAMENTO. POR FAVOR AGUARDE");
    // The growing row of dots is the only thing that changes in the text: passo(3) shows the
    // sentence followed by "...".
    const auto passo = [&](int pontos) {
        m_andamento.texto(base + QString(pontos, QLatin1Char('.')));
        bombeia();
    };
    // These steps only pace the display: four pauses of 400 ms, 1.6 s in all with the default
    // wait, before the lots are looked up.
    m_andamento.progresso(10);
    passo(1);
    espera(400);
    m_andamento.progresso(20);
    passo(2);
    espera(400);
    passo(3);
    m_andamento.progresso(30);
    espera(400);
    passo(4);
    passo(5);
    m_andamento.progresso(40);
    espera(400);

    qint64 inicio = 0, fim = 0, idLote = 0;
    int lotes = 0;
    try {
        // The count decides which questions follow. Only idLote goes on to cancela, which finds
        // the ranges to send by itself.
        lotes = importa.ObtemLotesDisponiveis(inicio, fim, idLote);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{C267F60A-9535-43D5-9B0F-33970988DFA3}", e);
        dialogs::MessageDlg(comDetalhe(textos::falhaCancelar(), QString::fromUtf8(e.what())), dialogs::Tipo::Erro,
                            dialogs::Ok);
        return Desfecho::Falhou;
    }
    const QString irreversivel = QStringLiteral("Este processo será IRREVERSÍVEL. Deseja confirmar o cancelamento?");
    if (lotes == 0) {
        dialogs::MessageDlg(QStringLiteral("Não existem sequências disponíveis para cancelamento."),
                            dialogs::Tipo::Informacao, dialogs::Ok);
        return Desfecho::SemLotes;
    }
    // A single lot needs one confirmation. With several, the user first accepts that just one of
    // them will be cancelled and then confirms.
    if (lotes == 1) {
        if (dialogs::MessageDlg(irreversivel, dialogs::Tipo::Confirmacao, dialogs::Sim | dialogs::Nao)
            != dialogs::Sim) {
            dialogs::MessageDlg(kAbortado, dialogs::Tipo::Informacao, dialogs::Ok);
            return Desfecho::Desistiu;
        }
        return cancela(escolha, rn, idLote, senha, QStringLiteral("Sequencias canceladas com sucesso."),
                       "{C267F60A-9535-43D5-9B0F-33970988DFA3}");
    }
    // The text promises the oldest lot, so the idLote filled in above has to be that lot's.
    if (dialogs::MessageDlg(QStringLiteral("Existe mais de um lote de sequências disponíveis para cancelamento. O "
                                           "sistema irá cancelar apenas o MAIS ANTIGO."),
                            dialogs::Tipo::Aviso, dialogs::Ok | dialogs::Cancelar)
        != dialogs::Ok) {
        dialogs::MessageDlg(kAbortado, dialogs::Tipo::Informacao, dialogs::Ok);
        return Desfecho::Desistiu;
    }
    if (dialogs::MessageDlg(irreversivel, dialogs::Tipo::Confirmacao, dialogs::Sim | dialogs::Nao) != dialogs::Sim)
        return Desfecho::Desistiu;
    // This route has its own log identifier, which tells a failure here from one in the single-lot
    // case.
    return cancela(escolha, rn, idLote, senha, QStringLiteral("Sequências canceladas com sucesso."),
                   "{1B5387EB-1BDB-4C65-996E-E762858F3852}");
}

// Cancels the free numbers of one lot, with one service call for each range. It stops at the first
// range that fails; nothing here takes back the ranges already processed, so a return in the
// middle can leave the lot partly cancelled.
Desfecho FluxoCancelaSequencia::cancela(EscolhaServico &escolha, TSolicitaSequenciaRN &rn, qint64 idLote,
                                        const QString &senha, const QString &textoSucesso, const char *guidErro)
{
    TImportaXMLSequenciaNumericaRN importa(m_dep.configuracao.limiteNumerosLote);
    try {
        const std::unique_ptr<TLoginDORSEL> login = emitente(m_dep).CriaLoginDORSEL();
        // Only numbers still free are sent. They can form several ranges: with 1 to 10 in the lot
        // and 4 and 5 used, the free ones are 1 to 3 and 6 to 10.
        const QList<std::pair<qint64, qint64>> faixas = dmSequenciaNumerica()->FaixasLivresDoLote(idLote);
        // Nothing sent is nothing cancelled: never reported as done.
        if (faixas.isEmpty()) {
            const QString motivo = QStringLiteral("Nenhum número livre do lote %1 foi encontrado nesta base; nada foi "
                                                  "enviado para cancelamento.")
                                       .arg(idLote);
            VEK_LOG_ERRO(QString::fromLatin1(guidErro), motivo);
            dialogs::MessageDlg(QStringLiteral("Falha ao cancelar sequências.\n\r\n\r") + motivo, dialogs::Tipo::Erro,
                                dialogs::Ok);
            return Desfecho::Falhou;
        }
        for (const auto &[primeiro, ultimo] : faixas) {
            // Asked for each range, as the connection can be lost between two calls.
            const std::optional<TipoServico> tipo = naRede(m_andamento, [&] { return escolha.paraChamada(); });
            if (!tipo) {
                dialogs::MessageDlg(escolha.mensagemSemConexao(), dialogs::Tipo::Aviso, dialogs::Ok);
                return Desfecho::SemConexao;
            }
            const QString resposta = naRede(m_andamento, [&] {
                return rn.CancelarSequencia(*tipo, primeiro, ultimo, idLote, login->Login(), senha, login->Dominio());
            });
            QString mensagem;
            // Pads with zeros to nine digits, 1234 giving "000001234"; a longer number is not cut.
            const auto nove = [](qint64 n) { return QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')); };
            // The service's answer is applied to this base before the next range is sent, so a
            // refusal stops the loop with the reason in mensagem.
            if (!importa.ImportaCancelamento(resposta, nove(primeiro), nove(ultimo), mensagem)) {
                dialogs::MessageDlg(QStringLiteral("Falha ao cancelar sequências.\n\r\n\r") + mensagem,
                                    dialogs::Tipo::Erro, dialogs::Ok);
                return Desfecho::Recusado;
            }
        }
        // Reached only when every range was accepted.
        dialogs::MessageDlg(textoSucesso, dialogs::Tipo::Confirmacao, dialogs::Ok);
        return Desfecho::Concluido;
    } catch (const ERespostaServico &e) {
        // guidErro comes from the caller, so the log shows which of the two routes led here.
        VEK_LOG_ERRO(QString::fromLatin1(guidErro), e);
        dialogs::MessageDlg(QStringLiteral("Falha ao cancelar sequências.\n\r\n\r") + e.mensagem(),
                            dialogs::Tipo::Erro, dialogs::Ok);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(QString::fromLatin1(guidErro), e);
        dialogs::MessageDlg(comDetalhe(textos::falhaCancelar(), QString::fromUtf8(e.what())), dialogs::Tipo::Erro,
                            dialogs::Ok);
    }
    // Both handlers end here, after their message has been shown.
    return Desfecho::Falhou;
}

} // namespace vek::troca
