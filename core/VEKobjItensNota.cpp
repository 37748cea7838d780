/*
 * Upper-cases the item description, the one value changed on storing.
 */
#include "core/VEKobjItensNota.h"

void TItensNota::setDescItem(const QString &valor)
{
    m_DescItem = valor.toUpper();
}
