/*
 * Keeps a numeric edit's text in the form its TipoDigitacao prescribes, whichever way the input
 * arrives. The event filter sorts events: one typed character goes to tecla and on to
 * FormataDigitacao, a paste or a longer input method commit goes to cola, and the rest is left to
 * the edit. Both routes compute the whole new text first (TextoDigitado, TextoColado) and then
 * replace the old one with setText. The text in the edit is the only running state, so each key
 * starts from what is shown.
 */
#include "VEKFiltrosDigitacao.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

// Works on the whole text: TextoDigitado gets no cursor position, so clicking in the middle does
// not change where a digit goes.
void FormataDigitacao(TipoDigitacao tipo, QLineEdit *edit, QChar &tecla, const PreparaEdicao &prepara)
{
    const QChar recebida = tecla;
    // Cleared before anything can return or throw, so the caller sees the key as consumed on every
    // path.
    tecla = QChar();
    const bool trata = recebida == kTeclaRetrocesso || (recebida >= u'0' && recebida <= u'9');
    if (!trata)
        return;
    // Runs before the text is read, so the rule starts from whatever the edit holds once the hook
    // is done.
    if (prepara)
        prepara();
    // With everything selected the key starts a new value: 1,23 selected in a money edit and then
    // 4 gives 0,04. A partial selection has no effect on the result.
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

QString MensagemDigitoNaoCabe(TipoDigitacao tipo)
{
    return QStringLiteral("Valor não aceito: este campo aceita no máximo %1.").arg(MaximoDigitacao(tipo));
}

QString MensagemColagemRecusada(TipoDigitacao tipo, const QString &colado)
{
    // Only the quotation is shortened: a pasted text of 45 characters shows its first 40 and
    // "...".
    QString mostrado = colado.trimmed();
    if (mostrado.size() > 40)
        mostrado = mostrado.left(40) + QStringLiteral("...");
    return QStringLiteral("Valor colado não aceito: \"%1\".\nEste campo aceita somente números, sem sinal nem letras, "
                          "com até %2 casas decimais e no máximo %3. O valor do campo não foi alterado.")
        .arg(mostrado)
        .arg(CasasDigitacao(tipo))
        .arg(MaximoDigitacao(tipo));
}

// Being a child of the edit, the filter is deleted with it, so it must be created with new and
// m_edit stays valid for its whole life.
TFiltroDigitacao::TFiltroDigitacao(TipoDigitacao tipo, QLineEdit *edit, PreparaEdicao prepara)
    : QObject(edit), m_tipo(tipo), m_edit(edit), m_prepara(std::move(prepara))
{
    // A drop would put any text in, past the rule.
    edit->setAcceptDrops(false);
    // The rule limits the digits; a maximum length would cut the text it
    // builds (a digit dropped, the decimal point moved) and the value shown.
    edit->setMaxLength(32767);
    edit->installEventFilter(this);
}

void TFiltroDigitacao::cola(const QString &texto)
{
    // setText also works on a read-only or disabled edit, so the state has to be tested here.
    if (m_edit->isReadOnly() || !m_edit->isEnabled())
        return;
    const std::optional<QString> novo = TextoColado(m_tipo, texto);
    // A blank paste is ignored without a message.
    if (!novo) {
        // Refused whole: turned into digits it would be another amount.
        if (!texto.trimmed().isEmpty())
            vek::dialogs::MessageDlg(MensagemColagemRecusada(m_tipo, texto), vek::dialogs::Tipo::Aviso,
                                     vek::dialogs::Ok);
        return;
    }
    // Called only once the text is accepted, so a refused paste does not put a dataset into edit
    // state.
    if (m_prepara)
        m_prepara();
    const QString antes = m_edit->text();
    m_edit->setText(*novo);
    m_edit->setCursorPosition(int(novo->size()));
    // As a change made by the user, so a bound field takes it on leaving.
    if (m_edit->text() != antes)
        emit m_edit->textEdited(m_edit->text());
}

// Returns true on both paths, so the edit never handles the character itself.
bool TFiltroDigitacao::tecla(QChar tecla)
{
    // A fully selected text is about to be replaced, so a full field must not refuse the digit.
    const bool tudoSelecionado = !m_edit->text().isEmpty() && m_edit->selectedText() == m_edit->text();
    if (tecla >= u'0' && tecla <= u'9' && !tudoSelecionado && !m_edit->isReadOnly()
        && !CabeDigito(m_tipo, m_edit->text())) {
        vek::dialogs::MessageDlg(MensagemDigitoNaoCabe(m_tipo), vek::dialogs::Tipo::Aviso, vek::dialogs::Ok);
        return true;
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

// The edit's own menu, with its paste going through the rule.
void TFiltroDigitacao::mostraMenu(const QPoint &posicao)
{
    QPointer<QMenu> menu = m_edit->createStandardContextMenu();
    if (!menu)
        return;
    for (QAction *a : menu->actions()) {
        // The edit's paste is the action wired to QLineEdit::paste (by name
        // or by pointer, as Qt versions differ).
        const bool porNome = disconnect(a, SIGNAL(triggered()), m_edit, SLOT(paste()));
        const bool porPonteiro = disconnect(a, &QAction::triggered, m_edit, &QLineEdit::paste);
        if (!porNome && !porPonteiro)
            continue;
        a->setObjectName(QStringLiteral("edit-paste"));
        // The clipboard is read when the action is chosen, not when the menu opens.
        connect(a, &QAction::triggered, this, [this] { cola(QGuiApplication::clipboard()->text()); });
    }
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(posicao);
}

bool TFiltroDigitacao::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto != m_edit)
        return false;
    if (evento->type() == QEvent::ContextMenu) {
        mostraMenu(static_cast<QContextMenuEvent *>(evento)->globalPos());
        return true;
    }
    if (evento->type() == QEvent::InputMethod) {
        const auto *im = static_cast<QInputMethodEvent *>(evento);
        const QString texto = im->commitString();
        // Text still being composed has no commit yet; the edit goes on displaying it.
        if (texto.isEmpty())
            return false;
        if (texto.size() == 1) {
            if (!m_edit->isReadOnly() && m_edit->isEnabled()) {
                const QString antes = m_edit->text();
                tecla(texto[0]);
                // setText does not emit textEdited, so it is emitted here when the key changed the
                // text.
                if (m_edit->text() != antes)
                    emit m_edit->textEdited(m_edit->text());
            }
        } else {
            cola(texto);
        }
        return true;
    }
    if (evento->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(evento);
    // Tested before the modifier check below, which would let Ctrl+V through to the edit's own
    // paste.
    if (k->matches(QKeySequence::Paste)) {
        cola(QGuiApplication::clipboard()->text());
        return true;
    }
    QChar recebida;
    // Recognised by key code, because its text is a control character that the isPrint test would
    // turn away.
    if (k->key() == Qt::Key_Backspace) {
        recebida = kTeclaRetrocesso;
    } else {
        const QString texto = k->text();
        if (texto.isEmpty() || !texto[0].isPrint() ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        recebida = texto[0];
    }
    // Letters and signs come here too and are swallowed without a change, as FormataDigitacao acts
    // only on digits and Backspace.
    return tecla(recebida);
}
