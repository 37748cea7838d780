#pragma once
// TFluxoEmissaoNota: the press of "Emitir" on the invoice window, from the
// gates to the printed copies. The invoice being written lives in the
// modules' working sets (dmNotaFiscal()->cdsNotaFiscal, dmItensNota()->
// cdsItens_Nota); what only the window can do (its own save, showing a page
// or a field, the red inconsistency memo, reloading its lists, closing)
// comes through TJanelaEmissaoNota. Messages go through the dialogs layer,
// printing through dmRelatorios().
//
// The order of an issue: pending items, the dataset guard (exit 99), the
// item being edited, no items, missing field or party, the window's own
// boxes (the hour), CFOP, inconsistencies,
// newer version online, no free number, the labelled values, the claim (an
// empty claim saves the draft), the claimed row's checksum checked as it
// stood before the claim and only then refreshed, status 2 and the DAE
// number, the carrier notice, the question, the store (the invoice, its
// number marked used and their checksums in one commit), the copies (as PDF
// files in the program's folder when the machine has no printer).
//
// Once the invoice is stored it is issued: nothing after the store gives its
// number back or deletes it; a printing failure is reported and the copies
// can be printed again by the reprint. Before the store, any failure gives
// back this program's own claim only (TEmissaoNotaRN::DesfazEmissao), and a
// draft saved before the issue stays a draft.
#include <QString>
#include <QStringList>
#include <functional>

struct EstadoEmissaoNota;
class TImpressaoSemImpressora;
class Money;
namespace vek::dataset { class ConjuntoDados; }

// What the issue needs from the invoice window.
class TJanelaEmissaoNota {
public:
    virtual ~TJanelaEmissaoNota() = default;
    // SQNotaAtual, NumeroNotaAtual / SerieNotaAtual, ItensConfirmados,
    // EdicaoEmAndamento and the three parties.
    virtual EstadoEmissaoNota &Estado() = 0;
    // sBtnConfirmaItensNotaClick.
    virtual void ConfirmaItens() = 0;
    // dbrgrpDESTI_IND_COOP1Click: the reimbursement answer's effects.
    virtual void AtualizaRessarcimento() {}
    // Shows where the missing thing is: the page "3", "4" or "6" of a
    // missing party, or the page and control of a missing field.
    virtual void MostraCampoFaltante(const QString &campo) = 0;
    // What the window holds outside the datasets and checks itself (the
    // "Hora Saída" box): false, with its message shown, when it is not
    // valid. Asked before anything is saved or claimed.
    virtual bool DadosJanelaValidos() { return true; }
    // mmoInconsistencias (an empty list clears it).
    virtual void MostraInconsistencias(const QStringList &linhas) = 0;
    // GravaNota: stores the invoice as the datasets hold it; true on success.
    // ENotaAlterada (a draft changed at another terminal) may leave it when
    // the window does not tell the user itself: the issue then tells them.
    virtual bool GravaNota() = 0;
    // The top bar's save action (GravaNota, LiberaCamposObrigatorios).
    virtual void AcaoGravar() = 0;
    virtual void LiberaCamposObrigatorios() {}
    virtual void AbreTabelas() {}
    virtual void ReabreListas() {}
    virtual void HabilitaRecuperacao() {}
    virtual void FechaJanela() {}
    virtual void HabilitaEmitir(bool /*habilitado*/) {}
    virtual void CursorEspera(bool /*espera*/) {}
    // Focus to the top button bar so pending edits post.
    virtual void FocaBarraBotoes() {}
    virtual void ProcessaMensagens();
    // The status popup, shown for `ms` and hidden.
    virtual void MostraStatus(const QString & /*texto*/, int /*ms*/) {}
};

class TFluxoEmissaoNota {
public:
    enum class Resultado {
        Interrompida,     // nothing stored (pending items, no items, missing field, bad hour, inconsistencies)
        ApenasSalva,      // saved as a draft (newer version, no free number, violated number row)
        Emitida,          // stored as issued, not printed (answer No, or no printer)
        EmitidaImpressa,  // issued and every copy printed
        EmitidaEmArquivo, // issued; no printer, so every copy written as a PDF file (folder named to the user)
        FalhaImpressao,   // issued and stored, some copy not printed
        NaoEmitida,       // the store failed; the number went back
        Erro,             // an error before the store (the claim's own failure included); the number went back
        Encerrada,        // the dataset guard ended the program
    };

    // Texts of the issue.
    static const QString kAvisoTransportador;
    static const QString kPendenciasItens;
    static const QString kEmitidaImpressa;   // "VEK Emitida e impressa com sucesso."
    static const QString kEmitida;           // "VEK Emitida com sucesso."
    static const QString kPerguntaImpressao;
    static const QString kBaseViolada;
    static const QString kSemSequencia;
    // The claim failed for another reason than an empty sequence (%1: what
    // failed): nothing is claimed nor saved.
    static const QString kFalhaReserva;

    explicit TFluxoEmissaoNota(TJanelaEmissaoNota &janela);

    // True when a newer program is known online (the issue then saves only).
    // Default: TBuscaVersaoSistema::VerificaVersaoSistema.
    void DefineVersaoMaisNova(std::function<bool()> versaoMaisNova) { m_versaoMaisNova = std::move(versaoMaisNova); }
    // How the program ends at once (default std::exit).
    void DefineEncerramento(std::function<void(int codigo)> encerra) { m_encerra = std::move(encerra); }

    // sBtnEmitirNotaClick.
    Resultado Emite();

    // ---- pieces, also for tests

    // The labelled values appended at issue, in their order, for the values
    // above 0: label + "R$: " + "#,##0.00" + " | ".
    static QString BlocoValores(const vek::dataset::ConjuntoDados &nota);
    // The user's text with what an earlier issue attempt added taken out
    // (the labelled values and the carrier notice), so the block is
    // replaced, never appended twice.
    static QString SemAcrescimosEmissao(const QString &texto);
    // The carrier notice rule: trimmed text; a last ! , . ; ? removed, any
    // other last character followed by "."; the notice in front unless the
    // text has it.
    static QString ComAvisoTransportador(const QString &texto);
    // The whole additional-data text an issue stores.
    static QString DadosAdicionaisEmissao(const QString &textoAtual, const QString &bloco, bool avisoTransportador);
    // The DAE is due when the ICMS on freight plus the ICMS to pay, rounded
    // to cents, is above 0.
    static bool GeraDAE(const Money &icmsFrete, const Money &icmsRecolher);

private:
    Resultado emite();
    Resultado emiteBloco();
    Resultado apenasSalva(const QString &mensagemDepois);
    Resultado grava(bool imprimir);
    bool imprime(const QString &numero, const QString &serie, QString &erro, TImpressaoSemImpressora *arquivo);
    void desfaz(const QString &motivo);

    TJanelaEmissaoNota &m_janela;
    std::function<bool()> m_versaoMaisNova;
    std::function<void(int)> m_encerra;
    // State of one press.
    bool m_emitida = false;
    bool m_reservado = false;
    bool m_gravada = false;
    bool m_eraRascunhoSalvo = false;
    QString m_numero, m_serie, m_sq;
};
