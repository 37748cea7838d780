/*
 * Builds the codes and box texts of the printed invoice and the DAE slip from plain values, with
 * no state between calls. Digits that arrive as text go through leInteiro, which throws on
 * anything else, and zeros() gives them their fixed width again. The DAE pieces chain: numeroDAE
 * makes the 13 digits that codigoBarrasDAE needs, and its 44-digit result is what linhaDigitavel
 * splits. Those last two answer unusable input with an empty text instead of an exception.
 */
#include "CodigosImpressao.h"

#include "core/VEKUtils.h"
#include "platform/text/FormatoBr.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vek::impressao {

namespace {

// A text of digits (blanks around ignored) read as a whole number, as the
// codes read their pieces; anything else throws.
qint64 leInteiro(const QString &texto, const char *oque)
{
    // An empty text, a sign, a dot or a letter is refused here, so "123.456" throws instead of
    // being read in part. toLongLong then clears `ok` when the digits do not fit 64 bits.
    const QString t = texto.trimmed();
    bool ok = !t.isEmpty();
    for (QChar c : t)
        ok = ok && c >= u'0' && c <= u'9';
    const qint64 v = ok ? t.toLongLong(&ok) : 0;
    if (!ok)
        throw std::invalid_argument(QStringLiteral("%1 não numérico: \"%2\"").arg(QLatin1String(oque), texto).toStdString());
    return v;
}

QString zeros(qint64 valor, int largura)
{
    // Pads but does not cut: a value wider than `largura` keeps all its digits and lengthens the
    // code it goes into.
    return QString::number(valor).rightJustified(largura, u'0');
}

// The first four digits of a time with its colons removed.
qint64 horaQuatroDigitos(const QString &hora)
{
    // "09:30:00" becomes "093000" and then 930; "9:30" becomes "930", the same number. The lost
    // leading zero comes back when the caller pads to four digits.
    QString t = hora;
    t.remove(u':');
    return leInteiro(t.left(4).trimmed(), "hora");
}

} // namespace

int totalPaginas(int itens)
{
    // Rounds up: 20 items fit one page, (21 + 19) / 20 makes two pages for 21.
    return itens <= 0 ? 1 : (itens + kItensPorPagina - 1) / kItensPorPagina;
}

QString codigoControle(const DadosControle &d)
{
    // A blank registration counts as missing, so the CPF/CNPJ takes its place in the same 14
    // positions.
    const QString documento = d.remIe.trimmed().isEmpty() ? d.remCpfCnpj : d.remIe;
    const qint64 numero = leInteiro(d.numeroNota, "número da nota");
    const QString hora = d.hora.trimmed().isEmpty() ? d.agora.toString(QStringLiteral("HH:mm")) : d.hora;
    const qint64 diaAtual = QDate(1899, 12, 30).daysTo(d.hoje);
    // Multiplied in 64 bits, since the day count alone is in the tens of thousands and the number
    // may have nine digits. Number 123 on day 45000, second print: 45123 x 2 = 90246, of which the
    // code takes "902".
    const QString produto = QString::number((numero + diaAtual) * qint64(d.numeroImpressao));

    QString codigo = QStringLiteral("14");
    codigo += zeros(leInteiro(documento, "inscrição ou CPF/CNPJ do remetente"), 14);
    codigo += d.hoje.toString(QStringLiteral("ddMMyyyy"));
    codigo += zeros(numero, 9);
    // Two positions hold the print count; past 99 prints they keep its last
    // two digits, so the code keeps its length and its check routine.
    codigo += zeros(d.numeroImpressao % 100, 2);
    codigo += zeros(horaQuatroDigitos(hora), 4);
    codigo += u'9';
    codigo += produto.left(3);
    // The check value covers everything appended above, so a new or moved piece changes it; it
    // must stay the last step.
    return AcrescentaDVModulo11(codigo);
}

QString numeroDAE(const QString &numeroNota)
{
    return AcrescentaDVsModulo10e11(QStringLiteral("98") + zeros(leInteiro(numeroNota, "número da nota"), 9));
}

