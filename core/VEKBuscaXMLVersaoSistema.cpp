/*
 * Takes the available program version from an XML page into the stored parameters and compares it
 * with the running version. The two halves meet only through the VersaoSistemaNoOnline parameter:
 * LeVersaoPagina passes the matching record to GravaVersaoOnline, and VerificaVersaoSistema reads
 * the value back without touching the page.
 */
#include "VEKBuscaXMLVersaoSistema.h"
#include "AtualizacaoBase.h"
#include "VEKConfiguracaoSistemaRN.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKdmParamentros.h"
#include "log/ConfigApp.h"

#include <QDomDocument>
#include <stdexcept>

namespace {
// Turns a missing child into an exception, so callers use the result without a null test.
QDomElement filho(const QDomElement &pai, const QString &nome)
{
    const QDomElement e = pai.firstChildElement(nome);
    if (e.isNull())
        throw std::runtime_error(("Elemento \"" + nome + "\" não encontrado na página de versão.").toStdString());
    return e;
}
} // namespace

bool TBuscaVersaoSistema::LeVersaoPagina(const QDomDocument &pagina)
{
    const QDomElement raiz = pagina.documentElement();
    if (raiz.isNull() || raiz.tagName() != QLatin1String("dronval"))
        throw std::runtime_error("Elemento \"dronval\" não encontrado na página de versão.");
    // Any other result ends here, before "tabela" is demanded, so a refusal without a table gives
    // false rather than an exception.
    if (filho(raiz, QStringLiteral("resultado")).text().toUpper() != QLatin1String("SUCESSO"))
        return false;
    const QDomElement tabela = filho(raiz, QStringLiteral("tabela"));
    for (QDomElement r = tabela.firstChildElement(QStringLiteral("registro")); !r.isNull();
         r = r.nextSiblingElement(QStringLiteral("registro"))) {
        // Both fields are demanded of each record visited, whatever its code: an incomplete record
        // ahead of the wanted one throws, one behind it goes unseen.
        const QString codigo = filho(r, QStringLiteral("codigo")).text();
        const QString versao = filho(r, QStringLiteral("versao")).text();
        if (codigo == kCodigoAplicativo && !versao.trimmed().isEmpty()) {
            GravaVersaoOnline(versao);
            return true;
        }
    }
    return false;
}

bool TBuscaVersaoSistema::LeVersaoPagina(const QByteArray &pagina)
{
    QDomDocument doc;
    QString erro;
    if (!doc.setContent(pagina, &erro))
        throw std::runtime_error(("Página de versão inválida: " + erro).toStdString());
    return LeVersaoPagina(doc);
}

void TBuscaVersaoSistema::GravaVersaoOnline(const QString &versao)
{
    TConfiguracaoSistemaRN rn;
    // The whole set is loaded and saved back with one value changed; a failed load throws
    // EObjetoInvalido before anything is written.
    std::unique_ptr<TParametros> p = rn.ObtemConfiguracaoSistema();
    p->SetVersaoSistemaNoOnline(versao);
    if (!rn.GravaConfiguracaoSistema(*p))
        throw std::runtime_error("Falha ao gravar a versão disponível do sistema.");
}

bool TBuscaVersaoSistema::VersaoAtualizada(const QString &versaoPrograma, const QString &versaoOnline)
{
    // Comparing the texts without their dots, as characters, would call
    // "1.9.00" newer than "1.10.00"; the components are numbers.
    if (versaoOnline.trimmed().isEmpty())
        return true;
    // Online "1.10.00" against program "1.9.00" compares positive and gives false; equal versions
    // give 0 and true.
    return vek::atualizacao::comparaVersoes(versaoOnline, versaoPrograma) <= 0;
}

bool TBuscaVersaoSistema::VerificaVersaoSistema()
{
    TdmPrincipal *dm = dmPrincipal();
    if (!dm || !dmParamentros())
        throw std::logic_error("módulos principais ainda não existem");
    return VersaoAtualizada(dm->ConfigApp().Versao(),
                            dmParamentros()->RetornaParametro(QStringLiteral("VersaoSistemaNoOnline")));
}
