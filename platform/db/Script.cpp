/*
 * Splits a script into statements in one left-to-right scan and runs them in order on one
 * connection. divideScript finishes the whole split before executaScript sends the first
 * statement, and it consumes the SET TERM lines itself, so they do not reach the database.
 * executaScript keeps one current transaction in t: a DDL statement or a COMMIT ends it and opens
 * the next, and a last commit closes whatever remains.
 */
#include "Script.h"
#include "Conexao.h"
#include <QRegularExpression>

namespace vek::db {

QStringList divideScript(const QString &script)
{
    QStringList comandos;
    QString termo = QStringLiteral(";");
    QString atual;
    const int n = script.size();
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < n;) {
        const QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            // A doubled quote stays inside the literal, so 'it''s; ok' is copied whole and its
            // semicolon does not split. An unclosed literal runs to the end of the script.
            while (j < n && !(script[j] == c && !(j + 1 < n && script[j + 1] == c)))
                j += (script[j] == c) ? 2 : 1;
            atual += script.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            int j = script.indexOf(u'\n', i);
            // The line break is left for the next pass, so the words on either side of the comment
            // stay apart.
            i = j < 0 ? n : j;
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            int j = script.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
        } else if (script.mid(i, termo.size()) == termo) {
            const QString cmd = atual.trimmed();
            atual.clear();
            i += int(termo.size());
            // SET TERM ends in the old terminator: "SET TERM ^ ;" arrives here as "SET TERM ^" and
            // makes ^ the new one.
            const auto m = setTerm.match(cmd);
            if (m.hasMatch())
                termo = m.captured(1);
            else if (!cmd.isEmpty())
                comandos.append(cmd);
        } else {
            atual += c;
            ++i;
        }
    }
    if (!atual.trimmed().isEmpty())
        comandos.append(atual.trimmed());
    return comandos;
}

void executaScript(Conexao &conexao, const QString &script)
{
    static const QRegularExpression ddl(
        QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|DECLARE|GRANT|REVOKE|COMMENT|SET\\s+GENERATOR)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    auto t = conexao.iniciaTransacao();
    for (const QString &cmd : divideScript(script)) {
        if (cmd.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0
            || cmd.compare(QLatin1String("COMMIT WORK"), Qt::CaseInsensitive) == 0) {
            t->commit();
            t = conexao.iniciaTransacao();
            continue;
        }
        conexao.executaDireto(cmd, *t);
        if (ddl.match(cmd).hasMatch()) {
            t->commit();
            t = conexao.iniciaTransacao();
        }
    }
    t->commit();
}

} // namespace vek::db
