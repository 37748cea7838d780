/*
 * Keeps the rows of a query in memory with one current row, lets the program edit them, and later
 * sends the pending changes to the database together. m_todas owns the listed rows in order,
 * m_visiveis points to those that pass the filter, and m_pos is an index into m_visiveis. Opening
 * builds the field catalogue, gives stored fields their slots and installs the rows. Writes go
 * through escreve into the current row, grava enters them in the change log, and
 * aplicaAtualizacoes turns that log into SQL. Moving posts an open edit first, so positions must
 * be worked out after that. With a page size set, rows beyond the first page start as bare keys
 * and garanteLida reads them when their values are needed.
 */
#include "ConjuntoDados.h"
#include "Atualizacao.h"
#include "platform/db/CacheConsultas.h"
#include "platform/db/Consulta.h"
#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace vek::dataset {

using db::Valor;

// One row of the list. While lida is false both value lists are empty, so code that needs values
// must go through valorNa or call garanteLida first. ordem has a meaning for changed rows; carga
// breaks ties when sorting and restores query order when no order is set.
struct Linha {
    QList<Valor> valores;   // data and calculated fields, by slot
    QList<Valor> originais; // as read from or last applied to the database
    enum Situacao { Inalterada, Modificada, Inserida } situacao = Inalterada;
    quint64 ordem = 0;      // when it entered the change log
    quint64 carga = 0;      // query order
    bool lida = true;       // false: only the key is known (read on demand)
    Valor chave;            // the key of a row not yet read
};

// A deleted row waiting to be applied or undone. The shared pointer keeps it alive after it leaves
// m_todas, because the DELETE is built from its original values and desfazAlteracoes puts the same
// object back.
struct ConjuntoDados::Excluida {
    std::shared_ptr<Linha> linha;
    size_t indice; // place among all rows when deleted
    quint64 ordem;
};

// Scope guard around a wholesale change of the list, sending one reset signal before and one
// after, the latter also when the block throws. The counter goes down only after reiniciado is
// emitted, so a listener that calls vaiPara while handling either signal moves nothing.
class ConjuntoDados::Reinicio {
public:
    explicit Reinicio(ConjuntoDados &c) : m_c(c)
    {
        ++m_c.m_alterandoEstrutura;
        emit m_c.seraReiniciado();
    }
    ~Reinicio()
    {
        emit m_c.reiniciado();
        --m_c.m_alterandoEstrutura;
    }

private:
    ConjuntoDados &m_c;
};

Erro::Erro(const QString &mensagem) : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}

// ---------------------------------------------------------------- Registro

Valor Registro::valor(const QString &campo) const { return m_c->valorNa(m_l, m_c->campo(campo)); }

QString Registro::texto(const QString &campo) const
{
    const Campo &c = m_c->campo(campo);
    return textoDe(m_c->valorNa(m_l, c), c.tipo(), c.escala());
}

// ---------------------------------------------------------------- declaration

ConjuntoDados::ConjuntoDados(const QString &nome, QObject *parent) : QObject(parent)
{
    setObjectName(nome);
}

// Defined here because Excluida is a complete type from this file on, and destroying m_excluidas
// needs the complete type.
ConjuntoDados::~ConjuntoDados() = default;

// Names are folded to upper case here, while defineParametros looks them up by exact match. A new
// value takes effect at the next open, since rows already read are not touched.
void ConjuntoDados::defineParametro(const QString &nome, const Valor &valor)
{
    m_parametros.insert(nome.toUpper(), valor);
}

// These names become part of SQL text, where parameters cannot stand in for them, so they must be
// valid identifiers. Both loops of checks finish before anything is stored: a bad name leaves the
// previous table and keys in place.
void ConjuntoDados::defineAtualizacao(const QString &tabela, const QStringList &chaves)
{
    if (!identificadorValido(tabela))
        throw Erro(QStringLiteral("Nome de tabela inválido: \"%1\".").arg(tabela));
    for (const QString &k : chaves) {
        if (!identificadorValido(k))
            throw Erro(QStringLiteral("Nome de coluna inválido: \"%1\".").arg(k));
    }
    m_tabela = tabela;
    m_chaves = chaves;
}

// Adds a field at the end of the catalogue, so m_indice equals its place in m_campos. New fields
// are refused on an open dataset because its rows are already sized to m_slots. montaCatalogo can
// still call this while opening, as the state changes later, in instalaLinhas. Fields live behind
// unique_ptr, so references handed out survive growth of the vector.
Campo &ConjuntoDados::novoCampo(const DefinicaoCampo &d, Natureza n)
{
    if (d.nome.trimmed().isEmpty())
        throw Erro(QStringLiteral("Campo sem nome em %1.").arg(nome()));
    if (ativo())
        throw Erro(QStringLiteral("Campos de %1 devem ser declarados com o conjunto fechado.").arg(nome()));
    auto c = std::unique_ptr<Campo>(new Campo(this, d, n));
    c->m_indice = int(m_campos.size());
    m_campos.push_back(std::move(c));
    return *m_campos.back();
}

// Declaring a known name applies the definition to the existing field, which keeps references to
// it valid and does not need a closed dataset. Only an unknown name goes on to novoCampo and its
// checks.
Campo &ConjuntoDados::declara(const DefinicaoCampo &d)
{
    if (Campo *c = procuraCampo(d.nome)) {
        c->aplica(d);
        return *c;
    }
    return novoCampo(d, Natureza::Dados);
}

// The type comes from the program here, so the metadata counts as read. Another dataset that looks
// up this field relies on that flag in montaCatalogo before copying the type.
Campo &ConjuntoDados::declaraCalculado(const DefinicaoCampo &d, db::Tipo tipo, int tamanho, int escala)
{
    Campo &c = novoCampo(d, Natureza::Calculado);
    c.m_tipo = tipo;
    if (!c.m_tamanhoDeclarado)
        c.m_tamanho = tamanho;
    c.m_escala = escala;
    c.m_metadadosLidos = true;
    return c;
}

// VarChar is a starting type: montaCatalogo replaces it with the type of the result field once the
// lookup list knows its own metadata.
Campo &ConjuntoDados::declaraConsulta(const DefinicaoCampo &d, const DefinicaoConsulta &consulta)
{
    Campo &c = novoCampo(d, Natureza::Consulta);
    c.m_consulta = consulta;
    c.m_tipo = db::Tipo::VarChar;
    c.atualiza = false;
    return c;
}

