#pragma once
// TdmLogradouro: the address store. Every party of the party register has
// exactly one LOGRADOURO row, found by COD_USUARIO (the party's code). The
// module also holds the street-type list and six complement-type lists (one
// per complement combo of the party window, so that each keeps its own
// position), and two whole-table operations: the municipality remap of the
// schema upgrade and the backup restore.
//
// Transactions: every write runs on the main connection, inside the
// program's open unit of work when there is one (dmPrincipal()->
// IniciaTransacao()), so a party and its address are saved, or rolled back,
// together:
//
//   dm.IniciaTransacao();
//   cdsParte.aplicaAtualizacoes();          // the party row
//   dmLogradouro()->AplicaLogradouro();     // its address, same transaction
//   dm.ConfirmaTransacao();
//
// Without an open unit of work each write commits on its own.
//
// The datasets are declared by the constructor and not opened: whoever binds
// to them opens them (abre()) when they are closed. cdsLogradouro has no
// events of its own; the party module narrows it with a filter on
// COD_USUARIO.
#include "platform/dataset/ConjuntoDados.h"
#include <QSet>
#include <QString>
#include <memory>

class TdmPrincipal;
class TLogradouro;
namespace vek::backup { class RegistroTabela; }

class TdmLogradouro {
public:
    // Null: the process's main data module (dmPrincipal()) at each call.
    // Registers the table "Logradouro" for backup export and restore while
    // the module lives.
    explicit TdmLogradouro(TdmPrincipal *dm = nullptr);
    ~TdmLogradouro();
    TdmLogradouro(const TdmLogradouro &) = delete;
    TdmLogradouro &operator=(const TdmLogradouro &) = delete;

    // "SELECT * FROM LOGRADOURO A": every address; key COD_USUARIO.
    vek::dataset::ConjuntoDados cdsLogradouro;
    // TIPO_LOGRADOURO ordered by DESC_TIPO_LOGRADOURO.
    vek::dataset::ConjuntoDados cdsLkpTipoLogradouro;
    // TIPO_COMPLEMENTO ordered by DESC_TIPO_COMPLEMENTO, six times.
    vek::dataset::ConjuntoDados cdsTipoComplemento01;
    vek::dataset::ConjuntoDados cdsTipoComplemento02;
    vek::dataset::ConjuntoDados cdsTipoComplemento03;
    vek::dataset::ConjuntoDados cdsTipoComplemento04;
    vek::dataset::ConjuntoDados cdsTipoComplemento05;
    vek::dataset::ConjuntoDados cdsTipoComplemento06;
    // cdsTipoComplemento01..06 by number 1..6 (nullptr out of range).
    vek::dataset::ConjuntoDados *cdsTipoComplemento(int numero);

    // Cancels a pending edit or insert of cdsLogradouro (nothing when it is
    // closed or browsing).
    void CancelaLogradouro();
    // Posts a pending edit, then applies cdsLogradouro's pending changes
    // (inside the open unit of work when there is one). All or nothing: on a
    // rejected change the error reaches the caller and the change log stays.
    void AplicaLogradouro();

    // An address of that owner exists (any emitter). Database errors reach
    // the caller.
    bool ExisteLogradouro(const QString &codUsuario);
    // Deletes the owner's address under that emitter. True when the
    // statement ran (also when no row matched); an error is logged and gives
    // false.
    bool ExcluiLogradouro(const QString &codEmitente, const QString &codUsuario);
    // Inserts the object's address; COD_EMITENTE is the code of its Emitente
    // (which must be set). NUMERO stays null when the number text is empty.
    // True when a row was written; an error (a code that is not an integer,
    // a duplicate owner, a database error) is logged and gives false.
    bool InsereLogradouro(const TLogradouro &logradouro);
    // Moves every address of municipality `antigo` to `novo`, whatever its
    // owner or emitter. True when done; an error is logged and gives false
    // (nothing of it is committed).
    bool AtualizaMunicipioLogradouros(int antigo, int novo);
    // Restores the addresses of a backup packet (Logradouro.xml, already
    // freed of the backup byte transform): each row whose owner has no
    // address yet is inserted; existing addresses are never overwritten.
    // A row that cannot be read into an address or inserted is skipped,
    // logged and counted in `falhas`; the rows after it are still restored.
    // A column that was null in the packet stays null. True only when no
    // row failed; a packet that cannot be read (missing, damaged, without an
    // address column) is logged and gives false with `falhas` -1.
    bool RestauraLogradouros(const QString &arquivo, int *falhas = nullptr);

private:
    TdmPrincipal &dm() const;
    // The insert; a text column named in `nulos` whose text is empty is
    // written as null (a restored row keeps its nulls).
    bool insere(const TLogradouro &logradouro, const QSet<QString> &nulos);
    TdmPrincipal *m_dm;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup;
};

// The process-wide instance (set by the program body and by test fixtures).
TdmLogradouro *dmLogradouro();
void defineDmLogradouro(TdmLogradouro *dm);
