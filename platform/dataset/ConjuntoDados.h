#pragma once
// A client dataset: the rows of one query held in memory, a current row, the
// states browse / insert / edit / set-key, the events that data modules hang
// their rules on, predicate filters, an order, locate and lookup, and a change
// log that is applied to the database as parameterised SQL.
//
// Declaring one (a data module does this once; windows only bind to it):
//
//   cdsEmitente.defineProvedor(provedor);
//   cdsEmitente.defineSql("select * from EMITENTE order by DESC_EMITENTE");
//   cdsEmitente.defineAtualizacao("EMITENTE", {"COD_EMITENTE"});
//   cdsEmitente.declara({.nome = "DESC_EMITENTE", .rotulo = "NOME / NOME EMPRESARIAL", .tag = 1});
//   cdsEmitente.antesDeGravar = [this](ConjuntoDados &c) { ... };
//
// The catalogue holds the declared fields in declared order, then the query's
// other columns in query order. A declared data field missing from the query
// makes the open fail.
//
// Pending changes are applied with "where key" SQL: UPDATE ... SET <changed
// columns> WHERE <key> = <old key>, INSERT of the assigned columns, DELETE
// WHERE <old key>. A statement that reaches no row (the row went away under
// us) is an error. The apply is all or nothing: it runs under a savepoint of
// the transaction it is given, and on an error the change log stays as it was.
#include "Atualizacao.h"
#include "Campo.h"
#include "Provedor.h"
#include <QHash>
#include <algorithm>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QCollator;
class QLocale;

namespace vek::dataset {

// Errors of the dataset itself (not in edit mode, a required field empty, a
// row changed under us...). Database errors pass as vek::db::Erro.
class Erro : public std::runtime_error {
public:
    explicit Erro(const QString &mensagem);
    QString mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

enum class Estado { Inativo, Navegacao, Insercao, Edicao, DefineChave };

enum OpcaoLocaliza { SemCaixa = 1, Parcial = 2 };
Q_DECLARE_FLAGS(OpcoesLocaliza, OpcaoLocaliza)

// A field as the required-field checks see it (name, display label,
// required flag, value in the current record).
struct SituacaoCampo {
    QString nome;
    QString rotulo;
    bool obrigatorio = false;
    db::Valor valor;
};

// Where the cursor was: the key values when the dataset has key fields, else
// the position.
struct Marcador {
    QList<db::Valor> chave;
    int posicao = -1;
};

struct Linha;
class ConjuntoDados;

// A change the database refused while the change log was applied.
struct ErroAplicacao {
    ComandoSql::Tipo tipo = ComandoSql::Atualizacao;
    bool identificado = false;             // false: the failure came after every command (the commit)
    QHash<QString, db::Valor> registro;    // the row's column values (the old ones for a deletion)
    QString mensagem;                      // the engine's or the dataset's message
};

// What the apply does once its error handler has seen the error. The apply is
// all or nothing, so both leave the database as it was.
enum class AcaoReconciliacao {
    Abortar,  // the change log stays as it was and the error reaches the caller
    Cancelar, // every pending change is undone (the rows show what the database holds); no error
};

// A row as a filter sees it.
class Registro {
public:
    db::Valor valor(const QString &campo) const;
    QString texto(const QString &campo) const; // comoTexto of the field

private:
    friend class ConjuntoDados;
    Registro(const ConjuntoDados *c, const Linha *l) : m_c(c), m_l(l) {}
    const ConjuntoDados *m_c;
    const Linha *m_l;
};

class ConjuntoDados : public QObject {
    Q_OBJECT
public:
    explicit ConjuntoDados(const QString &nome = QString(), QObject *parent = nullptr);
    ~ConjuntoDados() override;

    QString nome() const { return objectName(); }

