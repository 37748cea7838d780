/*
 * Runs SQL on a Firebird attachment and turns the rows that come back into lists of Valor. A
 * statement is first looked for among those this thread keeps for the attachment; otherwise its
 * :names become '?' and the engine prepares it, which also gives the layout of its output. Values
 * set by name or position are then written into one input message, whose layout is reused from run
 * to run while it still fits. A run either opens a cursor or leaves a single row in the output
 * buffer, and proxima decodes both the same way. So the order is: construct, set each parameter,
 * executa, then proxima before any value is read. When a statement object ends, its prepared form
 * goes back to the thread's cache if one is alive, and is freed if not.
 */
#include "Consulta.h"
#include "CacheConsultas.h"
#include "Interno.h"
#include "platform/text/Win1252.h"
#include <QDebug>
#include <QElapsedTimer>
#include <QSet>
#include <array>
#include <cstring>
#include <vector>

using namespace Firebird;

namespace vek::db {

using interno::master;
using interno::Status;

namespace {

// Engine character set numbers. They are compared with the low byte of what the output metadata
// reports, and the WIN1252 and OCTETS ones also describe the input texts and byte strings.
constexpr unsigned kCsNone = 0, kCsOctets = 1, kCsUnicodeFss = 3, kCsUtf8 = 4, kCsWin1252 = 53;

// A digit cannot start a name, so ":1" is no parameter and stays in the text as it is.
bool ehInicioNome(QChar c) { return c.isLetter() || c == u'_'; }
bool ehParteNome(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Whatever is not one of the two UTF-8 kinds is read as WIN1252, columns without a character set
// included.
QString decodificaTexto(const char *p, int n, unsigned cs)
{
    if (cs == kCsUtf8 || cs == kCsUnicodeFss)
        return QString::fromUtf8(p, n);
    return vek::text::deWin1252(p, n);
}

// The metadata gives lengths in bytes; dividing by this gives characters. A UTF-8 column of 40
// bytes is one of 10 characters.
int bytesPorCaractere(unsigned cs)
{
    if (cs == kCsUtf8)
        return 4;
    if (cs == kCsUnicodeFss)
        return 3;
    return 1;
}

// Expects the type without its nullable bit, which the caller masks off; with the bit on, no case
// would match and the result would be Nulo.
Tipo tipoDe(unsigned sqltype, int subtipo, int escala)
{
    switch (sqltype) {
    case SQL_TEXT: return Tipo::Char;
    case SQL_VARYING: return Tipo::VarChar;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // NUMERIC and DECIMAL are stored as integers. The subtype (1 or 2) tells them apart even
        // at scale 0, so a NUMERIC(9,0) is Numeric and not Integer.
        if (escala != 0 || subtipo == 1 || subtipo == 2)
            return Tipo::Numeric;
        return sqltype == SQL_SHORT ? Tipo::SmallInt : sqltype == SQL_LONG ? Tipo::Integer : Tipo::BigInt;
    case SQL_FLOAT: return Tipo::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Tipo::Double;
    case SQL_TYPE_DATE: return Tipo::Date;
    case SQL_TYPE_TIME: return Tipo::Time;
    case SQL_TIMESTAMP: return Tipo::Timestamp;
    case SQL_BLOB: return subtipo == 1 ? Tipo::BlobTexto : Tipo::Blob;
    case SQL_BOOLEAN: return Tipo::Boolean;
    default: return Tipo::Nulo;
    }
}

// Where one output column lies in the row buffer and how to decode it. The type is kept without
// the nullable bit, the scale as the engine gives it (negative for decimals), the length in bytes.
struct CampoSaida { unsigned tipo, cs; int subtipo, escala; unsigned offset, nullOffset, tamanho; };

// A prepared statement with what its preparation learnt.
struct Preparada {
    IStatement *stmt = nullptr;
    IMessageMetadata *saidaMeta = nullptr;
    unsigned tipoStmt = 0;
    // Size of the row buffer, kept so that a statement taken from the cache gets a new buffer
    // without asking the metadata again.
    unsigned tamanhoSaida = 0;
    std::vector<CampoSaida> campos;
    QList<Coluna> colunas;
    QStringList posicoes;
};

// Both pointers are cleared, so a second call does nothing. It never throws an engine error, as it
// runs from destructors.
void liberaPreparada(Preparada &p)
{
    if (p.saidaMeta) { p.saidaMeta->release(); p.saidaMeta = nullptr; }
    if (p.stmt) {
        Status s;
        // A successful free releases the interface itself; release is due only when it fails, or
        // the object would be released twice.
        try { p.stmt->free(&s); } catch (const FbException &) { p.stmt->release(); }
        p.stmt = nullptr;
    }
}

// Idle statements of one attachment. Each text has a list because several objects with the same
// text may live at once, and each returns its own statement.
struct Cache {
    IAttachment *att = nullptr;
    QHash<QString, QList<Preparada>> livres; // by SQL text
};

// The caches of this thread's attachments.
QList<Cache *> &caches()
{
    // One list per thread, so no lock is needed. A statement object destroyed on another thread
    // does not see this thread's caches.
    thread_local QList<Cache *> c;
    return c;
}

Cache *cacheDe(IAttachment *att)
{
    for (Cache *c : caches())
        if (c->att == att)
            return c;
    return nullptr;
}

} // namespace

// Only the first object for an attachment on this thread creates the cache. A nested one clears
// m_att, and its destructor then leaves the outer cache alone.
CacheConsultas::CacheConsultas(Conexao &conexao) : m_att(conexao.att())
{
    if (!cacheDe(conexao.att())) {
        auto *c = new Cache;
        c->att = conexao.att();
        caches().append(c);
    } else {
        m_att = nullptr; // an outer one already keeps them
    }
}

CacheConsultas::~CacheConsultas()
{
    Cache *c = m_att ? cacheDe(static_cast<IAttachment *>(m_att)) : nullptr;
    if (!c)
        return;
    // Taken off the list before its statements are freed: statement objects still alive will no
    // longer find it and will free their own.
    caches().removeOne(c);
    for (auto &lista : c->livres)
        for (Preparada &p : lista)
            liberaPreparada(p);
    delete c;
}

// Copies the SQL, putting '?' for each :name and recording the name in capitals, repeats included,
// so that nomes[i] belongs to the i-th '?'. "SELECT ':x' FROM T WHERE A = :a OR B = :a" becomes
// "SELECT ':x' FROM T WHERE A = ? OR B = ?" with the names A, A.
QString traduzParametros(const QString &sql, QStringList &nomes)
{
    nomes.clear();
    QString saida;
    saida.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') { // literal or quoted name: copy to its closing quote
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is part of the literal: 'it''s :x' is skipped as one piece
                    // and its :x is not a parameter.
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // With no closing quote j is n: the rest is copied and i passes the end, which stops
            // the loop.
            saida += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // Stops before the line break, which the next turn copies as a plain character, so the
            // comment still ends where it did.
            int j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            saida += sql.mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            saida += sql.mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && ehInicioNome(sql[i + 1])) {
            // Every :name outside quotes and comments is taken here, so SQL that has :variables of
            // its own must use the Posicional constructor or Conexao::executaDireto.
            int j = i + 1;
            while (j < n && ehParteNome(sql[j]))
                ++j;
            nomes.append(sql.mid(i + 1, j - i - 1).toUpper());
            saida += u'?';
            i = j;
        } else {
            saida += c;
            ++i;
        }
    }
    return saida;
}

