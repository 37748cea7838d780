#include "ChavesRestauracao.h"

#include "core/URXFWUtils.h"
#include "platform/db/Consulta.h"
#include "platform/db/LoteComandos.h"

#include <deque>
#include <future>
#include <utility>

namespace vek::restauracao {

namespace {
// Kept for one transaction, known by its object, its number and the file.
struct LeituraNotasValidas {
    QString banco;
    const db::Transacao *objeto = nullptr;
    qint64 transacao = 0; // 0: none kept
    QSet<QString> chaves;
};
LeituraNotasValidas &leituraNotasValidas()
{
    static LeituraNotasValidas l;
    return l;
}
} // namespace

QSet<QString> notasValidas(TdmPrincipal &dm)
{
    db::Transacao *t = dm.TransacaoAtual();
    const QString banco = dm.MainConnection().banco();
    LeituraNotasValidas &l = leituraNotasValidas();
    if (t && l.transacao != 0 && l.objeto == t && l.transacao == t->numero() && l.banco == banco)
        return l.chaves;
    QSet<QString> chaves =
        leChaves(dm, QStringLiteral("SELECT NUMERO_NOTA, SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE COD_STATUS <> 7"));
    if (t)
        l = {banco, t, t->numero(), chaves};
    return chaves;
}

void esqueceNotasValidas() { leituraNotasValidas() = {}; }

void gravaChecksums(db::Transacao &t, const QString &tabela, const QString &selecao,
                    const QStringList &colunasChave, const QSet<QString> &restauradas)
{
    if (restauradas.isEmpty())
        return;
    // Each restored row's key values and digest; the cursor is closed before
    // the first update touches the table it walks. The rows are read here
    // and their digests computed beside, a few hundred rows at a time.
    using Digests = QList<std::pair<QList<db::Valor>, QString>>;
    struct Pedaco {
        QList<TURXLinha> linhas;
        QList<QList<db::Valor>> chaves;
        QStringList gravados; // the digest each row came with
    };
    // A row that came in with its right digest (a backup of this program's
    // own rows) needs no rewriting.
    auto calcula = [](Pedaco p) {
        Digests r;
        for (qsizetype i = 0; i < p.linhas.size(); ++i) {
            QString digest = TURXUtils::CalculaURXCRC(p.linhas[i]);
            if (p.gravados[i] != digest)
                r.append({std::move(p.chaves[i]), std::move(digest)});
        }
        return r;
    };
    Digests digests;
    std::deque<std::future<Digests>> emCurso;
    auto recolhe = [&](std::size_t deixar) {
        while (emCurso.size() > deixar) {
            digests += emCurso.front().get();
            emCurso.pop_front();
        }
    };
    {
        db::Consulta q(t, selecao);
        q.executa();
        QList<int> indices;
        for (const QString &c : colunasChave)
            indices << q.indice(c);
        const int gravado = q.indice(QStringLiteral("URXCRC"));
        QStringList partes;
        QList<db::Valor> chaveLinha;
        Pedaco pedaco;
        auto entrega = [&] {
            if (pedaco.linhas.isEmpty())
                return;
            emCurso.push_back(std::async(std::launch::async, calcula, std::exchange(pedaco, {})));
            recolhe(4); // a few in flight: the rows read wait in memory no longer
        };
        // On an error the chunks still being worked on are waited for as
        // their futures go.
        while (q.proxima()) {
            partes.clear();
            chaveLinha.clear();
            for (int i : indices) {
                chaveLinha << q.valor(i);
                partes << chaveLinha.last().texto();
            }
            if (!restauradas.contains(chave(partes)))
                continue;
            pedaco.linhas << TURXLinha::daConsulta(q);
            pedaco.chaves << chaveLinha;
            // Without a URXCRC column every row is written: no digest is empty.
            pedaco.gravados << (gravado < 0 ? QString() : q.valor(gravado).texto());
            if (pedaco.linhas.size() >= 256)
                entrega();
        }
        entrega();
    }
    recolhe(0);
    const auto atualizacao = db::LoteComandos::atualizacao(t, tabela, {QStringLiteral("URXCRC")}, colunasChave);
    for (const auto &[valores, digest] : std::as_const(digests))
        atualizacao->adiciona(QList<db::Valor>{digest} + valores);
    atualizacao->termina();
}

} // namespace vek::restauracao
