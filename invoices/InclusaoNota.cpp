/*
 * Runs an emitter through the gates for a new invoice one after another, collecting warnings until
 * a refusal returns early. Since permitida starts false and is set only after the last gate, a
 * result that carries nothing but warnings can still permit the invoice.
 */
#include "InclusaoNota.h"
#include "VEKValidaEmissaoNota.h"
#include "core/ExigeModulo.h"
#include "core/VEKDatamodulePrincipal.h"

TInclusaoNotaRN::TInclusaoNotaRN(TdmPrincipal *dm) : m_dm(dm) {}

TdmPrincipal &TInclusaoNotaRN::dm() const { return vek::exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

int TInclusaoNotaRN::AtualizadoOnline(const QString &codEmitente)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT ATUALIZADO_ONLINE FROM EMITENTE WHERE COD_EMITENTE = :COD_EMITENTE"));
    q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
    q.executa();
    if (!q.proxima())
        return -1;
    const vek::db::Valor v = q.valor(0);
    return v.ehNulo() ? 0 : int(v.inteiro());
}

TInclusaoNotaRN::Avaliacao TInclusaoNotaRN::Avalia(const QString &codEmitente)
{
    Avaliacao a;
    // Numbers come from the service: until they are installed (the flag
    // back to 0) nothing may be written for this emitter.
    if (AtualizadoOnline(codEmitente) != 0) {
        // An unknown emitter gives -1 and is refused here just like a 1, while a null column reads
        // as 0 and goes on.
        a.avisos << kMensagemSemSequenciaInstalada;
        return a;
    }
    TValidaEmissaoNota valida(m_dm);
    if (!valida.ExisteSequenciaDisponivel(codEmitente))
        a.avisos << kMensagemSemNumeroLivre;
    if (valida.LoteSetentaPorCento(codEmitente))
        a.avisos << kMensagemSetentaPorCento;
    if (valida.FaltamPartesCadastradas(codEmitente)) {
        a.erro = kMensagemSemPartes;
        return a;
    }
    a.permitida = true;
    return a;
}
