#pragma once
// The reference tables the database ships with (rates, operation codes, tax
// situations, places, small type tables) are read-only lookup lists. Every
// module over them is this one class, configured by a row of the table in
// VEKdmTabelaReferencia.cpp: the module's name and, per dataset, its name,
// its SQL and the fields it declares (labels and sizes the windows show).
// Modules with operations of their own derive from it and add them; the rest
// only give their datasets typed names.
//
// Datasets run on the main connection (inside the explicit transaction when
// one is open). Nothing is opened at creation: each window opens the lists it
// binds to.
#include "platform/dataset/ConjuntoDados.h"
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TdmPrincipal;

// One dataset of a module.
struct TDefinicaoConjunto {
    QString nome;
    QString sql;
    QList<vek::dataset::DefinicaoCampo> campos;
};

// One module: its class name and its datasets.
struct TDefinicaoModulo {
    QString nome;
    QList<TDefinicaoConjunto> conjuntos;
};

class TdmTabelaReferencia {
public:
    // The definition named `modulo` (a class name such as "TdmStatus") must
    // be in definicoes(). Null dm: the process's main data module
    // (dmPrincipal()) at each use.
    explicit TdmTabelaReferencia(const QString &modulo, TdmPrincipal *dm = nullptr);
    virtual ~TdmTabelaReferencia();
    TdmTabelaReferencia(const TdmTabelaReferencia &) = delete;
    TdmTabelaReferencia &operator=(const TdmTabelaReferencia &) = delete;

    const QString &nomeModulo() const { return m_nome; }
    // A dataset by name ("cdsStatus"); throws vek::dataset::Erro when absent.
    vek::dataset::ConjuntoDados &conjunto(const QString &nome) const;
    QList<vek::dataset::ConjuntoDados *> conjuntos() const;

    // Every module over the reference tables.
    static const QList<TDefinicaoModulo> &definicoes();
    static const TDefinicaoModulo *definicao(const QString &modulo);

protected:
    TdmPrincipal &dm() const;

private:
    TdmPrincipal *m_dm;
    QString m_nome;
    std::vector<std::unique_ptr<vek::dataset::ConjuntoDados>> m_conjuntos;
};
