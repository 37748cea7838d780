#include "ChavesRestauracao.h"

#include "core/URXFWUtils.h"
#include "platform/db/Consulta.h"
#include "platform/db/LoteComandos.h"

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
    // the first update touches the table it walks.
    QList<std::pair<QList<db::Valor>, QString>> digests;
    digests.reserve(restauradas.size());
    {
        db::Consulta q(t, selecao);
        q.executa();
        QList<int> indices;
        for (const QString &c : colunasChave)
            indices << q.indice(c);
        // A row that came in with its right digest (a backup of this
        // program's own rows) needs no rewriting.
        const int gravado = q.indice(QStringLiteral("URXCRC"));
        QStringList partes;
        QList<db::Valor> chaveLinha;
        while (q.proxima()) {
            partes.clear();
            chaveLinha.clear();
            for (int i : indices) {
                chaveLinha << q.valor(i);
                partes << chaveLinha.last().texto();
            }
            if (!restauradas.contains(chave(partes)))
                continue;
            QString digest = TURXUtils::CalculaURXCRC(TURXLinha::daConsulta(q));
            if (gravado < 0 || q.valor(gravado).texto() != digest)
                digests.append({chaveLinha, std::move(digest)});
        }
    }
    const auto atualizacao = db::LoteComandos::atualizacao(t, tabela, {QStringLiteral("URXCRC")}, colunasChave);
    for (const auto &[valores, digest] : std::as_const(digests))
        atualizacao->adiciona(QList<db::Valor>{digest} + valores);
    atualizacao->termina();
}

} // namespace vek::restauracao
