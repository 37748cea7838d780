/*
 * Builds the exchange file from a header and a ready invoice body, seals it with a digest of its
 * own bytes, checks that seal again, and chooses the file names. Writer and checker both compute
 * the digest over the output of xml::serializa without the verifier element. A change in how that
 * function lays out a document therefore makes files written earlier fail the check.
 */
#include "VEKManipula_XML.h"
#include "core/Relogio.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include "platform/text/FormatoBr.h"
#include "platform/xmlfile/DocumentoXml.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

using namespace vek;

// Chooses the document that identifies the emitter by its type; type 4, for example, gives "CNPJ"
// with cpfCnpj. For an unknown type both outputs are cleared, so no earlier value of the caller
// survives.
void IdentificacaoEmitente(int tipoEmitente, const QString &cpfResponsavel, const QString &inscEstadual,
                           const QString &cpfCnpj, QString &tipoIdentificador, QString &identificador)
{
    switch (tipoEmitente) {
    case 0:
    case 3:
        tipoIdentificador = QStringLiteral("CPF");
        identificador = cpfResponsavel;
        break;
    case 1:
        tipoIdentificador = QStringLiteral("IEPR");
        identificador = inscEstadual;
        break;
    case 2:
    case 4:
    case 5:
        tipoIdentificador = QStringLiteral("CNPJ");
        identificador = cpfCnpj;
        break;
    default:
        tipoIdentificador.clear();
        identificador.clear();
    }
}

namespace {

// Only the value goes through xml::texto; the name is inserted as it is and must be a valid tag.
QString elemento(const QString &nome, const QString &valor)
{
    return u'<' + nome + u'>' + xml::texto(valor) + QStringLiteral("</") + nome + u'>';
}

const QString kCabecalho = QStringLiteral("cabecalho");
const QString kVerificador = QStringLiteral("verificador_integridade");

// The pointer leads into raiz and is valid only while that tree lives.
xml::Elemento *cabecalhoDe(xml::Elemento &raiz)
{
    xml::Elemento *cab = raiz.filho(kCabecalho);
    if (!cab)
        throw xml::ErroXml(QStringLiteral("Arquivo sem o elemento cabecalho."));
    return cab;
}

} // namespace

// Gives 40 hexadecimal digits. The upper case is part of the format, because VerificaIntegridade
// compares exactly.
QString CalculaVerificadorIntegridade(const QByteArray &semVerificador)
{
    return QString::fromLatin1(QCryptographicHash::hash(semVerificador, QCryptographicHash::Sha1).toHex()).toUpper();
}

// textoNota is placed inside "dados" without escaping, so it must already be well-formed markup.
QByteArray MontaArquivoXML(const TInfCabecalho &c, const QString &textoNota)
{
    // One element per line, as the department's files are laid out before
    // the parser normalises them.
    QStringList linhas;
    // The declared encoding must agree with the paraLatin1 conversion below.
    linhas << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") << QStringLiteral("<arquivo>")
           << QStringLiteral("<cabecalho>") << elemento(QStringLiteral("tipo_identificador"), c.TipoIdentificador)
           << elemento(QStringLiteral("identificador"), c.Identificador)
           << elemento(QStringLiteral("tipo_arquivo"), c.TipoArquivo)
           << elemento(QStringLiteral("versao_programa_gerador"), c.VersaoProgramaGerador)
           << QStringLiteral("<periodo_referencia>")
           << elemento(QStringLiteral("data_inicial"), text::formataDataHora(c.DataInicial))
           << elemento(QStringLiteral("data_final"), text::formataDataHora(c.DataFinal))
           << QStringLiteral("</periodo_referencia>") << QStringLiteral("<substituicao>")
           << elemento(QStringLiteral("indicativo_substituicao"), c.IndicativoSubstituicao)
           << elemento(QStringLiteral("protocolo_substituicao"), c.ProtocoloSubstituicao)
           << QStringLiteral("</substituicao>") << QStringLiteral("<protocolo>") << QStringLiteral("<data></data>")
           << QStringLiteral("<hora></hora>") << QStringLiteral("<numero></numero>") << QStringLiteral("</protocolo>")
           << QStringLiteral("<complemento></complemento>") << QStringLiteral("</cabecalho>")
           << QStringLiteral("<dados>") + textoNota + QStringLiteral("</dados>") << QStringLiteral("</arquivo>");
    // The parser's own form first; the value is the digest of exactly those
    // bytes, then it goes in as the last child of cabecalho.
    const QByteArray semVerificador = xml::serializa(xml::le(xml::paraLatin1(linhas.join(QStringLiteral("\r\n")))));
    // Read back from the very bytes that are hashed, so the verifier is added to the same document
    // the digest describes. Taking the element out again must lead back to those bytes.
    xml::Elemento raiz = xml::le(semVerificador);
    xml::Elemento verificador(kVerificador);
    verificador.defineTexto(CalculaVerificadorIntegridade(semVerificador));
    cabecalhoDe(raiz)->acrescentaElemento(verificador);
    return xml::serializa(raiz);
}

bool GravaArquivoXML(const QString &arquivo, const TInfCabecalho &cabecalho, const QString &textoNota,
                     bool mostraMensagem)
{
    // There is no false result: a failure can reach the caller only as an exception, and then the
    // success message is not shown.
    xml::gravaArquivo(arquivo, MontaArquivoXML(cabecalho, textoNota));
    if (mostraMensagem)
        dialogs::ShowMessage(QStringLiteral("ARQUIVO GERADO COM SUCESSO!"));
    return true;
}

// Undoes the last step of MontaArquivoXML: it takes the verifier out, serialises the rest and
// compares digests. A missing verifier gives false, but a missing cabecalho throws ErroXml.
bool VerificaIntegridade(const QByteArray &arquivo)
{
    xml::Elemento raiz = xml::le(arquivo);
    xml::Elemento *cab = cabecalhoDe(raiz);
    const xml::Elemento *v = cab->filho(kVerificador);
    if (!v)
        return false;
    // Copied before the removal, since v points to an element of the tree that is about to go.
    const QString esperado = v->texto();
    cab->removeElementos(kVerificador);
    return CalculaVerificadorIntegridade(xml::serializa(raiz)) == esperado;
}

QString PastaTemp() { return sys::caminhoNaPasta(QStringLiteral("Temp")); }

QString NomeArquivoTransmissao(const QString &pasta)
{
    static const QString kTabela = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString caminho;
    for (int tentativa = 0; tentativa < 1000; ++tentativa) {
        QString nome = QStringLiteral("VEK");
        // The bound is the length of kTabela, ten digits and 26 letters, and must change with it.
        // At 42 milliseconds a name may read "VEKA7Z042.xml".
        for (int i = 0; i < 3; ++i)
            nome += kTabela.at(int(QRandomGenerator::global()->bounded(36)));
        nome += QStringLiteral("%1.xml").arg(agora().time().msec(), 3, 10, QLatin1Char('0'));
        caminho = QDir(pasta).filePath(nome);
        if (!QFile::exists(caminho))
            break;
    }
    return caminho;
}

// Does not look for an existing file: names differ by the invoice number and a time stamp of 17
// digits that goes down to milliseconds.
QString NomeArquivoExportacao(const QString &pasta, const QString &numeroNota)
{
    return QDir(pasta).filePath(QStringLiteral("VEK") + numeroNota + u'_'
                                + agora().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QStringLiteral(".xml"));
}
