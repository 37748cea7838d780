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

// What the user reads when a typed digit would not fit, and when a paste is
// refused (the pasted text quoted).
QString MensagemDigitoNaoCabe(TipoDigitacao tipo);
QString MensagemColagemRecusada(TipoDigitacao tipo, const QString &colado);

// An event filter that runs FormataDigitacao for the keys that type a
// character into the edit (and Backspace); a digit that does not fit is
// refused with MensagemDigitoNaoCabe. Keys without text (arrows, Delete,
// Home...), Enter, Tab, Escape and Ctrl/Alt shortcuts go on to the edit.
// A paste (its shortcut, the context menu's) puts in the amount the pasted
// text stands for, in place of the box's (TextoColado); a text the box
// cannot take as it stands is refused whole with MensagemColagemRecusada.
// An input method's commit of one character is a key, of more a paste.
// Dropping text on the edit is refused. The filter owns the length: the
// edit's own maximum would cut the text it builds.
class TFiltroDigitacao : public QObject {
    Q_OBJECT
public:
    // Installs itself on the edit, which owns it.
    TFiltroDigitacao(TipoDigitacao tipo, QLineEdit *edit, PreparaEdicao prepara = {});

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void cola(const QString &texto);
    bool tecla(QChar tecla);
    void mostraMenu(const QPoint &posicao);

    TipoDigitacao m_tipo;
    QLineEdit *m_edit;
    PreparaEdicao m_prepara;
};