    // ---- declaration
    void defineProvedor(const Provedor &provedor) { m_provedor = provedor; }
    const Provedor &provedor() const { return m_provedor; }
    void defineSql(const QString &sql) { m_sql = sql; }
    const QString &sql() const { return m_sql; }
    void defineParametro(const QString &nome, const db::Valor &valor);
    void limpaParametros() { m_parametros.clear(); }
    // Table written by the apply and its key columns (names are checked
    // against [A-Z0-9_$]: they are spliced into the SQL).
    void defineAtualizacao(const QString &tabela, const QStringList &chaves);
    const QString &tabelaAtualizacao() const { return m_tabela; }
    const QStringList &chaves() const { return m_chaves; }
    // Rows read on demand, for lists of many rows. sql() then gives only
    // the rows' keys, in the list's order (one column: `campoChave`); the
    // open reads those alone, and the other values of a row are read with
    // `sqlPagina`, a page of `linhasPorPagina` rows at a time, when first
    // wanted: a grid draws the row, it becomes current or is edited, a
    // search looks at it. `sqlPagina` selects the rows of some keys, "%1"
    // standing for their markers: "SELECT * FROM T WHERE K IN (%1)". A
    // search asks the database (the key field's table) which rows match
    // before it reads any row not read yet. Filters and an order set here
    // read every row; give the order in sql(). linhasPorPagina 0 (the
    // default): every row is read at the open, with sql().
    void defineLeituraSobDemanda(int linhasPorPagina, const QString &campoChave, const QString &sqlPagina)
    {
        m_linhasPorPagina = std::max(0, linhasPorPagina);
        m_campoChave = campoChave;
        m_sqlPagina = sqlPagina;
    }
    int leituraSobDemanda() const { return m_linhasPorPagina; }
    // Declares a field or changes the declaration of an existing one.
    Campo &declara(const DefinicaoCampo &definicao);
    Campo &declaraCalculado(const DefinicaoCampo &definicao, db::Tipo tipo, int tamanho = 0, int escala = 0);
    Campo &declaraConsulta(const DefinicaoCampo &definicao, const DefinicaoConsulta &consulta);

    // ---- events (one handler each; an exception from a "before" event stops
    // the operation)
    using Evento = std::function<void(ConjuntoDados &)>;
    Evento aposAbrir, antesDeFechar;
    Evento antesDeInserir, aoNovoRegistro, aposInserir;
    Evento antesDeEditar, aposEditar;
    Evento antesDeGravar, aposGravar;
    Evento antesDeCancelar, aposCancelar;
    Evento antesDeExcluir, aposExcluir;
    Evento aposRolar;
    // Fills the calculated fields of the row at hand (set them with defineValor).
    Evento aoCalcularCampos;
    // A change refused while applying (nothing applied then): the handler
    // decides what becomes of the change log. Without one the error reaches
    // the caller with the log kept (as Abortar).
    std::function<AcaoReconciliacao(ConjuntoDados &, const ErroAplicacao &)> aoErroAplicacao;

    // ---- catalogue
    int quantidadeCampos() const { return int(m_campos.size()); }
    Campo &campo(int indice) const { return *m_campos.at(size_t(indice)); }
    Campo *procuraCampo(const QString &nome) const; // case-insensitive; nullptr when absent
    Campo &campo(const QString &nome) const;        // throws Erro when absent
    QList<Campo *> campos() const;

    // ---- open and close (reads every row of the query)
    void abre();
    void fecha(); // discards an edit and the change log
    bool ativo() const { return m_estado != Estado::Inativo; }
    void reabre(); // close, open, back to the same record
    Estado estado() const { return m_estado; }
    bool emEdicao() const; // insert, edit or set-key

    // ---- navigation over the visible (filtered) rows
    int quantidade() const { return int(m_visiveis.size()); }
    bool vazio() const { return m_visiveis.isEmpty(); }
    int posicao() const { return m_pos; } // -1 when empty
    bool noInicio() const { return m_pos <= 0; }
    bool noFim() const { return m_pos < 0 || m_pos >= quantidade() - 1; }
    // Moving posts an edit first, as leaving a record always does.
    void primeiro();
    void anterior();
    void proximo();
    void ultimo();
    void vaiPara(int posicao);
    Marcador marcador() const;
    void vaiParaMarcador(const Marcador &m);