QString codigoBarrasDAE(const Money &icmsFrete, const Money &icmsRecolher, const QDate &vencimento,
                        const QString &numeroDae)
{
    const Money soma = icmsFrete + icmsRecolher;
    // The minus sign would be lost when all but the digits is removed below, and a debt and a
    // refund would give the same code.
    if (soma.sinal() < 0 || !vencimento.isValid())
        return {};
    // Formatting with two decimals and then dropping the separators gives cents: 1234.56 becomes
    // "123456", padded to "00000123456".
    QString centavos = soma.formata(u"0.00");
    centavos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // The X holds the place of the general check digit, which can only be computed once the rest
    // is known. The widths are 3 + 1 + 11 + 4 + 6 + 2 + 13 + 4 = 44.
    QString codigo = QStringLiteral("856") + u'X' + centavos.rightJustified(11, u'0') + QStringLiteral("0213")
                     + vencimento.toString(QStringLiteral("yyMMdd")) + QStringLiteral("12") + numeroDae
                     + QStringLiteral("0119");
    if (codigo.size() != 44)
        return {};
    // Position 3 still holds the X; a non-digit elsewhere can only come from `numeroDae`, whose
    // content is not tested before.
    for (int i = 0; i < codigo.size(); ++i)
        if (i != 3 && (codigo[i] < u'0' || codigo[i] > u'9'))
            return {};
    // The digit is taken over the other 43 positions, without the X, and then written in its
    // place.
    const QString semDigito = codigo.left(3) + codigo.mid(4);
    codigo[3] = QChar(u'0' + CalculaDVModulo10(semDigito));
    return codigo;
}

QString linhaDigitavel(const QString &codigo)
{
    if (codigo.size() != 44)
        return {};
    QStringList partes;
    // Four blocks of 11 use up the 44 digits; each block's digit is computed from that block
    // alone.
    for (int i = 0; i < 4; ++i) {
        const QString bloco = codigo.mid(i * 11, 11);
        partes << bloco << QString::number(CalculaDVModulo10(bloco));
    }
    return partes.join(u' ');
}

QString formataValorImpressao(const Money &valor)
{
    // Zero prints as asterisks too, unlike formataValorDAE, which writes zero as an amount.
    if (valor.sinal() <= 0)
        return QStringLiteral("*****");
    return QStringLiteral("R$ ") + valor.formata(u"###,###,##0.00");
}

QString formataValorDAE(const Money &valor)
{
    return QStringLiteral("R$ ") + valor.formata(u"#,###,###,###,##0.00");
}

QString formataQuantidade(const Money &valor)
{
    return valor.formata(u"###,###,##0.0000");
}

QString enderecoParte(const QString &logradouro, const QStringList &complementos)
{
    // The leading blank parts the street from the first complement: "RUA A" with "" and "CASA 2"
    // gives "RUA A CASA 2 ,". Without complements the final trim removes it.
    QString r = QStringLiteral(" ");
    for (const QString &c : complementos)
        if (!c.trimmed().isEmpty())
            r += c + QStringLiteral(" , ");
    return (logradouro + r).trimmed();
}

QString bairroDistrito(const QString &bairro, const QString &distrito)
{
    return distrito.trimmed().isEmpty() ? bairro : bairro + QStringLiteral(" - ") + distrito;
}

QString dadosAdicionais(const QString &gta, const QString &licencaAmbiental, const QString &complementares)
{
    QString r;
    if (!gta.trimmed().isEmpty())
        r += QStringLiteral("GTA: ") + gta + QStringLiteral(". ");
    if (!licencaAmbiental.trimmed().isEmpty())
        r += QStringLiteral("Licença Ambiental:  ") + licencaAmbiental + QStringLiteral(". ");
    if (!complementares.trimmed().isEmpty())
        r += QStringLiteral(" ") + complementares + QStringLiteral(". ");
    // Done on the joined text, so line breaks inside any of the three pieces are covered. A CR LF
    // pair becomes one blank; a lone LF disappears and its neighbours touch.
    r.replace(u'\r', u' ');
    r.remove(u'\n');
    return r.trimmed();
}

QString horaImpressa(const QString &hora)
{
    if (hora.trimmed().isEmpty())
        return {};
    // Padding before the split makes 930 "0930", so the left and right halves are hour and minute.
    const QString q = zeros(horaQuatroDigitos(hora), 4);
    return q.left(2) + u':' + q.right(2);
}

