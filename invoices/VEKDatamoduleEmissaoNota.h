#pragma once
// TdmEmissaoNota: an invoice as a whole, spread over NOTA_FISCAL, its three
// party copies and NF_ITENS_NOTA (all joined by SQ_NOTA_FISCAL): storing it,
// testing that it is complete, and deleting it.
//
// Storing is one unit of work: header, sender, recipient, items and carrier
// commit together or not at all, so a failed store leaves nothing behind and
// can simply be tried again. Inside a unit the caller already holds, the
// store joins it and takes back only its own work on failure.
#include "NotaAlterada.h"
#include <QString>

class TdmPrincipal;
class TNotaFiscal;

class TdmEmissaoNota {
public:
    explicit TdmEmissaoNota(TdmPrincipal *dm = nullptr);
    ~TdmEmissaoNota();
    TdmEmissaoNota(const TdmEmissaoNota &) = delete;
    TdmEmissaoNota &operator=(const TdmEmissaoNota &) = delete;

    // Mode 0 inserts header, sender, recipient, items and carrier; mode 1
    // rewrites them. Either way the key's stored items become exactly the
    // object's items, stored under the key (rows deleted or renumbered in the
    // window do not survive). The header gets a new save mark
    // (TdmNotaFiscal::NovaMarcaGravacao; an issue's checksum replaces it in
    // the issue's own unit), which the object carries once committed; a
    // rewrite expects the mark the object carried (what this terminal read)
    // and raises ENotaAlterada, storing nothing, when the draft is no longer
    // that one. True when every step succeeded (committed); otherwise
    // nothing of the store stays, the error box "Falha ao INSERIR /
    // ATUALIZAR dados na nota." is shown for an error, and the result is
    // false. Any other mode does nothing and gives false. Never raises.
    bool GravaNotaCompleta(TNotaFiscal &nota, const QString &sqNotaFiscal, int modo);
    // Each item of the object, in list order, through
    // TdmItensNota::InsereItemNota. The first error is logged and raised
    // again; true otherwise.
    bool InsereItensNota(const TNotaFiscal &nota);
    // Deletes the header, the items and the three party copies of the key as
    // one unit, when the header is in the expected state. True when
    // something was deleted; false (logged) on an error. A header that is
    // not there in that state (another terminal issued, changed or deleted
    // it) deletes nothing and raises ENotaAlterada.
    bool ExcluiNotaFiscal(const QString &sqNotaFiscal, const EstadoNotaEsperado &esperado);
    // The current emitter's invoice of that number and series has its
    // header, sender, recipient, items and carrier. Errors are logged and
    // give false.
    bool NotaCompleta(const QString &numero, const QString &serie);
    // The emitter has a free number (status 1). Errors are logged and give
    // false.
    bool ExisteNumeroLivre(const QString &codEmitente);

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
};

// The process-wide instance (set by the program body and by test fixtures).
TdmEmissaoNota *dmEmissaoNota();
void defineDmEmissaoNota(TdmEmissaoNota *dm);