    // ---- editing
    void insere();  // a new row before the current one
    void anexa();   // a new row at the end
    void edita();
    void grava();   // post: controls write, before post, required check
    void cancela();
    void exclui();  // the deletion stays in the change log until applied
    // Asks the bound controls to write what the user typed (done by grava).
    // Throws Erro when a control holds text that is not a value of its field.
    void atualizaRegistro();
    // Set-key state: defineValor fills a search key; vaiParaChave finds the
    // first row equal to it and returns to browse.
    void defineChave();
    bool vaiParaChave();

    db::Valor valor(const QString &campo) const { return this->campo(campo).valor(); }
    void defineValor(const QString &campo, const db::Valor &v) { this->campo(campo).defineValor(v); }

    // ---- change log
    int quantidadeAlteracoes() const;
    void aplicaAtualizacoes();
    void cancelaAtualizacoes(); // every pending change undone

    // ---- filter, order, locate, lookup
    using Filtro = std::function<bool(const Registro &)>;
    void defineFiltro(const Filtro &filtro);
    void defineFiltrado(bool filtrado);
    bool filtrado() const { return m_filtrado; }
    static Filtro filtroIgual(const QString &campo, const db::Valor &valor);
    void defineOrdem(const QStringList &campos); // empty: query order
    // Text fields of the order compare by the rules of this language (an
    // accented letter beside its plain one) instead of by code point.
    void defineColacao(const QLocale &idioma);
    const QStringList &ordem() const { return m_ordem; }
    // Moves to the first visible row whose fields match; false (cursor kept)
    // when none does. Parcial matches text fields by prefix.
    bool localiza(const QStringList &campos, const QList<db::Valor> &valores, OpcoesLocaliza opcoes = {});
    bool localiza(const QString &campo, const db::Valor &valor, OpcoesLocaliza opcoes = {});
    // The result field of the first matching visible row, without moving.
    db::Valor procura(const QStringList &campos, const QList<db::Valor> &valores, const QString &resultado) const;

    // ---- bound controls
    // While disabled, controls get no state or data notices; enabling sends
    // one for the whole record. Events (after scroll...) still run.
    void desabilitaControles();
    void habilitaControles();
    bool controlesDesabilitados() const { return m_controlesDesabilitados > 0; }
    void focaControle(const Campo &campo);
    // Called by a control that could not write its text during atualizaRegistro.
    void registraFalhaControle(const QString &mensagem);

    // ---- required fields: every field in catalogue order
    QList<SituacaoCampo> situacaoCampos() const;

    // ---- calculated fields filled again after what they read changed
    // outside the dataset (a set of marks held beside it): every row read
    // so far (the others are calculated when read), the views told once;
    // or only the visible row at `posicao`.
    void recalcula();
    void recalcula(int posicao);

    // ---- values of any visible row (grids, export)
    db::Valor valorEm(int posicao, const Campo &campo) const;
    QString textoEm(int posicao, const Campo &campo) const;
    QString exibicaoEm(int posicao, const Campo &campo) const;

signals:
    // For bound controls (held back while controls are disabled).
    void estadoMudou();
    void dadosMudaram(const vek::dataset::Campo *campo); // nullptr: the whole record
    void gravandoControles();
    void focoSolicitado(const vek::dataset::Campo *campo);
    // For item models (always sent).
    void seraReiniciado();
    void reiniciado();
    void linhaSeraInserida(int posicao);
    void linhaInserida(int posicao);
    void linhaSeraRemovida(int posicao);
    void linhaRemovida(int posicao);
    void linhaAlterada(int posicao);
    void linhasAlteradas(); // any row may show other values

private:
    friend class Campo;
    friend class Registro;