BlocoVia blocoVia(int tipoVia, const QString &descStatus)
{
    // An unknown kind of copy yields a block with all texts empty, not an error.
    switch (tipoVia) {
    case -1:
        return {QStringLiteral("0"), {}, {}, QStringLiteral("NOTA FISCAL TRANSMITIDA"),
                QStringLiteral("Situação: ") + descStatus};
    case 0:
        return {QStringLiteral("0"), {}, {}, QStringLiteral("NÃO É DOCUMENTO FISCAL"), {}};
    case 1:
        return {QStringLiteral("1ª VIA"), QStringLiteral("DESTINATÁRIO"), {}, {}, {}};
    case 2:
        return {QStringLiteral("2ª VIA"), QStringLiteral("ACOMPANHA O"), QStringLiteral("TRANSPORTE"), {}, {}};
    case 3:
        return {QStringLiteral("3ª VIA"), QStringLiteral("FISCO"), QStringLiteral("DESTINO"), {}, {}};
    default:
        return {};
    }
}

QString identificacaoEmitente(int tipoEmitente, const QString &codUnidAdm, const QString &nome,
                              const QString &inscEstadual, const QString &cpfCnpj)
{
    // Types 1 and 2 print only the registration and types 0 and 3 need no document, so each case
    // reads just the arguments it names.
    switch (tipoEmitente) {
    case 0:
    case 3:
        return codUnidAdm + QStringLiteral(" - ") + nome;
    case 1:
    case 2:
        return mascaraInscricao(inscEstadual);
    case 4:
        return FormataMascara(1, cpfCnpj).trimmed();
    default:
        return {};
    }
}

QString mascaraCpfCnpj(const QString &documento)
{
    if (documento.trimmed().isEmpty())
        return {};
    // The length alone picks the mask, so the document is expected as bare digits, without
    // punctuation or padding.
    return FormataMascara(documento.size() == 11 ? 0 : 1, documento).trimmed();
}

QString mascaraInscricao(const QString &inscricao)
{
    if (inscricao.trimmed().isEmpty())
        return {};
    return FormataMascara(5, inscricao).trimmed();
}

QString mascaraCep(const QString &cep)
{
    // A blank value leaves before the mask is applied, so that the box stays empty instead of
    // showing the mask's own characters.
    return cep.trimmed().isEmpty() ? QString() : AplicaMascara(QStringLiteral("00000\\-999;0;"), cep).trimmed();
}

QString mascaraNumeroNota(const QString &numero)
{
    return numero.trimmed().isEmpty() ? QString() : AplicaMascara(QStringLiteral("000\\.000\\.000;0;"), numero.trimmed());
}

QString codigoFretePorConta(const QString &fretePorConta)
{
    const QString t = fretePorConta.trimmed();
    // Compared in capitals and with the accent, after trimming; the blank returned at the end
    // marks a text that is none of the three.
    if (t == QStringLiteral("REMETENTE"))
        return QStringLiteral("1");
    if (t == QStringLiteral("DESTINATÁRIO"))
        return QStringLiteral("2");
    if (t == QStringLiteral("OUTROS"))
        return QStringLiteral("3");
    return QStringLiteral(" ");
}

bool mostraEnderecoTransportador(const QString &tipo, const QString &jaContratado)
{
    return tipo == QStringLiteral("PRÓPRIO") || tipo == QStringLiteral("PRÓPRIO / OUTROS")
           || (tipo == QStringLiteral("DE TERCEIROS") && jaContratado == QStringLiteral("SIM"));
}

ResponsavelDAE responsavelDAE(const QString &naturezaOperacao, const QString &tipoNota)
{
    // Tested first because a transport service makes the carrier responsible whether the invoice
    // is an entry or an exit.
    if (naturezaOperacao == QStringLiteral("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"))
        return ResponsavelDAE::Transportador;
    if (tipoNota == QStringLiteral("ENTRADA"))
        return ResponsavelDAE::Destinatario;
    if (tipoNota == QStringLiteral("SAÍDA"))
        return ResponsavelDAE::Remetente;
    return ResponsavelDAE::Nenhum;
}

QPair<QString, QString> identificacaoDAE(const QString &ie, const QString &cpfCnpj)
{
    // The registration wins even when a CPF or CNPJ is also given; only without it does the
    // document's length decide.
    if (!ie.trimmed().isEmpty())
        return {QStringLiteral("1"), mascaraInscricao(ie)};
    if (cpfCnpj.size() == 11)
        return {QStringLiteral("4"), FormataMascara(0, cpfCnpj).trimmed()};
    if (cpfCnpj.size() == 14)
        return {QStringLiteral("3"), FormataMascara(1, cpfCnpj).trimmed()};
    return {};
}

} // namespace vek::impressao
