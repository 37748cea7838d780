#pragma once
// TInclusaoNotaRN: whether a new invoice may be started for an emitter, and
// the warnings the user sees on the way. An emitter whose numbers were
// never installed from the service, or a register without senders /
// recipients or without carriers, refuses the include; no free number and a
// batch 70 % used only warn (the invoice can still be written and saved).
//
// It holds no state and reads the database through TValidaEmissaoNota and
// one statement of its own; the window shows the messages.
#include <QString>
#include <QStringList>

class TdmPrincipal;

class TInclusaoNotaRN {
public:
    static inline const QString kMensagemSemSequenciaInstalada = QStringLiteral(
        "Não é possível emitir nenhuma Nota Fiscal, pois o emitente selecionado ainda não possui sequência "
        "numérica instalada.");
    static inline const QString kMensagemSemNumeroLivre = QStringLiteral("Não existe sequência númérica para este emitente.");
    static inline const QString kMensagemSetentaPorCento =
        QStringLiteral("Favor transmitir, arquivo já possui 70% da sequência numérica EMITIDA.");
    static inline const QString kMensagemSemPartes = QStringLiteral(
        "Não existem Remetentes/Destinatários OU Transportadores cadastrados para este emitente. Favor realizar "
        "os cadastros antes de emitir uma nota fiscal.");

    struct Avaliacao {
        bool permitida = false;
        QStringList avisos; // warnings, in order, shown before going on (or before the refusal)
        QString erro;       // the refusal shown as an error (empty: none, or a warning refused)
    };

    // Null: the process's main data module at each use.
    explicit TInclusaoNotaRN(TdmPrincipal *dm = nullptr);

    // The gates in their order for the emitter: installed numbers (refused
    // with a warning), free number (warning), 70 % batch (warning),
    // registered parties (refused with an error). An unknown emitter counts
    // as one without installed numbers. Database errors reach the caller.
    Avaliacao Avalia(const QString &codEmitente);
    // ATUALIZADO_ONLINE of the emitter (null: 0); -1 when there is no such emitter.
    int AtualizadoOnline(const QString &codEmitente);

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
};
