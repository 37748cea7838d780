#pragma once
// TImpressaoSemImpressora: on a machine with no printer, what the issue and
// the reprints would have printed (the invoice's copies, the DAE) is written
// as PDF files into the program's folder of the day for loose PDF files
// (<program folder>/ARQUIVOS_DIVERSOS/PDF/yyyyMMdd), so the taxpayer still
// gets the fiscal copies; the user is told where they are and may open the
// folder. With a printer nothing changes: the copies go to it.
//
//   TImpressaoSemImpressora arquivo(*dmRelatorios());
//   arquivo.ProximaVia(numero, "1a_VIA");
//   r.ExecutaRelatorio("rptNotaFiscal");
//   ...
//   if (arquivo.EmArquivo()) arquivo.InformaArquivos(QString());
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TdmRelatorios;
namespace vek::report {
class ImpressoraPasta;
class SeletorImpressora;
}

class TImpressaoSemImpressora {
public:
    // Installs the folder as the report module's printer when the system has
    // none; the destructor puts the module's printer back as it was.
    explicit TImpressaoSemImpressora(TdmRelatorios &relatorios);
    ~TImpressaoSemImpressora();
    TImpressaoSemImpressora(const TImpressaoSemImpressora &) = delete;
    TImpressaoSemImpressora &operator=(const TImpressaoSemImpressora &) = delete;

    // True when the copies go to PDF files.
    bool EmArquivo() const { return m_pasta != nullptr; }
    // The name of the next copy's file: "VEK_<number>_<copy>.pdf".
    void ProximaVia(const QString &numero, const QString &via);
    QString Pasta() const;
    QStringList Arquivos() const;
    // The message naming the folder and the files written, after `inicio`
    // (a first line, may be empty); "Sim" opens the folder.
    void InformaArquivos(const QString &inicio) const;

    static QString NomeArquivo(const QString &numero, const QString &via);
    static const QString kSemImpressora; // "Nenhuma impressora configurada."

private:
    TdmRelatorios &m_relatorios;
    vek::report::SeletorImpressora *m_anterior = nullptr;
    std::unique_ptr<vek::report::ImpressoraPasta> m_pasta;
};

// How a folder is opened for the user (the desktop's file manager unless a
// test installs another); false when it could not be. Empty restores the
// default.
void defineAbridorPasta(std::function<bool(const QString &pasta)> abre);
bool abrePasta(const QString &pasta);
