#pragma once
// TReimpressaoNota: what the invoice window does with invoices already
// stored: reprinting an issued invoice (its items' checksums verified first)
// and its DAE, the preview of consult mode, cancelling an issued invoice
// within the day rule, and the checks and copy of recovering a stored
// invoice as a new draft. Every answer to the user goes through the dialogs
// layer; the window reloads its own lists afterwards.
//
// Invoices are always the current emitter's; printing goes through
// dmRelatorios().
#include <QDate>
#include <QString>

class TdmPrincipal;

class TReimpressaoNota {
public:
    enum class Resultado {
        Impressa,       // every copy produced
        Recusada,       // not issued nor transmitted (or no number)
        EmArquivo,      // no printer: every copy written as a PDF file (folder named to the user)
        Violada,        // an item checksum failed, or the invoice has no item
        SemDAE,         // the invoice generated no DAE
        FalhaImpressao, // some copy was not produced (reported)
        Alterada,       // changed at another terminal since it was read (reported)
    };
    enum class Cancelamento {
        Cancelada,
        ForaDoPrazo,
        JaCancelada,
        NaoEmitida,
        Transmitida,
        Desistiu,       // answered No
        SemResposta,    // a status with no answer (7, 8, 9...)
        Falha,          // not found, or an error (logged)
        Alterada,       // changed at another terminal since it was read (reported)
    };
    enum class Recuperacao { Permitida, NumeroVazio, StatusNaoRecuperavel, Inexistente, VersaoAnterior };

    // Null: the process's main data module (dmPrincipal()) at each use.
    explicit TReimpressaoNota(TdmPrincipal *dm = nullptr);

    // sBtnReimprimirNFClick: copies 1 and 2 (no DAE), the print counter up
    // by one and the header's checksum refreshed with it.
    Resultado ReimprimeNota(const QString &numero, const QString &serie);
    // sBtnReimprimirDAEClick: the DAE alone; the print counter stays.
    Resultado ReimprimeDAE(const QString &numero, const QString &serie);
    // sBtnConsultaNotaFiscalClick: the preview (not a fiscal document). True
    // when it was shown.
    bool ConsultaNota(const QString &numero, const QString &serie);
    // sBtnCancelarNotaEmitidaClick: status 2 becomes 3 within the day rule,
    // after the user's confirmation; the header's checksum follows.
    Cancelamento CancelaNota(const QString &numero, const QString &serie);
    // A note issued on `emissao` may be cancelled until the end of the next
    // day.
    static bool DentroDoPrazoCancelamento(const QDate &emissao, const QDate &hoje);

    // The number typed in the recover box as nine digits: the mask's dots
    // and blanks go, and a shorter number is completed with zeros on the
    // left ("123" is 000000123). Empty when no digit was typed.
    static QString NumeroRecuperacao(const QString &digitado);
    // btnRecuperarNotaClick's checks, each refusal with its warning.
    Recuperacao VerificaRecuperacao(const QString &numero);
    // RecuperaNota: the current emitter's invoice of that number copied into
    // the working sets as a new draft under `novaChave`: status 4, no number,
    // series, DAE number or additional data; issue and exit dates today.
    // False (with the error shown) when it cannot be found.
    bool RecuperaNota(const QString &numero, const QString &novaChave);

    // Every item row of the current emitter's invoice has a valid checksum
    // (and there is at least one). The first failing row is logged.
    bool ItensIntegros(const QString &numero, const QString &serie);

private:
    struct Nota {
        bool existe = false;
        QString sq;
        int status = 0;
        QDate emissao;
    };
    Nota leNota(const QString &numero, const QString &serie);
    // The status and printer checks shared by both reprints.
    bool podeReimprimir(const Nota &nota, const QString &numero, Resultado &r);
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
};
