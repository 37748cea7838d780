#pragma once
// TImportaXMLSequenciaNumericaRN: reads the numeric-sequence service's three
// answers (XML texts with the root "dronval") and applies them through the
// sequence and invoice stores:
//  - list answer: the current emitter is overwritten from it and one free
//    number is stored per number of the offered batch;
//  - install answer: invoices and ranges the department cancelled ex
//    officio get status 9 (an entry that cannot be applied is reported,
//    never a reason to lose the batch);
//  - cancel answer: the range the user cancelled gets status 3 (free
//    numbers only, see TdmSequenciaNumerica::CancelaFaixa).
// It runs inside the caller's unit of work; the stores join it.
//
// An answer that is not XML, lies beyond the limits of outside XML
// (platform/xmlfile/LimitesXml.h: 16 MB, 100 levels), or lacks "dronval" or
// "resultado" (or, on a refusal, "mensagem"), raises ERespostaServico before
// anything is written.
// Ranges must lie within 1..999,999,999 (nine digits keep the text order the
// claim relies on) and hold at most the configured number of numbers.
#include <QDomElement>
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class TdmSequenciaNumerica;
class TdmNotaFiscal;
class TEmitente;
class TSequenciaNumerica;

// The program's XML readers share this (empty) base.
class TImportaXML {
public:
    virtual ~TImportaXML() = default;
};

// The answer is not the XML the service's contract describes.
class ERespostaServico : public std::runtime_error {
public:
    explicit ERespostaServico(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromUtf8(what()); }
};

class TImportaXMLSequenciaNumericaRN : public TImportaXML {
public:
    static constexpr qint64 kMaiorNumero = 999999999;

    // Null stores: the process's instances at each call.
    explicit TImportaXMLSequenciaNumericaRN(qint64 limiteNumerosLote = 100000, TdmSequenciaNumerica *seq = nullptr,
                                            TdmNotaFiscal *notas = nullptr);

    // List answer. True: emitter updated, numbers stored, IdLote and
    // GuidLote the batch identifier. False: the service refused (Mensagem its
    // text) or the import failed part-way (Mensagem says why; GuidLote holds
    // the batch identifier once it was read). ERespostaServico for an answer
    // that is not the expected XML.
    bool ImportaSequenciasDisponiveis(const QString &resposta, qint64 &IdLote, QString &Mensagem, QString &GuidLote);
    // One object per number from nr_vek_inicio to nr_vek_fim (none when the
    // end is below the start); sets GuidLote.
    QList<TSequenciaNumerica> ObtemListaSequencia(const QDomElement &sequencia, const TEmitente &emitente,
                                                  QString &GuidLote);
    // The current emitter overwritten from the answer and stored.
    std::unique_ptr<TEmitente> ImportaEmitente(const QDomElement &emitente);

    // Install answer: true when "resultado" is a success. An entry of the
    // department's cancellations that cannot be applied ends the walk of its
    // list: it and the entries after it are logged and listed in
    // EntradasNaoAplicadas(), the rest stays applied and the answer still
    // counts as installed (the department holds the batch by then).
    bool ImportaInstalacao(const QString &resposta);
    void ImportaNotasCanceladas(const QDomElement &dronval);
    void ImportaSequenciasCanceladas(const QDomElement &dronval);
    // The entries of the last install answer that were not applied, each
    // named by its own texts and the reason.
    const QStringList &EntradasNaoAplicadas() const { return m_naoAplicadas; }

    // Cancel answer for Inicio..Fim (9-digit texts). Errors reach the caller.
    bool ImportaCancelamento(const QString &resposta, const QString &Inicio, const QString &Fim, QString &Mensagem);

    bool ExcluiSequenciaPorGUID(const QString &guid);
    int ObtemLotesDisponiveis(qint64 &Inicio, qint64 &Fim, qint64 &IdLote);
    bool ExistemNotasPendentes();

    // The pause after reading a list answer (default: 400 ms with events).
    void DefineEspera(std::function<void(int)> espera) { m_espera = std::move(espera); }
    // The end of the program when a rejected value leaves no emitter at all.
    void DefineEncerramento(std::function<void()> encerra) { m_encerra = std::move(encerra); }

private:
    TdmSequenciaNumerica &seq() const;
    TdmNotaFiscal &notas() const;
    void verificaFaixa(qint64 inicio, qint64 fim, bool limitaTamanho) const;

    qint64 m_limite;
    TdmSequenciaNumerica *m_seq;
    TdmNotaFiscal *m_notas;
    std::function<void(int)> m_espera;
    std::function<void()> m_encerra;
    QStringList m_naoAplicadas;
};
