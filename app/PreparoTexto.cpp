#include "PreparoTexto.h"
#include <QFontMetrics>
#include <QString>

PreparoTexto::PreparoTexto(const QFont &fonte)
    : m_tarefa([fonte] {
          // Every letter, digit and accent the first windows show: their
          // glyphs are loaded and shaped here once.
          const QString amostra = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 "
                                                 "ÁÂÃÀÉÊÍÓÔÕÚÇ áâãàéêíóôõúç .,:;-_!?'\"()/&%$#@*+=");
          QFontMetrics medidas(fonte);
          (void)medidas.horizontalAdvance(amostra);
          (void)medidas.boundingRect(amostra);
      })
{
}

PreparoTexto::~PreparoTexto() { aguarda(); }

void PreparoTexto::aguarda()
{
    if (m_tarefa.joinable())
        m_tarefa.join();
}
