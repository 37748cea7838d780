#pragma once
// An invoice another terminal changed (issued, cancelled, deleted,
// transmitted, or a draft saved) after this terminal read it. Every write to
// an invoice names in its WHERE the status, number and series it expects (a
// draft's rewrite also the save mark it read, TdmNotaFiscal::
// NovaMarcaGravacao) and counts the rows it changed; when none changed,
// nothing of the write stays, ENotaAlterada
// reaches the window, and the window shows kMensagemNotaAlterada and reads
// its list again. The invoice stays as the other terminal left it.
#include <QString>
#include <stdexcept>

inline const QString kMensagemNotaAlterada =
    QStringLiteral("A nota fiscal foi alterada em outro terminal. A lista será atualizada.");

class ENotaAlterada : public std::runtime_error {
public:
    ENotaAlterada() : std::runtime_error(kMensagemNotaAlterada.toStdString()) {}
};

// The state a write expects an invoice in: its status and its number and
// series (empty for a draft, which has none).
struct EstadoNotaEsperado {
    int status = 4;
    QString numero;
    QString serie;
};

// The WHERE condition of that state, with its parameters :ESP_STATUS,
// :ESP_NUMERO and :ESP_SERIE (bound by defineEstadoEsperado). An empty
// number or series matches NULL too.
inline QString condicaoEstadoEsperado(const QString &alias = QString())
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    return QStringLiteral("%1COD_STATUS = :ESP_STATUS AND COALESCE(%1NUMERO_NOTA, '') = :ESP_NUMERO "
                          "AND COALESCE(%1SERIE_NOTA, '') = :ESP_SERIE")
        .arg(p);
}

template <class Consulta>
void defineEstadoEsperado(Consulta &q, const EstadoNotaEsperado &e)
{
    q.define(QStringLiteral("ESP_STATUS"), e.status)
        .define(QStringLiteral("ESP_NUMERO"), e.numero.trimmed())
        .define(QStringLiteral("ESP_SERIE"), e.serie.trimmed());
}
