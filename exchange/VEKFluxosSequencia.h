#pragma once
// The two user actions on the numeric-sequence service, apart from their
// windows (which only show what the flows report):
//
// FluxoRecebeSequencia: list, import, install, import as one unit of work on
// the main connection; committed only when the install answer was applied,
// rolled back on a refusal or any error; after the commit the success
// message, then the end of the program (the new numbers are taken up at the
// next start).
//
// FluxoCancelaSequencia: the free numbers of the oldest local batch are
// cancelled at the department and then locally, one call per run of
// consecutive free numbers, so that a used number between them is never
// part of a cancelled range.
//
// The typed password goes to the service only: it is never stored or
// logged. An empty password calls nothing.
#include "ConfiguracaoServicoSequencia.h"
#include "VEKSolicitaSequenciaRN.h"
#include <QString>
#include <QStringList>
#include <functional>

class TdmEmitente;

namespace vek::troca {

// What a running flow shows (the window's status label, progress bar,
// buttons and wait indication).
class AndamentoFluxo {
public:
    virtual ~AndamentoFluxo() = default;
    virtual void texto(const QString &texto) = 0;
    virtual void progresso(int valor) = 0;
    // True while a request runs: buttons off, wait cursor, status popup.
    virtual void ocupado(bool sim) = 0;
    virtual void focaSenha() {}
    // True while the service (or a reachability test) is being waited for.
    virtual void aguardaServico(bool sim) {}
};

// What the flows take from the program; tests replace any of it.
struct DependenciasFluxo {
    ConfiguracaoServicoSequencia configuracao = ConfiguracaoServicoSequencia::carrega();
    EscolhaServico::Sonda sonda;        // null: VerificaURLDisponivel
    std::function<void(int)> espera;    // null: esperaComEventos
    std::function<void()> encerra;      // null: encerraPrograma
    std::function<QString()> numeroHD;  // null: the program folder's volume serial
    TdmEmitente *emitente = nullptr;    // null: dmEmitente()
};

enum class Desfecho {
    SemSenha,   // the warning only; the window stays open
    Desistiu,   // the user said no
    Concluido,  // received and installed / cancelled
    Recusado,   // the service refused (its message was shown)
    Falhou,     // an error (shown and logged); nothing kept
    SemConexao, // no endpoint reachable: the FALHA warning
    SemLotes,   // nothing to cancel
};

class FluxoRecebeSequencia {
public:
    FluxoRecebeSequencia(AndamentoFluxo &andamento, DependenciasFluxo dependencias = {});
    Desfecho executa(const QString &senha);

private:
    AndamentoFluxo &m_andamento;
    DependenciasFluxo m_dep;
};

class FluxoCancelaSequencia {
public:
    FluxoCancelaSequencia(AndamentoFluxo &andamento, DependenciasFluxo dependencias = {});
    Desfecho executa(const QString &senha);

private:
    Desfecho cancela(EscolhaServico &escolha, TSolicitaSequenciaRN &rn, qint64 idLote, const QString &senha,
                     const QString &textoSucesso, const char *guidErro);

    AndamentoFluxo &m_andamento;
    DependenciasFluxo m_dep;
};

// Message texts of the flows.
namespace textos {
QString senhaObrigatoria();
QString confirmaRecebimento();
QString falhaReceberDados();
QString falhaAtualizarDados();
QString falhaCancelar();
// The department's cancellations of an install answer that were not applied.
QString cancelamentosNaoAplicados(const QStringList &entradas);
} // namespace textos

} // namespace vek::troca
