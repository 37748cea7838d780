#include "LoteComandos.h"

#include "Conexao.h"
#include "Consulta.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace vek::db {

namespace {

// Rows per block by the parameters of a row: the block's message and its
// request stay small whatever the table's width.
int linhasPorBloco(qsizetype parametros)
{
    return int(std::clamp<qsizetype>(360 / std::max<qsizetype>(parametros, 1), 1, 64));
}

QStringList nomes(const QString &prefixo, qsizetype n)
{
    QStringList r;
    for (qsizetype i = 0; i < n; ++i)
        r << prefixo + QString::number(i);
    return r;
}

} // namespace

// One block at a time on a thread of its own. A block is handed over only
// once the one before has ended; the error of a block is given back to the
// caller at the next hand-over or wait.
class LoteComandos::AoLado {
public:
    explicit AoLado(std::function<void(const QList<QList<Valor>> &)> executa)
        : m_executa(std::move(executa)), m_thread([this] { trabalha(); })
    {
    }
    ~AoLado()
    {
        {
            std::lock_guard<std::mutex> trava(m_mutex);
            m_fim = true;
        }
        m_mudou.notify_all();
        m_thread.join();
    }

    void entrega(QList<QList<Valor>> linhas)
    {
        aguarda();
        {
            std::lock_guard<std::mutex> trava(m_mutex);
            m_bloco = std::move(linhas);
        }
        m_mudou.notify_all();
    }

    // Waits until no block is running; raises the error of the last one.
    void aguarda()
    {
        std::unique_lock<std::mutex> trava(m_mutex);
        m_mudou.wait(trava, [this] { return !m_bloco; });
        if (m_erro)
            std::rethrow_exception(std::exchange(m_erro, nullptr));
    }

private:
    void trabalha()
    {
        std::unique_lock<std::mutex> trava(m_mutex);
        for (;;) {
            m_mudou.wait(trava, [this] { return m_fim || m_bloco; });
            if (!m_bloco)
                return;
            trava.unlock();
            std::exception_ptr erro;
            try {
                m_executa(*m_bloco);
            } catch (...) {
                erro = std::current_exception();
            }
            // The rows are freed here, off the caller's thread.
            QList<QList<Valor>> feitas = std::move(*m_bloco);
            feitas = {};
            trava.lock();
            m_erro = erro;
            m_bloco.reset();
            m_mudou.notify_all();
        }
    }

    std::function<void(const QList<QList<Valor>> &)> m_executa;
    std::mutex m_mutex;
    std::condition_variable m_mudou;
    std::optional<QList<QList<Valor>>> m_bloco; // the block running or about to
    std::exception_ptr m_erro;
    bool m_fim = false;
    std::thread m_thread; // last: started once the rest is in place
};

LoteComandos::LoteComandos(Transacao &t, Comando comando, QStringList tipos, int linhasPorBloco)
    : m_t(t), m_comando(std::move(comando)), m_tipos(std::move(tipos)), m_porBloco(std::max(1, linhasPorBloco))
{
}

// The block still running ends before the statements and the rows go.
LoteComandos::~LoteComandos() { m_aoLado.reset(); }

std::unique_ptr<LoteComandos> LoteComandos::insercao(Transacao &t, const QString &tabela, const QStringList &colunas)
{
    QStringList tipos;
    for (const QString &c : colunas)
        tipos << QStringLiteral("TYPE OF COLUMN %1.%2").arg(tabela, c);
    auto comando = [tabela, colunas](const QStringList &n) {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
            .arg(tabela, colunas.join(QStringLiteral(", ")), n.join(QStringLiteral(", :")));
    };
    return std::make_unique<LoteComandos>(t, comando, tipos, linhasPorBloco(colunas.size()));
}

std::unique_ptr<LoteComandos> LoteComandos::atualizacao(Transacao &t, const QString &tabela,
                                                        const QStringList &colunas, const QStringList &chaves)
{
    QStringList tipos;
    for (const QString &c : colunas + chaves)
        tipos << QStringLiteral("TYPE OF COLUMN %1.%2").arg(tabela, c);
    auto comando = [tabela, colunas, chaves](const QStringList &n) {
        QStringList sets, onde;
        for (qsizetype i = 0; i < colunas.size(); ++i)
            sets << colunas[i] + QStringLiteral(" = :") + n[i];
        for (qsizetype i = 0; i < chaves.size(); ++i)
            onde << chaves[i] + QStringLiteral(" = :") + n[colunas.size() + i];
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(tabela, sets.join(QStringLiteral(", ")), onde.join(QStringLiteral(" AND ")));
    };
    return std::make_unique<LoteComandos>(t, comando, tipos, linhasPorBloco(colunas.size() + chaves.size()));
}

