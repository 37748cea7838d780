#pragma once
// TdmRelatorios: the printed invoice ("rptNotaFiscal") in its copies, its
// preview and its PDF archive copy, and the DAE slip ("rptDAE") with its bank
// collection bar code.
//
// Callers load one invoice of the current emitter, say which copy they want
// and run a report:
//
//   TdmRelatorios &r = *dmRelatorios();
//   r.CarregaNotaImpressao(numero, serie);
//   r.DefineDestino(TdmRelatorios::Destino::Impressora);
//   r.TipoVia = 1;
//   if (!r.ExecutaRelatorio("rptNotaFiscal")) ... r.UltimoErro()
//
// TipoVia: -1 PDF archive copy (written to PastaArquivoPDF as
// "VEK_<number>.pdf", or "VEK_<NomeNotaPDF>.pdf", whatever the
// destination), 0 preview, 1..3 printed
// copies. Every run starts from empty parameters, so nothing carries over
// from an earlier run.
//
// A run that cannot produce every page (no printer, a page whose codes
// cannot be computed, a device error) returns false, logs the reason and
// leaves it in UltimoErro(); nothing is half printed because every page's
// values are worked out before the first page is drawn.
//
// Printers come from an injectable SeletorImpressora (the system's default
// printer unless told otherwise); the preview is a window, which the ui
// library installs with DefineVisualizador.
#include "core/Money.h"
#include "platform/dataset/ConjuntoDados.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class TdmPrincipal;
namespace vek::report {
class Relatorio;
class SeletorImpressora;
}

class TdmRelatorios {
public:
    using Parametros = QMap<QString, QString>;
    enum class Destino { Impressora, Visualizacao };
    // Shows a report in a preview window; false (with the reason) when it
    // could not.
    using Visualizador = std::function<bool(vek::report::Relatorio &relatorio, QString *erro)>;

    explicit TdmRelatorios(TdmPrincipal *dm = nullptr);
    ~TdmRelatorios();
    TdmRelatorios(const TdmRelatorios &) = delete;
    TdmRelatorios &operator=(const TdmRelatorios &) = delete;

    // One row: the invoice with its emitter, party copies and status.
    vek::dataset::ConjuntoDados cdsNotaFiscal;
    // Its items in order, with group and ICMS rate.
    vek::dataset::ConjuntoDados cdsItensNotaFiscal;

    int TipoVia = 0;
    QString PastaArquivoPDF;
    // Stands for the number in the PDF archive copy's name when not empty.
    QString NomeNotaPDF;
    // The items of the loaded invoice: 20 to a page.
    int QuantidadeItens() const { return cdsItensNotaFiscal.quantidade(); }

    // Loads the current emitter's invoice of that number and series with its
    // items. False (logged) when it cannot be read or does not exist.
    bool CarregaNotaImpressao(const QString &numero, const QString &serie);
    // Loads the invoice of that key (SQ_NOTA_FISCAL), whoever its emitter.
    bool CarregaNotaImpressaoChave(const QString &sqNotaFiscal);

    void DefineDestino(Destino destino) { m_destino = destino; }
    Destino DestinoAtual() const { return m_destino; }
    // Not owned; null goes back to the system's default printer.
    void DefineSeletorImpressora(vek::report::SeletorImpressora *seletor);
    vek::report::SeletorImpressora &SeletorImpressora() const;
    void DefineVisualizador(Visualizador visualizador) { m_visualizador = std::move(visualizador); }
    // Called with "Gerando Página n" as each page's values are worked out,
    // "Imprimindo página n" as each is printed, and an empty text when the
    // run is over.
    void DefineStatus(std::function<void(const QString &)> status) { m_status = std::move(status); }
    const std::function<void(const QString &)> &Status() const { return m_status; }

    // Runs "rptNotaFiscal" or "rptDAE". True when every page was produced.
    bool ExecutaRelatorio(const QString &relatorio);
    QString UltimoErro() const { return m_ultimoErro; }
    // The PDF archive copy written by the last run of TipoVia -1.
    QString ArquivoPDF() const { return m_arquivoPdf; }
    // The parameters of each page of the last run (one page for the DAE).
    const QList<Parametros> &ParametrosPaginas() const { return m_paginas; }

    // The 44-digit collection code of the loaded invoice for a DAE number;
    // sets the typed line (CAMPO_14) of the DAE parameters. Empty when no
    // code can be made (the typed line is then left as it was).
    QString GeraCodigoBarrasDAE(const QString &numeroDae);
    // The control code of the loaded invoice (throws when its sender
    // document, number or time is not numeric).
    QString GeraCodigoControle();

    QString RetornaEnderecoRemetente() const { return endereco(QStringLiteral("REM_")); }
    QString RetornaEnderecoDestinatario() const { return endereco(QStringLiteral("DEST_")); }
    QString RetornaEnderecoTransportador() const { return endereco(QStringLiteral("TRANSP_")); }
    QString RetornaBairroDistritoRemetente() const { return bairroDistrito(QStringLiteral("REM_")); }
    QString RetornaBairroDistritoDestinatario() const { return bairroDistrito(QStringLiteral("DEST_")); }
    QString RetornaBairroDistritoTransportador() const { return bairroDistrito(QStringLiteral("TRANSP_")); }
    QString RetornaDadosAdicionais() const;
    static QString FormataValorImpressao(const Money &valor);

    // Document information of the PDF copies.
    static const QString kTituloPdf;   // "Visualização Nota Fiscal"
    static const QString kCriadorPdf;  // "URXQK"
    static const QString kProdutorPdf; // "VEKOFFLINE"
    static const QString kAutorPdf;    // the department

private:
    TdmPrincipal &dm() const;
    QString texto(const QString &campo) const;
    Money valor(const QString &campo) const;
    QString endereco(const QString &prefixo) const;
    QString bairroDistrito(const QString &prefixo) const;
    Parametros parametrosNota(int pagina, int total);
    Parametros parametrosDAE();
    bool executaNotaFiscal();
    bool carrega(const QString &filtro, const QList<QPair<QString, QString>> &parametros, const QString &descricao);
    bool executaDAE();
    bool envia(vek::report::Relatorio &relatorio);
    bool falha(const QString &guid, const QString &mensagem);

    TdmPrincipal *m_dm;
    Destino m_destino = Destino::Impressora;
    vek::report::SeletorImpressora *m_seletor = nullptr;
    std::unique_ptr<vek::report::SeletorImpressora> m_impressoraPadrao;
    Visualizador m_visualizador;
    std::function<void(const QString &)> m_status;
    QString m_ultimoErro;
    QString m_arquivoPdf;
    QList<Parametros> m_paginas;
    Parametros m_parametrosDAE;
};

// The process-wide instance (set by the program body and by test fixtures).
TdmRelatorios *dmRelatorios();
void defineDmRelatorios(TdmRelatorios *dm);
