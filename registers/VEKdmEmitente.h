#pragma once
// TdmEmitente: the emitter store. One EMITENTE row per taxpayer on whose
// behalf invoices are issued; exactly one of them is the current emitter
// (TdmPrincipal::CodEmitenteAtual). Every row carries its checksum URXCRC,
// refreshed on every post through cdsEmitente; the same fields sit in
// cdsSelecionaEmitente (the checksum sorts them by name), so the digest
// written through one is the digest checked through the other.
//
// The datasets are declared by the constructor and not opened.
#include "core/URXRegistroConjunto.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QSet>
#include <QString>
#include <memory>

class TdmPrincipal;
class TEmitente;
class TLoginDORSEL;
namespace vek::backup { class RegistroTabela; }


class TdmEmitente {
public:
    // Null: the process's main data module (dmPrincipal()) at each call.
    // Registers the table "Emitente" for backup export and restore while the
    // module lives.
    explicit TdmEmitente(TdmPrincipal *dm = nullptr);
    ~TdmEmitente();
    TdmEmitente(const TdmEmitente &) = delete;
    TdmEmitente &operator=(const TdmEmitente &) = delete;

    // "select * from EMITENTE order by DESC_EMITENTE"; key COD_EMITENTE;
    // before post: cdsEmitenteBeforePost.
    vek::dataset::ConjuntoDados cdsEmitente;
    // The same rows; the selection window's list and FiltraEmitente's filter.
    vek::dataset::ConjuntoDados cdsSelecionaEmitente;
    // EMITENTE, TOTAL_SEQUENCIA: free numbers per emitter.
    vek::dataset::ConjuntoDados cdsEmitentesComSequencias;
    // EMITENTE, TOTAL_NOTAS: invoices not yet transmitted per emitter.
    vek::dataset::ConjuntoDados cdsEmitentesComNotasPendentes;

    // A row with the object's CodEmitente exists. Database errors reach the
    // caller.
    bool ExisteEmitente(const TEmitente &emitente);
    // Inserts all fifteen columns from the object (URXCRC as it holds it).
    // True when a row was written; an error is logged and gives false.
    bool InsereEmitente(const TEmitente &emitente);
    // Restores the emitters of a backup packet (Emitente.xml, already freed
    // of the backup byte transform): each row whose code is absent is
    // inserted with its stored checksum; existing emitters are never
    // overwritten, and a column null in the packet stays null. A row that
    // cannot be read or inserted is logged, counted in `falhas` and skipped;
    // the rows after it are still restored. When any row failed, the error
    // box "Ocorreu o seguinte erro ao restaurar os dados do Emitente \n\r\n\r"
    // + the first error's message is shown once and the result is false. A
    // packet that cannot be read counts as one failure.
    bool RestauraEmitentes(const QString &arquivo, int *falhas = nullptr);
    // Closes cdsSelecionaEmitente, filters it on COD_EMITENTE = codigo and
    // reopens it.
    void FiltraEmitente(const QString &codEmitente);
    // Closes cdsSelecionaEmitente, removes the filter and reopens it.
    void RemoveFiltroEmitente();
    // Makes the code the current emitter.
    void SelecionaEmitente(const QString &codEmitente);
    // The current emitter's credentials for the sequence service (Dominio
    // "TAVISK"; Login and IdentificacaoSolicitante by emitter type). With no
    // row for the current emitter, or a type outside 0..5, only Dominio is
    // set. Database errors reach the caller.
    std::unique_ptr<TLoginDORSEL> CriaLoginDORSEL();
    // DESC_EMITENTE of the code, upper-cased; "" when there is no such row.
    QString ObtemNomeEmitente(const QString &codEmitente);
    int ContaEmitentes();
    // cdsEmitente's current row is maintained by the sequence service
    // (ATUALIZADO_ONLINE = 0).
    bool EmitenteAtualizadoOnline();
    // True when no other emitter has the same type, CPF/CNPJ and state
    // registration; an empty registration matches a stored null or ''.
    // Database errors reach the caller.
    bool VerificaEmitenteDuplicado(const TEmitente &emitente);
    // cdsEmitente's current COD_EMITENTE is not the current emitter.
    bool EmitenteDiferenteDoAtual();
    // Before post of cdsEmitente: URXCRC := the checksum of the record.
    void cdsEmitenteBeforePost(vek::dataset::ConjuntoDados &cds);

private:
    TdmPrincipal &dm() const;
    void declara(vek::dataset::ConjuntoDados &cds);
    // The insert; the columns named in `nulos` are written as null.
    bool insere(const TEmitente &emitente, const QSet<QString> &nulos);

    TdmPrincipal *m_dm;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup;
};

// The process-wide instance (set by the program body and by test fixtures).
TdmEmitente *dmEmitente();
void defineDmEmitente(TdmEmitente *dm);