void LoteComandos::adiciona(QList<Valor> valores)
{
    m_pendentes.append(std::move(valores));
    if (!m_bloco) {
        // The first block runs here: its statement is prepared on the
        // caller's thread, where the statements of its attachment are kept.
        if (m_pendentes.size() >= m_porBloco) {
            executaBlocos(std::exchange(m_pendentes, {}));
        }
        return;
    }
    // Then several blocks at a time to the batch's thread: a hand-over costs
    // two thread wake-ups, worth it only for a few hundred rows.
    if (m_pendentes.size() < m_porBloco * blocosPorEntrega())
        return;
    if (!m_aoLado)
        m_aoLado = std::make_unique<AoLado>([this](const QList<QList<Valor>> &l) { executaBlocos(l); });
    m_aoLado->entrega(std::exchange(m_pendentes, {}));
}

int LoteComandos::blocosPorEntrega() const { return std::max(1, 256 / m_porBloco); }

void LoteComandos::termina()
{
    if (m_aoLado)
        m_aoLado->aguarda();
    executaBlocos(std::exchange(m_pendentes, {}));
}

void LoteComandos::executaBlocos(const QList<QList<Valor>> &linhas)
{
    qsizetype de = 0;
    for (; de + m_porBloco <= linhas.size(); de += m_porBloco)
        executa(linhas, de);
    // A short tail: no block of its own size is prepared.
    executaUmaAUma(linhas, de);
}

void LoteComandos::executa(const QList<QList<Valor>> &linhas, qsizetype de)
{
    const qsizetype n = m_tipos.size();
    if (!m_bloco) {
        // EXECUTE BLOCK (P0_0 <type> = ?, ...) AS BEGIN <row 0>; <row 1>; ... END,
        // its parameters bound by position.
        QStringList entradas, corpo;
        for (int r = 0; r < m_porBloco; ++r) {
            const QStringList nomesLinha = nomes(QStringLiteral("P%1_").arg(r), n);
            for (qsizetype i = 0; i < n; ++i)
                entradas << nomesLinha[i] + QLatin1Char(' ') + m_tipos[i] + QStringLiteral(" = ?");
            corpo << m_comando(nomesLinha) + QLatin1Char(';');
        }
        m_bloco = std::make_unique<Consulta>(m_t,
                                             QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN %2 END")
                                                 .arg(entradas.join(QStringLiteral(", ")), corpo.join(QLatin1Char(' '))),
                                             Consulta::Posicional{});
    }
    // The values are copied, not taken: a failing block runs its rows again
    // one by one.
    qsizetype posicao = 0;
    for (qsizetype r = de; r < de + m_porBloco; ++r) {
        const QList<Valor> &linha = linhas[r];
        for (qsizetype i = 0; i < n; ++i)
            m_bloco->definePosicao(posicao++, i < linha.size() ? linha[i] : Valor());
    }
    try {
        m_bloco->executa();
    } catch (const std::exception &) {
        // Nothing of the block stayed: the rows again one by one, so the
        // error is the failing row's.
        executaUmaAUma(linhas, de, de + m_porBloco);
        return;
    }
    m_executadas += m_porBloco;
}

void LoteComandos::executaUmaAUma(const QList<QList<Valor>> &linhas, qsizetype de, qsizetype ate)
{
    ate = ate < 0 ? linhas.size() : std::min(ate, linhas.size());
    if (de >= ate)
        return;
    const QStringList nomesLinha = nomes(QStringLiteral("L"), m_tipos.size());
    if (!m_linha)
        m_linha = std::make_unique<Consulta>(m_t, m_comando(nomesLinha));
    for (qsizetype r = de; r < ate; ++r) {
        const QList<Valor> &linha = linhas[r];
        for (qsizetype i = 0; i < nomesLinha.size(); ++i)
            m_linha->define(nomesLinha[i], i < linha.size() ? linha[i] : Valor());
        try {
            m_linha->executa();
        } catch (...) {
            m_linhaComErro = m_executadas;
            throw;
        }
        ++m_executadas;
    }
}

} // namespace vek::db
