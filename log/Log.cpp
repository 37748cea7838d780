/*
 * Builds the program's log lines and hands them to the installed TConfigApp. instala() has to run
 * first; until then info() and erro() drop the line. An error passes through localDe(), which cuts
 * the function signature down to a short name, then linhaErro(), which lays out the text, and ends
 * in WriteArqLog. The instance sits in one static weak pointer that all these calls share.
 */
#include "log/Log.h"

#include "log/ConfigApp.h"
#include "platform/text/FormatoBr.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>

namespace vek::log {

namespace {

// A QPointer clears itself when its object is destroyed, so atual() then gives nullptr instead of
// a dangling address.
QPointer<TConfigApp> &instancia()
{
    static QPointer<TConfigApp> config;
    return config;
}

int profundidade(QChar c)
{
    if (c == u'<' || c == u'(' || c == u'[')
        return 1;
    if (c == u'>' || c == u')' || c == u']')
        return -1;
    return 0;
}

// Index of the '(' that opens the parameter list ending at `fecha`, or -1.
qsizetype abreParametros(const QString &f, qsizetype fecha)
{
    // Scanning backwards, nested pairs cancel out: in "f(g(int))" nivel goes 1, 2, back to 1 at
    // the inner '(' and reaches 0 at the outer one.
    int nivel = 0;
    for (qsizetype i = fecha; i >= 0; --i) {
        if (f[i] == u')')
            ++nivel;
        else if (f[i] == u'(' && --nivel == 0)
            return i;
    }
    return -1;
}

// "A::B<x::y>::c" -> {"A", "B<x::y>", "c"}, splitting only outside brackets.
QStringList componentes(const QString &nome, bool *equilibrado)
{
    QStringList partes;
    int nivel = 0;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < nome.size(); ++i) {
        nivel += profundidade(nome[i]);
        if (nivel == 0 && nome[i] == u':' && i + 1 < nome.size() && nome[i + 1] == u':') {
            partes.append(nome.mid(inicio, i - inicio));
            inicio = i + 2;
            ++i;
        }
    }
    partes.append(nome.mid(inicio));
    *equilibrado = nivel == 0;
    return partes;
}

} // namespace

void instala(TConfigApp *config)
{
    instancia() = config;
}

TConfigApp *atual()
{
    return instancia().data();
}

QString localDe(const std::source_location &onde)
{
    QString f = QString::fromUtf8(onde.function_name());
    if (f.isEmpty())
        return QFileInfo(QString::fromUtf8(onde.file_name())).fileName() + u':'
               + QString::number(onde.line());
    const QString original = f;
    // GCC: "T C::f(T) [with T = int]"; a lambda: "C::f(int)::<lambda()>".
    if (const qsizetype w = f.indexOf(QStringLiteral(" [with ")); w >= 0)
        f.truncate(w);
    // This cut must come before the search for the last ')', which would otherwise find the one
    // inside "<lambda()>".
    if (const qsizetype l = f.indexOf(QStringLiteral("::<lambda")); l >= 0)
        f.truncate(l);
    // Drop the parameter list and what follows it (const, noexcept...).
    if (const qsizetype fecha = f.lastIndexOf(u')'); fecha >= 0) {
        const qsizetype abre = abreParametros(f, fecha);
        // With no matching '(' or no name before it, the whole signature is logged rather than a
        // wrong piece of it.
        if (abre <= 0)
            return original;
        f.truncate(abre);
    }
    // Drop the return type and "static": everything up to the last blank
    // outside brackets.
    int nivel = 0;
    qsizetype inicioNome = 0;
    // "static void vek::A::f" gives inicioNome 12, which leaves "vek::A::f"; the last two parts
    // then make "A::f".
    for (qsizetype i = 0; i < f.size(); ++i) {
        nivel += profundidade(f[i]);
        if (nivel == 0 && f[i] == u' ')
            inicioNome = i + 1;
    }
    f = f.mid(inicioNome);
    while (f.startsWith(u'*') || f.startsWith(u'&'))
        f.remove(0, 1);
    bool equilibrado = false;
    const QStringList partes = componentes(f, &equilibrado);
    // A name with an unpaired bracket, such as "C::operator<", ends unbalanced and falls back to
    // the full signature.
    if (!equilibrado || f.isEmpty())
        return original;
    return partes.size() < 2 ? partes.last() : partes.at(partes.size() - 2) + QStringLiteral("::") + partes.last();
}

QString linhaInfo(const QString &texto, const QDateTime &quando)
{
    return vek::text::formataDataHora(quando) + QStringLiteral(" - ") + texto;
}

QString linhaErro(const QString &local, const QString &guid, const QString &mensagem,
                  const QDateTime &quando)
{
    return vek::text::formataDataHora(quando) + QStringLiteral(" - ") + local + QStringLiteral(" [") + guid
           + QStringLiteral("] - ") + mensagem;
}

void info(const QString &texto)
{
    if (TConfigApp *config = atual())
        config->WriteArqLog(linhaInfo(texto, QDateTime::currentDateTime()));
}

void erro(const QString &guid, const QString &mensagem, const std::source_location &onde)
{
    if (TConfigApp *config = atual())
        config->WriteArqLog(linhaErro(localDe(onde), guid, mensagem, QDateTime::currentDateTime()));
}

void erro(const QString &guid, const std::exception &excecao, const std::source_location &onde)
{
    // `onde` is passed on explicitly; the default argument would name this function instead of the
    // catch site.
    if (atual())
        erro(guid, QString::fromUtf8(excecao.what()), onde);
}

} // namespace vek::log
