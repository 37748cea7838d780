#pragma once
// Rows of a backup packet as the restores of the invoice stores read them:
// a value by column name (upper case); a column the packet lacks reads as
// null. The restores take a packet file (as the backup restore hands them
// over) or rows already read.
#include "platform/db/Valor.h"
#include "platform/packet/Pacote.h"
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <iterator>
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
    friend class LinhasPacote; // reads a packet's rows into one row in turn
    std::shared_ptr<const Indices> m_indices;
    QList<vek::db::Valor> m_valores;
};

// The rows a restore walks: rows given in memory (small callers and tests),
// or a packet's bytes read one row at a time as they are walked, so that a
// year of invoices is never held whole.
class LinhasPacote {
public:
    LinhasPacote() = default;
    LinhasPacote(std::initializer_list<LinhaPacote> linhas) : m_linhas(linhas) {}
    // The header, columns and CRC checked at once; a damaged row raises
    // vek::packet::ErroPacote when the walk reaches it.
    static LinhasPacote dePacote(QByteArray dados)
    {
        LinhasPacote r;
        vek::packet::LeitorPacote leitor(dados);
        auto indices = std::make_shared<LinhaPacote::Indices>();
        // Names as Pacote::registro gives them (a repeated name: the last wins).
        for (qsizetype c = 0; c < leitor.colunas().size(); ++c)
            indices->insert(leitor.colunas()[c].nome.toUpper(), c);
        r.m_indices = std::move(indices);
        r.m_quantidade = leitor.quantidade();
        r.m_dados = std::move(dados);
        return r;
    }

    qsizetype size() const { return m_indices ? m_quantidade : m_linhas.size(); }
    // Rows given in memory only.
    const LinhaPacote &operator[](qsizetype i) const { return m_linhas[i]; }

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = LinhaPacote;
        using difference_type = qsizetype;
        using pointer = const LinhaPacote *;
        using reference = const LinhaPacote &;

        const LinhaPacote &operator*() const { return m_leitor ? m_atual : (*m_lista)[m_i]; }
        const LinhaPacote *operator->() const { return &**this; }
        const_iterator &operator++()
        {
            ++m_i;
            if (m_leitor)
                le();
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }

    private:
        friend class LinhasPacote;
        void le()
        {
            // The row's list is reused when nobody kept it.
            if (!m_leitor->proxima(m_atual.m_valores))
                m_atual = LinhaPacote();
        }
        const QList<LinhaPacote> *m_lista = nullptr;
        std::shared_ptr<vek::packet::LeitorPacote> m_leitor;
        LinhaPacote m_atual;
        qsizetype m_i = 0;
    };

    const_iterator begin() const
    {
        const_iterator it;
        if (m_indices) {
            it.m_leitor = std::make_shared<vek::packet::LeitorPacote>(m_dados);
            it.m_atual = LinhaPacote(m_indices, {});
            if (m_quantidade > 0)
                it.le();
        } else {
            it.m_lista = &m_linhas;
        }
        return it;
    }
    const_iterator end() const
    {
        const_iterator it;
        it.m_lista = &m_linhas;
        it.m_i = size();
        return it;
    }

private:
    QList<LinhaPacote> m_linhas;
    QByteArray m_dados;
    std::shared_ptr<const LinhaPacote::Indices> m_indices; // set for a packet's bytes
    qsizetype m_quantidade = 0;
};

inline vek::db::Valor valorPacote(const LinhaPacote &linha, const char *coluna)
{
    return linha.value(QLatin1String(coluna));
}

// Every row of a packet file (platform/packet), read as walked; a damaged
// file raises vek::packet::ErroPacote.
inline LinhasPacote lePacote(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw vek::packet::ErroPacote(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(arquivo, f.errorString()));
    return LinhasPacote::dePacote(f.readAll());
}