bool rastreioAtivo()
{
    // Read once per process: changing the variable later has no effect.
    static const bool ativo = qgetenv("VEK_SQL_TRACE") == "1";
    return ativo;
}

// The state behind one statement object. It owns the engine interfaces for statement, metadata and
// cursor and releases them; the transaction is only pointed to and must be alive and active at
// each run and fetch.
struct Consulta::Impl {
    Transacao *t = nullptr;
    QString sql;
    QStringList posicoes; // parameter name of each '?'
    QSet<QString> conhecidos; // the same names, for statements with many
    QHash<QString, Valor> valores;
    // Once a position has its value here, executa prefers it to a value set by name.
    std::vector<Valor> porPosicao; // definePosicao's values
    std::vector<char> temPosicao;  // which positions have one
    IStatement *stmt = nullptr;
    IMessageMetadata *saidaMeta = nullptr;
    IResultSet *cursor = nullptr;
    // Holds one row, overwritten by the next fetch; leLinha copies its values out into linha.
    std::vector<unsigned char> saidaBuf;
    unsigned tipoStmt = 0;
    bool linhaPendente = false; // a RETURNING row waiting for proxima()
    bool temLinha = false;
    QList<Valor> linha;

    std::vector<CampoSaida> campos;
    QList<Coluna> colunas; // kept with the statement for a cache
    bool pronta = false;   // fully prepared: fit for a cache
    // Its attachment, compared only: the transaction may end before the
    // statement (a unit of work confirmed while its statement lives).
    IAttachment *att = nullptr;

    // The input message of the last run, kept while the next run's values
    // have the same kinds and fit the same lengths: a statement run once per
    // row builds it once.
    IMessageMetadata *descrita = nullptr;
    IMessageMetadata *entrada = nullptr;
    std::vector<std::array<unsigned, 5>> assinatura; // type, subtype, length, scale, charset
    std::vector<std::array<unsigned, 5>> descritos;  // the same, as the statement describes them
    // Scratch of one run, kept so a statement run per row allocates nothing.
    std::vector<std::array<unsigned, 5>> assinaturaExecucao;
    // Points into porPosicao and valores, so it holds good only within one run; each run fills it
    // again.
    std::vector<const Valor *> valoresExecucao;
    std::vector<qsizetype> tamanhosExecucao;
    std::vector<std::array<unsigned, 3>> posicoesEntrada; // type, offset, null offset
    unsigned tamanhoEntrada = 0;

