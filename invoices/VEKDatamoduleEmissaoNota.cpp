#include "VEKDatamoduleEmissaoNota.h"
#include "NotaAlterada.h"
#include "core/ExigeModulo.h"
#include "VEKdmDestinatario.h"
#include "VEKdmItensNota.h"
#include "VEKdmNotaFiscal.h"
#include "VEKdmRemetente.h"
#include "VEKdmTransportador.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKobjNotaFiscal.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include <algorithm>
#include <stdexcept>

using namespace vek;

namespace {

TdmEmissaoNota *g_dmEmissaoNota = nullptr;

} // namespace

TdmEmissaoNota *dmEmissaoNota() { return g_dmEmissaoNota; }
void defineDmEmissaoNota(TdmEmissaoNota *dm) { g_dmEmissaoNota = dm; }

TdmEmissaoNota::TdmEmissaoNota(TdmPrincipal *dm) : m_dm(dm) {}

TdmEmissaoNota::~TdmEmissaoNota()
{
    if (g_dmEmissaoNota == this)
        g_dmEmissaoNota = nullptr;
}

TdmPrincipal &TdmEmissaoNota::dm() const { return exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

bool TdmEmissaoNota::GravaNotaCompleta(TNotaFiscal &nota, const QString &sqNotaFiscal, int modo)
{
    if (modo != 0 && modo != 1)
        return false;
    bool gravou = false;
    bool falhou = false;
    // The save mark the object carries is the one this terminal read; a
    // new one goes with this save and, once committed, into the object.
    const QString lida = nota.URXCRC();
    const QString marca = TdmNotaFiscal::NovaMarcaGravacao();
    try {
        TdmNotaFiscal &notas = exigeModulo(dmNotaFiscal(), "dmNotaFiscal");
        TdmRemetente &remetente = exigeModulo(dmRemetente(), "dmRemetente");
        TdmDestinatario &destinatario = exigeModulo(dmDestinatario(), "dmDestinatario");
        TdmTransportador &transportador = exigeModulo(dmTransportador(), "dmTransportador");
        TdmItensNota &itens = exigeModulo(dmItensNota(), "dmItensNota");
        // The invoice's items are stored under its key.
        for (TItensNota &i : nota.ItensNota())
            i.setSqNotaFiscal(sqNotaFiscal);

        // One unit for the five steps: the header no longer commits on its
        // own and the later steps no longer commit statement by statement.
        UnidadeTrabalho u(dm());
        bool passos[5];
        if (modo == 0) {
            nota.setURXCRC(marca);
            passos[0] = notas.InsereNotaFiscal(nota, sqNotaFiscal);
            passos[1] = remetente.InsereRemetenteNota(nota, sqNotaFiscal);
            passos[2] = destinatario.InsereDestinatarioNota(nota, sqNotaFiscal);
        } else {
            passos[0] = notas.AtualizaNotaFiscal(nota, sqNotaFiscal, marca);
            passos[1] = remetente.EditaRemetenteNota(nota, sqNotaFiscal);
            passos[2] = destinatario.EditaDestinatarioNota(nota, sqNotaFiscal);
        }
        // Rows the window applied earlier and has since deleted, renumbered
        // or changed in an identifying column must not survive beside the
        // object's items: the key's items are replaced.
        itens.SubstituiItens(sqNotaFiscal);
        passos[3] = InsereItensNota(nota);
        passos[4] = modo == 0 ? transportador.InsereTransportadorNota(nota, sqNotaFiscal)
                              : transportador.EditaTransportadorNota(nota, sqNotaFiscal);
        gravou = std::all_of(std::begin(passos), std::end(passos), [](bool b) { return b; });
        if (gravou)
            u.confirma();
        else
            u.cancela();
    } catch (const ENotaAlterada &) {
        nota.setURXCRC(lida);
        throw; // rolled back; the window tells the user
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{83EBD7D7-CF7A-4430-9101-F434A6EFC7B9}", e);
        falhou = true;
        gravou = false;
    }
    nota.setURXCRC(gravou ? marca : lida);
    // Shown once the unit has been rolled back: no lock waits on the box.
    if (falhou)
        dialogs::MessageDlg(QStringLiteral("Falha ao INSERIR / ATUALIZAR dados na nota."), dialogs::Tipo::Erro,
                            dialogs::Ok);
    return gravou;
}

bool TdmEmissaoNota::InsereItensNota(const TNotaFiscal &nota)
{
    try {
        TdmItensNota &itens = exigeModulo(dmItensNota(), "dmItensNota");
        for (const TItensNota &i : nota.ItensNota())
            itens.InsereItemNota(i);
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{D0ED0C6B-0199-43AA-8315-BD30840CE729}", e);
        throw;
    }
}

bool TdmEmissaoNota::ExcluiNotaFiscal(const QString &sqNotaFiscal, const EstadoNotaEsperado &esperado)
{
    try {
        UnidadeTrabalho u(dm());
        auto exclui = [&](const char *tabela) {
            db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM %1 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL")
                                              .arg(QLatin1String(tabela)));
            q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
            q.executa();
            return q.linhasAfetadas();
        };
        // The header goes only in the state the caller saw it in; otherwise
        // another terminal got there first and nothing of the key is touched.
        quint64 cabecalho = 0;
        {
            db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL AND ")
                                              + condicaoEstadoEsperado());
            q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
            defineEstadoEsperado(q, esperado);
            q.executa();
            cabecalho = q.linhasAfetadas();
        }
        if (cabecalho == 0) {
            log::info(QStringLiteral("[{5E692648-15FE-4DFA-AF45-FDAE26C8E747}] Falha ao Deletar NOTA_FISCAL de SQ: ")
                      + sqNotaFiscal + QStringLiteral(" (alterada em outro terminal)"));
            throw ENotaAlterada();
        }
        const quint64 itens = exclui("NF_ITENS_NOTA");
        if (itens == 0)
            log::info(QStringLiteral("[{567D5A90-5AB9-4280-B529-9C312EB21B0D}] Falha ao Deletar NF_ITENS_NOTA de SQ: ")
                      + sqNotaFiscal);
        // The party copies go with their invoice, so none is left orphaned.
        const quint64 partes = exclui("NF_REMETENTE") + exclui("NF_DESTINATARIO") + exclui("NF_TRANSPORTADOR");
        u.confirma();
        return cabecalho + itens + partes > 0;
    } catch (const ENotaAlterada &) {
        throw;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{DFA1CB83-A66C-4416-A3DA-698713CFB27F}", e);
        return false;
    }
}

