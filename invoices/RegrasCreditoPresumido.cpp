/*
 * Tests trimmed invoice texts for the presumed-credit case and strips blank lines from a memo.
 */
#include "RegrasCreditoPresumido.h"
#include <QRegularExpression>
#include <QStringList>

namespace vek::credito {

bool CreditoPresumidoAberto(const QString &tipoRequerente, const QString &naturezaOperacao,
                            const QString &cpfCnpjDestinatario)
{
    // Punctuation counts towards the 14: a CNPJ typed with dots, slash and hyphen has 18
    // characters and gives false.
    return tipoRequerente.trimmed() == kProdutorRural && naturezaOperacao.trimmed() == kVenda
           && cpfCnpjDestinatario.trimmed().size() == 14;
}

QString RemoveLinhasVazias(const QString &texto)
{
    QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Walks backwards so that a removal does not shift the indexes still to visit.
    for (qsizetype i = linhas.size() - 1; i >= 0; --i)
        if (linhas[i].trimmed().isEmpty())
            linhas.removeAt(i);
    return linhas.join(QStringLiteral("\r\n"));
}

} // namespace vek::credito