    // The input message goes first and is never cached: a statement taken from the cache reads its
    // parameter descriptions again at its first run.
    ~Impl()
    {
        liberaEntrada();
        libera();
    }
    void liberaEntrada()
    {
        if (entrada) { entrada->release(); entrada = nullptr; }
        if (descrita) { descrita->release(); descrita = nullptr; }
        descritos.clear();
        assinatura.clear();
        posicoesEntrada.clear();
    }
    // Closes the cursor if there is one and forgets the current and the pending row. Needed before
    // each new run, since the engine refuses to open a second cursor on a statement that has one
    // open.
    void fechaCursor()
    {
        if (cursor) {
            Status s;
            try { cursor->close(&s); } catch (const FbException &) { cursor->release(); }
            cursor = nullptr;
        }
        linhaPendente = false;
        temLinha = false;
    }
    // Hands the statement to the cache or frees it. The cursor is closed first, because a cached
    // statement must be idle for whoever takes it next. The object cannot run again afterwards:
    // its column and parameter lists have moved away.
    void libera()
    {
        fechaCursor();
        Preparada p;
        p.stmt = stmt;
        p.saidaMeta = saidaMeta;
        stmt = nullptr;
        saidaMeta = nullptr;
        // Nothing was prepared, as after a refused prepare.
        if (!p.stmt) {
            liberaPreparada(p);
            return;
        }
        // Kept for the next statement of the same text while a cache lives.
        Cache *c = pronta ? cacheDe(att) : nullptr;
        // A statement whose preparation stopped halfway has pronta false and is freed, never kept.
        if (c) {
            p.tipoStmt = tipoStmt;
            p.tamanhoSaida = unsigned(saidaBuf.size());
            p.campos = std::move(campos);
            p.colunas = std::move(colunas);
            p.posicoes = std::move(posicoes);
            // The key is the text as the caller wrote it, with :names, because the constructor
            // looks it up before translating.
            c->livres[sql].append(std::move(p));
            return;
        }
        liberaPreparada(p);
    }
    // Asked before each use, because the statement object may outlive its transaction's commit or
    // rollback.
    ITransaction *tr() const
    {
        if (!t->ativa())
            throw Erro(QStringLiteral("A transação da consulta não está ativa"));
        return t->tr();
    }
    QByteArray leBlob(ISC_QUAD id)
    {
        Status s;
        QByteArray dados;
        IBlob *blob = nullptr;
        VEK_FB_TRY {
            blob = t->conexao().att()->openBlob(&s, tr(), &id, 0, nullptr);
            char buf[32768];
            for (;;) {
                unsigned lidos = 0;
                const int r = blob->getSegment(&s, sizeof buf, buf, &lidos);
                // RESULT_SEGMENT means the segment is longer than the buffer: this part counts and
                // the next call brings the rest. Any other result ends the reading.
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                    dados.append(buf, int(lidos));
                else
                    break;
            }
            blob->close(&s);
            blob = nullptr;
        } catch (const FbException &e) {
            // A successful close releases the interface, and the pointer is then cleared; it is
            // still set here only if opening succeeded and a later call failed.
            if (blob) blob->release();
            interno::lanca(e);
        }
        return dados;
    }
    ISC_QUAD criaBlob(const QByteArray &dados)
    {
        Status s;
        ISC_QUAD id{};
        IBlob *blob = nullptr;
        VEK_FB_TRY {
            blob = t->conexao().att()->createBlob(&s, tr(), &id, 0, nullptr);
            for (qsizetype pos = 0; pos < dados.size(); pos += 32768) {
                // Writes in pieces of at most 32768 bytes: 70000 bytes go as 32768, 32768 and
                // 4464. Empty data writes no piece and still gives an empty blob, not NULL.
                const qsizetype n = std::min<qsizetype>(32768, dados.size() - pos);
                blob->putSegment(&s, unsigned(n), dados.constData() + pos);
            }
            blob->close(&s);
            blob = nullptr;
        } catch (const FbException &e) {
            if (blob) blob->release();
            interno::lanca(e);
        }
        return id;
    }
    // Decodes the row in saidaBuf into linha, one Valor per column in the order of campos. The
    // values are copies, so the next fetch cannot change them.
    void leLinha()
    {
        IUtil *u = master()->getUtilInterface();
        linha.clear();
        const unsigned char *b = saidaBuf.data();
        for (const CampoSaida &c : campos) {
            // The null indicator is a short beside the data: nonzero means NULL, and the data
            // bytes are then not looked at.
            if (*reinterpret_cast<const short *>(b + c.nullOffset) != 0) {
                linha.append(Valor());
                continue;
            }
            const unsigned char *p = b + c.offset;
            switch (c.tipo) {
            // A CHAR fills its whole length, so its padding blanks stay in the value.
            case SQL_TEXT:
                if (c.cs == kCsOctets)
                    linha.append(Valor::binario(QByteArray(reinterpret_cast<const char *>(p), int(c.tamanho))));
                else
                    linha.append(decodificaTexto(reinterpret_cast<const char *>(p), int(c.tamanho), c.cs));
                break;
            case SQL_VARYING: {
                // A VARCHAR begins with its length in two bytes; the text follows without a
                // terminator.
                const auto n = *reinterpret_cast<const unsigned short *>(p);
                const char *txt = reinterpret_cast<const char *>(p + 2);
                if (c.cs == kCsOctets)
                    linha.append(Valor::binario(QByteArray(txt, n)));
                else
                    linha.append(decodificaTexto(txt, n, c.cs));
                break;
            }
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                qint64 v = c.tipo == SQL_SHORT ? *reinterpret_cast<const qint16 *>(p)
                         : c.tipo == SQL_LONG  ? *reinterpret_cast<const qint32 *>(p)
                                               : *reinterpret_cast<const qint64 *>(p);
                // The engine's scale is negative: the integer 12345 with scale -2 becomes
                // Decimal{12345, 2}, that is 123.45.
                if (c.escala < 0)
                    linha.append(Decimal{v, -c.escala});
                else
                    linha.append(v);
                break;
            }
            case SQL_FLOAT: linha.append(double(*reinterpret_cast<const float *>(p))); break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT: linha.append(*reinterpret_cast<const double *>(p)); break;
            case SQL_BOOLEAN: linha.append(bool(*p != 0)); break;
            case SQL_TYPE_DATE: {
                unsigned a, m, d;
                u->decodeDate(*reinterpret_cast<const ISC_DATE *>(p), &a, &m, &d);
                linha.append(QDate(int(a), int(m), int(d)));
                break;
            }
            case SQL_TYPE_TIME: {
                unsigned h, mi, se, fr;
                u->decodeTime(*reinterpret_cast<const ISC_TIME *>(p), &h, &mi, &se, &fr);
                // The engine counts fractions in ten-thousandths of a second: 1234 becomes 123
                // milliseconds and the last digit is lost.
                linha.append(QTime(int(h), int(mi), int(se), int(fr / 10)));
                break;
            }
            case SQL_TIMESTAMP: {
                const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
                unsigned a, m, d, h, mi, se, fr;
                u->decodeDate(ts->timestamp_date, &a, &m, &d);
                u->decodeTime(ts->timestamp_time, &h, &mi, &se, &fr);
                linha.append(QDateTime(QDate(int(a), int(m), int(d)), QTime(int(h), int(mi), int(se), int(fr / 10))));
                break;
            }
            case SQL_BLOB: {
                // The row carries only the blob's id. The content is read here, whole, so decoding
                // such a row needs the transaction still active.
                const QByteArray dados = leBlob(*reinterpret_cast<const ISC_QUAD *>(p));
                if (c.subtipo == 1)
                    linha.append(decodificaTexto(dados.constData(), int(dados.size()), c.cs));
                else
                    linha.append(Valor::binario(dados));
                break;
            }
            default:
                // A type not handled above reads as a null value, not as an error.
                linha.append(Valor());
            }
        }
    }
};

