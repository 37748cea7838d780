#include "TravaTransmissao.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include <QCryptographicHash>

using namespace vek;

QString TravaTransmissao::Chave(const QString &codEmitente)
{
    const QByteArray resumo = QCryptographicHash::hash(codEmitente.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("Transmissao:") + QString::fromLatin1(resumo.left(8).toHex().toUpper());
}

TravaTransmissao::TravaTransmissao(db::Conexao &conexao, const QString &codEmitente, int esperaMaxima)
{
    const QString chave = Chave(codEmitente);
    // After a refused wait the engine has looked for dead processes: the
    // second attempt no longer meets the lock of a terminal that died.
    m_obtida = tenta(conexao, chave, esperaMaxima) || (esperaMaxima > 0 && tenta(conexao, chave, 0));
}

bool TravaTransmissao::tenta(db::Conexao &conexao, const QString &chave, int espera)
{
    m_transacao = conexao.iniciaTransacaoEsperaMaxima(espera);
    try {
        db::Consulta q(*m_transacao, QStringLiteral("INSERT INTO PARAMETROS (CAMPO) VALUES (:CAMPO)"));
        q.define(QStringLiteral("CAMPO"), chave);
        q.executa();
        return true;
    } catch (const db::Erro &e) {
        // The key of a live run (the engine reports the wait that ran out as
        // a duplicate key); the row is never committed, so a duplicate is
        // always another run's.
        if (!(e.contem(db::gds::unique_key_violation) || e.contem(db::gds::no_dup) || e.ehConflitoAtualizacao()
              || e.contem(db::gds::lock_timeout)))
            throw;
        m_transacao->rollback();
        return false;
    }
}

TravaTransmissao::~TravaTransmissao()
{
    try {
        if (m_transacao && m_transacao->ativa())
            m_transacao->rollback();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5B7E2C11-8D4A-4F3E-9C61-2A7D0E94B3F8}", e);
    }
}
