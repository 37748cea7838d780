/*
 * Converts text into the values the updater stores. The setters clean texts and codes, and the
 * free functions parse dates and numbers, throwing std::runtime_error through falha when the text
 * does not fit. Positions and formats are fixed, so the system's locale has no influence.
 */
#include "ObjetosQuorvel.h"
#include "core/Relogio.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace vek::quorvel {

namespace {

[[noreturn]] void falha(const QString &mensagem)
{
    throw std::runtime_error(mensagem.toStdString());
}

} // namespace

void TParametroAtualizacao::SetCodAplicativo(int codigo)
{
    m_cod = codigo;
    switch (codigo) {
    case 1: m_nome = QStringLiteral("MULVETA"); break;
    case 3: m_nome = QStringLiteral("ROPLI"); break;
    case 21: m_nome = QStringLiteral("VEKOFFLINE"); break;
    // An unknown code is still stored in m_cod, but m_nome stays as it was.
    default: break;
    }
}

TMensagem::TMensagem() : DataInclusao(vek::agora()) {}

void TMensagem::SetMensagem(const QString &texto) { m_mensagem = normalizaTexto(texto, false); }

void TSembrio::SetCodCampoAplicativo(const QString &texto)
{
    double valor = leDecimalVirgula(texto);
    double inteira = 0;
    // A code with a fraction is mapped to a negative number: 12,5 gives -125, while 12 stays 12. A
    // second decimal remains a fraction: 1,25 gives -12,5, which codigoInteiro refuses.
    if (std::modf(valor, &inteira) != 0)
        valor = valor * 10 * -1;
    // Shortest text that reads back as the same value, comma as separator.
    QString t = QString::number(valor, 'g', 17);
    for (int p = 1; p <= 17; ++p) {
        const QString c = QString::number(valor, 'g', p);
        if (c.toDouble() == valor) {
            t = c;
            break;
        }
    }
    // Format g can pick an exponent for round numbers: 10 is first matched as 1e+01, so it is
    // written again in full as 10.
    if (t.contains(u'e'))
        t = QString::number(valor, 'f', 0);
    t.replace(u'.', u',');
    m_codigo = t;
}

void TSembrio::SetDescTituloAjuda(const QString &texto) { m_titulo = normalizaTexto(texto, true); }

void TSembrio::SetDescConteudoAjuda(const QString &texto) { m_conteudo = normalizaTexto(texto, true); }

QString normalizaTexto(const QString &texto, bool retiraQuebras)
{
    QString t = texto;
    t.replace(QChar(0x0093), u'"');
    t.replace(QChar(0x0094), u'"');
    t.remove(QChar(0x0096));
    // Breaks go before double spaces are reduced, because removing a break with a space on each
    // side leaves two spaces together.
    if (retiraQuebras)
        t.remove(QStringLiteral("\r\n"));
    t.replace(QStringLiteral("  "), QStringLiteral(" "));
    return t;
}

QDateTime leDataHoraServico(const QString &texto)
{
    // Day, month and year by position, then the time of day when present.
    const QString dia = texto.mid(8, 2), mes = texto.mid(5, 2), ano = texto.mid(0, 4);
    // In 2024-03-05T10:20:30 the time starts at position 11 and takes 8 characters; anything after
    // it is ignored. A text of 10 characters leaves this empty, which means midnight.
    const QString hora = texto.mid(11, 8).trimmed();
    const QDate data = QDate::fromString(dia + u'/' + mes + u'/' + ano, QStringLiteral("dd/MM/yyyy"));
    if (!data.isValid())
        falha(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
    if (hora.isEmpty())
        return QDateTime(data, QTime(0, 0));
    const QTime t = QTime::fromString(hora, QStringLiteral("hh:mm:ss"));
    if (!t.isValid())
        falha(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
    return QDateTime(data, t);
}

QDate leDataServico(const QString &texto)
{
    // The cut to 10 characters drops the time, so a malformed time cannot make a date fail.
    return leDataHoraServico(texto.left(10)).date();
}

double leDecimalVirgula(const QString &texto)
{
    // The comma is the only separator accepted: 1,5 passes, while 1.5 and 1.000,5 are refused
    // before the conversion.
    static const QRegularExpression formato(QStringLiteral("^[-+]?\\d+(,\\d*)?$"));
    const QString t = texto.trimmed();
    if (!formato.match(t).hasMatch())
        falha(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
    QString ponto = t;
    ponto.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(ponto, &ok);
    if (!ok)
        falha(QStringLiteral("'%1' não é um valor numérico válido").arg(texto));
    return v;
}

int codigoInteiro(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        falha(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return v;
}

} // namespace vek::quorvel
