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
#include <QStringList>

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
    // As Pacote::registro gives each row, the names made once per packet.
    QStringList nomes;
    for (const vek::packet::ColunaPacote &c : pacote.colunas)
        nomes << c.nome.toUpper();
    LinhasPacote linhas;
    linhas.reserve(pacote.quantidade());
    for (const QList<vek::db::Valor> &valores : pacote.linhas) {
        LinhaPacote r;
        r.reserve(nomes.size());
        for (qsizetype c = 0; c < nomes.size() && c < valores.size(); ++c)
            r.insert(nomes[c], valores[c]);
        linhas.append(std::move(r));
    }
    return linhas;
}
