#include "VEKFiltrosDigitacao.h"
#include "log/Log.h"
#include <QKeyEvent>
#include <QLineEdit>

void FormataDigitacao(TipoDigitacao tipo, QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara)
{
    const QChar recebida = tecla;
    tecla = QChar();
    const bool trata = recebida == kTeclaRetrocesso || (recebida >= u'0' && recebida <= u'9');
    if (!trata)
        return;
    if (prepara)
        prepara();
    if (!edit->text().isEmpty() && edit->selectedText() == edit->text())
        edit->clear();
    const std::optional<QString> novo = TextoDigitado(tipo, edit->text(), recebida);
    if (!novo)
        return;
    edit->setText(*novo);
    edit->setCursorPosition(int(novo->size()));
}

void FormataDigitacaoMonetaria(QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara)
{
    FormataDigitacao(TipoDigitacao::Monetaria, edit, tecla, prepara);
}

void FormataDigitacaoPeso(QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara)
{
    FormataDigitacao(TipoDigitacao::Peso, edit, tecla, prepara);
}

void FormataDigitacaoQuantidade(QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara)
{
    FormataDigitacao(TipoDigitacao::Quantidade, edit, tecla, prepara);
}

TFiltroDigitacao::TFiltroDigitacao(TipoDigitacao tipo, QLineEdit *edit, PreparaEdicao prepara)
    : QObject(edit), m_tipo(tipo), m_edit(edit), m_prepara(std::move(prepara))
{
    edit->installEventFilter(this);
}

bool TFiltroDigitacao::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto != m_edit || evento->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(evento);
    QChar tecla;
    if (k->key() == Qt::Key_Backspace) {
        tecla = kTeclaRetrocesso;
    } else {
        const QString texto = k->text();
        if (texto.isEmpty() || !texto[0].isPrint() ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        tecla = texto[0];
    }
    // No exception may cross the event loop: a text whose digits overflow
    // stays as it is.
    try {
        FormataDigitacao(m_tipo, m_edit, tecla, m_prepara);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0C7E4B19-A2D5-4F63-8E91-5B3F7D2A6C08}", e);
    }
    return true;
}
