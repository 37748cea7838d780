#pragma once
// TEmissaoNotaRN: the issue rules. The invoice window reaches the invoice,
// item, sequence and whole-invoice stores for saving and issuing only
// through this class. It builds the invoice object from the window's
// datasets, names the first missing field, lists the inconsistencies that
// block an issue, stores an invoice and gives its number back when that
// fails, undoes a failed issue, narrows the operation codes (CFOP) to the
// window's choices, copies an old invoice into a new draft and forwards the
// rest to the stores.
//
// It holds no state: the window creates one per use. The stores are the
// process-wide instances (dmNotaFiscal(), dmItensNota(), ...); the clock is
// the program's (vek::agora / vek::hoje).
//
// The issue, in order: ObtemCampoObrigatorio, ListaInconsistencias,
// QtdeNumerosDisponiveis, ObtemProximoNumero, ObtemSerie, the sequence row's
// checksum refresh and check (TdmSequenciaNumerica), MontaNotaFiscal,
// GravaNotaFiscal; on any failure after the claim, DesfazEmissao.
#include "registers/VEKdmCFOP.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TdmPrincipal;
class TNotaFiscal;
class TRemetDestinTransp;
namespace vek::dataset { class ConjuntoDados; }

class TEmissaoNotaRN {
public:
    // Answers of ObtemCampoObrigatorio for a missing party: the page of the
    // window's tab to show.
    static inline const QString kFaltaRemetente = QStringLiteral("3");
    static inline const QString kFaltaDestinatario = QStringLiteral("4");
    static inline const QString kFaltaTransportador = QStringLiteral("6");

    // The lines of the inconsistency list, in their fixed order.
    static const QStringList &LinhasInconsistencia();

    // Null: the process's main data module (dmPrincipal()) at each use.
    explicit TEmissaoNotaRN(TdmPrincipal *dm = nullptr);

    // ---- operation codes

    // Reloads the CFOP list (dmCFOP()->cdsCFOP) for the current invoice row's
    // requester type (DESC_TIPO_REQUERENTE, looked up in
    // dmRequerente()->cdsTipo_Requerente), nature of operation (NATUREZA_OPER
    // in dmTipoNaturezaOperacao()->cdsTipo_Natureza_Operacao) and invoice
    // type (TIPO_NOTA). A choice not made (or not found) empties the list.
    void FiltraCFOP();
    // "ENTRADA" 2, "SAÍDA" 1, anything else 0 (upper-cased first).
    static int CodigoTipoNota(const QString &tipoNota);
    // The filter the list follows: circulation 1 (internal), the invoice
    // type's code, the requester and the nature.
    static TFiltroCFOP MontaFiltroCFOP(const QString &tipoNota, int tipoRequerente, std::optional<int> natureza);

    // ---- issue gates

    // The first thing missing for an issue, into `campo`: the name of the
    // first required field of cdsNotaFiscal left empty (its warning shown,
    // TValidaEmissaoNota::VerificaCamposObrigatorios, after
    // AjustaCamposObrigatorios); else kFaltaRemetente or kFaltaDestinatario
    // for a party without a name; else kFaltaTransportador when the
    // transport needs a carrier and has none: a hired one ("DE TERCEIROS")
    // unless not yet hired ("NÃO"), own transport ("PRÓPRIO", "PRÓPRIO /
    // OUTROS") between two municipalities; else empty. Driven animals
    // ("TANGIDO") release the carrier copy's required marks. Errors are
    // logged and leave the answer found so far.
    void ObtemCampoObrigatorio(const TNotaFiscal &nota, QString &campo);
    // The "ERRO :..." lines of the invoice, each followed by an empty line,
    // in their fixed order; empty when it may be issued. Dates are compared
    // with today at midnight.
    QStringList ListaInconsistencias(const TNotaFiscal &nota);

    // ---- storing and undoing

    // Stores the invoice under the key: inserted when cdsNotaFiscal is
    // inserting, rewritten when it is editing (TdmEmissaoNota, one unit);
    // the header then takes its parties' names. On success the items get
    // the invoice's number and series, a number is marked used (2) and the
    // checksums of header, items and number row are written, all in one
    // commit with the invoice itself. On
    // failure (or with the dataset in neither state) the number this program
    // claimed is given back (free again; a number it did not claim is left
    // alone), the line "FALHA AO INSERIR NOTA. SEQUÊNCIA NUMÉRICA RESTAURADA"
    // is logged and the result is false; what was stored before stays as it
    // was (the store takes back all of its own work). A draft being
    // rewritten that is no longer the draft this terminal read (issued,
    // deleted or saved at another terminal since) stores nothing, gives the
    // claim back and raises ENotaAlterada.
    bool GravaNotaFiscal(const QString &sqNotaFiscal, TNotaFiscal &nota);
    // Undoes an issue that failed after its number was claimed: the number
    // goes back to free when it is still this program's claim (its
    // reservation, or used by the invoice it stored). The invoice of the key:
    // when it was a saved draft before the issue began (`eraRascunhoSalvo`)
    // or is still one (status 4), it stays, back in status 4 without number
    // or series; otherwise its header, items and party copies are deleted.
    // Either only while the invoice is a draft or in status 2 on that
    // number: one another terminal issued, cancelled or deleted meanwhile is
    // left as it is. A log line names the number, series and key. Errors
    // reach the caller.
    void DesfazEmissao(const QString &numero, const QString &serie, const QString &sqNotaFiscal,
                       bool eraRascunhoSalvo);

