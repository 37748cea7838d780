#pragma once
// TGeraXMLNotaFiscal: turns the invoice that TdmGeraXMLNotaFiscal read into
// the body of an exchange file (vek, then dae) and writes the file through
// the envelope writer; writes the pending invoices for the transmitter.
//
// Value forms of the body: texts are escaped; free texts are cleaned
// (LimpaTexto) and written as CDATA; numbers in plain decimal form ("150.5");
// dates "dd/MM/yyyy"; flags 1 for "SIM", else 0; codes as integers, with
// "0" written as an empty element where 0 means none.
#include "VEKdmGeraXMLNotaFiscal.h"
#include <QDate>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// At most this many invoices go into one transmission run.
inline constexpr int kMaximoNotasTransmissao = 200;

class TGeraXMLNotaFiscal {
public:
    // Null: the process's instance (dmGeraXMLNotaFiscal()).
    explicit TGeraXMLNotaFiscal(TdmGeraXMLNotaFiscal *dm = nullptr);

    // Writes the open invoice as one exchange file: with `paraPasta` into
    // `pasta` under the export name, otherwise into Temp (created) under the
    // transmission name. `arquivo` is the full name, or empty when nothing
    // was written (no invoice open, or an error, logged with its number).
    // `nomeNota`, when given, stands for the number in the export name.
    void GeraXMLNota(bool paraPasta, const QString &pasta, QString &arquivo, const QString &nomeNota = QString());

    // Writes the first 200 pending invoices (by number) into Temp, adding
    // each file's name to `arquivos` and to `listaAspas` (a blank, then each
    // name in double quotes and a blank). Above 200 a warning says how many
    // runs are needed. On an error (logged) the names written so far stay
    // in `arquivos` and `listaAspas` is left as it was.
    void GeraXMLPendentes(QStringList &arquivos, QString &listaAspas);

    // The invoice (number, series) each file of this object was written for.
    const QHash<QString, QPair<QString, QString>> &NotasDosArquivos() const { return m_notas; }
    // The status the invoice had when its file was written (2 issued, 3
    // cancelled): the version of the invoice the file carries.
    const QHash<QString, int> &StatusDosArquivos() const { return m_status; }
    // The invoices this object was asked to write and wrote no file for
    // (number, reason), in order; each is also logged with its number.
    const QList<QPair<QString, QString>> &NotasNaoGeradas() const { return m_naoGeradas; }
    // Called after each invoice of GeraXMLPendentes (done, total).
    void DefineProgresso(std::function<void(int, int)> progresso) { m_progresso = std::move(progresso); }

    // The body text of an invoice (vek and dae, lines joined by CR LF), as
    // of `hoje` (dataImpressao).
    static QString MontaTextoNota(const LinhaXML &nota, const QList<LinhaXML> &itens, const QDate &hoje);
    // The warning of a base with more pending invoices than one run takes.
    static QString MensagemExcessoPendentes(int quantidade);

    // Refuses (std::runtime_error) items that would make the file differ
    // from the invoice: an item whose unit has no row, an item read twice.
    static void ConfereItens(const QList<LinhaXML> &itens);

private:
    TdmGeraXMLNotaFiscal &dm() const;
    TdmGeraXMLNotaFiscal *m_dm;
    QHash<QString, QPair<QString, QString>> m_notas;
    QHash<QString, int> m_status;
    QList<QPair<QString, QString>> m_naoGeradas;
    std::function<void(int, int)> m_progresso;
};
