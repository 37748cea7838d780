#pragma once
// TLimpezaBaseRN: the base clean-up of the settings window. Invoices of every
// emitter issued 90 days ago or earlier leave the database; those issued or
// cancelled and transmitted (statuses 5, 6) are first archived as their
// exchange XML and their PDF copy into today's ARQUIVADOS folders. An
// archived invoice is deleted only when both its files were written in this
// run for it (each writer reads the invoice by its key; a file that was
// already there, or that another invoice of the run got, does not count),
// so a failed write never costs an invoice. Invoices still waiting for
// transmission (2, 3) stay; the others (drafts, placeholders, test and
// office-cancelled invoices) are deleted without archive.
//
// The writers and the deletion belong to other areas; the program body fills
// them in (ArquivamentoNotas). Without a writer nothing is archived, and so
// no invoice of status 5 or 6 is deleted.
#include <QDate>
#include <QList>
#include <QMap>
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
    // The invoice's part of its archive names ("VEK_<part>.pdf",
    // "VEK<part>_<moment>.xml"): the number when no other invoice archived
    // this run shares it and no file of today's folders carries it, else
    // number, emitter code and series joined by "_" (and "_2", "_3"... should
    // that be taken too). Set by the clean-up before the writers run.
    QString nomeArquivo;
};

struct ArquivamentoNotas {
    // Write the file of the invoice (read by its key, sqNotaFiscal) into the
    // folder under its nomeArquivo; return its path ("" on failure).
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
        // Transmitted invoices kept because their files could not be
        // written, by reason (a folder named in a reason exists).
        int semArquivo = 0;
        QMap<QString, int> motivos;
    };
    // Walks NotasAntigas(hoje()); `progresso` is called after each invoice
    // with the count done and the total. The first error of the store ends
    // the walk and reaches the caller; what was done before stays done.
    Resultado Executa(const std::function<void(int feitas, int total)> &progresso = {});

    // The message at the end of a run: "LIMPEZA DE BASE CONCLUÍDA COM
    // SUCESSO", or, when transmitted invoices were kept because their files
    // could not be written, how many and why.
    static QString MensagemConclusao(const Resultado &r);

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
};
