#pragma once
// When an invoice may be a presumed-credit operation: a rural producer
// (natural person) selling to a company (a 14-digit CNPJ recipient).
#include <QString>

namespace vek::credito {

inline const QString kProdutorRural = QStringLiteral("PRODUTOR RURAL PESSOA FÍSICA");
inline const QString kVenda = QStringLiteral("VENDA");

bool CreditoPresumidoAberto(const QString &tipoRequerente, const QString &naturezaOperacao,
                            const QString &cpfCnpjDestinatario);

// Blank lines (after trimming) taken out of the additional-data memo; the
// other lines kept as typed, joined with CR LF.
QString RemoveLinhasVazias(const QString &texto);

} // namespace vek::credito
