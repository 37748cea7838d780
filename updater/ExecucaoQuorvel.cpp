/*
 * Carries one updater run from the argument list to an exit code. executaQuorvel reads the program
 * code, opens that program's database, then reads the operation and hands the work to TQuorvelRN.
 * Errors thrown on the way become a log line and Falha, except a connection failure, which returns
 * SemBase at once. g_dm exposes the run's data module so that interrompeQuorvel can disconnect it
 * when a stop signal arrives.
 */
#include "ExecucaoQuorvel.h"
#include "DmQuorvel.h"
#include "RnQuorvel.h"
#include "log/Log.h"
#include "platform/system/SinaisEncerramento.h"

#include <cstdlib>

namespace vek::quorvel {

namespace {

TdmQuorvel *g_dm = nullptr;

const QString kLocal = QStringLiteral("TfrmPrincipal::FormShow");

void linhaFinal() { logInfo(QStringLiteral(" - Fim do Processo de Atualização.\n\r")); }

int inteiro(const QStringList &argumentos, int posicao, const QString &nome)
{
    // value gives an empty string for a missing argument, so that case fails in toInt like any
    // other bad number and is reported under its nome.
    const QString texto = argumentos.value(posicao).trimmed();
    bool ok = false;
    const int v = texto.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido (%2).").arg(texto, nome).toStdString());
    return v;
}

// An unknown code gives an empty name, so no connection is attempted and exigeBase later ends the
// run.
QString arquivoIni(int codigo)
{
    switch (codigo) {
    case 1: return QStringLiteral("MULVETA.ini");
    case 3: return QStringLiteral("ROPLI.ini");
    case 21: return QStringLiteral("VEKOFFLINE.ini");
    default: return {};
    }
}

QString nomePrograma(int codigo)
{
    TParametroAtualizacao p;
    p.SetCodAplicativo(codigo);
    return p.NomeAplicativo();
}

} // namespace

TdmQuorvel *dmQuorvel() { return g_dm; }

void interrompeQuorvel(int sinal)
{
    logInfo(QStringLiteral(" - Processo interrompido pelo sistema (%1).").arg(vek::sys::nomeSinal(sinal)));
    // Done by hand because _Exit runs no destructors, so the one of dm in executaQuorvel would not
    // disconnect.
    if (g_dm)
        g_dm->FinalizaAcessoDados();
    linhaFinal();
    // At once: the frames below (a library call waiting for its answer) must
    // not run on.
    std::_Exit(CodigoQuorvel::Interrompido);
}

int executaQuorvel(const QStringList &argumentos, const QString &pasta)
{
    logInfo(QStringLiteral(" - Iniciou processo de atualizações."));
    TdmQuorvel dm(pasta);
    g_dm = &dm;
    // Declared after dm and so destroyed before it: g_dm is already null when dm is torn down, on
    // the early return as well.
    struct Limpa {
        ~Limpa() { g_dm = nullptr; }
    } limpa;

    int resultado = CodigoQuorvel::Falha;
    try {
        const int codigo = inteiro(argumentos, 1, QStringLiteral("código do programa"));
        const QString ini = arquivoIni(codigo);
        if (!ini.isEmpty()) {
            try {
                dm.InicializaAcessoDados(ini);
            } catch (const ErroConexaoQuorvel &) {
                return CodigoQuorvel::SemBase; // logged with its GUID; no closing line
            }
            logInfo(QStringLiteral(" - Conectou base %1.").arg(nomePrograma(codigo)));
        }
        TQuorvelRN rn(dm, pasta);
        // Read only after the connection, so a run with both a bad operation and an unreachable
        // database ends with SemBase, not Falha.
        const int operacao = inteiro(argumentos, 0, QStringLiteral("operação"));
        // Without a database there is nowhere to store an answer: the
        // service is not asked.
        const auto exigeBase = [&] {
            if (!dm.conectado())
                throw std::runtime_error(
                    QStringLiteral("Código de programa desconhecido: %1; nenhuma base foi aberta.").arg(codigo).toStdString());
        };
        switch (operacao) {
        case 0: {
            logInfo(QStringLiteral(" - Atualizando Caixa de Mensagens."));
            exigeBase();
            const auto parametros = dm.ObtemParametroAtualizacao();
            if (!parametros)
                throw std::runtime_error("Não foi possível ler os parâmetros de atualização (TB_CONFIG_ATUAL_ONLINE).");
            resultado = rn.CarregaXmlMensagens(parametros->NomeAplicativo(), parametros->VersaoSistema())
                            ? CodigoQuorvel::Ok
                            : CodigoQuorvel::Falha;
            break;
        }
        case 1: {
            logInfo(QStringLiteral(" - Atualizando Help Aplicativos."));
            exigeBase();
            QString data = argumentos.value(2).trimmed();
            // A date on the command line wins; otherwise the latest stored change is used, which
            // is 01/01/2017 for an empty table.
            if (data.isEmpty())
                data = dm.ObtemDataUltimaAtualizacao();
            resultado = rn.CarregaXmlAjuda(argumentos.value(1).trimmed(), data) ? CodigoQuorvel::Ok
                                                                                  : CodigoQuorvel::Falha;
            break;
        }
        case 2: {
            logInfo(QStringLiteral(" - Atualiza Trelvik."));
            exigeBase();
            resultado = rn.CarregaXmlTrelvik(dm.ObtemDataUltimoIndiceEconomico()) ? CodigoQuorvel::Ok
                                                                                  : CodigoQuorvel::Falha;
            break;
        }
        default:
            throw std::runtime_error(QStringLiteral("Operação desconhecida: %1.").arg(operacao).toStdString());
        }
    } catch (const std::exception &e) {
        logErroSemGuid(kLocal, QString::fromUtf8(e.what()));
        resultado = CodigoQuorvel::Falha;
    }
    // Disconnects before the closing line is logged; the second call, from the destructor, then
    // finds nothing open.
    dm.FinalizaAcessoDados();
    linhaFinal();
    return resultado;
}

} // namespace vek::quorvel
