#pragma once
// Keys read once for the restore of a backup. Each restore checks every row
// of its packet against the rows already in the base: one reading of the
// table's keys into a set does what one query per row did. The restore is
// the only writer meanwhile (its one unit of work), so the set stays true as
// long as the restore adds what it inserts. Texts compare as the engine
// compares them, trailing blanks ignored.
#include "core/VEKDatamodulePrincipal.h"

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

// The valid headers (status other than 7) as chave({number, key}).
inline QSet<QString> notasValidas(TdmPrincipal &dm)
{
    return leChaves(dm, QStringLiteral("SELECT NUMERO_NOTA, SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE COD_STATUS <> 7"));
}

} // namespace vek::restauracao