Campo *ConjuntoDados::procuraCampo(const QString &nome) const
{
    for (const auto &c : m_campos) {
        if (c->m_nome.compare(nome, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

Campo &ConjuntoDados::campo(const QString &nome) const
{
    if (Campo *c = procuraCampo(nome))
        return *c;
    throw Erro(QStringLiteral("Campo \"%1\" não encontrado em %2.").arg(nome, this->nome()));
}

QList<Campo *> ConjuntoDados::campos() const
{
    QList<Campo *> r;
    for (const auto &c : m_campos)
        r << c.get();
    return r;
}

QList<Campo *> ConjuntoDados::camposDe(const QStringList &nomes) const
{
    QList<Campo *> r;
    for (const QString &n : nomes)
        r << &campo(n.trimmed());
    return r;
}

// ---------------------------------------------------------------- open / close

// Column names as the dataset shows them; a repeated name gets "_1", "_2".
static QStringList nomesDasColunas(const QList<db::Coluna> &colunas)
{
    // The suffix is put on the original name, not on the last attempt: three columns called ID
    // become ID, ID_1 and ID_2. The comparison ignores case, as procuraCampo does, so two columns
    // cannot end up on the same field.
    QStringList nomes;
    for (const db::Coluna &col : colunas) {
        QString n = col.nome;
        for (int k = 1; nomes.contains(n, Qt::CaseInsensitive); ++k)
            n = col.nome + QStringLiteral("_%1").arg(k);
        nomes << n;
    }
    return nomes;
}

// Joins the query's columns to the fields: declared ones receive type, size and origin, undeclared
// ones are created. Created fields remain after closing, so a later open whose query lacks such a
// column throws just as for a declared field. The missing-column check runs first, before any
// field is altered.
void ConjuntoDados::montaCatalogo(const QList<db::Coluna> &colunas)
{
    const QStringList nomes = nomesDasColunas(colunas);
    for (const auto &c : m_campos) {
        if (c->m_natureza == Natureza::Dados && !nomes.contains(c->m_nome, Qt::CaseInsensitive))
            throw Erro(QStringLiteral("Campo \"%1\" não existe na consulta de %2.").arg(c->m_nome, nome()));
    }
    for (int i = 0; i < colunas.size(); ++i) {
        const db::Coluna &col = colunas[i];
        Campo *c = procuraCampo(nomes[i]);
        if (!c)
            c = &novoCampo(DefinicaoCampo{.nome = nomes[i]}, Natureza::Dados);
        else if (c->m_natureza != Natureza::Dados)
            throw Erro(QStringLiteral("Campo \"%1\" de %2 é calculado e também vem da consulta.").arg(c->m_nome, nome()));
        c->m_tipo = col.tipo;
        c->m_escala = col.escala;
        c->m_tabela = col.relacao;
        c->m_coluna = col.campo;
        if (!c->m_tamanhoDeclarado)
            c->m_tamanho = col.tamanho;
        // Metadata sets the required flag once; later changes by the program stay.
        if (!c->m_metadadosLidos && !c->m_obrigatorioDeclarado)
            c->obrigatorio = !col.anulavel;
        c->m_metadadosLidos = true;
    }
    // Slots are numbered afresh at each open, so a slot must not be kept across openings. Lookup
    // fields store nothing and get -1: data, lookup, calculated in that order receive 0, -1 and 1,
    // and m_slots ends as 2.
    m_slots = 0;
    for (const auto &c : m_campos)
        c->m_slot = c->m_natureza == Natureza::Consulta ? -1 : m_slots++;
    // Lookup fields take their type from the list they look into, which works only if that list
    // has read its metadata, usually by being opened before this one. Otherwise the previous type
    // stays.
    for (const auto &c : m_campos) {
        if (c->m_natureza != Natureza::Consulta || !c->m_consulta.lista)
            continue;
        if (Campo *r = c->m_consulta.lista->procuraCampo(c->m_consulta.campoResultado)) {
            if (r->m_metadadosLidos) {
                c->m_tipo = r->m_tipo;
                c->m_escala = r->m_escala;
                if (!c->m_tamanhoDeclarado)
                    c->m_tamanho = r->m_tamanho;
            }
        }
    }
}

// Opens by one of two paths: all rows at once, or keys first when a page size is set. Rows are
// gathered inside the transaction and built after it, so a query that throws leaves the dataset
// closed and its fields as they were.
void ConjuntoDados::abre()
{
    if (ativo())
        return;
    if (!m_provedor.valido())
        throw Erro(QStringLiteral("O conjunto %1 não tem conexão com o banco.").arg(nome()));
    if (m_linhasPorPagina > 0) {
        abreSobDemanda();
        return;
    }
    QList<db::Coluna> colunas;
    QList<QList<Valor>> dados;
    m_provedor.executa([&](db::Transacao &t) {
        db::Consulta q(t, m_sql);
        defineParametros(q);
        q.executa();
        colunas = q.colunas();
        while (q.proxima()) {
            QList<Valor> l;
            l.reserve(colunas.size());
            for (int i = 0; i < colunas.size(); ++i)
                l << q.valor(i);
            dados << l;
        }
    });
    montaCatalogo(colunas);
    const QList<int> slotDaColuna = slotsDasColunas(colunas);

    std::vector<std::shared_ptr<Linha>> novas;
    quint64 carga = 0;
    for (const QList<Valor> &d : dados) {
        auto l = std::make_shared<Linha>();
        l->valores.resize(m_slots);
        for (int i = 0; i < d.size(); ++i)
            l->valores[slotDaColuna[i]] = d[i];
        // Copied before instalaLinhas runs the calculation, so calculated slots are null in
        // originais. That does no harm, because grava compares data fields alone.
        l->originais = l->valores;
        l->carga = ++carga;
        novas.push_back(std::move(l));
    }
    instalaLinhas(novas, carga);
}

// Must run after montaCatalogo, since it dereferences the field found for every column. Using the
// same naming function on both sides keeps repeated names aligned: the second ID column is looked
// up as ID_1, the name its field was given.
QList<int> ConjuntoDados::slotsDasColunas(const QList<db::Coluna> &colunas) const
{
    // Columns map to fields by the names the catalogue gave them.
    QList<int> porColuna;
    for (const QString &n : nomesDasColunas(colunas))
        porColuna << procuraCampo(n)->m_slot;
    return porColuna;
}

namespace {
// A list of keys as `n` parameters :K0, :K1...: one statement text for every
// list (the last key repeated to fill it), so the engine sees the same
// statement each time.
QString marcasChaves(int n)
{
    QStringList marcas;
    for (int i = 0; i < n; ++i)
        marcas << QStringLiteral(":K%1").arg(i);
    return marcas.join(QStringLiteral(", "));
}

void defineChaves(db::Consulta &q, const QList<Valor> &chaves, int n)
{
    // With n = 4 and keys 7 and 9, the parameters become 7, 9, 9, 9; repeating a key inside IN
    // changes nothing. An empty list defines nulls, which equal no key, yet the statement still
    // runs and reports its columns. Keys beyond n would be left out, so callers pass at most n.
    for (int i = 0; i < n; ++i)
        q.define(QStringLiteral("K%1").arg(i), chaves.isEmpty() ? Valor() : chaves.value(i, chaves.last()));
}
} // namespace

// Reads full rows for up to one page of keys, replacing %1 in the page statement with the
// parameter markers. The rows are stored by the text of their key because the database may return
// them in another order, or not at all, and the caller has to match them back to its own keys.
QList<db::Coluna> ConjuntoDados::lePagina(db::Transacao &t, const QList<Valor> &chaves,
                                          QHash<QString, QList<Valor>> &linhas) const
{
    db::Consulta q(t, m_sqlPagina.arg(marcasChaves(m_linhasPorPagina)));
    defineChaves(q, chaves, m_linhasPorPagina);
    q.executa();
    const QList<db::Coluna> colunas = q.colunas();
    int coluna = -1;
    for (int i = 0; i < colunas.size() && coluna < 0; ++i) {
        if (colunas[i].nome.compare(m_campoChave, Qt::CaseInsensitive) == 0)
            coluna = i;
    }
    while (q.proxima()) {
        const QList<Valor> &l = q.linha();
        linhas.insert(l.value(coluna).texto(), l);
    }
    return colunas;
}

// m_sql must give the key in its first column, already in the wanted order; m_sqlPagina gives the
// full rows. With 1000 keys and 50 rows per page, rows 0 to 49 are filled here and rows 50 to 999
// hold just their key with lida false.
void ConjuntoDados::abreSobDemanda()
{
    if (m_campoChave.isEmpty() || !m_sqlPagina.contains(QLatin1String("%1")))
        throw Erro(QStringLiteral("O conjunto %1 lido sob demanda precisa de uma chave e da leitura das linhas.").arg(nome()));
    QList<Valor> chaves;
    QList<db::Coluna> colunas;
    QHash<QString, QList<Valor>> primeiras;
    m_provedor.executa([&](db::Transacao &t) {
        db::Consulta q(t, m_sql);
        defineParametros(q);
        q.executa();
        while (q.proxima())
            chaves << q.valor(0);
        // The first page now: the catalogue comes from its columns (read
        // even with no row), and the list opens on it.
        colunas = lePagina(t, chaves.mid(0, m_linhasPorPagina), primeiras);
    });
    montaCatalogo(colunas);
    m_slotsPagina = slotsDasColunas(colunas);

    // One allocation for every row (a list may hold a taxpayer's years);
    // each row's pointer shares the block's count.
    auto bloco = std::make_shared<std::vector<Linha>>(size_t(chaves.size()));
    std::vector<std::shared_ptr<Linha>> novas;
    novas.reserve(size_t(chaves.size()));
    quint64 carga = 0;
    for (int i = 0; i < chaves.size(); ++i) {
        // This is the aliasing constructor of shared_ptr: it points at one element but owns the
        // block. The block is freed when the last of its rows is let go, so one deleted row
        // waiting in m_excluidas keeps the whole block in memory.
        std::shared_ptr<Linha> l(bloco, &(*bloco)[size_t(i)]);
        l->carga = ++carga;
        if (i < m_linhasPorPagina) {
            l->valores.resize(m_slots);
            const QList<Valor> d = primeiras.value(chaves[i].texto());
            for (int k = 0; k < d.size(); ++k)
                l->valores[m_slotsPagina[k]] = d[k];
            // The row may vanish between the key query and the page query. It then stays in the
            // list with its key and nulls elsewhere, as garanteLida also does.
            if (d.isEmpty())
                l->valores[campo(m_campoChave).m_slot] = chaves[i];
            l->originais = l->valores;
        } else {
            l->lida = false;
            l->chave = chaves[i];
        }
        novas.push_back(std::move(l));
    }
    instalaLinhas(novas, carga);
}

// Walks the statement's own parameters, so values set for names it does not use are ignored, and a
// parameter without a value is left undefined here.
void ConjuntoDados::defineParametros(db::Consulta &q) const
{
    for (const QString &p : q.nomesParametros()) {
        const auto it = m_parametros.constFind(p);
        if (it != m_parametros.constEnd())
            q.define(p, *it);
    }
}

// The rows just read become the list: calculated (those already read),
// ordered, current on the first, and the open's events run.
void ConjuntoDados::instalaLinhas(std::vector<std::shared_ptr<Linha>> &novas, quint64 carga)
{
    // Calculation comes before ordering because the order may use calculated fields. Rows not yet
    // read are skipped; garanteLida calculates them when they arrive.
    for (const auto &l : novas) {
        if (l->lida)
            calcula(l.get());
    }
    ordena(novas);
    {
        Reinicio r(*this);
        m_todas.swap(novas);
        m_excluidas.clear();
        // The counter goes on from the last loaded row and serves both carga and ordem. After 200
        // rows, a new row gets carga 201 and, once posted, ordem 202, so new rows sort after
        // loaded ones on a tie.
        m_sequencia = carga;
        reconstroiVisiveis();
        m_pos = m_visiveis.isEmpty() ? -1 : 0;
    }
    // Done after the reset block has closed, so listeners and the events below find the list
    // complete and may move the current row.
    mudaEstado(Estado::Navegacao);
    avisaDados(nullptr);
    if (aposAbrir)
        aposAbrir(*this);
    if (aposRolar)
        aposRolar(*this);
}

// Turns an unread row into a full one, together with a page of unread neighbours, so that drawing
// a screen costs one query and not one per row. It is const because plain reads such as valorNa
// trigger it. A database error passes through to whoever asked for the value, with the rows still
// unread.
void ConjuntoDados::garanteLida(const Linha *alvo) const
{
    if (!alvo || alvo->lida)
        return;
    // The page: the unread rows from this one on, then those before it
    // when the list ends first (a grid draws downwards from its top row).
    const auto it = std::find_if(m_todas.begin(), m_todas.end(), [alvo](const auto &x) { return x.get() == alvo; });
    // A row outside m_todas stays unread, which is why exclui reads its row before taking it out.
    if (it == m_todas.end())
        return;
    // With 50 rows per page, a list of 1000 unread rows and row 980 as the target, the first loop
    // takes 980 to 999 and the second takes 979 down to 950.
    QList<Linha *> pagina;
    for (auto p = it; p != m_todas.end() && pagina.size() < m_linhasPorPagina; ++p) {
        if (!(*p)->lida)
            pagina << p->get();
    }
    for (auto p = it; p != m_todas.begin() && pagina.size() < m_linhasPorPagina;) {
        --p;
        if (!(*p)->lida)
            pagina << p->get();
    }
    QList<Valor> chaves;
    for (const Linha *l : pagina)
        chaves << l->chave;
    QHash<QString, QList<Valor>> linhas;
    m_provedor.executa([&](db::Transacao &t) { lePagina(t, chaves, linhas); });
    auto *eu = const_cast<ConjuntoDados *>(this);
    const int slotChave = campo(m_campoChave).m_slot;
    for (Linha *l : pagina) {
        l->valores.resize(m_slots);
        // A row gone from the table since the open keeps its key alone.
        const QList<Valor> d = linhas.value(l->chave.texto());
        for (int k = 0; k < d.size() && k < m_slotsPagina.size(); ++k)
            l->valores[m_slotsPagina[k]] = d[k];
        if (d.isEmpty())
            l->valores[slotChave] = l->chave;
        l->originais = l->valores;
        // Must be set before calcula, which skips unread rows; the event it runs also reads fields
        // through valorNa, which would otherwise come back here for the same row.
        l->lida = true;
        l->chave = Valor();
        eu->calcula(l);
    }
}

// Expresses a search as SQL conditions on the key's table. It gives up with nullopt when a field
// is calculated, looked up or from another table, or when a name is not a valid identifier; the
// caller must then look at the rows themselves. condicoes and semIndice mean the same and share
// the parameters, but the second is worded so that the engine picks the key's index.
std::optional<ConjuntoDados::CondicaoNaBase> ConjuntoDados::condicaoNaBase(const QList<Campo *> &campos,
                                                                          const QList<Valor> &valores,
                                                                          OpcoesLocaliza op) const
{
    const Campo &chave = campo(m_campoChave);
    CondicaoNaBase r;
    r.tabela = chave.m_tabela;
    r.chave = chave.coluna().toUpper();
    if (!identificadorValido(r.tabela) || !identificadorValido(chave.coluna()))
        return std::nullopt;
    for (int i = 0; i < campos.size(); ++i) {
        const Campo &c = *campos[i];
        if (c.m_natureza != Natureza::Dados || c.m_tabela.compare(r.tabela, Qt::CaseInsensitive) != 0
            || !identificadorValido(c.coluna()))
            return std::nullopt;
        const Valor &v = valores[i];
        const QString coluna = c.coluna().toUpper();
        // Numbered by parameters, not by fields, because a null value adds a condition without a
        // parameter. Searching A for null and B for 5 gives A IS NULL and B = :V0.
        const QString marca = QStringLiteral(":V%1").arg(r.parametros.size());
        if (v.ehNulo()) {
            r.condicoes << coluna + QStringLiteral(" IS NULL");
            r.semIndice << r.condicoes.last();
        } else if (c.ehTexto()) {
            // A text without letters (a number being typed) has no case: the
            // column's own index can serve, unless only its upper-case text
            // is indexed.
            const QString texto = v.texto();
            const bool semCaixa = op.testFlag(SemCaixa)
                                  && (texto.toUpper() != texto.toLower() || colunasMaiusculasIndexadas().contains(coluna));
            // A case-blind prefix search of NOME for Sil becomes UPPER(NOME) STARTING WITH :V0,
            // with SIL as the value. A search for 123 uses the bare column, unless an index on
            // UPPER(NOME) exists.
            const QString lado = semCaixa ? QStringLiteral("UPPER(%1)").arg(coluna) : coluna;
            const QString comparacao =
                (op.testFlag(Parcial) ? QStringLiteral(" STARTING WITH ") : QStringLiteral(" = ")) + marca;
            r.condicoes << lado + comparacao;
            // An expression no index matches: the rows come by their keys.
            r.semIndice << lado + QStringLiteral(" || ''") + comparacao;
            r.parametros << Valor(semCaixa ? texto.toUpper() : texto);
        } else if (op.testFlag(Parcial) && v.ehTexto()) {
            return std::nullopt; // a prefix of a number or a date as shown: only the rows can say
        } else {
            r.condicoes << coluna + QStringLiteral(" = ") + marca;
            r.semIndice << r.condicoes.last();
            r.parametros << converte(v, c.tipo(), c.escala());
        }
    }
    return r;
}

// Reads the keys of matching rows, at most limite + 1 of them. The extra one tells a full answer
// from a cut one: with a limit of 500, getting 500 keys means that is everything, while 501 sets
// completo to false. The keys read are true matches either way. A limit of 0 reads them all.
QSet<QString> ConjuntoDados::chavesNaBase(const CondicaoNaBase &c, int limite, bool &completo) const
{
    QSet<QString> chaves;
    m_provedor.executa([&](db::Transacao &t) {
        // Clearing inside the lambda makes each run of it start from an empty set.
        chaves.clear();
        db::Consulta q(t, QStringLiteral("SELECT %1%2 FROM %3 WHERE %4")
                              .arg(limite > 0 ? QStringLiteral("FIRST %1 ").arg(limite + 1) : QString(), c.chave,
                                   c.tabela, c.condicoes.join(QStringLiteral(" AND "))));
        for (int i = 0; i < c.parametros.size(); ++i)
            q.define(QStringLiteral("V%1").arg(i), c.parametros[i]);
        q.executa();
        while (q.proxima())
            chaves.insert(q.valor(0).texto());
    });
    completo = limite <= 0 || chaves.size() <= limite;
    return chaves;
}

namespace {
// Keys asked of the database at a time, when a search has more matches
// than it first asks for; one statement text for every batch.
constexpr int kChavesPorConsulta = 100;
} // namespace

// Tells which of the given keys belong to matching rows. The key list narrows the rows and
// semIndice checks them, so the cost follows the batch and not the number of matches in the table.
// At most kChavesPorConsulta keys may be passed, as defineChaves drops the rest.
QSet<QString> ConjuntoDados::confereNaBase(const CondicaoNaBase &c, const QList<Valor> &chaves) const
{
    QSet<QString> sim;
    if (chaves.isEmpty())
        return sim;
    m_provedor.executa([&](db::Transacao &t) {
        sim.clear();
        db::Consulta q(t, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) AND %4")
                              .arg(c.chave, c.tabela, marcasChaves(kChavesPorConsulta),
                                   c.semIndice.join(QStringLiteral(" AND "))));
        for (int i = 0; i < c.parametros.size(); ++i)
            q.define(QStringLiteral("V%1").arg(i), c.parametros[i]);
        defineChaves(q, chaves, kChavesPorConsulta);
        q.executa();
        while (q.proxima())
            sim.insert(q.valor(0).texto());
    });
    return sim;
}

// Lists the columns of the key's table that have an active index on their upper-case text, from
// Firebird's RDB$INDICES. The answer is kept in m_maiusculasIndexadas, also across fecha and abre,
// so an index created later is not noticed by this object.
const QSet<QString> &ConjuntoDados::colunasMaiusculasIndexadas() const
{
    if (m_maiusculasIndexadas)
        return *m_maiusculasIndexadas;
    QSet<QString> colunas;
    const QString tabela = campo(m_campoChave).m_tabela.toUpper();
    // Applied after blanks are removed and the text is in upper case: (UPPER(NOME)) gives NOME. An
    // expression with another function or more than one column does not match.
    static const QRegularExpression kMaiusculas(QStringLiteral("^\\(*UPPER\\(([A-Z0-9_$]+)\\)\\)*$"));
    m_provedor.executa([&](db::Transacao &t) {
        colunas.clear();
        db::Consulta q(t, QStringLiteral("SELECT RDB$EXPRESSION_SOURCE FROM RDB$INDICES WHERE RDB$RELATION_NAME = :T "
                                         "AND RDB$EXPRESSION_SOURCE IS NOT NULL AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0"));
        q.define(QStringLiteral("T"), tabela);
        q.executa();
        while (q.proxima()) {
            QString fonte = q.valor(0).texto().toUpper();
            fonte.remove(QRegularExpression(QStringLiteral("\\s")));
            const QRegularExpressionMatch m = kMaiusculas.match(fonte);
            if (m.hasMatch())
                colunas.insert(m.captured(1));
        }
    });
    m_maiusculasIndexadas = colunas;
    return *m_maiusculasIndexadas;
}

// Closing discards an open edit and the pending changes without applying them; a caller who wants
// them must call aplicaAtualizacoes first. Fields, parameters, filter and order stay for the next
// open.
void ConjuntoDados::fecha()
{
    if (!ativo())
        return;
    if (antesDeFechar)
        antesDeFechar(*this);
    {
        Reinicio r(*this);
        m_todas.clear();
        m_visiveis.clear();
        m_excluidas.clear();
        m_copiaEdicao.clear();
        m_chaveBusca.clear();
        m_pos = -1;
    }
    mudaEstado(Estado::Inativo);
    avisaDados(nullptr);
}

// The marker has to be taken before closing, which empties the list. If the open fails, the
// dataset stays closed and the exception goes to the caller.
void ConjuntoDados::reabre()
{
    const Marcador m = marcador();
    fecha();
    abre();
    vaiParaMarcador(m);
}

bool ConjuntoDados::emEdicao() const
{
    return m_estado == Estado::Insercao || m_estado == Estado::Edicao || m_estado == Estado::DefineChave;
}

// ---------------------------------------------------------------- internals

Linha *ConjuntoDados::linhaAtual() const
{
    return m_pos >= 0 && m_pos < m_visiveis.size() ? m_visiveis[m_pos] : nullptr;
}

// While the calculation event runs, the row being calculated stands in for the current one, so the
// event's field reads and writes reach it even though m_pos points elsewhere.
Linha *ConjuntoDados::linhaAtiva() const { return m_calculando ? m_calculando : linhaAtual(); }

// The common way to read a field of a row. Stored fields come from their slot, after a page read
// if the row is still unread. Lookup fields are worked out at each call by searching the other
// dataset with this row's key values; nothing is cached, and a closed list gives null.
Valor ConjuntoDados::valorNa(const Linha *l, const Campo &c) const
{
    if (!l)
        return {};
    if (!l->lida) {
        // The key of an unread row is already known, so asking for it costs no query. Bookmarks
        // and lookups by key depend on this to stay cheap.
        if (c.m_natureza == Natureza::Dados && c.m_nome.compare(m_campoChave, Qt::CaseInsensitive) == 0)
            return l->chave;
        garanteLida(l);
    }
    if (c.m_natureza != Natureza::Consulta)
        return c.m_slot >= 0 && c.m_slot < l->valores.size() ? l->valores[c.m_slot] : Valor();
    const DefinicaoConsulta &d = c.m_consulta;
    if (!d.lista || !d.lista->ativo())
        return {};
    QList<Valor> chaves;
    for (const QString &k : d.camposChave.split(u';', Qt::SkipEmptyParts))
        chaves << valorNa(l, campo(k.trimmed()));
    return d.lista->procura(d.chavesLista.split(u';', Qt::SkipEmptyParts), chaves, d.campoResultado);
}

// The value as last read or applied, for data fields only. Calculated and lookup fields have no
// stored old value and give null.
Valor ConjuntoDados::valorAntigoNa(const Linha *l, const Campo &c) const
{
    if (!l || c.m_natureza != Natureza::Dados)
        return {};
    garanteLida(l);
    if (c.m_slot >= l->originais.size())
        return {};
    return l->originais[c.m_slot];
}

// Runs the program's calculation event for one row. Calculated fields are set to null first, so
// one the event leaves alone does not keep a stale value. The previous m_calculando is put back
// afterwards, even on an exception, which lets an event cause another row to be calculated.
void ConjuntoDados::calcula(Linha *l)
{
    if (!aoCalcularCampos || !l || !l->lida)
        return;
    bool ha = false;
    for (const auto &c : m_campos) {
        if (c->m_natureza == Natureza::Calculado) {
            l->valores[c->m_slot] = Valor();
            ha = true;
        }
    }
    if (!ha)
        return;
    Linha *anterior = m_calculando;
    m_calculando = l;
    try {
        aoCalcularCampos(*this);
    } catch (...) {
        m_calculando = anterior;
        throw;
    }
    m_calculando = anterior;
}

// Where a write lands depends on the mode: the row being calculated, the search values of
// defineChave, or the current row under edit. The first two return before the read-only check, so
// a read-only field can still be searched by.
void ConjuntoDados::escreve(Campo &c, const Valor &v)
{
    if (m_calculando) {
        if (c.m_natureza != Natureza::Calculado)
            throw Erro(QStringLiteral("O campo \"%1\" não é calculado.").arg(c.rotulo));
        m_calculando->valores[c.m_slot] = converte(v, c.m_tipo, c.m_escala);
        return;
    }
    if (m_estado == Estado::DefineChave) {
        m_chaveBusca.insert(c.m_indice, v);
        return;
    }
    if (m_estado != Estado::Edicao && m_estado != Estado::Insercao)
        throw Erro(QStringLiteral("O conjunto %1 não está em edição.").arg(nome()));
    if (c.somenteLeitura)
        throw Erro(QStringLiteral("O campo \"%1\" não pode ser alterado.").arg(c.rotulo));
    switch (c.m_natureza) {
    case Natureza::Calculado:
        throw Erro(QStringLiteral("O campo \"%1\" é calculado.").arg(c.rotulo));
    // Writing to a lookup field works backwards: the list is searched for the shown value and the
    // last of its key fields is written to the edited key field here. If a region name belongs to
    // code 3, writing that name stores 3, and the name shown follows from valorNa. A value not
    // found in the list stores null in the key.
    case Natureza::Consulta: {
        Campo *chave = c.campoEditado();
        const DefinicaoConsulta &d = c.m_consulta;
        if (!chave || !d.lista)
            throw Erro(QStringLiteral("O campo \"%1\" não tem consulta.").arg(c.rotulo));
        const Valor k = v.ehNulo() ? Valor()
                                   : d.lista->procura({d.campoResultado}, {v},
                                                      d.chavesLista.split(u';', Qt::SkipEmptyParts).last());
        escreve(*chave, k);
        avisaDados(&c);
        return;
    }
    case Natureza::Dados: break;
    }
    Linha *l = linhaAtual();
    l->valores[c.m_slot] = converte(v, c.m_tipo, c.m_escala);
    // Recalculated at each write, so calculated fields follow the edit before it is posted.
    calcula(l);
    emit linhaAlterada(m_pos);
    avisaDados(&c);
}

// The state itself changes at once; only the signal waits while controls are disabled. Several
// changes in that time become one signal from habilitaControles.
void ConjuntoDados::mudaEstado(Estado e)
{
    if (m_estado == e)
        return;
    m_estado = e;
    if (controlesDesabilitados())
        m_estadoRetido = true;
    else
        emit estadoMudou();
}

// A null field means that the whole row may have changed. Notices dropped while controls are
// disabled are not counted, because habilitaControles sends one for everything.
void ConjuntoDados::avisaDados(const Campo *c)
{
    if (!controlesDesabilitados())
        emit dadosMudaram(c);
}

void ConjuntoDados::rolou()
{
    avisaDados(nullptr);
    if (aposRolar)
        aposRolar(*this);
}

void ConjuntoDados::exigeAtivo() const
{
    if (!ativo())
        throw Erro(QStringLiteral("O conjunto %1 está fechado.").arg(nome()));
}

// The gate before moving, searching, inserting or reordering: an open edit is posted and a
// half-given search key is dropped. grava can throw, for instance over an empty required field,
// and then the move does not happen and the edit stays open.
void ConjuntoDados::verificaNavegacao()
{
    exigeAtivo();
    if (m_estado == Estado::Edicao || m_estado == Estado::Insercao)
        grava();
    else if (m_estado == Estado::DefineChave)
        cancela();
}

bool ConjuntoDados::passaFiltro(const Linha *l) const
{
    return !m_filtrado || !m_filtro || m_filtro(Registro(this, l));
}

// Compares the fields of m_ordem from left to right; the first difference decides and load order
// breaks ties, so an empty m_ordem gives back query order. Callers sorting m_todas must rebuild
// m_visiveis afterwards, since this does not touch it.
void ConjuntoDados::ordena(std::vector<std::shared_ptr<Linha>> &linhas) const
{
    if (m_ordem.isEmpty()) {
        std::stable_sort(linhas.begin(), linhas.end(),
                         [](const auto &a, const auto &b) { return a->carga < b->carga; });
        return;
    }
    const QList<Campo *> cs = camposDe(m_ordem);
    const auto compara = [this](const db::Valor &x, const db::Valor &y) {
        // The collation is for two texts. Nulls and other types go to comparaValores, so their
        // order is the same with or without a collation.
        if (m_colacao && !x.ehNulo() && !y.ehNulo() && x.ehTexto() && y.ehTexto()) {
            // Trailing blanks (CHAR columns) do not count, as in comparaValores.
            auto semBrancos = [](QStringView s) {
                while (!s.isEmpty() && s.back() == u' ')
                    s.chop(1);
                return s;
            };
            const QString tx = x.texto(), ty = y.texto();
            return m_colacao->compare(semBrancos(tx), semBrancos(ty));
        }
        return comparaValores(x, y);
    };
    std::stable_sort(linhas.begin(), linhas.end(), [&](const auto &a, const auto &b) {
        for (const Campo *c : cs) {
            const int r = compara(valorNa(a.get(), *c), valorNa(b.get(), *c));
            if (r != 0)
                return r < 0;
        }
        return a->carga < b->carga;
    });
}

// The pointers stay valid while m_todas is sorted or grows, because only the shared pointers move.
// They must be rebuilt after rows are dropped or the order or filter changes.
void ConjuntoDados::reconstroiVisiveis()
{
    m_visiveis.clear();
    for (const auto &l : m_todas) {
        if (passaFiltro(l.get()))
            m_visiveis << l.get();
    }
}

// Takes a row out of view between the two signals that views expect. With tambemDoConjunto the row
// also leaves m_todas and its owner is returned, so the caller decides whether it lives on;
// otherwise it is merely hidden and the result is null. m_pos is not adjusted here: the caller
// must do it.
std::shared_ptr<Linha> ConjuntoDados::removeVisivel(int p, bool tambemDoConjunto)
{
    Linha *l = m_visiveis[p];
    std::shared_ptr<Linha> guarda;
    ++m_alterandoEstrutura;
    emit linhaSeraRemovida(p);
    m_visiveis.removeAt(p);
    if (tambemDoConjunto) {
        const auto it = std::find_if(m_todas.begin(), m_todas.end(), [l](const auto &x) { return x.get() == l; });
        guarda = *it;
        m_todas.erase(it);
    }
    emit linhaRemovida(p);
    --m_alterandoEstrutura;
    return guarda;
}

// ---------------------------------------------------------------- navigation

void ConjuntoDados::vaiPara(int posicao)
{
    // A listener reacting to a row or reset signal may try to move while the list is half changed;
    // that call is ignored and the changing method sets the position itself.
    if (m_alterandoEstrutura)
        return;
    verificaNavegacao();
    if (m_visiveis.isEmpty())
        return;
    // The limits are taken after the edit is posted, since grava can hide or reorder rows. In a
    // list of 10, asking for 50 goes to 9 and asking for -3 goes to 0.
    posicao = std::clamp(posicao, 0, int(m_visiveis.size()) - 1);
    if (posicao == m_pos)
        return;
    m_pos = posicao;
    rolou();
}

void ConjuntoDados::primeiro() { vaiPara(0); }

void ConjuntoDados::ultimo()
{
    verificaNavegacao();
    vaiPara(quantidade() - 1);
}

void ConjuntoDados::proximo()
{
    // Posted before m_pos is read, because posting may move the row. If row 4 is sorted to 7 when
    // posted, the next one is 8, not 5. ultimo and anterior do the same for the same reason.
    verificaNavegacao();
    vaiPara(m_pos + 1);
}

void ConjuntoDados::anterior()
{
    verificaNavegacao();
    vaiPara(m_pos - 1);
}

// Remembers the current row by position and, when every key field exists, also by its key values.
Marcador ConjuntoDados::marcador() const
{
    Marcador m;
    m.posicao = m_pos;
    const Linha *l = linhaAtual();
    if (!l || m_chaves.isEmpty())
        return m;
    for (const QString &k : m_chaves) {
        const Campo *c = procuraCampo(k);
        if (!c) {
            // Part of a key could match a different row, so a missing field empties the key and
            // leaves the position as the sole guide.
            m.chave.clear();
            break;
        }
        m.chave << valorNa(l, *c);
    }
    return m;
}

// The key is tried first, as positions shift between openings. If that row is gone, the old
// position is used, cut to the last row when the list has become shorter.
void ConjuntoDados::vaiParaMarcador(const Marcador &m)
{
    if (!ativo())
        return;
    if (!m.chave.isEmpty() && localiza(m_chaves, m.chave))
        return;
    if (m.posicao >= 0)
        vaiPara(std::min(m.posicao, quantidade() - 1));
}

// ---------------------------------------------------------------- editing

void ConjuntoDados::insere() { novaLinha(false); }

void ConjuntoDados::anexa() { novaLinha(true); }

// Puts an empty row into the list at once and opens it for editing; it enters the change log only
// when grava posts it. insere places it before the current row, anexa at the end, and an empty
// list leaves only the end.
void ConjuntoDados::novaLinha(bool noFinal)
{
    verificaNavegacao();
    if (antesDeInserir)
        antesDeInserir(*this);
    noFinal = noFinal || m_pos < 0;
    auto l = std::make_shared<Linha>();
    l->valores.resize(m_slots);
    l->originais = l->valores;
    l->carga = ++m_sequencia;
    int pos = quantidade();
    // The place in m_todas is searched by pointer because the two lists have different indexes
    // when a filter hides rows.
    auto onde = m_todas.end();
    if (!noFinal) {
        pos = m_pos;
        Linha *atual = linhaAtual();
        onde = std::find_if(m_todas.begin(), m_todas.end(), [atual](const auto &x) { return x.get() == atual; });
    }
    ++m_alterandoEstrutura;
    emit linhaSeraInserida(pos);
    m_todas.insert(onde, l);
    m_visiveis.insert(pos, l.get());
    emit linhaInserida(pos);
    --m_alterandoEstrutura;
    // Cancelling returns here: the same index when the row went in before
    // the current one (that row moves back), the old index after an append.
    m_posAntesInsercao = m_pos;
    m_pos = pos;
    // Set before aoNovoRegistro, since escreve refuses the default values outside an editing
    // state. If that event or the calculation throws, the new row is taken out again.
    mudaEstado(Estado::Insercao);
    try {
        if (aoNovoRegistro)
            aoNovoRegistro(*this);
        calcula(l.get());
    } catch (...) {
        cancela();
        throw;
    }
    avisaDados(nullptr);
    if (aposInserir)
        aposInserir(*this);
    if (aposRolar)
        aposRolar(*this);
}

void ConjuntoDados::edita()
{
    exigeAtivo();
    if (m_estado == Estado::Edicao || m_estado == Estado::Insercao)
        return;
    if (m_estado == Estado::DefineChave)
        cancela();
    if (m_visiveis.isEmpty())
        throw Erro(QStringLiteral("Não há registro para editar."));
    garanteLida(linhaAtual());
    if (antesDeEditar)
        antesDeEditar(*this);
    // This copy undoes the present edit, while originais undoes everything since the last apply.
    // If the database has 10, 20 was posted and 30 is being typed, cancela returns to 20 and
    // cancelaAtualizacoes to 10. The row was read above, so the copy is full.
    m_copiaEdicao = linhaAtual()->valores;
    mudaEstado(Estado::Edicao);
    if (aposEditar)
        aposEditar(*this);
}

// Asks the controls to hand over what is still being typed. A control reports failure through
// registraFalhaControle, and the message is thrown once the signal has returned, so this relies on
// listeners that run during the emit. When several fail, the first message counts.
void ConjuntoDados::atualizaRegistro()
{
    m_falhaControle.clear();
    emit gravandoControles();
    if (!m_falhaControle.isEmpty()) {
        const QString m = m_falhaControle;
        m_falhaControle.clear();
        throw Erro(m);
    }
}

void ConjuntoDados::registraFalhaControle(const QString &mensagem)
{
    if (m_falhaControle.isEmpty())
        m_falhaControle = mensagem;
}

// Posts the edit to memory and the change log; the database is not touched. The controls,
// antesDeGravar and the required fields come first, so a failure in one of them leaves the dataset
// in editing with the typed values kept.
void ConjuntoDados::grava()
{
    if (m_estado != Estado::Edicao && m_estado != Estado::Insercao)
        return;
    atualizaRegistro();
    if (antesDeGravar)
        antesDeGravar(*this);
    Linha *l = linhaAtual();
    for (const auto &c : m_campos) {
        if (c->obrigatorio && c->m_natureza == Natureza::Dados && valorNa(l, *c).ehNulo())
            throw Erro(QStringLiteral("O campo \"%1\" precisa de um valor.").arg(c->rotulo));
    }
    if (m_estado == Estado::Insercao) {
        // A new row stays Inserida through later edits until it is applied, so it results in one
        // INSERT with its latest values.
        l->situacao = Linha::Inserida;
        l->ordem = ++m_sequencia;
    } else if (l->situacao != Linha::Inserida) {
        // Compared with the database values, not with those before this edit: changing 5 to 7 and
        // posting marks the row Modificada, and changing it back to 5 makes it Inalterada again.
        // Nulls are checked apart, so going to or from null counts as a change whatever
        // comparaValores says.
        bool diferente = false;
        for (const auto &c : m_campos) {
            if (c->m_natureza == Natureza::Dados
                && (l->valores[c->m_slot].ehNulo() != l->originais[c->m_slot].ehNulo()
                    || comparaValores(l->valores[c->m_slot], l->originais[c->m_slot]) != 0))
                diferente = true;
        }
        // The number is taken at the first change and kept through later ones, so the row holds
        // its place in the order of commands.
        if (diferente && l->situacao == Linha::Inalterada)
            l->ordem = ++m_sequencia;
        l->situacao = diferente ? Linha::Modificada : Linha::Inalterada;
    }
    m_copiaEdicao.clear();
    calcula(l);
    mudaEstado(Estado::Navegacao);
    // A row that no longer passes the filter is hidden but stays in m_todas with its change
    // pending. m_pos then falls on the row after it, or on the new last one.
    if (!passaFiltro(l)) {
        removeVisivel(m_pos, false);
        m_pos = std::min(m_pos, quantidade() - 1);
    } else if (!m_ordem.isEmpty()) {
        Reinicio r(*this);
        ordena(m_todas);
        reconstroiVisiveis();
        m_pos = int(m_visiveis.indexOf(l));
    } else {
        emit linhaAlterada(m_pos);
    }
    avisaDados(nullptr);
    if (aposGravar)
        aposGravar(*this);
}

// Ends the current mode without posting. A row being inserted disappears with no trace in the
// change log, an edited one gets back its values from before this edit, and a search key is
// forgotten. In the other states nothing happens.
void ConjuntoDados::cancela()
{
    switch (m_estado) {
    case Estado::Insercao: {
        if (antesDeCancelar)
            antesDeCancelar(*this);
        removeVisivel(m_pos, true);
        m_pos = m_visiveis.isEmpty() ? -1 : std::clamp(m_posAntesInsercao, 0, int(m_visiveis.size()) - 1);
        mudaEstado(Estado::Navegacao);
        avisaDados(nullptr);
        if (aposCancelar)
            aposCancelar(*this);
        break;
    }
    case Estado::Edicao:
        if (antesDeCancelar)
            antesDeCancelar(*this);
        linhaAtual()->valores = m_copiaEdicao;
        m_copiaEdicao.clear();
        emit linhaAlterada(m_pos);
        mudaEstado(Estado::Navegacao);
        avisaDados(nullptr);
        if (aposCancelar)
            aposCancelar(*this);
        break;
    case Estado::DefineChave:
        m_chaveBusca.clear();
        mudaEstado(Estado::Navegacao);
        avisaDados(nullptr);
        break;
    default: break;
    }
}

// Takes the current row out of the list and logs its deletion; the database is reached later, by
// aplicaAtualizacoes. During an insertion it amounts to cancelling, and the deletion events do not
// run.
void ConjuntoDados::exclui()
{
    exigeAtivo();
    if (m_estado == Estado::Insercao) {
        cancela();
        return;
    }
    if (m_estado == Estado::DefineChave)
        cancela();
    if (m_visiveis.isEmpty())
        throw Erro(QStringLiteral("Não há registro para excluir."));
    garanteLida(linhaAtual()); // deleted by its old values
    if (antesDeExcluir)
        antesDeExcluir(*this);
    // An edit in progress is dropped, so the deleted row is kept with the values it had when last
    // posted.
    if (m_estado == Estado::Edicao) {
        linhaAtual()->valores = m_copiaEdicao;
        m_copiaEdicao.clear();
    }
    Linha *l = linhaAtual();
    // The place must be found before the removal. It counts hidden rows too, as desfazAlteracoes
    // inserts into m_todas.
    const size_t indice = size_t(std::find_if(m_todas.begin(), m_todas.end(), [l](const auto &x) { return x.get() == l; })
                                 - m_todas.begin());
    std::shared_ptr<Linha> guarda = removeVisivel(m_pos, true);
    // A row never applied leaves no trace; any other is deleted by its old key.
    if (guarda->situacao != Linha::Inserida)
        m_excluidas.push_back({guarda, indice, ++m_sequencia});
    // The following row slides into the same index. Deleting the last of 3 rows moves from 2 to 1,
    // and deleting the sole row gives -1.
    m_pos = std::min(m_pos, quantidade() - 1);
    mudaEstado(Estado::Navegacao);
    avisaDados(nullptr);
    if (aposExcluir)
        aposExcluir(*this);
    if (aposRolar)
        aposRolar(*this);
}

// First step of a search by key: from here escreve collects values instead of changing the row,
// until vaiParaChave runs the search or a move cancels it.
void ConjuntoDados::defineChave()
{
    verificaNavegacao();
    m_chaveBusca.clear();
    mudaEstado(Estado::DefineChave);
}

// The values are copied out before the map is cleared and the state goes back to navigation,
// whether or not a row is found. Calling it without defineChave, or with no value given, returns
// false.
bool ConjuntoDados::vaiParaChave()
{
    if (m_estado != Estado::DefineChave)
        return false;
    QStringList nomes;
    QList<Valor> valores;
    for (auto it = m_chaveBusca.cbegin(); it != m_chaveBusca.cend(); ++it) {
        nomes << campo(it.key()).nome();
        valores << it.value();
    }
    m_chaveBusca.clear();
    mudaEstado(Estado::Navegacao);
    return !nomes.isEmpty() && localiza(nomes, valores);
}

// ---------------------------------------------------------------- change log

int ConjuntoDados::quantidadeAlteracoes() const
{
    int n = int(m_excluidas.size());
    for (const auto &l : m_todas) {
        if (l->situacao != Linha::Inalterada)
            ++n;
    }
    return n;
}

// Posts any open edit, turns the change log into commands and runs them in a single call to the
// provider. The rows are marked as unchanged only after that succeeds, so after an exception the
// changes are still pending and can be sent again.
void ConjuntoDados::aplicaAtualizacoes()
{
    verificaNavegacao();
    if (quantidadeAlteracoes() == 0)
        return;
    if (m_tabela.isEmpty() || m_chaves.isEmpty())
        throw Erro(QStringLiteral("O conjunto %1 não tem tabela de atualização.").arg(nome()));

    // The two lists run in parallel: posicoes[i] is the slot that feeds colunas[i]. With ID in
    // slot 0, a column joined from another table in slot 1 and NOME in slot 2, posicoes is 0, 2
    // and the joined column is never written.
    QList<ColunaGravavel> colunas;
    QList<int> posicoes;
    for (const auto &c : m_campos) {
        if (c->m_natureza != Natureza::Dados || !c->atualiza
            || c->m_tabela.compare(m_tabela, Qt::CaseInsensitive) != 0)
            continue;
        const QString col = c->coluna().toUpper();
        colunas << ColunaGravavel{col, m_chaves.contains(col, Qt::CaseInsensitive)};
        posicoes << c->m_slot;
    }
    // Each key column has to be among the writable ones, or a command could not single out its
    // row. A key field with atualiza off, or from another table, fails here too.
    for (const QString &k : m_chaves) {
        if (std::none_of(colunas.cbegin(), colunas.cend(),
                         [&k](const ColunaGravavel &c) { return c.chave && c.coluna.compare(k, Qt::CaseInsensitive) == 0; }))
            throw Erro(QStringLiteral("A chave \"%1\" não é um campo de %2.").arg(k, m_tabela));
    }
    auto valoresDe = [&posicoes](const QList<Valor> &todos) {
        QList<Valor> r;
        for (int s : posicoes)
            r << todos[s];
        return r;
    };

    struct Pendente {
        quint64 ordem;
        const Linha *linha;
        ComandoSql::Tipo tipo;
    };
    std::vector<Pendente> pendentes;
    for (const auto &l : m_todas) {
        if (l->situacao == Linha::Inserida)
            pendentes.push_back({l->ordem, l.get(), ComandoSql::Insercao});
        else if (l->situacao == Linha::Modificada)
            pendentes.push_back({l->ordem, l.get(), ComandoSql::Atualizacao});
    }
    for (const Excluida &e : m_excluidas)
        pendentes.push_back({e.ordem, e.linha.get(), ComandoSql::Exclusao});
    // Commands run in the order the changes were made. If code 5 is deleted with ordem 11 and a
    // new row with code 5 is posted with ordem 13, the DELETE goes first and the two do not clash.
    std::sort(pendentes.begin(), pendentes.end(), [](const Pendente &a, const Pendente &b) { return a.ordem < b.ordem; });

    QList<ComandoSql> comandos;
    for (const Pendente &p : pendentes) {
        switch (p.tipo) {
        case ComandoSql::Insercao: comandos << montaInsercao(m_tabela, colunas, valoresDe(p.linha->valores)); break;
        // The update needs both sets: the original values find the row even if its key was edited,
        // and the comparison with the new ones shows what changed.
        case ComandoSql::Atualizacao:
            comandos << montaAtualizacao(m_tabela, colunas, valoresDe(p.linha->originais), valoresDe(p.linha->valores));
            break;
        case ComandoSql::Exclusao: comandos << montaExclusao(m_tabela, colunas, valoresDe(p.linha->originais)); break;
        }
    }
    int falhou = -1;
    try {
        m_provedor.executa([&comandos, &falhou](db::Transacao &t) { executaComandos(t, comandos, &falhou); });
    } catch (const std::exception &e) {
        if (!aoErroAplicacao)
            throw;
        ErroAplicacao erro;
        erro.mensagem = QString::fromUtf8(e.what());
        // falhou indexes comandos and is used here on pendentes, so the loop above must add one
        // command for each pending entry, in the same order. It stays -1 when the failure belongs
        // to no command, and erro then names no row.
        if (falhou >= 0 && size_t(falhou) < pendentes.size()) {
            const Pendente &p = pendentes[size_t(falhou)];
            erro.tipo = p.tipo;
            erro.identificado = true;
            const QList<Valor> valores =
                valoresDe(p.tipo == ComandoSql::Exclusao ? p.linha->originais : p.linha->valores);
            for (int i = 0; i < colunas.size(); ++i)
                erro.registro.insert(colunas[i].coluna, valores[i]);
        }
        // On Abortar the original exception goes on to the caller and the changes stay pending.
        // Other answers discard all pending changes and return normally, so the caller sees no
        // error.
        if (aoErroAplicacao(*this, erro) == AcaoReconciliacao::Abortar)
            throw;
        cancelaAtualizacoes();
        return;
    }

    // What was sent is now what the database holds, so it becomes the base for later comparisons.
    // Unread rows have two empty lists and are unaffected.
    for (const auto &l : m_todas) {
        l->originais = l->valores;
        l->situacao = Linha::Inalterada;
    }
    m_excluidas.clear();
}

void ConjuntoDados::cancelaAtualizacoes()
{
    if (!ativo())
        return;
    if (m_estado != Estado::Navegacao)
        cancela();
    desfazAlteracoes();
    rolou();
}

void ConjuntoDados::desfazAlteracoes()
{
    // Kept to find the position again. The row may be an inserted one that is erased just below,
    // so from there on the pointer may be compared but not followed.
    Linha *atual = linhaAtual();
    Reinicio r(*this);
    std::erase_if(m_todas, [](const auto &l) { return l->situacao == Linha::Inserida; });
    for (const auto &l : m_todas) {
        if (l->situacao == Linha::Modificada) {
            l->valores = l->originais;
            l->situacao = Linha::Inalterada;
            calcula(l.get());
        }
    }
    // Reinserted from the lowest index up, so that each insertion does not shift the places still
    // to be filled before it. The index is cut to the list's size because inserted rows have
    // already gone, and ordena below settles the final order.
    std::sort(m_excluidas.begin(), m_excluidas.end(),
              [](const Excluida &a, const Excluida &b) { return a.indice < b.indice; });
    for (const Excluida &e : m_excluidas)
        m_todas.insert(m_todas.begin() + std::ptrdiff_t(std::min(e.indice, m_todas.size())), e.linha);
    m_excluidas.clear();
    ordena(m_todas);
    reconstroiVisiveis();
    const int p = int(m_visiveis.indexOf(atual));
    // Stays on the same row if it is still visible; otherwise keeps the old index, cut to the new
    // size.
    m_pos = m_visiveis.isEmpty() ? -1 : p >= 0 ? p : std::clamp(m_pos, 0, int(m_visiveis.size()) - 1);
}

// ---------------------------------------------------------------- filter, order, locate

void ConjuntoDados::defineFiltro(const Filtro &filtro)
{
    m_filtro = filtro;
    if (m_filtrado && ativo()) {
        // Without this, defineFiltrado(true) would see no change and return before rebuilding the
        // list with the new filter.
        m_filtrado = false; // re-applied below
        defineFiltrado(true);
    }
}

void ConjuntoDados::defineFiltrado(bool filtrado)
{
    if (filtrado == m_filtrado)
        return;
    if (ativo())
        verificaNavegacao();
    m_filtrado = filtrado;
    if (!ativo())
        return;
    {
        Reinicio r(*this);
        // The filter is program code and may ask for the current row; with -1 it finds none
        // instead of an index into a half-built list.
        m_pos = -1;
        reconstroiVisiveis();
        m_pos = m_visiveis.isEmpty() ? -1 : 0;
    }
    rolou();
}

// The name and value are captured by copy, so the filter can outlive the arguments. As in SQL,
// null equals nothing here, not even another null.
ConjuntoDados::Filtro ConjuntoDados::filtroIgual(const QString &campo, const Valor &valor)
{
    return [campo, valor](const Registro &r) {
        const Valor v = r.valor(campo);
        return !v.ehNulo() && !valor.ehNulo() && comparaValores(v, valor) == 0;
    };
}

// Affects sorting alone, not searches, and takes effect the next time the rows are sorted; an open
// list is not reordered here.
void ConjuntoDados::defineColacao(const QLocale &idioma)
{
    auto c = std::make_shared<QCollator>(idioma);
    c->setCaseSensitivity(Qt::CaseSensitive);
    m_colacao = std::move(c);
}

void ConjuntoDados::defineOrdem(const QStringList &campos)
{
    camposDe(campos); // unknown names fail here, before anything changes
    if (ativo())
        verificaNavegacao();
    m_ordem = campos;
    if (!ativo())
        return;
    // Taken after verificaNavegacao, which can itself change the current row. The row is found
    // again by pointer after sorting, so the user stays on the same record.
    Linha *atual = linhaAtual();
    {
        Reinicio r(*this);
        ordena(m_todas);
        reconstroiVisiveis();
        m_pos = m_visiveis.isEmpty() ? -1 : std::max(0, int(m_visiveis.indexOf(atual)));
    }
    avisaDados(nullptr);
}

// Compares one row with the searched values, and all of them must match. Null matches null alone.
// Text loses its trailing blanks on the row's side, so a CHAR value padded after AB equals AB. A
// partial search with text also works on numbers, by their text: 125 is found by 12.
bool ConjuntoDados::confere(const Linha *l, const QList<Campo *> &campos, const QList<Valor> &valores,
                            OpcoesLocaliza op) const
{
    const Qt::CaseSensitivity caixa = op.testFlag(SemCaixa) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int i = 0; i < campos.size(); ++i) {
        const Campo &c = *campos[i];
        const Valor v = valorNa(l, c);
        const Valor &procurado = valores[i];
        if (procurado.ehNulo() || v.ehNulo()) {
            if (procurado.ehNulo() != v.ehNulo())
                return false;
            continue;
        }
        if (c.ehTexto() || (op.testFlag(Parcial) && procurado.ehTexto())) {
            QString a = textoDe(v, c.tipo(), c.escala());
            while (a.endsWith(u' '))
                a.chop(1);
            const QString b = procurado.texto();
            const bool ok = op.testFlag(Parcial) ? a.startsWith(b, caixa) : a.compare(b, caixa) == 0;
            if (!ok)
                return false;
            continue;
        }
        if (comparaValores(v, converte(procurado, c.tipo(), c.escala())) != 0)
            return false;
    }
    return true;
}

// What the database says of the rows not read yet, asked as a search walks
// to them. First the keys of up to kPrimeiras matching rows (an index on the
// searched text answers that at once, however many rows match); when more
// match, the unread rows are asked about in the list's order, a batch at a
// time, and after kLotes batches every matching key is read after all.
class ConjuntoDados::BuscaNaBase {
public:
    // Keeps references to the caller's lists and to the dataset, so it must not outlive the search
    // that created it.
    BuscaNaBase(const ConjuntoDados &d, const QList<Campo *> &campos, const QList<Valor> &valores, OpcoesLocaliza op)
        : m_d(d), m_campos(campos), m_valores(valores), m_op(op)
    {
    }

    // Whether the unread visible row at `i` may match; nullopt when the
    // database cannot say (the row itself must be looked at). Asked with
    // `i` growing.
    std::optional<bool> podeConferir(int i)
    {
        // The first question waits until the walk meets an unread row, so a search that ends among
        // rows already read runs no query here.
        if (!m_perguntado) {
            m_perguntado = true;
            m_condicao = m_d.condicaoNaBase(m_campos, m_valores, m_op);
            if (m_condicao)
                m_sim = m_d.chavesNaBase(*m_condicao, kPrimeiras, m_completo);
        }
        if (!m_condicao)
            return std::nullopt;
        const QString chave = m_d.m_visiveis[i]->chave.texto();
        if (m_sim.contains(chave))
            return true;
        // A key absent from a complete set, or from a batch that covered this row, is a definite
        // no.
        if (m_completo || i < m_conferidasAte)
            return false;
        // Three batches of up to 100 keys are tried; the fourth need reads every matching key
        // without a limit. m_completo is then true and no more queries follow.
        if (++m_lotes > kLotes) {
            m_sim = m_d.chavesNaBase(*m_condicao, 0, m_completo);
            return m_sim.contains(chave);
        }
        // The batches share one statement: prepared once for the search.
        if (!m_preparadas)
            m_preparadas.emplace(m_d.m_provedor.conexao());
        QList<Valor> lote;
        int j = i;
        // Rows already read take no place in the batch. Starting at 40 with rows 60 to 69 read,
        // the batch holds the 100 unread rows from 40 to 149 and m_conferidasAte becomes 150.
        for (; j < m_d.m_visiveis.size() && lote.size() < kChavesPorConsulta; ++j) {
            if (!m_d.m_visiveis[j]->lida)
                lote << m_d.m_visiveis[j]->chave;
        }
        m_sim.unite(m_d.confereNaBase(*m_condicao, lote));
        m_conferidasAte = j;
        return m_sim.contains(chave);
    }

private:
    static constexpr int kPrimeiras = 500;
    static constexpr int kLotes = 3;
    const ConjuntoDados &m_d;
    const QList<Campo *> &m_campos;
    const QList<Valor> &m_valores;
    const OpcoesLocaliza m_op;
    bool m_perguntado = false;
    std::optional<CondicaoNaBase> m_condicao;
    QSet<QString> m_sim;      // keys known to match
    bool m_completo = false;  // m_sim holds every matching key
    int m_conferidasAte = 0;  // unread rows before this were asked about
    int m_lotes = 0;
    std::optional<db::CacheConsultas> m_preparadas;
};

// Walks the visible rows in list order and returns the first match, or -1. Rows hidden by the
// filter are not found.
int ConjuntoDados::encontra(const QStringList &campos, const QList<Valor> &valores, OpcoesLocaliza op) const
{
    const QList<Campo *> cs = camposDe(campos);
    if (cs.size() != valores.size())
        throw Erro(QStringLiteral("Número de valores diferente do número de campos."));
    // Rows not read yet are looked at only when the database says they
    // match; rows read are looked at as they are, pending changes included.
    BuscaNaBase naBase(*this, cs, valores, op);
    for (int i = 0; i < m_visiveis.size(); ++i) {
        const Linha *l = m_visiveis[i];
        if (!l->lida) {
            const std::optional<bool> talvez = naBase.podeConferir(i);
            if (talvez && !*talvez)
                continue;
        }
        // The database's yes just earns a row a closer look: confere reads it through valorNa,
        // with its page, and has the last word.
        if (confere(l, cs, valores, op))
            return i;
    }
    return -1;
}

// Posts the edit before searching, because posting can shift rows and the index found would then
// be stale. When nothing matches, the current row stays where it is.
bool ConjuntoDados::localiza(const QStringList &campos, const QList<Valor> &valores, OpcoesLocaliza opcoes)
{
    verificaNavegacao();
    const int p = encontra(campos, valores, opcoes);
    if (p < 0)
        return false;
    vaiPara(p);
    return true;
}

bool ConjuntoDados::localiza(const QString &campo, const Valor &valor, OpcoesLocaliza opcoes)
{
    return localiza(QStringList{campo}, QList<Valor>{valor}, opcoes);
}

// A search that neither moves the current row nor posts an edit, which is why lookup fields of
// other datasets can use it. The result field is resolved first, so a wrong name throws even when
// no row matches. A filter set on this dataset also limits what it finds.
Valor ConjuntoDados::procura(const QStringList &campos, const QList<Valor> &valores, const QString &resultado) const
{
    const Campo &r = campo(resultado);
    const int p = encontra(campos, valores, {});
    return p < 0 ? Valor() : valorNa(m_visiveis[p], r);
}

// ---------------------------------------------------------------- controls

void ConjuntoDados::desabilitaControles() { ++m_controlesDesabilitados; }

// Calls nest: after two disables, only the second enable sends the signals, and a surplus call
// does nothing. The held state signal goes first, then one data notice in place of those dropped.
// Row signals such as linhaAlterada are not held back by this counter.
void ConjuntoDados::habilitaControles()
{
    if (m_controlesDesabilitados == 0 || --m_controlesDesabilitados > 0)
        return;
    if (m_estadoRetido) {
        m_estadoRetido = false;
        emit estadoMudou();
    }
    emit dadosMudaram(nullptr);
}

void ConjuntoDados::focaControle(const Campo &c) { emit focoSolicitado(&c); }

// ---------------------------------------------------------------- recalculation

void ConjuntoDados::recalcula()
{
    if (!ativo())
        return;
    // Unread rows are skipped by calcula and get their calculated fields when they are read, so
    // this runs no query to load them.
    for (const auto &l : m_todas)
        calcula(l.get());
    emit linhasAlteradas();
    avisaDados(nullptr);
}

void ConjuntoDados::recalcula(int posicao)
{
    if (posicao < 0 || posicao >= m_visiveis.size())
        return;
    calcula(m_visiveis[posicao]);
    emit linhaAlterada(posicao);
    if (posicao == m_pos)
        avisaDados(nullptr);
}

// ---------------------------------------------------------------- required fields, rows

QList<SituacaoCampo> ConjuntoDados::situacaoCampos() const
{
    QList<SituacaoCampo> r;
    for (const auto &c : m_campos)
        r << SituacaoCampo{c->m_nome, c->rotulo, c->obrigatorio, c->valor()};
    return r;
}

// Reads a visible row without moving the current one; a position outside the list gives null. On
// an unread row it can run a page query, and textoEm and exibicaoEm share that, as they go through
// here.
Valor ConjuntoDados::valorEm(int posicao, const Campo &c) const
{
    return posicao >= 0 && posicao < m_visiveis.size() ? valorNa(m_visiveis[posicao], c) : Valor();
}

QString ConjuntoDados::textoEm(int posicao, const Campo &c) const
{
    return textoDe(valorEm(posicao, c), c.tipo(), c.escala());
}

QString ConjuntoDados::exibicaoEm(int posicao, const Campo &c) const
{
    return exibicaoDe(valorEm(posicao, c), c.tipo(), c.escala(), c.formato);
}

} // namespace vek::dataset
