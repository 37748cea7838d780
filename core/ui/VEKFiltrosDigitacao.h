#pragma once
// Typing filters of the money, weight and quantity edits: while the user
// types, the edit's text is rebuilt from its digits (typing 1, 2, 3 shows
// 0,01, 0,12, 1,23). The rule is TextoDigitado (core/VEKUtils.h); this is the
// glue to a QLineEdit.
#include "core/VEKUtils.h"
#include <QObject>
#include <functional>

class QLineEdit;

// Called before the edit changes: a data-aware edit puts its dataset into
// edit state here.
using PreparaEdicao = std::function<void()>;

// Handles one key (Backspace is kTeclaRetrocesso) as a KeyPress handler
// would: only Backspace and digits change the text, every key is swallowed
// (the key is set to the null character). Throws what TextoDigitado throws.
void FormataDigitacao(TipoDigitacao tipo, QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara = {});
void FormataDigitacaoMonetaria(QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara = {});
void FormataDigitacaoPeso(QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara = {});
void FormataDigitacaoQuantidade(QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara = {});

// Text inserted at once (a paste) as if its characters were typed one by one:
// digits count, everything else ("-", letters, separators) is dropped.
void InsereDigitado(TipoDigitacao tipo, QLineEdit *edit, const QString &texto, const PreparaEdicao &prepara = {});

// An event filter that runs FormataDigitacao for the keys that type a
// character into the edit (and Backspace). Keys without text (arrows, Delete,
// Home...), Enter, Tab, Escape and Ctrl/Alt shortcuts go on to the edit.
// Text that arrives whole goes through the same rule: the paste shortcut,
// the context menu's paste and an input method's commit (InsereDigitado);
// dropping text on the edit is refused.
class TFiltroDigitacao : public QObject {
    Q_OBJECT
public:
    // Installs itself on the edit, which owns it.
    TFiltroDigitacao(TipoDigitacao tipo, QLineEdit *edit, PreparaEdicao prepara = {});

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void insere(const QString &texto);
    void mostraMenu(const QPoint &posicao);

    TipoDigitacao m_tipo;
    QLineEdit *m_edit;
    PreparaEdicao m_prepara;
};
