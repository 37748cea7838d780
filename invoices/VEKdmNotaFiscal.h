#pragma once
// TdmNotaFiscal: the invoice headers (NOTA_FISCAL). The working set the
// invoice window edits (cdsNotaFiscal, with its labels and tags), the
// statements that store a whole header, move an invoice through its
// statuses, count prints and record the transmission protocol, the row
// checksum URXCRC, the repair that replaces incomplete invoices by
// placeholders, the copy of an invoice into a new draft, the deletion of an
// invoice and the restore of headers from a backup packet.
//
// Statuses (COD_STATUS): 4 saved only (draft); 2 issued; 3 cancelled by the
// user; 5 / 6 issued / cancelled and transmitted; 7 placeholder of a corrupt
// invoice; 8 test only; 9 cancelled by the tax office.
//
// Statements that pick an invoice by its number also take the current
// emitter (TdmPrincipal::CodEmitenteAtual), so two emitters may use the same
// numbers. Writes join the program's open unit of work (UnidadeTrabalho).
// The module registers NOTA_FISCAL for the backup ("Nota_Fiscal": every row)
// with its restore.
#include "LinhasPacote.h"
#include <array>
#include "core/Money.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TdmPrincipal;
class TdmSequenciaNumerica;
namespace vek::backup { class RegistroTabela; }
namespace vek::db { class Transacao; }
class TNotaFiscal;
class TRemetDestinTransp;

class TdmNotaFiscal {
public:
    // `cdsStatus`: the status descriptions (STATUS) the lookup STATUS_NOTA
    // reads; may be null (the lookup then shows nothing).
    explicit TdmNotaFiscal(TdmPrincipal *dm = nullptr, vek::dataset::ConjuntoDados *cdsStatus = nullptr);
    ~TdmNotaFiscal();
    TdmNotaFiscal(const TdmNotaFiscal &) = delete;
    TdmNotaFiscal &operator=(const TdmNotaFiscal &) = delete;

    // The window's working set: the 73 fields in order with their labels
    // and tags (1 search list and required at issue, 2 required at issue),
    // in number order; its rows are read as they are wanted (the list may
    // hold a taxpayer's every invoice).
    vek::dataset::ConjuntoDados cdsNotaFiscal;
    // One header at a time, for its checksum (every column but the party
    // copies and DATA_CANCELAMENTO_ONLINE).
    vek::dataset::ConjuntoDados cdsNotaFiscalHASH;
    // The export list: the current emitter's transmitted invoices with the
    // selection mark SELECAO ("[ X ]", "true" / "false": calculated from the
    // ticks below); its rows are read as they are wanted.
    vek::dataset::ConjuntoDados cdsNotaFiscalExportarXML;
    // Invoices issued 90 days ago or earlier (base clean-up).
    vek::dataset::ConjuntoDados cdsNotaFiscalExportarBkp;

    // What a new row of the working set reloads before taking its defaults
    // (the valid CFOP, rate, product group, reduced base and presumed-credit
    // lookups of the tax tables).
    void DefineRecargaConsultas(std::function<void()> recarga) { m_recargaConsultas = std::move(recarga); }

    // A change of cdsNotaFiscal the database refused while applying: the
    // standard reconcile dialog decides (ReconciliaErroAtualizacao).
    vek::dataset::AcaoReconciliacao cdsNotaFiscalReconcileError(vek::dataset::ConjuntoDados &conjunto,
                                                                const vek::dataset::ErroAplicacao &erro);

    // cdsNotaFiscalBeforeOpen: the current emitter's headers.
    void AbreNotasEmitente();
    // sqryNotaFiscalExportarXMLBeforeOpen (the current emitter), for a
    // caller that opens the list itself; with the open.
    void PreparaNotasExportarXML();
    void AbreNotasExportarXML();
    // The ticks of the export list: the keys (SQ_NOTA_FISCAL) of the ticked
    // invoices, kept beside the list instead of in its rows, so that ticking
    // or clearing every row of a long list reads none of them. They last
    // while the list is open and never reach the database.
    bool NotaExportarMarcada(const QString &sqNotaFiscal) const { return m_marcadasExportar.contains(sqNotaFiscal); }
    const QSet<QString> &NotasExportarMarcadas() const { return m_marcadasExportar; }
    // Ticks exactly these invoices; the rows read so far show it at once.
    void DefineNotasExportarMarcadas(QSet<QString> chaves);
    // Ticks or clears the invoice of one visible row of the list.
    void MarcaNotaExportar(int posicao, bool marcada);
    // The working set closed, its statement listing nothing: what the
    // invoice window's creation opens before its show reads the list of
    // its mode (FiltraNotas), so that the list is read once.
    void EsvaziaNotas();

