#pragma once
// Keys read once for the restore of a backup. Each restore checks every row
// of its packet against the rows already in the base: one reading of the
// table's keys into a set does what one query per row did. The restore is
// the only writer meanwhile (its one unit of work), so the set stays true as
// long as the restore adds what it inserts. Texts compare as the engine
// compares them, trailing blanks ignored.
#include "core/VEKDatamodulePrincipal.h"
#include "platform/db/Conexao.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vek::restauracao {

inline QString chave(QStringList partes)
{
    for (QString &p : partes)
        while (p.endsWith(QLatin1Char(' ')))
            p.chop(1);
    return partes.join(QChar(0x1f));
}

inline QString chave(std::initializer_list<QString> partes) { return chave(QStringList(partes)); }

// Every row of the SELECT, its columns joined as chave() joins them.
inline QSet<QString> leChaves(TdmPrincipal &dm, const QString &sql)
{
    QSet<QString> r;
    ConsultaPrincipal q(dm, sql);
    q.executa();
    const int colunas = int(q.colunas().size());
    while (q.proxima()) {
        QStringList partes;
        for (int i = 0; i < colunas; ++i)
            partes << q.valor(i).texto();
        r.insert(chave(partes));
    }
    return r;
}

// The valid headers (status other than 7) as chave({number, key}). Inside
// a unit of work they are read once: the tables a restore brings after the
// headers all ask for them, and only the headers' restore changes them,
// which forgets the reading (esqueceNotasValidas).
QSet<QString> notasValidas(TdmPrincipal &dm);
void esqueceNotasValidas();

// Stamps the checksum of every restored row (`restauradas` holds chave() of
// each one's key columns), taken on the row as the base now holds it: the
// table read back once by `selecao` (its columns as the stores' checksum
// reads them), the digests written by key after the reading ends; a row
// whose URXCRC (when `selecao` reads it) already holds its digest is left as
// it is. Rows not restored keep theirs. Errors reach the caller.
void gravaChecksums(db::Transacao &t, const QString &tabela, const QString &selecao,
                    const QStringList &colunasChave, const QSet<QString> &restauradas);

} // namespace vek::restauracao