    // ---- recovery

    // Copies the current emitter's invoice of that number into a new draft
    // under the key (TdmNotaFiscal::RecuperaNota), after releasing the
    // required marks of the five working sets. False when no such invoice
    // exists, or on an error (logged).
    bool RecuperaNotaFiscal(const QString &numero, const QString &novaChave);
    // The invoice of that number was stored by a version before 1.03.00,
    // compared part by part ("1.10.00" is newer than "1.9.00"). A version
    // that is empty or not made of numbers raises std::invalid_argument.
    bool VersaoAnterior(const QString &numero);
    // -1, 0 or 1 as version `a` is older, the same as or newer than `b`
    // (missing parts count as 0). Throws std::invalid_argument for a part
    // that is not a whole number.
    static int ComparaVersoes(const QString &a, const QString &b);

    // ---- required marks

    // Every field becomes required exactly when its tag is above 0, but
    // number, series and the parties' copies in the header (checked as
    // parties instead, and filled only at issue), which never are. Errors
    // are logged.
    void AjustaCamposObrigatorios(vek::dataset::ConjuntoDados &cds);
    // Fields whose tag is 0 become not required; the others keep their mark.
    void LiberaCamposObrigatorios(vek::dataset::ConjuntoDados &cds);

    // ---- drafts and documents

    // On the row being inserted into cdsNotaFiscal: the key, status 4 and the
    // current emitter. Errors are logged.
    void IniciaNovaNota(const QString &sqNotaFiscal);
    // Deletes the current invoice row with its items and party copies when it
    // is a draft (status 4); false otherwise. When the stored invoice is no
    // longer that draft (another terminal issued or deleted it), nothing is
    // deleted and ENotaAlterada is raised.
    bool ExcluiNotaSalva();
    // Some item of the working set belongs to a product group that needs an
    // animal transit document (GTA) / an environmental licence.
    bool ItensExigemGTA();
    bool ItensExigemLicencaAmbiental();

    // ---- forwarders to the stores

    void ObtemProximoNumero(QString &numero);                      // TdmSequenciaNumerica::ReservaProximoNumero
    void ObtemSerie(const QString &numero, QString &serie);         // TdmSequenciaNumerica::ObtemSerieNumero
    int QtdeNumerosDisponiveis();                                   // free numbers of the current emitter
    std::unique_ptr<TNotaFiscal> MontaNotaFiscal(TRemetDestinTransp *remetente, TRemetDestinTransp *destinatario,
                                                 TRemetDestinTransp *transportador);
    void PreencheDadosEmitente();
    void AtualizaNumeroItens(const QString &sqNotaFiscal, const QString &numero, const QString &serie);
    void PreparaNovoItem(const QString &sqNotaFiscal);
    bool ItemIncompleto();
    // The three party copies of the key (mode 1) and its items (mode 2).
    // Errors are logged.
    void FiltraPartesItens(const QString &sqNotaFiscal);
    bool NotaCompleta(const QString &numero, const QString &serie);
    // Checksums of the issue: the claimed number's sequence row is refreshed
    // and verified before the invoice is stored; the stored invoice's header
    // and items are refreshed after.
    void GravaURXCRCSequencia(const QString &numero, const QString &serie);
    bool VerificaURXCRCSequencia(const QString &numero, const QString &serie);
    // The claimed number's row as it stood before the claim
    // (TdmSequenciaNumerica::VerificaURXCRCNumeroReservado).
    bool VerificaURXCRCNumeroReservado(const QString &numero, const QString &serie);
    void GravaURXCRCNota(const QString &numero, const QString &serie);
    bool ExisteNotaNumero(const QString &numero);
    bool NotaNaoRecuperavel(const QString &numero);
    bool ExistemNotasEmitidas();
    // The current invoice row is a draft (status 4).
    bool NotaApenasSalva();

private:
    TdmPrincipal &dm() const;
    // Some item's group needs the GTA (or the licence).
    bool itensExigem(bool gta);
    TdmPrincipal *m_dm;
};