    // Reloads the working set: 0 the current emitter's invoices; 1 also by
    // number and series; 2 issued or cancelled (2, 3); 3 in 2, 3, 5, 6, 9;
    // 4 in 5, 6, 9; 5 every emitter's numbered non-drafts. Errors are logged.
    void FiltraNotas(int modo, const QString &numero, const QString &serie);

    // Inserts the header under the key (66 columns: every one but the party
    // copies and DATA_CANCELAMENTO_ONLINE). Errors are logged, rolled back
    // and raised again.
    bool InsereNotaFiscal(const TNotaFiscal &nota, const QString &sqNotaFiscal);
    // Rewrites the header of the key (69 columns) and gives it the save mark
    // `marca`, only while it is the draft this terminal read: status 4, no
    // number, and the save mark the object carries (URXCRC, as read). A
    // header another terminal issued, deleted or saved since is left as it
    // is and ENotaAlterada is raised. False after logging and showing "Falha
    // ao editar dados na nota." on an error.
    bool AtualizaNotaFiscal(const TNotaFiscal &nota, const QString &sqNotaFiscal, const QString &marca);
    // A draft has no checksum; its URXCRC holds instead the mark of its last
    // save, new at every save (40 hexadecimal digits, drawn at random), so
    // that a save can tell the draft it read from one saved since at another
    // terminal.
    static QString NovaMarcaGravacao();
    // A new invoice object from the current row of cdsNotaFiscal with the
    // three parties and the items of the item working set; its URXCRC is the
    // row's as read (a draft's save mark). Errors are logged and leave the
    // object partly filled.
    std::unique_ptr<TNotaFiscal> MontaNotaFiscal(TRemetDestinTransp *remetente, TRemetDestinTransp *destinatario,
                                                 TRemetDestinTransp *transportador);

    // Status and cancellation date of the current emitter's invoice of that
    // number ("123" is 000000123) and series; the date "dd/MM/yyyy" (or ISO,
    // a time after it ignored), today when blank. Errors reach the caller.
    void AtualizaStatusNota(const QString &numero, const QString &serie, const QString &status,
                            const QString &dataCancelamento);
    // One more print of the current emitter's invoice (counted in the
    // statement itself, so two prints never count as one), with the header's
    // checksum refreshed in the same commit. Only while the invoice still
    // has the status the print was decided on: false, and nothing counted,
    // when another terminal changed it meanwhile.
    bool IncrementaImpressao(const QString &numero, const QString &serie, int statusEsperado);
    // Records the protocol of a transmission: 2 becomes 5, 3 becomes 6, any
    // other status stays; the number's row follows 2 -> 5 / 3 -> 6 and is
    // otherwise left alone. True when the invoice exists.
    bool GravaProtocoloTransmissao(const QString &protocolo, const QString &dataHora, const QString &numero,
                                   const QString &serie);
    // The same for the file written while the invoice had `statusArquivo`:
    // recorded only while it still has that status; false, and nothing
    // recorded, when it moved on meanwhile (it stays pending).
    bool GravaProtocoloTransmissao(const QString &protocolo, const QString &dataHora, const QString &numero,
                                   const QString &serie, int statusArquivo);
    // Copies the party names and documents into the header (one invoice, or
    // every invoice). Errors are logged.
    void AtualizaPartesNota(const QString &numero, const QString &serie);
    void AtualizaPartesNotas();

    // Recomputes and stores the checksum of the headers of that number and
    // series (of any emitter, each with its own). Errors are logged.
    void GravaURXCRCNota(const QString &numero, const QString &serie);
    // Loads cdsNotaFiscalHASH with those headers; true when there is one.
    bool CarregaNotaHash(const QString &numero, const QString &serie);

    // Replaces every issued invoice that lacks its sender, recipient, carrier
    // or items by a placeholder (status 7), each invoice as one unit that
    // either ends with the placeholder in place or leaves the invoice as it
    // was. Skipped (false) while other terminals are connected: an invoice
    // one of them is storing would look incomplete. Alone on the base it
    // first resolves the claims of terminals that died
    // (TdmSequenciaNumerica::ResolveReservasAbandonadas). Counting the
    // terminals reopens the connection (TdmPrincipal::ExistemOutrasConexoes),
    // so call it with no transaction open. The first error stops the walk
    // (logged). True when it ran.
    bool CorrigeNotasIncompletas();
    // The placeholder header of a number (status 7) under a free placeholder
    // key (ChaveInvalidaLivre), after deleting that emitter's headers of the
    // number and series. Errors are logged and raised; nothing is kept then.
    void InsereNotaInvalida(const QString &numero, const QString &serie, const QString &codEmitente,
                            const QString &municipio, const QString &siglaUnidade, const QString &versao);
    // Placeholder header, parties and item under one free placeholder key,
    // and the number marked 7, as one unit. Errors are logged and raised;
    // nothing is kept then.
    void SubstituiNotaInvalida(const QString &numero, const QString &serie, const QString &codEmitente,
                               const QString &municipio, const QString &siglaUnidade, const QString &versao);
    // The placeholder key of a number: "XXXXXXXX-XXXX-XXXX-XXXX-" + number,
    // or, when another emitter's placeholder of the same number holds it,
    // the first of that followed by "-2", "-3"... that no invoice table
    // uses (the key keeps its prefix and fits the 40-character key column).
    // Throws when none fits.
    static QString ChaveInvalidaLivre(vek::db::Transacao &t, const QString &numero);
    // The checksum text of a placeholder header: 30 fixed hex digits, "-",
    // the number (never a computed checksum, which has 40 digits).
    static QString URXCRCInvalida(const QString &numero);
    // The headers' columns as their checksum reads them ("SELECT ... FROM
    // NOTA_FISCAL NF", for a WHERE to follow).
    static QString SelecaoURXCRC();

