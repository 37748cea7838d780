#include "BackupTabelas.h"

#include "VEKDatamodulePrincipal.h"
#include "VEKUtils.h"
#include "platform/db/Consulta.h"
#include "platform/system/ArquivoPrivado.h"
#include "platform/text/Win1252.h"
#include "platform/zip/ArquivoZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace vek::backup {

namespace {

struct Entrada {
    quint64 id;
    TabelaBackup tabela;
};

// Main thread only, like the data modules that register.
QList<Entrada> &registro()
{
    static QList<Entrada> r;
    return r;
}

quint64 proximoId()
{
    static std::atomic<quint64> id{0};
    return ++id;
}

AvisoProgresso &avisoAtual()
{
    static AvisoProgresso a;
    return a;
}

// The export's snapshot of the main connection (read-only, concurrency):
// while it lives every PacoteDaConsulta reads in it, so the ten tables are
// one picture of the database whatever terminals commit meanwhile. Only
// reads: it ends with a rollback.
db::Transacao *&instantaneaAtual()
{
    static db::Transacao *t = nullptr;
    return t;
}

// The table the export is reading: PacoteDaConsulta writes its rows straight
// into the table's packet bytes here instead of holding them as values.
struct EscritaDireta {
    QByteArray bytes;
    bool usada = false;
};
EscritaDireta *&escritaAtual()
{
    static EscritaDireta *e = nullptr;
    return e;
}

// Writes a work file of the export: beside it, then renamed, so a file is
// there only whole. Not forced to the disk: the archive is made from it at
// once and it is removed then.
QString gravaArquivoTrabalho(const QString &pasta, const QString &nome, const QByteArray &dados)
{
    const QString arquivo = QDir(pasta).filePath(nome + QStringLiteral(".xml"));
    const QString parcial = arquivo + QStringLiteral(".parcial");
    // The table's rows, only lightly disguised: readable by the owner only,
    // and never written through a link in the file's place.
    QFile f;
    if (!sys::abreParaGravar(f, parcial, QIODevice::WriteOnly | QIODevice::Truncate, true)) {
        const QString erro = sys::motivoFalha(errno);
        QFile::remove(parcial);
        throw packet::ErroPacote(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, erro));
    }
    if (f.write(dados) != dados.size() || !f.flush()) {
        const QString erro = f.errorString();
        f.close();
        QFile::remove(parcial);
        throw packet::ErroPacote(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, erro));
    }
    f.close();
    QFile::remove(arquivo);
    if (!QFile::rename(parcial, arquivo)) {
        QFile::remove(parcial);
        throw packet::ErroPacote(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(arquivo));
    }
    return arquivo;
}

// The work files of an export written on worker threads, each as soon as
// its table is read: the transform, the file and the archive's compression
// ahead run while the next tables are read. The export returns once every
// file is written, and a failed one fails it.
class GravacaoParalela {
public:
    GravacaoParalela() = default;
    GravacaoParalela(const GravacaoParalela &) = delete;
    GravacaoParalela &operator=(const GravacaoParalela &) = delete;
    ~GravacaoParalela()
    {
        // An export that failed: what is under way ends first.
        for (auto &f : m_tarefas)
            if (f.valid())
                f.wait();
    }

    void grava(const QString &pasta, const QString &nome, QByteArray bytes)
    {
        auto tarefa = std::make_shared<std::packaged_task<QString()>>([pasta, nome, bytes = std::move(bytes)]() mutable {
            TransformaBytesBackupNoLugar(bytes);
            const QString arquivo = gravaArquivoTrabalho(pasta, nome, bytes);
            zip::antecipaCompressao(arquivo, bytes, kNivelCompressao);
            return arquivo;
        });
        m_tarefas.push_back(tarefa->get_future());
        QThreadPool::globalInstance()->start([tarefa] { (*tarefa)(); });
    }

