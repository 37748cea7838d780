#pragma once
// Rows of a backup packet as the restores of the invoice stores read them:
// column name (upper case) -> value. A column the packet lacks reads as null.
// The restores take a packet file (as the backup restore hands them over) or
// rows already read.
#include "platform/db/Valor.h"
#include "platform/packet/Pacote.h"
#include <QHash>
#include <QList>
#include <QString>

using LinhaPacote = QHash<QString, vek::db::Valor>;
using LinhasPacote = QList<LinhaPacote>;

inline vek::db::Valor valorPacote(const LinhaPacote &linha, const char *coluna)
{
    return linha.value(QLatin1String(coluna));
}

// Every row of a packet file (platform/packet); a damaged file raises
// vek::packet::ErroPacote.
inline LinhasPacote lePacote(const QString &arquivo)
{
    const vek::packet::Pacote pacote = vek::packet::Pacote::le(arquivo);
    LinhasPacote linhas;
    for (int i = 0; i < pacote.quantidade(); ++i)
        linhas.append(pacote.registro(i));
    return linhas;
}
