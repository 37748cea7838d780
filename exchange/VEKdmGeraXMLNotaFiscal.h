#pragma once
// TdmGeraXMLNotaFiscal: reads one stored invoice for its exchange file (the
// header with its emitter, requester type, nature of operation and the three
// party copies under the prefixes REM_, DEST_ and TRANSP_; the items with
// their unit codes) and lists the invoices waiting for transmission.
//
// The rows are kept as column name -> value until the next AbreNotaFiscal.
// An invoice whose party copies, requester type or nature of operation have
// no matching row reads as no row (and so gets no file); MotivoSemNota()
// says which row is missing. Items are read whole, also one whose unit has
// no row (its COD_UND_MEDIDA is null).
#include "platform/db/Valor.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class TdmPrincipal;
namespace vek::db { class Consulta; class Transacao; }

using LinhaXML = QHash<QString, vek::db::Valor>;

class TdmGeraXMLNotaFiscal {
public:
    explicit TdmGeraXMLNotaFiscal(TdmPrincipal *dm = nullptr);
    ~TdmGeraXMLNotaFiscal();
    TdmGeraXMLNotaFiscal(const TdmGeraXMLNotaFiscal &) = delete;
    TdmGeraXMLNotaFiscal &operator=(const TdmGeraXMLNotaFiscal &) = delete;

    // Reads the current emitter's invoice of that number and its items.
    // Database errors reach the caller.
    void AbreNotaFiscal(const QString &numeroNota);
    // Reads the invoice of that key (SQ_NOTA_FISCAL), whoever its emitter,
    // and its items: the one invoice, also where another of the same
    // emitter, number or series exists. Database errors reach the caller.
    void AbreNotaFiscalChave(const QString &sqNotaFiscal);
    // The invoice read (empty when there was no row) and its items in item order.
    const LinhaXML &NotaFiscal() const { return m_nota; }
    const QList<LinhaXML> &ItensNota() const { return m_itens; }
    bool TemNota() const { return !m_nota.isEmpty(); }
    // When the last AbreNotaFiscal read no row: why (the invoice is not
    // there, or which of its joined rows is missing); empty otherwise.
    const QString &MotivoSemNota() const { return m_motivoSemNota; }
    // The number the last AbreNotaFiscal asked for (of AbreNotaFiscalChave:
    // the invoice's number, or the key when it read no row).
    const QString &NumeroPedido() const { return m_numeroPedido; }

    // NUMERO_NOTA of the current emitter's invoices in status 2 or 3, in
    // number order. Database errors reach the caller.
    QStringList ObtemNotasPendentes();

    // While a batch is open, AbreNotaFiscal reads through two statements
    // prepared once, in one read transaction of its own (a run of 200
    // invoices would otherwise prepare 400 statements).
    class Lote {
    public:
        explicit Lote(TdmGeraXMLNotaFiscal &dm);
        ~Lote();
        Lote(const Lote &) = delete;
        Lote &operator=(const Lote &) = delete;

    private:
        TdmGeraXMLNotaFiscal &m_dm;
    };

private:
    TdmPrincipal &dm() const;
    // One read outside a batch: the invoice, else why not, else its items.
    void le(const QString &sqlNota, const QString &sqlMotivo, const QList<QPair<QString, QString>> &filtro);
    TdmPrincipal *m_dm;
    std::unique_ptr<vek::db::Transacao> m_loteTransacao;
    std::unique_ptr<vek::db::Consulta> m_loteNota, m_loteItens;
    LinhaXML m_nota;
    QList<LinhaXML> m_itens;
    QString m_motivoSemNota;
    QString m_numeroPedido;
};

// The process-wide instance (set by the program body and by test fixtures).
TdmGeraXMLNotaFiscal *dmGeraXMLNotaFiscal();
void defineDmGeraXMLNotaFiscal(TdmGeraXMLNotaFiscal *dm);