    // The paths in the order given; the first error is thrown.
    QStringList aguarda()
    {
        QStringList arquivos;
        for (auto &f : m_tarefas) {
            while (f.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                if (QCoreApplication::instance())
                    QCoreApplication::processEvents();
            arquivos << f.get();
        }
        m_tarefas.clear();
        return arquivos;
    }

private:
    std::vector<std::future<QString>> m_tarefas;
};

class LeituraInstantanea {
public:
    LeituraInstantanea()
    {
        if (TdmPrincipal *dm = dmPrincipal()) {
            m_t = dm->MainConnection().iniciaTransacaoInstantanea();
            instantaneaAtual() = m_t.get();
        }
    }
    ~LeituraInstantanea()
    {
        instantaneaAtual() = nullptr;
        if (m_t && m_t->ativa()) {
            try {
                m_t->rollback();
            } catch (const std::exception &) {
                // the attachment is gone: nothing was written anyway
            }
        }
    }
    LeituraInstantanea(const LeituraInstantanea &) = delete;
    LeituraInstantanea &operator=(const LeituraInstantanea &) = delete;

private:
    std::unique_ptr<db::Transacao> m_t;
};

// An export's "SELECT * FROM T [alias] ORDER BY a, b": the engine would walk
// the key's index and read a page per row when the keys are random (the
// invoices' are GUIDs), far more than the table itself. The table is read in
// its own order instead and its rows put in the key's order here, as the
// engine orders: ascending, nulls first, texts by their bytes in the
// database's character set without their trailing blanks, equal keys in the
// table's order.
struct OrdemNoCliente {
    QString sqlNatural;  // the statement without its ORDER BY
    QStringList colunas; // the key's columns, without alias
};

std::optional<OrdemNoCliente> ordemNoCliente(const QString &sql)
{
    static const QRegularExpression forma(
        QStringLiteral("^\\s*(SELECT\\s+(?:[A-Z_][A-Z0-9_$]*\\.)?\\*\\s+FROM\\s+[A-Z_][A-Z0-9_$]*"
                       "(?:\\s+(?!ORDER\\b)[A-Z_][A-Z0-9_$]*)?)\\s+ORDER\\s+BY\\s+("
                       "(?:[A-Z_][A-Z0-9_$]*\\.)?[A-Z_][A-Z0-9_$]*"
                       "(?:\\s*,\\s*(?:[A-Z_][A-Z0-9_$]*\\.)?[A-Z_][A-Z0-9_$]*)*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = forma.match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    OrdemNoCliente r{m.captured(1), {}};
    for (const QString &c : m.captured(2).split(QLatin1Char(',')))
        r.colunas << c.trimmed().section(QLatin1Char('.'), -1);
    return r;
}

// Raised while the rows are read when a key value is not one sorted here:
// the table is read again in the engine's order.
struct ChaveForaDoCliente {};

// Each row's key as fixed-width bytes whose byte order is the key's order.
class ChavesOrdem {
public:
    // False when a key column is absent or of a kind not sorted here.
    bool prepara(const QList<packet::ColunaPacote> &colunas, const QStringList &nomes)
    {
        for (const QString &nome : nomes) {
            const auto it = std::find_if(colunas.begin(), colunas.end(), [&](const packet::ColunaPacote &c) {
                return c.nome.compare(nome, Qt::CaseInsensitive) == 0;
            });
            if (it == colunas.end())
                return false;
            Parte p{int(it - colunas.begin()), it->tipo, 8, it->escala};
            switch (it->tipo) {
            case db::Tipo::Char:
            case db::Tipo::VarChar: p.largura = it->tamanho; break;
            case db::Tipo::SmallInt:
            case db::Tipo::Integer:
            case db::Tipo::BigInt:
            case db::Tipo::Numeric:
            case db::Tipo::Date: break;
            default: return false;
            }
            m_largura += 1 + p.largura;
            m_partes.append(p);
        }
        return !m_partes.isEmpty();
    }

    void acrescenta(const QList<db::Valor> &linha)
    {
        const qsizetype inicio = m_chaves.size();
        m_chaves.resize(inicio + m_largura, '\0');
        char *p = m_chaves.data() + inicio;
        for (const Parte &parte : std::as_const(m_partes)) {
            const db::Valor &v = linha[parte.indice];
            // Nulls come first: their part stays zero.
            if (!v.ehNulo()) {
                p[0] = 1;
                escreve(parte, v, p + 1);
            }
            p += 1 + parte.largura;
        }
    }

    std::vector<qint64> ordem() const
    {
        const qsizetype n = m_largura > 0 ? m_chaves.size() / m_largura : 0;
        std::vector<qint64> r(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            r[size_t(i)] = i;
        const char *chaves = m_chaves.constData();
        const size_t largura = size_t(m_largura);
        std::stable_sort(r.begin(), r.end(), [&](qint64 a, qint64 b) {
            return std::memcmp(chaves + size_t(a) * largura, chaves + size_t(b) * largura, largura) < 0;
        });
        return r;
    }

private:
    struct Parte {
        int indice;
        db::Tipo tipo;
        int largura; // bytes of the value
        int escala;
    };

    static void escreveInteiro(qint64 x, char *p)
    {
        // Big-endian with the sign flipped: byte order is number order.
        const quint64 u = quint64(x) ^ (quint64(1) << 63);
        for (int i = 0; i < 8; ++i)
            p[i] = char(quint8(u >> (56 - 8 * i)));
    }

    static void escreve(const Parte &parte, const db::Valor &v, char *p)
    {
        switch (parte.tipo) {
        case db::Tipo::Char:
        case db::Tipo::VarChar: {
            if (!v.ehTexto())
                throw ChaveForaDoCliente{};
            const QString texto = v.texto();
            QByteArray bytes = text::paraWin1252(texto);
            if (bytes.size() > parte.largura || text::deWin1252(bytes) != texto || bytes.contains('\0'))
                throw ChaveForaDoCliente{};
            // As the engine's keys: blanks at the end left out, a shorter
            // text before a longer one that begins with it.
            qsizetype n = bytes.size();
            while (n > 0 && bytes[n - 1] == ' ')
                --n;
            std::memcpy(p, bytes.constData(), size_t(n));
            break;
        }
        case db::Tipo::Date: {
            const QDate d = v.ehData() ? v.data() : QDate();
            if (!d.isValid())
                throw ChaveForaDoCliente{};
            escreveInteiro(d.toJulianDay(), p);
            break;
        }
        default: {
            if (!v.ehInteiro() && !(v.ehDecimal() && v.comoDecimal().escala == parte.escala))
                throw ChaveForaDoCliente{};
            escreveInteiro(v.ehInteiro() ? db::reescala(v.inteiro(), 0, parte.escala) : v.comoDecimal().escalado, p);
            break;
        }
        }
    }

    QList<Parte> m_partes;
    int m_largura = 0;
    QByteArray m_chaves;
};

} // namespace

RegistroTabela::RegistroTabela(TabelaBackup tabela) : m_id(proximoId()), m_nome(tabela.nome)
{
    auto &r = registro();
    r.removeIf([&](const Entrada &e) { return e.tabela.nome == m_nome; });
    r.append(Entrada{m_id, std::move(tabela)});
}

RegistroTabela::~RegistroTabela()
{
    registro().removeIf([&](const Entrada &e) { return e.id == m_id; });
}

std::optional<TabelaBackup> TabelaRegistrada(const QString &nome)
{
    for (const Entrada &e : registro())
        if (e.tabela.nome == nome)
            return e.tabela;
    return std::nullopt;
}

const QStringList &TabelasExportacao()
{
    static const QStringList nomes{
        QStringLiteral("DestinatarioNF"),
        QStringLiteral("Emitente"),
        QStringLiteral("Itens_Nota"),
        QStringLiteral("Logradouro"),
        QStringLiteral("Nota_Fiscal"),
        QStringLiteral("Produtos"),
        QStringLiteral("RemententeNF"),
        QStringLiteral("RemetenteDestinatarioTransportador"),
        QStringLiteral("Usuarios"),
        QStringLiteral("TransportadorNF"),
    };
    return nomes;
}

ETabelaNaoRegistrada::ETabelaNaoRegistrada(const QString &nome)
    : std::runtime_error(
          QStringLiteral("A tabela %1 não está disponível para o backup.").arg(nome).toStdString()),
      m_nome(nome)
{
}

packet::Pacote PacoteDaConsulta(const QString &tabela, const QString &sql, const Parametros &parametros)
{
    return PacoteDaConsulta(*dmPrincipal(), tabela, sql, parametros);
}

packet::Pacote PacoteDaConsulta(TdmPrincipal &dm, const QString &tabela, const QString &sql,
                                const Parametros &parametros)
{
    // Statements of the export run in its snapshot; any other on the main
    // connection as the program's statements do.
    db::Transacao *instantanea = instantaneaAtual();
    if (instantanea && &instantanea->conexao() != &dm.MainConnection())
        instantanea = nullptr;
    auto executa = [&](auto &q) {
        for (const auto &[nome, valor] : parametros)
            q.define(nome, valor);
        q.executa();
    };
    // `chaves`: the rows are read in the table's order and put in the
    // key's order at the end (see ordemNoCliente).
    auto le = [&](auto &q, qint64 total, const QStringList *chaves) {
        executa(q);
        packet::Pacote p;
        p.tabela = tabela;
        for (const db::Coluna &c : q.colunas())
            p.colunas.append(packet::Pacote::colunaDe(c));
        // The export's table: its rows go straight into the packet's bytes.
        if (EscritaDireta *direta = escritaAtual(); direta && !direta->usada) {
            std::optional<ChavesOrdem> ordem;
            if (chaves) {
                ordem.emplace();
                if (!ordem->prepara(p.colunas, *chaves))
                    throw ChaveForaDoCliente{};
            }
            packet::EscritorPacote escritor(tabela, p.colunas);
            while (q.proxima()) {
                const QList<db::Valor> &linha = q.linha();
                if (ordem)
                    ordem->acrescenta(linha);
                escritor.linha(linha);
                AvancaLinhas(escritor.linhas(), total);
            }
            if (ordem)
                escritor.reordena(ordem->ordem());
            direta->usada = true;
            direta->bytes = escritor.termina();
            return p;
        }
        while (q.proxima()) {
            QList<db::Valor> linha;
            linha.reserve(p.colunas.size());
            for (int i = 0; i < p.colunas.size(); ++i)
                linha.append(q.valor(i));
            p.linhas.append(std::move(linha));
            AvancaLinhas(p.linhas.size(), total);
        }
        return p;
    };
    auto conta = [&](auto &q) -> qint64 {
        executa(q);
        return q.proxima() ? q.valor(0).inteiro() : 0;
    };
    // The count needs no order: a plain trailing ORDER BY is left out of it.
    static const QRegularExpression ordem(QStringLiteral("\\s+ORDER\\s+BY\\s+[^()']*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString sqlContagem = QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(QString(sql).remove(ordem));
    const bool contar = ProgressoOuvido();
    const std::optional<OrdemNoCliente> noCliente =
        instantanea && escritaAtual() && !escritaAtual()->usada ? ordemNoCliente(sql) : std::nullopt;
    if (instantanea) {
        qint64 total = 0;
        if (contar) {
            db::Consulta c(*instantanea, sqlContagem);
            total = conta(c);
        }
        if (noCliente) {
            try {
                db::Consulta q(*instantanea, noCliente->sqlNatural);
                return le(q, total, &noCliente->colunas);
            } catch (const ChaveForaDoCliente &) {
                // a key this sort does not know: the engine orders
            }
        }
        db::Consulta q(*instantanea, sql);
        return le(q, total, nullptr);
    }
    qint64 total = 0;
    if (contar) {
        ConsultaPrincipal c(dm, sqlContagem);
        total = conta(c);
    }
    ConsultaPrincipal q(dm, sql);
    return le(q, total, nullptr);
}

QString SalvaTabelaXML(const packet::Pacote &pacote, const QString &pasta, const QString &nome)
{
    return gravaArquivoTrabalho(pasta, nome, TransformaBytesBackup(pacote.serializa()));
}

packet::Pacote LeTabelaXML(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw packet::ErroPacote(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(arquivo, f.errorString()));
    return packet::Pacote::desserializa(TransformaBytesBackup(f.readAll()));
}

QStringList ExportaTabelas(const QString &pastaTrabalho)
{
    QList<TabelaBackup> tabelas;
    for (const QString &nome : TabelasExportacao()) {
        auto t = TabelaRegistrada(nome);
        if (!t || !t->exporta)
            throw ETabelaNaoRegistrada(nome);
        tabelas.append(*t);
    }

    // Private: what others cannot reach they cannot read, whatever happens
    // to a file's mode.
    if (!sys::removePastaTrabalho(pastaTrabalho) || !sys::criaPastaPrivada(pastaTrabalho))
        throw packet::ErroPacote(
            QStringLiteral("Não foi possível preparar a pasta de trabalho do backup %1.").arg(pastaTrabalho));

    zip::descartaAntecipadas();
    GravacaoParalela gravacao;
    LeituraInstantanea leitura;
    for (const TabelaBackup &t : tabelas) {
        InformaProgresso(t.nome, 0, 0);
        EscritaDireta direta;
        escritaAtual() = &direta;
        packet::Pacote pacote;
        try {
            pacote = t.exporta();
        } catch (...) {
            escritaAtual() = nullptr;
            throw;
        }
        escritaAtual() = nullptr;
        gravacao.grava(pastaTrabalho, t.nome, direta.usada ? std::move(direta.bytes) : pacote.serializa());
    }
    return gravacao.aguarda();
}

EscutaProgresso::EscutaProgresso(AvisoProgresso aviso) : m_anterior(std::move(avisoAtual()))
{
    avisoAtual() = std::move(aviso);
}

EscutaProgresso::~EscutaProgresso() { avisoAtual() = std::move(m_anterior); }

namespace {
QString &ultimaEtapa()
{
    static QString e;
    return e;
}
} // namespace

bool ProgressoOuvido() { return bool(avisoAtual()); }

void AvancaLinhas(qint64 feitas, qint64 total) { InformaProgresso(ultimaEtapa(), feitas, total); }

void InformaProgresso(const QString &etapa, qint64 feitas, qint64 total)
{
    static QElapsedTimer relogio;
    QString &ultima = ultimaEtapa();
    const bool marco = feitas == 0 || (total > 0 && feitas >= total) || etapa != ultima;
    if (!marco && relogio.isValid() && relogio.elapsed() < 100)
        return;
    relogio.start();
    if (etapa != ultima)
        ultima = etapa;
    if (const AvisoProgresso &aviso = avisoAtual())
        aviso(Progresso{etapa, feitas, total});
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace vek::backup
