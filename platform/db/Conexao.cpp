#include "Conexao.h"
#include "platform/system/SinaisEncerramento.h"
#include "Consulta.h"
#include "Interno.h"
#include "platform/text/Win1252.h"
#include <QRegularExpression>
#include <ibase.h>

using namespace Firebird;

namespace vek::db {

using interno::master;
using interno::Status;

namespace {

constexpr const char *kCharset = "WIN1252";

// The file name and the other texts of the DPB (user, password, role) go as
// UTF-8, said so by isc_dpb_utf8_filename: without it the client takes them
// for text of the system's character set, and a folder with accents
// ("/home/joão") fails with "Cannot transliterate". Data still travels as
// WIN1252 (isc_dpb_lc_ctype).
QByteArray textoDpb(const QString &s) { return s.toUtf8(); }

// SQL text, in the connection's character set.
QByteArray bytes(const QString &s) { return vek::text::paraWin1252(s); }

IXpbBuilder *dpbDe(ThrowStatusWrapper *st, const ParametrosConexao &p)
{
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertTag(st, isc_dpb_utf8_filename);
    if (!p.usuario.isEmpty())
        dpb->insertString(st, isc_dpb_user_name, textoDpb(p.usuario).constData());
    if (!p.senha.isEmpty())
        dpb->insertString(st, isc_dpb_password, textoDpb(p.senha).constData());
    if (!p.papel.isEmpty())
        dpb->insertString(st, isc_dpb_sql_role_name, textoDpb(p.papel).constData());
    dpb->insertString(st, isc_dpb_lc_ctype, kCharset);
    if (p.paginasCache > 0)
        dpb->insertInt(st, isc_dpb_num_buffers, p.paginasCache);
    return dpb;
}

} // namespace

namespace {

// Attach or create, depending on `criar`; the DPB carries the extra tags of a
// creation (page size, dialect, character set of the new database) and any
// extra integer tags given.
IAttachment *conecta(const ParametrosConexao &p, bool criar, int tamanhoPagina,
                     std::initializer_list<std::pair<unsigned char, int>> extras = {})
{
    interno::buscaIcuDireta();
    Status s;
    IXpbBuilder *dpb = nullptr;
    try {
        dpb = dpbDe(&s, p);
        for (const auto &[tag, valor] : extras)
            dpb->insertInt(&s, tag, valor);
        if (criar) {
            dpb->insertInt(&s, isc_dpb_page_size, tamanhoPagina);
            dpb->insertInt(&s, isc_dpb_sql_dialect, 3);
            dpb->insertString(&s, isc_dpb_set_db_charset, kCharset);
        }
        IProvider *prov = master()->getDispatcher();
        const QByteArray banco = textoDpb(p.banco);
        // The client puts its own SIGTERM/SIGINT handler in at its first
        // attach, even one that fails; its shutdown thread then races the
        // program's own orderly exit and may crash it. The program's
        // handlers go back in at once.
        struct Reafirma {
            ~Reafirma() { vek::sys::reafirmaSinaisEncerramento(); }
        } reafirma;
        IAttachment *att = criar ? prov->createDatabase(&s, banco.constData(), dpb->getBufferLength(&s), dpb->getBuffer(&s))
                                 : prov->attachDatabase(&s, banco.constData(), dpb->getBufferLength(&s), dpb->getBuffer(&s));
        prov->release();
        dpb->dispose();
        return att;
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        interno::lanca(e);
    }
}

} // namespace

std::unique_ptr<Conexao> Conexao::abre(const ParametrosConexao &p)
{
    std::unique_ptr<Conexao> c(new Conexao);
    c->m_banco = p.banco;
    c->m_att = conecta(p, false, 0);
    return c;
}

std::unique_ptr<Conexao> Conexao::cria(const ParametrosConexao &p, int tamanhoPagina)
{
    std::unique_ptr<Conexao> c(new Conexao);
    c->m_banco = p.banco;
    c->m_att = conecta(p, true, tamanhoPagina);
    return c;
}

Conexao::~Conexao()
{
    {
        // Transactions that outlive their connection must not reach back.
        std::lock_guard trava(m_mutexAtivas);
        for (Transacao *t : m_ativas)
            t->m_registrada = false;
        m_ativas.clear();
    }
    try {
        fecha();
    } catch (...) {
        // the server drops the attachment anyway
    }
}

void Conexao::fecha()
{
    if (!m_att)
        return;
    IAttachment *att = m_att;
    m_att = nullptr;
    Status s;
    try {
        att->detach(&s);
    } catch (const FbException &) {
        // a detach refused (open transactions, lost server) still frees our side
        att->release();
        return;
    }
}

void desligaBanco(const ParametrosConexao &p)
{
    // Full mode, given up at once when any attachment exists.
    IAttachment *att = conecta(p, false, 0,
                               {{isc_dpb_shutdown, isc_dpb_shut_full | isc_dpb_shut_attachment},
                                {isc_dpb_shutdown_delay, 0}});
    Status s;
    try {
        att->detach(&s);
    } catch (const FbException &) {
        att->release();
    }
}

void defineEscritaForcada(const ParametrosConexao &p, bool forcada)
{
    IAttachment *att = conecta(p, false, 0, {{isc_dpb_force_write, forcada ? 1 : 0}});
    Status s;
    try {
        att->detach(&s);
    } catch (const FbException &) {
        att->release();
    }
}

void religaBanco(const ParametrosConexao &p)
{
    IAttachment *att = nullptr;
    try {
        att = conecta(p, false, 0, {{isc_dpb_online, isc_dpb_shut_normal}});
    } catch (const Erro &) {
        // The engine refuses to bring online a database that is not shut
        // down: that one opens as it is.
        try {
            Conexao::abre(p)->fecha();
            return;
        } catch (const Erro &) {
        }
        throw;
    }
    Status s;
    try {
        att->detach(&s);
    } catch (const FbException &) {
        att->release();
    }
}

std::unique_ptr<Transacao> Conexao::iniciaTransacao() { return inicia(-1); }

std::unique_ptr<Transacao> Conexao::iniciaTransacaoEsperaMaxima(int segundos) { return inicia(qMax(0, segundos)); }

std::unique_ptr<Transacao> Conexao::iniciaTransacaoInstantanea() { return inicia(-1, true); }

std::unique_ptr<Transacao> Conexao::inicia(int esperaMaxima, bool instantanea)
{
    if (!m_att)
        throw Erro(QStringLiteral("Conexão com o banco de dados fechada"));
    Status s;
    IXpbBuilder *tpb = nullptr;
    VEK_FB_TRY {
        // The builder writes isc_tpb_version3 itself.
        tpb = master()->getUtilInterface()->getXpbBuilder(&s, IXpbBuilder::TPB, nullptr, 0);
        if (instantanea) {
            tpb->insertTag(&s, isc_tpb_read);
            tpb->insertTag(&s, isc_tpb_concurrency);
        } else {
            tpb->insertTag(&s, isc_tpb_write);
            tpb->insertTag(&s, isc_tpb_read_committed);
            tpb->insertTag(&s, isc_tpb_rec_version);
        }
        if (esperaMaxima == 0) {
            tpb->insertTag(&s, isc_tpb_nowait);
        } else {
            tpb->insertTag(&s, isc_tpb_wait);
            if (esperaMaxima > 0)
                tpb->insertInt(&s, isc_tpb_lock_timeout, esperaMaxima);
        }
        ITransaction *tr = m_att->startTransaction(&s, tpb->getBufferLength(&s), tpb->getBuffer(&s));
        tpb->dispose();
        std::unique_ptr<Transacao> t(new Transacao(this, tr));
        std::lock_guard trava(m_mutexAtivas);
        m_ativas.push_back(t.get());
        return t;
    } catch (const FbException &e) {
        if (tpb)
            tpb->dispose();
        interno::lanca(e);
    }
}

void Conexao::executaDireto(const QString &sql, Transacao &t)
{
    Status s;
    const QByteArray b = bytes(sql);
    VEK_FB_TRY {
        m_att->execute(&s, t.tr(), b.size(), b.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    }
    VEK_FB_CATCH
}

void Conexao::esquece(Transacao *t)
{
    std::lock_guard trava(m_mutexAtivas);
    std::erase(m_ativas, t);
}

bool Conexao::transacaoPropriaAtiva(qint64 numero)
{
    if (numero <= 0)
        return false;
    std::vector<Transacao *> ativas;
    {
        std::lock_guard trava(m_mutexAtivas);
        ativas = m_ativas;
    }
    // Only this connection's own transactions are asked, and each only once:
    // no round trip in the common case, and none to any other attachment.
    for (Transacao *t : ativas)
        if (t->numero() == numero)
            return true;
    return false;
}

bool nomeGeradorValido(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z0-9_$]+$"));
    return re.match(nome).hasMatch();
}

qint64 Conexao::proximoValor(const QString &gerador, Transacao &t, qint64 incremento)
{
    if (!nomeGeradorValido(gerador))
        throw Erro(QStringLiteral("Nome de gerador inválido: %1").arg(gerador));
    Consulta q(t, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(gerador).arg(incremento));
    q.executa();
    if (!q.proxima())
        throw Erro(QStringLiteral("Gerador sem valor: %1").arg(gerador));
    return q.valor(0).inteiro();
}

Transacao::~Transacao()
{
    try {
        rollback();
    } catch (...) {
    }
    terminou();
}

void Transacao::terminou()
{
    if (m_registrada) {
        m_registrada = false;
        m_con->esquece(this);
    }
    m_numero = 0;
}

qint64 Transacao::numero()
{
    if (!m_tr)
        return 0;
    if (m_numero == 0) {
        Status s;
        const unsigned char itens[] = {isc_info_tra_id};
        unsigned char resposta[32] = {};
        try {
            m_tr->getInfo(&s, sizeof itens, itens, sizeof resposta, resposta);
        } catch (const FbException &) {
            return 0;
        }
        if (resposta[0] == isc_info_tra_id) {
            const int tamanho = resposta[1] | (resposta[2] << 8);
            if (tamanho > 0 && tamanho <= 8)
                m_numero = isc_portable_integer(resposta + 3, short(tamanho));
        }
    }
    return m_numero;
}

void Transacao::commit()
{
    if (!m_tr)
        return;
    Status s;
    VEK_FB_TRY {
        m_tr->commit(&s); // releases the interface on success
        m_tr = nullptr;
    }
    VEK_FB_CATCH
    terminou();
}

void Transacao::rollback()
{
    if (!m_tr)
        return;
    ITransaction *tr = m_tr;
    m_tr = nullptr;
    terminou();
    Status s;
    try {
        tr->rollback(&s);
    } catch (const FbException &e) {
        tr->release();
        interno::lanca(e);
    }
}

} // namespace vek::db
