#pragma once
// TdmRemetDestTransp: the party register (REMET_DESTIN_TRANSP): senders and
// recipients (kind 1) and carriers (kind 2) of every emitter, each with one
// address in LOGRADOURO (TdmLogradouro) whose COD_USUARIO is the party's
// code. Invoices copy the parties they name; later changes here leave those
// copies alone.
#include "core/VEKobjRemetDestinTransp.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QString>
#include <memory>

class TdmPrincipal;
class TdmTipoContratado;
namespace vek::backup { class RegistroTabela; }

class TdmRemetDestTransp {
public:
    // Null dm: the process's main data module (dmPrincipal()) at each use.
    // Null tipos: the process's instance (dmTipoContratado()), taken now for
    // the kind lookup field. Registers the backup entry
    // "RemetenteDestinatarioTransportador" while the module lives.
    explicit TdmRemetDestTransp(TdmPrincipal *dm = nullptr, TdmTipoContratado *tipos = nullptr);
    ~TdmRemetDestTransp();
    TdmRemetDestTransp(const TdmRemetDestTransp &) = delete;
    TdmRemetDestTransp &operator=(const TdmRemetDestTransp &) = delete;

    // Every party of every emitter, ordered by name and identification.
    // Search fields (Tag 1): CPF_CNPJ, INSC_ESTADUAL, DESC_REMET_DESTIN_TRANSP;
    // LKP_TIPO_CADASTRADO shows the kind's name. Events: moving to a row and
    // posting narrow the address dataset to the party (FiltraLogradouro);
    // starting an edit puts the party's address into edit as well (a new
    // address row when it has none); opening it opens the place and kind
    // lists that are closed (a failure is logged and ignored).
    vek::dataset::ConjuntoDados cdsRemetenteDestinatarioTransportador;

    // Narrows dmLogradouro()->cdsLogradouro to the current party's address.
    void FiltraLogradouro();

    // Deletes the party (any emitter). True when the statement ran; an error
    // is logged and gives false.
    bool ExcluiRemetDestTransp(const QString &codEmitente, const QString &codRemetDestTransp);
    // The party is registered under that emitter.
    bool ExisteRemetDestTransp(const QString &codEmitente, const QString &codRemetDestTransp);
    // Another party (any emitter) with the kind and CPF/CNPJ, and the same
    // registration, or none when `inscEstadual` is empty (an empty stored
    // registration counts as none). Modo 1 (edit) leaves the party itself
    // out; modo 0 (include) does not. Database errors reach the caller.
    bool VerificaRemetDestTranspDuplicado(const QString &codEmitente, const QString &codRemetDestTransp,
                                          const QString &cpfCnpj, const QString &inscEstadual, int tipo, int modo);
    // Inserts the ten columns of the object (empty optional texts as null).
    // True when a row was written; an error is logged and raised again.
    bool InsereRemetDestTransp(const TRemetDestinTransp &parte);
    // Restores the parties of a backup packet
    // (RemetenteDestinatarioTransportador.xml): each row whose party is not
    // registered (under its emitter, nor under another one since) is
    // inserted; registered ones are never overwritten. The first error (packet, insert) ends the restore and
    // reaches the caller; otherwise true.
    bool RestauraRemetDestTransp(const QString &arquivo);

private:
    TdmPrincipal &dm() const;
    void antesDeEditar();
    void abreListas();
    bool existeCodigo(const QString &codRemetDestTransp);

    TdmPrincipal *m_dm;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmRemetDestTransp *dmRemetDestTransp();
void defineDmRemetDestTransp(TdmRemetDestTransp *dm);