    Campo &novoCampo(const DefinicaoCampo &d, Natureza n);
    void montaCatalogo(const QList<db::Coluna> &colunas);
    Linha *linhaAtual() const;
    // On-demand rows: the row's values read (with the unread rows around
    // it, one page) when they were not yet; a no-op for rows already read.
    void garanteLida(const Linha *l) const;
    void abreSobDemanda();
    void defineParametros(db::Consulta &q) const;
    void instalaLinhas(std::vector<std::shared_ptr<Linha>> &novas, quint64 carga);
    // A search as the update table's conditions, asked of the database for
    // the rows not read yet; nullopt when it cannot be put in SQL (a
    // calculated field...).
    struct CondicaoNaBase {
        QString tabela, chave;
        QStringList condicoes;
        QStringList semIndice; // the same, kept from the searched columns' indexes
        QList<db::Valor> parametros;
    };
    std::optional<CondicaoNaBase> condicaoNaBase(const QList<Campo *> &campos, const QList<db::Valor> &valores,
                                                 OpcoesLocaliza op) const;
    // Keys of rows matching it: at most `limite` of them (0: all);
    // `completo` says whether the limit left any out.
    QSet<QString> chavesNaBase(const CondicaoNaBase &c, int limite, bool &completo) const;
    // Which of these keys match it.
    QSet<QString> confereNaBase(const CondicaoNaBase &c, const QList<db::Valor> &chaves) const;
    // Columns of the update table with an index on their upper-case text.
    const QSet<QString> &colunasMaiusculasIndexadas() const;
    class BuscaNaBase;
    // Reads the rows of these keys; columns in query order, rows by key text.
    QList<db::Coluna> lePagina(db::Transacao &t, const QList<db::Valor> &chaves,
                               QHash<QString, QList<db::Valor>> &linhas) const;
    QList<int> slotsDasColunas(const QList<db::Coluna> &colunas) const;
    Linha *linhaAtiva() const; // the row being calculated, else the current one
    db::Valor valorNa(const Linha *l, const Campo &c) const;
    db::Valor valorAntigoNa(const Linha *l, const Campo &c) const;
    void escreve(Campo &c, const db::Valor &v);
    void calcula(Linha *l);
    void mudaEstado(Estado e);
    void avisaDados(const Campo *c);
    void rolou();
    void verificaNavegacao();
    void exigeAtivo() const;
    bool passaFiltro(const Linha *l) const;
    void ordena(std::vector<std::shared_ptr<Linha>> &linhas) const;
    void reconstroiVisiveis();
    void novaLinha(bool noFinal);
    void desfazAlteracoes();
    // Takes the visible row at `p` out of the view (and out of the dataset).
    std::shared_ptr<Linha> removeVisivel(int p, bool tambemDoConjunto);

    // Brackets a reset of the row list for item models. While the list
    // changes, navigation asked for by a listener (a view moving its
    // selection) is ignored: the dataset settles its own cursor.
    class Reinicio;
    int m_alterandoEstrutura = 0;
    bool confere(const Linha *l, const QList<Campo *> &campos, const QList<db::Valor> &valores, OpcoesLocaliza op) const;
    int encontra(const QStringList &campos, const QList<db::Valor> &valores, OpcoesLocaliza op) const;
    QList<Campo *> camposDe(const QStringList &nomes) const;

    Provedor m_provedor;
    QString m_sql;
    QHash<QString, db::Valor> m_parametros;
    QString m_tabela;
    QStringList m_chaves;
    std::vector<std::unique_ptr<Campo>> m_campos;
    int m_slots = 0;

    Estado m_estado = Estado::Inativo;
    std::vector<std::shared_ptr<Linha>> m_todas;   // every row, in order
    QList<Linha *> m_visiveis;                     // rows passing the filter
    struct Excluida;
    std::vector<Excluida> m_excluidas;
    int m_pos = -1;
    int m_posAntesInsercao = -1;
    QList<db::Valor> m_copiaEdicao;
    QHash<int, db::Valor> m_chaveBusca;            // set-key buffer by field index
    Linha *m_calculando = nullptr;
    quint64 m_sequencia = 0;

    Filtro m_filtro;
    bool m_filtrado = false;
    QStringList m_ordem;
    std::shared_ptr<const QCollator> m_colacao;
    int m_linhasPorPagina = 0;
    QString m_campoChave, m_sqlPagina;
    mutable QList<int> m_slotsPagina; // slot of each column of the page statement
    mutable std::optional<QSet<QString>> m_maiusculasIndexadas;

    int m_controlesDesabilitados = 0;
    bool m_estadoRetido = false;
    QString m_falhaControle;
};

} // namespace vek::dataset

Q_DECLARE_OPERATORS_FOR_FLAGS(vek::dataset::OpcoesLocaliza)
