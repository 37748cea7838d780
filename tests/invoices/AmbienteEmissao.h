#pragma once
// The issue on a real database: the invoice stores of AmbienteNotas, the
// report module printing to PDF files (ImpressoraArquivo), and a stand-in
// for the invoice window (JanelaTeste.h).
#include "AmbienteNotas.h"
#include "JanelaTeste.h"
#include "core/URXRegistroConjunto.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/FluxoEmissaoNota.h"
#include "invoices/VEKDataModuleRelatorios.h"
#include "invoices/VEKEmissaoNotaRN.h"
#include "invoices/VEKdmRequerente.h"
#include "platform/report/Relatorio.h"
#include "registers/VEKModulosTabelas.h"
#include <QPrinter>
#include <QTemporaryDir>

namespace testes {

// A printer that is there but never prints.
struct ImpressoraQuebrada : vek::report::SeletorImpressora {
    bool existeImpressora() const override { return true; }
    std::unique_ptr<QPrinter> impressora(const QString &) override { return nullptr; }
};

// A machine without a printer.
struct SemImpressora : vek::report::SeletorImpressora {
    bool existeImpressora() const override { return false; }
    std::unique_ptr<QPrinter> impressora(const QString &) override { return nullptr; }
};

struct AmbienteEmissao : AmbienteNotas {
    TModulosTabelas tabelas{&dm};
    TdmRequerente requerente{&dm};
    TdmRelatorios relatorios{&dm};
    QTemporaryDir pastaImpressao;
    vek::report::ImpressoraArquivo impressora{pastaImpressao.path()};

    AmbienteEmissao()
    {
        defineDmRequerente(&requerente);
        defineDmRelatorios(&relatorios);
        relatorios.DefineSeletorImpressora(&impressora);
    }
    ~AmbienteEmissao()
    {
        defineDmRelatorios(nullptr);
        defineDmRequerente(nullptr);
    }

    // Free numbers primeiro..ultimo of the emitter with their checksums, as
    // the reception stores them.
    void numerosLivres(int primeiro, int ultimo)
    {
        d->numeros({.codEmitente = emi, .primeiro = primeiro, .ultimo = ultimo});
        seq.AtualizaDataNumerosLivres();
    }
    qint64 statusNumero(const QString &numero)
    {
        return valor("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N",
                     {{"E", emi}, {"N", numero}})
            .inteiro();
    }
};

} // namespace testes
