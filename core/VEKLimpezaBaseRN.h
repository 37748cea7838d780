#pragma once
// TLimpezaBaseRN: the base clean-up of the settings window. Invoices of every
// emitter issued 90 days ago or earlier leave the database; those issued or
// cancelled and transmitted (statuses 5, 6) are first archived as their
// exchange XML and their PDF copy into today's ARQUIVADOS folders. An
// archived invoice is deleted only when both its files were written, so a
// failed write never costs an invoice. Invoices still waiting for
// transmission (2, 3) stay; the others (drafts, placeholders, test and
// office-cancelled invoices) are deleted without archive.
//
// The writers and the deletion belong to other areas; the program body fills
// them in (ArquivamentoNotas). Without a writer nothing is archived, and so
// no invoice of status 5 or 6 is deleted.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TdmPrincipal;

struct NotaLimpeza {
    QString sqNotaFiscal;
    QString numero;
    QString serie;
    QString codEmitente;
    int status = 0;
};

struct ArquivamentoNotas {
    // Write the file of the invoice into the folder; return its path ("" on
    // failure).
    std::function<QString(const NotaLimpeza &nota, const QString &pasta)> geraXML;
    std::function<QString(const NotaLimpeza &nota, const QString &pasta)> geraPDF;
    // Deletes the invoice with its parties, items and number; true when done.
    std::function<bool(const NotaLimpeza &nota)> excluiNota;
};
void DefineArquivamentoNotas(ArquivamentoNotas arquivamento);
const ArquivamentoNotas &arquivamentoNotas();

class TLimpezaBaseRN {
public:
    // Null: the process's dmPrincipal() at each call.
    explicit TLimpezaBaseRN(TdmPrincipal *dm = nullptr);

    static constexpr int kDiasRetencao = 90;

    // Invoices of every emitter issued on or before hoje - 90 days.
    QList<NotaLimpeza> NotasAntigas(const QDate &hoje);

    struct Resultado {
        QString pastaPDF;
        QString pastaXML;
        int total = 0;
        int arquivadas = 0;  // both files written
        int excluidas = 0;
        int mantidas = 0;    // waiting for transmission, or an archive missing
    };
    // Walks NotasAntigas(hoje()); `progresso` is called after each invoice
    // with the count done and the total. The first error of the store ends
    // the walk and reaches the caller; what was done before stays done.
    Resultado Executa(const std::function<void(int feitas, int total)> &progresso = {});

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
};