    // Appends to cdsNotaFiscal (left in insert state) a draft copied from the
    // current emitter's invoice of that number under the new key, opens the
    // old invoice's party copies and copies its items into the item working
    // set. Errors reach the caller.
    void RecuperaNota(const QString &numero, const QString &novaChave);
    // Deletes header, party copies, items and the number row of the key as
    // one unit. The number row is the invoice's own (its emitter and series,
    // whoever is current); where there is none (purged) only the invoice
    // goes. Errors are logged (nothing is deleted then).
    void ExcluiNotaCompleta(const QString &sqNotaFiscal);
    // Restore from a backup packet: a header with a number goes in under its
    // key unless its emitter already has a valid invoice of that number or
    // the key exists; its checksum is then recomputed. Errors reach the
    // caller. True.
    // The six party copies of each header by chave({key}), in the order
    // DESC_REMETENTE, REMETENTE_CPF_CNPJ, DESC_DESTINATARIO, ...
    using PartesNotas = QHash<QString, std::array<vek::db::Valor, 6>>;
    bool RestauraNotasFiscais(const LinhasPacote &linhas, const PartesNotas &partes = {});
    // From a backup's folder: the party copies' packets beside this one give
    // each header its parties' names as it goes in, so the fill that follows
    // the copies (AtualizaPartesNotas, which stays the rule) finds them right
    // instead of rewriting every header.
    bool RestauraNotasFiscais(const QString &arquivoPacote);

    // The emitter unit's fields of the current row (a new draft).
    void PreencheDadosEmitente();

    // Queries on the current emitter's invoices (false or a default on an
    // error, logged).
    bool ExisteNotaNumero(const QString &numero);             // status other than 7
    bool ExisteNotaValida(const QString &numero, const QString &sqNotaFiscal);
    bool ExisteNotaNaoRecuperavel(const QString &numero);     // 0, 3, 4, 6, 7, 8, 9
    bool ExistemNotasPendentes(int modo);                     // 2 or 3; mode 1 current emitter
    int ContaNotasEmitidas();                                 // status not 1 nor 4
    int ObtemNumeroImpressao(const QString &numero);
    void ObtemNumeroNota(const QString &sqNotaFiscal, QString &numero);
    void ObtemVersaoNota(const QString &numero, QString &versao);
    Money ObtemAliquota(int sqAliquotaBc);
    int ExigeGTA(int codGrupo);
    int ExigeLicencaAmbiental(int codGrupo);

private:
    // The working set's statement: the keys of the headers meeting the
    // condition ("AND ..." clauses, or none), in number order (read down
    // the emitter-and-number index: no sort of a taxpayer's every invoice).
    static QString sqlListaNotas(const QString &condicao);
    TdmPrincipal &dm() const;
    QString emitente() const;
    void declaraCampos(vek::dataset::ConjuntoDados *cdsStatus);
    void novoRegistro(vek::dataset::ConjuntoDados &cds);
    void rolou();
    bool existeNotaNumero(const QString &numero, const QString &codEmitente);
    // The header's values in the order of its INSERT's columns.
    QList<vek::db::Valor> valoresInsercao(const TNotaFiscal &nota, const QString &sqNotaFiscal);
    bool gravaProtocolo(const QString &protocolo, const QString &dataHora, const QString &numero, const QString &serie,
                        std::optional<int> statusArquivo);
    void insereNotaInvalida(const QString &chave, const QString &numero, const QString &serie,
                            const QString &codEmitente, const QString &municipio, const QString &siglaUnidade,
                            const QString &versao);

    TdmPrincipal *m_dm;
    std::function<void()> m_recargaConsultas;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup; // "Nota_Fiscal"
    QSet<QString> m_marcadasExportar;
};

// Makes the sequence store's range cancellation set the invoices' statuses
// through this store.
void ligaSequenciaNumerica(TdmSequenciaNumerica &sequencia, TdmNotaFiscal &notas);

// The process-wide instance (set by the program body and by test fixtures).
TdmNotaFiscal *dmNotaFiscal();
void defineDmNotaFiscal(TdmNotaFiscal *dm);
