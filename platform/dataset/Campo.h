#pragma once
// One field of a dataset's catalogue: what the query's metadata says (name,
// kind, size, scale, table and column of origin) and what the program
// declares (display label, Tag, required flag, edit mask...). The declared
// properties are plain members: registers change some of them at run time
// (a required flag that follows a chosen type, a Tag that moves a field out of
// the search list).
#include "platform/db/Consulta.h"
#include "platform/db/Valor.h"
#include <QString>
#include <QStringList>
#include <optional>

namespace vek::dataset {

class ConjuntoDados;

// Where the value comes from: the query, the dataset's calculation event, or
// another dataset looked up by key.
enum class Natureza { Dados, Calculado, Consulta };

// What a declaration may set; members left alone keep the metadata's answer.
struct DefinicaoCampo {
    QString nome{};
    QString rotulo{};                  // display label; empty: the name
    int tag = 0;
    std::optional<bool> obrigatorio{}; // unset: required when the column is NOT NULL
    QString mascara{};                 // edit mask "mask;keep literals;blank" (see Mascara.h)
    QString formato{};                 // display format: "#,##0.00" for numbers, Qt date format for dates
    std::optional<int> tamanho{};      // unset: the column's size
    bool somenteLeitura = false;
    bool visivel = true;              // shown by grids that list every field
    bool atualiza = true;             // written when pending changes are applied
};

// A lookup field: shows `campoResultado` of the row of `lista` whose
// `chavesLista` equal this record's `camposChave` ("A;B" lists).
struct DefinicaoConsulta {
    QString camposChave{};
    ConjuntoDados *lista = nullptr;
    QString chavesLista{};
    QString campoResultado{};
};

class Campo {
public:
    QString rotulo;
    int tag = 0;
    bool obrigatorio = false;
    QString mascara;
    QString formato;
    bool somenteLeitura = false;
    bool visivel = true;
    bool atualiza = true;

    const QString &nome() const { return m_nome; }
    Natureza natureza() const { return m_natureza; }
    db::Tipo tipo() const { return m_tipo; }
    int tamanho() const { return m_tamanho; } // characters for texts
    int escala() const { return m_escala; }
    int indice() const { return m_indice; }   // position in the catalogue
    QString tabela() const { return m_tabela; }
    QString coluna() const { return m_coluna.isEmpty() ? m_nome : m_coluna; }
    ConjuntoDados &conjunto() const { return *m_conjunto; }
    const DefinicaoConsulta &consulta() const { return m_consulta; }
    bool ehTexto() const;
    bool ehNumero() const;

    // The field a control bound to this one edits: itself; for a lookup, its
    // (last) key field; for a calculated field, none.
    Campo *campoEditado() const;

    // Value in the current record (the edit buffer while editing).
    db::Valor valor() const;
    void defineValor(const db::Valor &valor);
    bool ehNulo() const { return valor().ehNulo(); }
    void limpa() { defineValor(db::Valor()); }
    // Value as last read from or applied to the database.
    db::Valor valorAntigo() const;
    // The value as text (numbers with ",", dates dd/MM/yyyy); empty for null.
    QString comoTexto() const;
    // Reads text typed by the user into the field's kind; empty text is null.
    // Throws Erro when the text is not a value of the kind.
    void defineTexto(const QString &texto);
    // The text grids and exports show: comoTexto, or the display format.
    QString textoExibicao() const;

private:
    friend class ConjuntoDados;
    Campo(ConjuntoDados *c, const DefinicaoCampo &d, Natureza n);
    void aplica(const DefinicaoCampo &d);

    ConjuntoDados *m_conjunto;
    QString m_nome;
    Natureza m_natureza;
    db::Tipo m_tipo = db::Tipo::Nulo;
    int m_tamanho = 0;
    int m_escala = 0;
    QString m_tabela;
    QString m_coluna;
    int m_indice = -1;
    int m_slot = -1;             // place in a row's values (-1: lookup)
    bool m_metadadosLidos = false;
    bool m_tamanhoDeclarado = false;
    bool m_obrigatorioDeclarado = false;
    DefinicaoConsulta m_consulta;
};

// Conversions between values, texts and field kinds. They follow what a
// user of the program sees: "," for decimals, dd/MM/yyyy for dates.
db::Valor converte(const db::Valor &valor, db::Tipo tipo, int escala);
QString textoDe(const db::Valor &valor, db::Tipo tipo, int escala);
db::Valor leTexto(const QString &texto, db::Tipo tipo, int escala); // throws Erro
QString exibicaoDe(const db::Valor &valor, db::Tipo tipo, int escala, const QString &formato);
// Orders two values (null first); texts ignore trailing blanks (CHAR padding).
int comparaValores(const db::Valor &a, const db::Valor &b);

} // namespace vek::dataset
