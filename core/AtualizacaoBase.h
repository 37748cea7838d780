#pragma once
// The upgrade run: takes a database of any version of the chain, step by
// step, to the program's version (the steps are TdmPrincipal's
// AtualizaVersao...). The progress window shows what the run reports; the
// run itself needs no window.
#include <QList>
#include <QString>

#include <functional>

class TdmPrincipal;

namespace vek::atualizacao {

// Versions compared by their numeric components: "1.10.00" is newer than
// "1.9.00". Negative, zero or positive like strcmp.
int comparaVersoes(const QString &a, const QString &b);

// What the run reports while it works (unset members are ignored).
struct Progresso {
    std::function<void(const QString &texto)> texto;      // the step's text
    std::function<void(int percentual)> etapa;            // 0..100 over the chain
    std::function<void(bool visiveis)> contadores;        // record counters shown/blank
    std::function<void(int total)> totalRegistros;
    std::function<void(int atual)> registro;
    std::function<void(int ms)> pausa;                    // the pause before each step
};

// The checksum refreshes of the invoice and number stores that the steps
// need; the program body fills them in (core does not know those stores).
// Each is called with the row's emitter made the current one.
struct Recalculos {
    std::function<void(const QString &numero, const QString &serie)> sequencia;
    std::function<void(const QString &numero, const QString &serie)> nota;  // invoice and its items
    std::function<void()> partesNotas; // party names and CPF/CNPJ into every invoice header
};
void defineRecalculos(Recalculos recalculos);
const Recalculos &recalculos();

// Before step 1: the free numbers of each emitter take the date of its
// newest transmitted number, and their checksums are refreshed.
bool PreparaVersao1_00_00(TdmPrincipal &dm, const Progresso &progresso);

// The whole run: every step whose source is the stored version, in order,
// while they succeed; then, only when the chain reached the program's
// version, the purge. True when every step that ran succeeded.
bool ExecutaAtualizacao(TdmPrincipal &dm, const Progresso &progresso);

// The chain (source, target, text), for the run and the tests.
struct Passo {
    QString origem;
    QString destino;
    QString texto;
    bool (TdmPrincipal::*executa)();
    QString outraOrigem; // a second source version leading to the same step
};
const QList<Passo> &cadeia();

} // namespace vek::atualizacao
