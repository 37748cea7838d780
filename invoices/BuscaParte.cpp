/*
 * Turns the parameters of a search into a rule: which data set to read, which records pass, and
 * the name field, title and help context to show. It reads no data itself; the filters it returns
 * are run later, record by record.
 */
#include "BuscaParte.h"

namespace vek::busca {

namespace {

using dataset::Registro;

bool doTipo(const Registro &r, int tipo) { return r.valor(QStringLiteral("COD_TIPO_CADASTRADO")).inteiro() == tipo; }

dataset::ConjuntoDados::Filtro partes(bool porIdentificacao, const QString &identificacao)
{
    return [porIdentificacao, identificacao](const Registro &r) {
        // A record without a type is refused before its value is read as a number.
        if (r.valor(QStringLiteral("COD_TIPO_CADASTRADO")).ehNulo() || !doTipo(r, 1))
            return false;
        // The identification type counts only when asked for, and outer blanks are ignored on both
        // sides.
        return !porIdentificacao || r.texto(QStringLiteral("DESC_TIPO_IDENTIFICACAO")).trimmed() == identificacao.trimmed();
    };
}

} // namespace

RegraBusca RegraDaBusca(const ParametrosBusca &p)
{
    RegraBusca r;
    switch (p.tipoBusca) {
    case Remetente:
        r.conjunto = ConjuntoBusca::Remetentes;
        // With "SAÍDA" the sender must have the given identification type; with another note type,
        // any sender of type 1 passes. The recipient case mirrors this with "ENTRADA".
        r.filtro = partes(p.tipoNota == QStringLiteral("SAÍDA"), p.tipoIdentificacao);
        r.campoNome = QStringLiteral("DESC_REMETENTE");
        r.ordem = {r.campoNome};
        r.tituloNome = QStringLiteral("REMETENTE");
        r.contextoAjuda = 18;
        break;
    case Destinatario:
        r.conjunto = ConjuntoBusca::Destinatarios;
        r.filtro = partes(p.tipoNota == QStringLiteral("ENTRADA"), p.tipoIdentificacao);
        r.campoNome = QStringLiteral("DESC_DESTINATARIO");
        r.ordem = {r.campoNome};
        r.tituloNome = QStringLiteral("DESTINATÁRIO");
        r.contextoAjuda = 22;
        break;
    case PartesNota: {
        r.conjunto = ConjuntoBusca::Transportadores;
        // Copied because the filter outlives the reference p.
        const QString a = p.codigoParte1, b = p.codigoParte2;
        r.filtro = [a, b](const Registro &reg) {
            const QString c = reg.texto(QStringLiteral("COD_REMET_DEST_TRANSP"));
            // Without the empty test, a record with no code would match a part left blank.
            return !c.isEmpty() && (c == a || c == b);
        };
        r.campoNome = QStringLiteral("DESC_TRANSPORTADOR");
        r.ordem = {r.campoNome};
        r.tituloNome = QStringLiteral("TRANSPORTADOR");
        break;
    }
    default:
        // Any other search type lists the records of type 2 and leaves the order unset.
        r.conjunto = ConjuntoBusca::Transportadores;
        r.filtro = [](const Registro &reg) {
            return !reg.valor(QStringLiteral("COD_TIPO_CADASTRADO")).ehNulo() && doTipo(reg, 2);
        };
        r.campoNome = QStringLiteral("DESC_TRANSPORTADOR");
        r.tituloNome = QStringLiteral("TRANSPORTADOR");
        break;
    }
    return r;
}

} // namespace vek::busca
