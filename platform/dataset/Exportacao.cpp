/*
 * Builds the whole export in one string and encodes it once at the end. The field list is fetched
 * once, so titles and cells keep the same order.
 */
#include "Exportacao.h"
#include "ConjuntoDados.h"
#include "platform/text/Win1252.h"

namespace vek::dataset {

namespace {

QString celula(const QString &valor)
{
    if (!valor.contains(u';') && !valor.contains(u'"') && !valor.contains(u'\r') && !valor.contains(u'\n'))
        return valor;
    QString v = valor;
    // Inner quotes are doubled before the outer pair is added: 5" tubo becomes "5"" tubo".
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

} // namespace

QByteArray textoExportacao(const ConjuntoDados &conjunto)
{
    QString saida;
    const QList<Campo *> campos = conjunto.campos();
    for (const Campo *c : campos)
        saida += celula(c->nome()) + u';';
    saida += QStringLiteral("\r\n");
    for (int i = 0; i < conjunto.quantidade(); ++i) {
        for (const Campo *c : campos)
            saida += celula(conjunto.textoEm(i, *c).trimmed()) + u';';
        saida += QStringLiteral("\r\n");
    }
    return text::paraWin1252(saida);
}

} // namespace vek::dataset