Consulta::Consulta(Transacao &t, const QString &sql, Posicional) : Consulta(t, sql, true) {}

Consulta::Consulta(Transacao &t, const QString &sql) : Consulta(t, sql, false) {}

// Takes a ready statement from the cache, or prepares one in the given transaction, which must
// then be active. With posicional the SQL goes as written, its '?' included, and the parameters
// are named "1", "2" and so on.
Consulta::Consulta(Transacao &t, const QString &sql, bool posicional) : d(new Impl)
{
    d->t = &t;
    d->att = t.conexao().att();
    d->sql = sql;
    if (Cache *c = cacheDe(d->att)) {
        auto it = c->livres.find(sql);
        if (it != c->livres.end() && !it->isEmpty()) {
            // Removed from the list, not shared: two live objects with the same text never use the
            // same statement, whose cursor they would fight over.
            Preparada p = it->takeLast();
            d->stmt = p.stmt;
            d->saidaMeta = p.saidaMeta;
            d->tipoStmt = p.tipoStmt;
            d->saidaBuf.assign(p.tamanhoSaida, 0);
            d->campos = std::move(p.campos);
            d->posicoes = std::move(p.posicoes);
            // Copied, because the next line moves the same list away.
            d->colunas = p.colunas;
            m_colunas = std::move(p.colunas);
            d->pronta = true;
            return;
        }
    }
    const QString traduzida = posicional ? sql : traduzParametros(sql, d->posicoes);
    const QByteArray b = vek::text::paraWin1252(traduzida);
    Status s;
    // If a step in here fails, pronta is still false and libera will not offer the statement to a
    // cache.
    VEK_FB_TRY {
        d->stmt = t.conexao().att()->prepare(&s, d->tr(), b.size(), b.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        d->tipoStmt = d->stmt->getType(&s);
        if (posicional) {
            // The engine counts the '?' itself; the text is not parsed here.
            IMessageMetadata *entrada = d->stmt->getInputMetadata(&s);
            const unsigned n = entrada->getCount(&s);
            entrada->release();
            for (unsigned i = 1; i <= n; ++i)
                d->posicoes << QString::number(i);
        }
        d->saidaMeta = d->stmt->getOutputMetadata(&s);
        const unsigned n = d->saidaMeta->getCount(&s);
        d->saidaBuf.assign(d->saidaMeta->getMessageLength(&s), 0);
        for (unsigned i = 0; i < n; ++i) {
            CampoSaida c;
            // The lowest bit only says that the column may be null; without it the type compares
            // directly with the SQL_ constants.
            c.tipo = d->saidaMeta->getType(&s, i) & ~1u;
            c.subtipo = d->saidaMeta->getSubType(&s, i);
            c.escala = d->saidaMeta->getScale(&s, i);
            // The low byte is the character set; the collation sits above it.
            c.cs = d->saidaMeta->getCharSet(&s, i) & 0xFF;
            c.offset = d->saidaMeta->getOffset(&s, i);
            c.nullOffset = d->saidaMeta->getNullOffset(&s, i);
            c.tamanho = d->saidaMeta->getLength(&s, i);
            d->campos.push_back(c);

            Coluna col;
            col.campo = QString::fromUtf8(d->saidaMeta->getField(&s, i));
            col.relacao = QString::fromUtf8(d->saidaMeta->getRelation(&s, i));
            const QString apelido = QString::fromUtf8(d->saidaMeta->getAlias(&s, i));
            col.nome = apelido.isEmpty() ? col.campo : apelido;
            col.tipo = tipoDe(c.tipo, c.subtipo, c.escala);
            // Sign turned round, so a NUMERIC(15,2) has escala 2 here.
            col.escala = -c.escala;
            col.anulavel = d->saidaMeta->isNullable(&s, i);
            col.tamanho = (c.tipo == SQL_TEXT || c.tipo == SQL_VARYING) ? int(c.tamanho) / bytesPorCaractere(c.cs)
                                                                         : int(c.tamanho);
            m_colunas.append(col);
        }
        d->colunas = m_colunas;
        d->pronta = true;
    }
    VEK_FB_CATCH
}

Consulta::~Consulta() = default;

// Each name once, in order of first appearance: positions B, A, B give B, A.
QStringList Consulta::nomesParametros() const
{
    QStringList r;
    for (const QString &n : d->posicoes)
        if (!r.contains(n))
            r.append(n);
    return r;
}

Consulta &Consulta::define(const QString &nome, const Valor &valor)
{
    // Names usually come as the statement spells them: no copy then.
    bool comoEsta = true;
    // A lower-case letter or a colon calls for a normalized copy: ":nome" is looked up as "NOME",
    // the form traduzParametros records.
    for (const QChar c : nome)
        if (c == u':' || c.isLower()) {
            comoEsta = false;
            break;
        }
    const QString chave = comoEsta ? nome : nome.toUpper().remove(u':');
    // Known names looked up in a set once a statement has more than a few.
    if (d->conhecidos.isEmpty() && d->posicoes.size() > 8)
        d->conhecidos = QSet<QString>(d->posicoes.cbegin(), d->posicoes.cend());
    // A misspelt name fails here, not at the run. The set exists only for statements with more
    // than 8 positions; the others search the list.
    if (d->conhecidos.isEmpty() ? !d->posicoes.contains(chave) : !d->conhecidos.contains(chave))
        throw Erro(QStringLiteral("Parâmetro desconhecido: %1").arg(nome));
    // One value serves every '?' of that name, and stays for later runs until it is replaced.
    d->valores.insert(chave, valor);
    return *this;
}

// Positions count from 0, while the error message counts from 1.
Consulta &Consulta::definePosicao(qsizetype i, Valor valor)
{
    if (i < 0 || i >= d->posicoes.size())
        throw Erro(QStringLiteral("Parâmetro desconhecido: posição %1").arg(i + 1));
    // Both lists are sized at the first use. The flags are needed because an unset position must
    // differ from one set to null.
    if (d->porPosicao.empty()) {
        d->porPosicao.resize(size_t(d->posicoes.size()));
        d->temPosicao.assign(size_t(d->posicoes.size()), 0);
    }
    d->porPosicao[size_t(i)] = std::move(valor);
    d->temPosicao[size_t(i)] = 1;
    return *this;
}

// Runs the statement with the values now set: describes each value, rebuilds the input message
// only if that description changed, writes the values, then opens a cursor or executes. The values
// are kept, so a repeated run need only set those that differ.
void Consulta::executa()
{
    d->fechaCursor();
    QElapsedTimer relogio;
    relogio.start();
    Status s;
    IMetadataBuilder *construtor = nullptr;
    try {
        const unsigned n = unsigned(d->posicoes.size());
        std::vector<unsigned char> entradaBuf;
        IMessageMetadata *entradaMeta = nullptr;
        if (n > 0) {
            if (!d->descrita)
                d->descrita = d->stmt->getInputMetadata(&s);
            IMessageMetadata *descrita = d->descrita;
            // The statement's own description of each parameter, read once.
            if (d->descritos.size() != n) {
                d->descritos.assign(n, {0, 0, 0, 0, 0});
                for (unsigned i = 0; i < n; ++i)
                    d->descritos[i] = {descrita->getType(&s, i) & ~1u, unsigned(descrita->getSubType(&s, i)),
                                       descrita->getLength(&s, i), unsigned(descrita->getScale(&s, i)),
                                       descrita->getCharSet(&s, i)};
            }
            // Each value's place in the message: its kind, and for texts a
            // length of at least the parameter's own, so texts of other
            // lengths still fit the same message. Texts are written straight
            // into the message; only byte strings are kept aside.
            std::vector<std::array<unsigned, 5>> &assinatura = d->assinaturaExecucao;
            assinatura.assign(n, {0, 0, 0, 0, 0});
            std::vector<const Valor *> &valores = d->valoresExecucao;
            valores.assign(n, nullptr);
            std::vector<qsizetype> &tamanhos = d->tamanhosExecucao; // of each text, in bytes
            tamanhos.assign(n, 0);
            for (unsigned i = 0; i < n; ++i) {
                const Valor *pv = nullptr;
                // Position first, then name; a parameter with neither is an error. NULL is sent
                // only when a null value was set.
                if (i < d->temPosicao.size() && d->temPosicao[i]) {
                    pv = &d->porPosicao[i];
                } else {
                    const QString &nome = d->posicoes[int(i)];
                    auto it = d->valores.constFind(nome);
                    if (it == d->valores.constEnd())
                        throw Erro(QStringLiteral("Parâmetro sem valor: %1").arg(nome));
                    pv = &*it;
                }
                const Valor &v = *pv;
                valores[i] = &v;
                const auto &descrito = d->descritos[i];
                const unsigned tipoDescrito = descrito[0];
                auto &a = assinatura[i]; // type, subtype, length, scale, charset
                if (v.ehNulo()) {
                    // A null takes the parameter's own described type. For an INTEGER parameter,
                    // whose other values go as SQL_INT64, alternating between null and a number
                    // therefore rebuilds the message each time.
                    a = {tipoDescrito | 1, descrito[1], descrito[2], descrito[3], descrito[4]};
                } else if (tipoDescrito == SQL_BLOB) {
                    // Only the id travels in the message; the content is written to a blob of its
                    // own further down.
                    a = {SQL_BLOB | 1, descrito[1], unsigned(sizeof(ISC_QUAD)), 0, 0};
                } else if (v.ehTexto() || v.ehBinario()) {
                    tamanhos[i] = v.ehTexto() ? vek::text::tamanhoWin1252(v.texto()) : v.binario().size();
                    unsigned tamanho = unsigned(std::max<qsizetype>(1, tamanhos[i]));
                    // For a VARCHAR(40) parameter in WIN1252, texts of 3 and 6 bytes both ask for
                    // 40 and share one message. A text of 50 bytes asks for 50 and goes whole,
                    // leaving the engine to accept or refuse it. The cap is the longest VARCHAR
                    // the engine has.
                    if (tipoDescrito == SQL_TEXT || tipoDescrito == SQL_VARYING)
                        tamanho = std::max(tamanho, std::min(descrito[2], 32765u));
                    a = {SQL_VARYING | 1, 0, tamanho, 0, unsigned(v.ehTexto() ? kCsWin1252 : kCsOctets)};
                } else if (v.ehInteiro()) {
                    a = {SQL_INT64 | 1, 0, unsigned(sizeof(qint64)), 0, 0};
                } else if (v.ehDecimal()) {
                    // The negative scale wraps round in the unsigned array and is turned back by
                    // the int cast at setScale: 123.45 has escala 2, stored as unsigned(-2) and
                    // set as -2.
                    a = {SQL_INT64 | 1, 0, unsigned(sizeof(qint64)), unsigned(-v.comoDecimal().escala), 0};
                } else if (v.ehReal()) {
                    a = {SQL_DOUBLE | 1, 0, unsigned(sizeof(double)), 0, 0};
                } else if (v.ehLogico()) {
                    a = {SQL_BOOLEAN | 1, 0, 1, 0, 0};
                } else if (v.ehData()) {
                    a = {SQL_TYPE_DATE | 1, 0, unsigned(sizeof(ISC_DATE)), 0, 0};
                } else if (v.ehHora()) {
                    a = {SQL_TYPE_TIME | 1, 0, unsigned(sizeof(ISC_TIME)), 0, 0};
                } else if (v.ehDataHora()) {
                    a = {SQL_TIMESTAMP | 1, 0, unsigned(sizeof(ISC_TIMESTAMP)), 0, 0};
                }
            }
            // The usual case in a loop is no change: same kinds, same lengths, and the message of
            // the run before is used again.
            if (!d->entrada || assinatura != d->assinatura) {
                if (d->entrada) {
                    d->entrada->release();
                    // Cleared before the new one is built, so that if the building fails the next
                    // run starts again and does not use a released pointer.
                    d->entrada = nullptr;
                }
                construtor = master()->getMetadataBuilder(&s, n);
                for (unsigned i = 0; i < n; ++i) {
                    const auto &a = assinatura[i];
                    if (a[0] == 0)
                        continue;
                    construtor->setType(&s, i, a[0]);
                    if (a[1] != 0)
                        construtor->setSubType(&s, i, int(a[1]));
                    construtor->setLength(&s, i, a[2]);
                    if (a[3] != 0)
                        construtor->setScale(&s, i, int(a[3]));
                    if (a[4] != 0)
                        construtor->setCharSet(&s, i, a[4]);
                }
                // Offsets and total length exist only once the builder has produced the metadata,
                // so they are read after this.
                d->entrada = construtor->getMetadata(&s);
                construtor->release();
                // Cleared so that the handlers below do not release it a second time.
                construtor = nullptr;
                d->assinatura = assinatura;
                d->tamanhoEntrada = d->entrada->getMessageLength(&s);
                d->posicoesEntrada.assign(n, {0, 0, 0});
                for (unsigned i = 0; i < n; ++i)
                    d->posicoesEntrada[i] = {d->entrada->getType(&s, i) & ~1u, d->entrada->getOffset(&s, i),
                                             d->entrada->getNullOffset(&s, i)};
            }
            entradaMeta = d->entrada;
            // A fresh zeroed buffer for each run: nothing of an earlier run's values remains in
            // it.
            entradaBuf.assign(d->tamanhoEntrada, 0);
            IUtil *u = master()->getUtilInterface();
            for (unsigned i = 0; i < n; ++i) {
                const Valor &v = *valores[i];
                const auto &[tipo, deslocamento, deslocamentoNulo] = d->posicoesEntrada[i];
                unsigned char *p = entradaBuf.data() + deslocamento;
                auto *nulo = reinterpret_cast<short *>(entradaBuf.data() + deslocamentoNulo);
                *nulo = v.ehNulo() ? -1 : 0;
                // The indicator alone says NULL; the data bytes stay zero.
                if (v.ehNulo())
                    continue;
                if (tipo == SQL_BLOB) {
                    const QByteArray dados = v.ehBinario() ? v.binario() : vek::text::paraWin1252(v.texto());
                    // Created in the statement's own transaction, before the statement that refers
                    // to it runs.
                    const ISC_QUAD id = d->criaBlob(dados);
                    std::memcpy(p, &id, sizeof id);
                } else if (tipo == SQL_VARYING) {
                    // Within the length the message was built for.
                    const auto len = static_cast<unsigned short>(tamanhos[i]);
                    // Copied with memcpy because the offsets come from the engine's layout and the
                    // text begins two bytes further on.
                    std::memcpy(p, &len, 2);
                    if (v.ehTexto())
                        vek::text::escreveWin1252(v.texto(), reinterpret_cast<char *>(p + 2));
                    else
                        std::memcpy(p + 2, v.binario().constData(), len);
                } else if (tipo == SQL_INT64) {
                    // The scaled integer goes as it is; the scale was already given to the
                    // message, so 123.45 is written as 12345.
                    const qint64 x = v.ehDecimal() ? v.comoDecimal().escalado : v.inteiro();
                    std::memcpy(p, &x, sizeof x);
                } else if (tipo == SQL_DOUBLE) {
                    const double x = v.real();
                    std::memcpy(p, &x, sizeof x);
                } else if (tipo == SQL_BOOLEAN) {
                    *p = v.logico() ? 1 : 0;
                } else if (tipo == SQL_TYPE_DATE) {
                    const QDate dt = v.data();
                    const ISC_DATE x = u->encodeDate(unsigned(dt.year()), unsigned(dt.month()), unsigned(dt.day()));
                    std::memcpy(p, &x, sizeof x);
                } else if (tipo == SQL_TYPE_TIME) {
                    const QTime h = v.hora();
                    // Milliseconds to ten-thousandths of a second: 250 ms goes as 2500. leLinha
                    // divides by the same 10.
                    const ISC_TIME x = u->encodeTime(unsigned(h.hour()), unsigned(h.minute()), unsigned(h.second()), unsigned(h.msec() * 10));
                    std::memcpy(p, &x, sizeof x);
                } else if (tipo == SQL_TIMESTAMP) {
                    const QDateTime dh = v.dataHora();
                    ISC_TIMESTAMP x;
                    x.timestamp_date = u->encodeDate(unsigned(dh.date().year()), unsigned(dh.date().month()), unsigned(dh.date().day()));
                    x.timestamp_time = u->encodeTime(unsigned(dh.time().hour()), unsigned(dh.time().minute()), unsigned(dh.time().second()), unsigned(dh.time().msec() * 10));
                    std::memcpy(p, &x, sizeof x);
                }
            }
        }
        void *entrada = entradaBuf.empty() ? nullptr : entradaBuf.data();
        const bool temSaida = !d->campos.empty();
        // Only a SELECT gets a cursor and can give many rows. Other statements with output, such
        // as INSERT ... RETURNING or EXECUTE PROCEDURE, write their one row straight into
        // saidaBuf.
        if (d->tipoStmt == isc_info_sql_stmt_select || d->tipoStmt == isc_info_sql_stmt_select_for_upd) {
            d->cursor = d->stmt->openCursor(&s, d->tr(), entradaMeta, entrada, d->saidaMeta, 0);
            m_afetadas = 0;
        } else {
            d->stmt->execute(&s, d->tr(), entradaMeta, entrada, temSaida ? d->saidaMeta : nullptr,
                             temSaida ? d->saidaBuf.data() : nullptr);
            // The row is already in the buffer and waits for the first proxima to decode it.
            d->linhaPendente = temSaida;
            m_afetadas = d->stmt->getAffectedRecords(&s);
        }
    } catch (const FbException &e) {
        if (construtor) construtor->release();
        interno::lanca(e);
    } catch (...) {
        // An Erro, such as the one for a parameter without a value, goes on to the caller
        // unchanged.
        if (construtor) construtor->release();
        throw;
    }
    // Traces the time of the run in microseconds, without the fetching of rows, and the
    // parameters' names but not their values.
    if (rastreioAtivo())
        qDebug().noquote() << "SQL" << relogio.nsecsElapsed() / 1000 << "us" << d->sql.simplified()
                           << "params:" << nomesParametros().join(u',');
}

// Moves to the next row and decodes it. Must return true before valor or linha may be used.
bool Consulta::proxima()
{
    // The single row of an executed statement is given once; the next call finds no cursor and
    // returns false.
    if (d->linhaPendente) {
        d->linhaPendente = false;
        d->leLinha();
        d->temLinha = true;
        return true;
    }
    if (!d->cursor)
        return d->temLinha = false;
    Status s;
    VEK_FB_TRY {
        if (d->cursor->fetchNext(&s, d->saidaBuf.data()) == IStatus::RESULT_OK) {
            // Still inside the try, since reading the row's blobs calls the engine too.
            d->leLinha();
            return d->temLinha = true;
        }
    }
    VEK_FB_CATCH
    d->fechaCursor();
    // The cursor is closed as soon as the rows end, so further calls return false until the next
    // executa.
    return false;
}

// Gives up the remaining rows while the statement stays prepared for another run.
void Consulta::fechaCursor() { d->fechaCursor(); }

// False for a statement with RETURNING, though it too gives a row through proxima.
bool Consulta::ehSelecao() const
{
    return d->tipoStmt == isc_info_sql_stmt_select || d->tipoStmt == isc_info_sql_stmt_select_for_upd;
}

// Compares without regard to case and gives the first match: with two columns named ID, only the
// first can be reached by name. Returns -1 when there is none.
int Consulta::indice(const QString &coluna) const
{
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].nome.compare(coluna, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Valor Consulta::valor(int i) const
{
    // temLinha is false before the first proxima, after the last row and after fechaCursor; the
    // old values in linha are then out of reach.
    if (!d->temLinha || i < 0 || i >= d->linha.size())
        throw Erro(QStringLiteral("Coluna %1 fora da linha atual").arg(i));
    return d->linha[i];
}

// The reference is to the list that the next proxima clears and fills again; copy it to keep a
// row.
const QList<Valor> &Consulta::linha() const
{
    if (!d->temLinha)
        throw Erro(QStringLiteral("Não há linha atual"));
    return d->linha;
}

// Searches the columns by name at every call; a loop over many rows can call indice once and use
// the number.
Valor Consulta::valor(const QString &coluna) const
{
    const int i = indice(coluna);
    if (i < 0)
        throw Erro(QStringLiteral("Coluna desconhecida: %1").arg(coluna));
    return valor(i);
}

} // namespace vek::db
