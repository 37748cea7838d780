#include "ReservaNumero.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

namespace vek::sequencia {

namespace {

std::mutex g_mutexGerador;

std::mt19937 &gerador()
{
    static std::mt19937 g = [] {
        std::random_device rd;
        const auto agora = quint64(QDateTime::currentMSecsSinceEpoch());
        std::seed_seq semente{rd(), rd(), rd(), rd(), rd(), rd(), unsigned(agora), unsigned(agora >> 32),
                              unsigned(::getpid())};
        return std::mt19937(semente);
    }();
    return g;
}

// The row is chosen by its record key, so that the marking touches exactly
// the row the sub-select found even where one emitter holds a number in two
// series. The order follows the index (emitter, status, number): with the
// first two fixed it is the number order, and the first free number is
// found without walking the used ones. NOT EXISTS rather than NOT IN: a
// draft invoice has no number, and a NULL in a NOT IN list would hide every
// free number.
const QString kSqlReserva = QStringLiteral(
    "UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = :COD_STATUS "
    "WHERE RDB$DB_KEY = (SELECT FIRST 1 SKIP :SALTO S.RDB$DB_KEY FROM SEQUENCIA_NUMERICA S "
    "WHERE S.COD_EMITENTE = :COD_EMITENTE AND S.COD_STATUS = 1 "
    "AND NOT EXISTS (SELECT 1 FROM NOTA_FISCAL N "
    "WHERE N.COD_EMITENTE = :COD_EMITENTE AND N.NUMERO_NOTA = S.NUMERO_NOTA) "
    "ORDER BY S.COD_EMITENTE, S.COD_STATUS, S.NUMERO_NOTA) "
    "AND COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1 "
    "RETURNING NUMERO_NOTA, SERIE_NOTA");

// Whether the emitter has any free number at all, by the claim's own rule.
const QString kSqlExisteLivre = QStringLiteral(
    "SELECT FIRST 1 1 FROM SEQUENCIA_NUMERICA S "
    "WHERE S.COD_EMITENTE = :COD_EMITENTE AND S.COD_STATUS = 1 "
    "AND NOT EXISTS (SELECT 1 FROM NOTA_FISCAL N "
    "WHERE N.COD_EMITENTE = :COD_EMITENTE AND N.NUMERO_NOTA = S.NUMERO_NOTA)");

} // namespace

qint64 sorteiaToken()
{
    std::uniform_int_distribution<qint64> d(-kMaiorToken, -kMenorToken);
    std::lock_guard trava(g_mutexGerador);
    return -d(gerador());
}

int sorteia(int limite)
{
    std::uniform_int_distribution<int> d(0, limite - 1);
    std::lock_guard trava(g_mutexGerador);
    return d(gerador());
}

int sorteiaEsperaMs()
{
    const int a = sorteia(324);
    const int b = sorteia(18);
    return a * b;
}

void esperaPadrao(int ms)
{
    if (ms <= 0)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

NumeroReservado reservaNumero(db::Conexao &conexao, const QString &codEmitente, qint64 token, int maxTentativas)
{
    int salto = 0;
    int espera = kEsperaLinhaSegundos;
    qint64 ultimaConcorrente = 0;
    for (int tentativa = 1;; ++tentativa) {
        // A row another claim holds is waited for only briefly: claims
        // commit at once, so the wait normally ends with that commit (and a
        // conflict: the row is taken); a row held by a transaction that stays
        // open is given up after the bound and another free one is tried.
        // Claimers then hand the rows on one after the other instead of
        // colliding, and none hangs behind a transaction that stays open:
        // once it met a holder that stays open, the claim no longer waits at
        // all, and rows still held are passed over at once.
        auto t = conexao.iniciaTransacaoEsperaMaxima(espera);
        try {
            NumeroReservado r;
            r.tentativas = tentativa;
            {
                db::Consulta q(*t, kSqlReserva);
                q.define(QStringLiteral("COD_STATUS"), token)
                    .define(QStringLiteral("COD_EMITENTE"), codEmitente)
                    .define(QStringLiteral("SALTO"), salto);
                q.executa();
                if (q.linhasAfetadas() > 0 && q.proxima()) {
                    r.numero = q.valor(0).texto();
                    r.serie = q.valor(1).texto();
                    r.token = token;
                }
            }
            bool perdeu = false;
            if (!r.valido()) {
                // Nothing marked: either nothing is free, or the sub-select's
                // row went to another claimer who committed before the
                // marking read it, or the skip passed the last free one.
                db::Consulta q(*t, kSqlExisteLivre);
                q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
                q.executa();
                perdeu = q.proxima();
            }
            t->commit();
            if (!perdeu)
                return r;
            if (tentativa >= maxTentativas)
                throw db::Erro(QStringLiteral("Reserva de número: outros terminais tomaram os números livres em "
                                              "%1 tentativas")
                                   .arg(tentativa));
            salto = salto > 0 ? 0 : sorteia(4);
        } catch (const db::Erro &e) {
            t.reset(); // rolls back (never throws)
            // A row held by a transaction of this very connection (the
            // program's open unit of work changed it) is not another
            // claimer's: report it rather than go round it. The connection
            // knows its own transactions; no other attachment is asked.
            if (!(e.ehConflitoAtualizacao() || e.contem(db::gds::lock_timeout)) || tentativa >= maxTentativas
                || conexao.transacaoPropriaAtiva(e.transacaoConcorrente()))
                throw;
            // Claimers that met the same held row would all go for the next
            // one together: each skips a few free numbers at random instead.
            salto = sorteia(std::min(2 << std::min(tentativa, 3), 16));
            // A claim commits at once, each in a new transaction: meeting the
            // same transaction twice means a holder that stays open.
            if (e.transacaoConcorrente() != 0 && e.transacaoConcorrente() == ultimaConcorrente)
                espera = 0;
            ultimaConcorrente = e.transacaoConcorrente();
            if (espera == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace vek::sequencia
