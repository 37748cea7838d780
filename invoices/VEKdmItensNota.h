#pragma once
// TdmItensNota: the invoice items (NF_ITENS_NOTA). The working set the
// invoice window edits (cdsItens_Nota), the statements that insert, rewrite,
// stamp and delete the items of one invoice, the per-item checksum URXCRC,
// the placeholder item of a corrupt invoice, the working copy file of a
// recovery, and the restore from a backup packet.
//
// An item is identified by its invoice key and item number (SQ_NOTA_FISCAL,
// ITEM_NOTA); after issue the items also carry the invoice's number and
// series. Item numbers are the highest of the invoice plus one, so a
// deleted item's number is never given to two rows.
//
// Writes join the program's open unit of work (UnidadeTrabalho).
#include "LinhasPacote.h"
#include "core/VEKobjItensNota.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QList>
#include <QString>
#include <memory>

class TdmPrincipal;
namespace vek::backup { class RegistroTabela; }

class TdmItensNota {
public:
    explicit TdmItensNota(TdmPrincipal *dm = nullptr);
    ~TdmItensNota();
    TdmItensNota(const TdmItensNota &) = delete;
    TdmItensNota &operator=(const TdmItensNota &) = delete;

    // The window's working set: the 20 columns with their labels, tags and
    // required flags; pending changes are written to NF_ITENS_NOTA by key
    // and item number.
    vek::dataset::ConjuntoDados cdsItens_Nota;
    // The items of one number and series, for their checksums.
    vek::dataset::ConjuntoDados cdsItens_NotaHASH;

    // Loads the working set: mode 1 by number and series, mode 2 by invoice
    // key, any other mode every item; in item order, on the first row.
    // Errors are logged.
    void FiltraItensNota(const QString &numero, const QString &serie, const QString &sqNotaFiscal, int modo);
    // On the row being inserted: ITEM_NOTA = the highest item number of the
    // working set + 1, SQ_NOTA_FISCAL = the key. Errors are logged.
    void PreparaNovoItem(const QString &sqNotaFiscal);
    // The current row lacks a code, or has quantity or unit value 0. An
    // error is logged and gives false.
    bool ItemIncompleto();
    // Every row of the working set as an item (URXCRC left out).
    QList<TItensNota> ListaItensNota();

    // Inserts the item, or rewrites it when ExisteItemNota finds it. Errors
    // are logged and raised again.
    bool InsereItemNota(const TItensNota &item);
    // Rewrites the item of that key and item number; true when a row changed.
    // Errors are logged and raised again.
    bool AtualizaItemNota(const TItensNota &item);
    // A row of the same key, item number, group, description, origin and unit
    // exists. Errors are logged and raised again.
    bool ExisteItemNota(const TItensNota &item);
    // Stamps number and series on every item of the key (at issue). Errors
    // are logged.
    void AtualizaNumeroItens(const QString &sqNotaFiscal, const QString &numero, const QString &serie);
    // Recomputes the checksum of every item of that number and series; a
    // row that fails is logged and skipped.
    void GravaURXCRCItens(const QString &numero, const QString &serie);
    // Deletes every item of the key; false (logged) when there was none or on
    // an error.
    bool ExcluiItensNota(const QString &sqNotaFiscal);
    // Deletes every item of the key, only when its header exists. Errors are
    // logged.
    void ExcluiItensNotaExistente(const QString &sqNotaFiscal);
    // The placeholder item of a corrupt invoice's number. Errors are logged.
    void InsereItemInvalido(const QString &numero);
    // The same item under the given placeholder key; errors are logged and
    // raised.
    void InsereItemInvalidoNaChave(const QString &chave);

    // Recovery: the items of the current emitter's invoice of that number go
    // into the working set under the new key and into the working copy file;
    // they do not stay in the table. Errors are logged and raised again.
    void CopiaItensRecuperacao(const QString &numero, const QString &novaChave);
    // Loads the working copy file into the working set and deletes the file.
    // False when there is no file.
    bool CarregaItensTemporarios();
    // Dados/cds_ITENS.xml in the program folder.
    static QString ArquivoTemporario();
    // The items' columns as their checksum reads them ("SELECT ... FROM
    // NF_ITENS_NOTA IT", for a WHERE to follow).
    static QString SelecaoURXCRC() { return QStringLiteral("SELECT IT.* FROM NF_ITENS_NOTA IT"); }

    // Restore from a backup packet: an item goes in when no such item
    // exists, its number is not empty and its invoice exists and is not a
    // placeholder; the checksums of that number are then recomputed. Errors
    // reach the caller. True.
    bool RestauraItensNota(const LinhasPacote &linhas);
    bool RestauraItensNota(const QString &arquivoPacote) { return RestauraItensNota(lePacote(arquivoPacote)); }

    // Deletes the key's items without a trace in the log (the whole-invoice
    // store replaces them). Errors reach the caller.
    void SubstituiItens(const QString &sqNotaFiscal);

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup; // "Itens_Nota"
};

// The process-wide instance (set by the program body and by test fixtures).
TdmItensNota *dmItensNota();
void defineDmItensNota(TdmItensNota *dm);
