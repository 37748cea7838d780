/*
 * Finds the first required field whose text is blank, leaving focus, message and throw to the
 * caller.
 */
#include "CamposObrigatorios.h"

ECampoObrigatorio::ECampoObrigatorio(const QString &campo, const QString &mensagem)
    : std::runtime_error(mensagem.toStdString()), m_campo(campo), m_mensagem(mensagem)
{
}

bool valorVazio(const vek::db::Valor &valor)
{
    if (valor.ehNulo())
        return true;
    // Trimming takes blanks and every control character, as the program's
    // text fields do.
    const QString t = valor.texto();
    // "0" counts as filled, and so does a no-break space (U+00A0 is above 0x20); empty text skips
    // the loop.
    for (QChar c : t)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

const CampoObrigatorio *primeiroCampoVazio(const QList<CampoObrigatorio> &campos)
{
    // The result points into the caller's list, so that list must outlive it unchanged.
    for (const CampoObrigatorio &c : campos)
        if (c.obrigatorio && valorVazio(c.valor))
            return &c;
    return nullptr;
}
