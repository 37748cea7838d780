#pragma once
// Rows of a backup packet as the restores of the invoice stores read them:
// a value by column name (upper case); a column the packet lacks reads as
// null. The restores take a packet file (as the backup restore hands them
// over) or rows already read.
#include "platform/db/Valor.h"
#include "platform/packet/Pacote.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <utility>

class LinhaPacote {
public:
    using Indices = QHash<QString, qsizetype>;

    LinhaPacote() = default;
    // A row given by name (small callers and tests).
    LinhaPacote(std::initializer_list<std::pair<QString, vek::db::Valor>> valores)
    {
        auto indices = std::make_shared<Indices>();
        for (const auto &[nome, valor] : valores) {
            indices->insert(nome.toUpper(), m_valores.size());
            m_valores.append(valor);
        }
        m_indices = std::move(indices);
    }
    // A packet's row: the packet's names, made once, shared by all its rows.
    LinhaPacote(std::shared_ptr<const Indices> indices, QList<vek::db::Valor> valores)
        : m_indices(std::move(indices)), m_valores(std::move(valores))
    {
    }

    vek::db::Valor value(const QString &coluna) const
    {
        if (!m_indices)
            return {};
        const auto it = m_indices->constFind(coluna);
        return it == m_indices->constEnd() || *it >= m_valores.size() ? vek::db::Valor() : m_valores[*it];
    }

    // Every column with its value, in the row's order.
    QList<std::pair<QString, vek::db::Valor>> pares() const
    {
        QList<std::pair<QString, vek::db::Valor>> r(m_valores.size());
        if (m_indices)
            for (auto it = m_indices->cbegin(); it != m_indices->cend(); ++it)
                if (*it < m_valores.size())
                    r[*it] = {it.key(), m_valores[*it]};
        return r;
    }

private:
    std::shared_ptr<const Indices> m_indices;
    QList<vek::db::Valor> m_valores;
};

using LinhasPacote = QList<LinhaPacote>;

inline vek::db::Valor valorPacote(const LinhaPacote &linha, const char *coluna)
{
    return linha.value(QLatin1String(coluna));
}

// Every row of a packet file (platform/packet); a damaged file raises
// vek::packet::ErroPacote.
inline LinhasPacote lePacote(const QString &arquivo)
{
    vek::packet::Pacote pacote = vek::packet::Pacote::le(arquivo);
    // Names as Pacote::registro gives them (a repeated name: the last wins).
    auto indices = std::make_shared<LinhaPacote::Indices>();
    for (qsizetype c = 0; c < pacote.colunas.size(); ++c)
        indices->insert(pacote.colunas[c].nome.toUpper(), c);
    LinhasPacote linhas;
    linhas.reserve(pacote.quantidade());
    for (QList<vek::db::Valor> &valores : pacote.linhas)
        linhas.append(LinhaPacote(indices, std::move(valores)));
    return linhas;
}