bool TdmEmissaoNota::NotaCompleta(const QString &numero, const QString &serie)
{
    try {
        QStringList chaves;
        {
            ConsultaPrincipal q(dm(), QStringLiteral("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                                     "AND SERIE_NOTA = :SERIE_NOTA AND COD_EMITENTE = :COD_EMITENTE"));
            q.define(QStringLiteral("NUMERO_NOTA"), numero)
                .define(QStringLiteral("SERIE_NOTA"), serie)
                .define(QStringLiteral("COD_EMITENTE"), dm().CodEmitenteAtual());
            q.executa();
            while (q.proxima())
                chaves << q.valor(0).texto();
        }
        // The parts of that invoice, by its key: another emitter's invoice of
        // the same number must not make it look complete.
        for (const QString &sq : chaves) {
            bool completa = true;
            for (const char *tabela : {"NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"}) {
                ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM %1 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL")
                                              .arg(QLatin1String(tabela)));
                q.define(QStringLiteral("SQ_NOTA_FISCAL"), sq);
                q.executa();
                if (!q.proxima()) {
                    completa = false;
                    break;
                }
            }
            if (completa)
                return true;
        }
        return false;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{2A17814B-7660-4F28-B7DE-BEB1BD4179B0}", e);
        return false;
    }
}

bool TdmEmissaoNota::ExisteNumeroLivre(const QString &codEmitente)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 AS SEQUENCIA FROM SEQUENCIA_NUMERICA "
                                                 "WHERE COD_STATUS = 1 AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
        q.executa();
        return q.proxima();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5C50E5BE-0CAA-4AC6-A4FE-72B67E156C3C}", e);
        return false;
    }
}
