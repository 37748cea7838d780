/*
 * Gathers the status bar values from the data module, the parameters and the INI in one pass, then
 * turns them into display text without further queries. LeEstadoBarraStatus fills an
 * EstadoBarraStatus, whose text methods use just its stored fields, so they show old values until
 * the caller reads again. The check for old invoices stands apart and queries on each call.
 */
#include "VEKBarraStatusPrincipal.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKLibDB.h"
#include "VEKLimpezaBaseRN.h"
#include "VEKPrincipalRN.h"
#include "VEKdmParamentros.h"

QStringList EstadoBarraStatus::paineis() const
{
    return {QStringLiteral("Emitente Atual..: ") + emitente, QStringLiteral("Usuário Logado..: ") + usuario,
            QStringLiteral("Sequências Disponíveis..: ") + disponiveis, QStringLiteral("Banco Utilizado..: ") + banco,
            QStringLiteral("IP Máquina..: ") + ip};
}

QString EstadoBarraStatus::textoUltimoBackup() const
{
    return existeSequencia ? ultimoBackup.trimmed() : QString();
}

QString EstadoBarraStatus::textoUltimaTransmissao() const
{
    // RetornaDataUltimaEmissao answers a missing date with vek::dataHoraZero(), so validity alone
    // is not relied on. 2 January 1970 is the first date shown.
    if (!existeSequencia || !ultimaEmissao.isValid() || ultimaEmissao.date() <= QDate(1970, 1, 1))
        return QString();
    return ultimaEmissao.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

EstadoBarraStatus LeEstadoBarraStatus(TdmPrincipal &dm)
{
    EstadoBarraStatus e;
    TPrincipalRN rn(&dm);
    e.emitente = rn.RetornaNomeEmitente();
    e.usuario = rn.RetornaNomeUsuario();
    e.disponiveis = rn.RetornaQtdeNumerosDisponiveis();
    // A fresh read of the INI: the settings window may have moved the database.
    const TDadosConexao dados(TdmPrincipal::CaminhoIni(),
                              dm.DadosConexao() ? dm.DadosConexao()->GetIPMaquina() : QString());
    e.banco = dados.GetCaminhoBanco();
    e.ip = dados.GetIPMaquina();
    e.existeSequencia = dm.ExisteSequenciaEmitente();
    // Without a sequence both values keep their defaults, which the text methods hide through
    // existeSequencia.
    if (e.existeSequencia) {
        if (dmParamentros())
            e.ultimoBackup = dmParamentros()->RetornaParametro(QStringLiteral("UltimoBackup"));
        e.ultimaEmissao = dm.RetornaDataUltimaEmissao();
    }
    return e;
}

bool ExistemNotasAntigas(TdmPrincipal &dm, const QDate &hoje)
{
    ConsultaPrincipal q(dm, QStringLiteral("SELECT FIRST 1 1 FROM NOTA_FISCAL WHERE DATA_EMISSAO <= :LIMITE"));
    // With 90 days, 1 April of a common year gives 1 January as the limit.
    q.define(QStringLiteral("LIMITE"), hoje.addDays(-TLimpezaBaseRN::kDiasRetencao));
    q.executa();
    return q.proxima();
}

QString textoOtimizacaoBase()
{
    return QStringLiteral("Sua base possui notas há mais de 90 dias. Recomendamos realizar o arquivamento das notas "
                          "visando um melhor desempenho do programa.");
}
