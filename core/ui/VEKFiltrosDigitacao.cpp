#include "VEKFiltrosDigitacao.h"
#include "log/Log.h"
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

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

void InsereDigitado(TipoDigitacao tipo, QLineEdit *edit, const QString &texto, const PreparaEdicao &prepara)
{
    for (QChar c : texto) {
        if (!c.isDigit() || c < u'0' || c > u'9')
            continue;
        FormataDigitacao(tipo, edit, c, prepara);
    }
}

TFiltroDigitacao::TFiltroDigitacao(TipoDigitacao tipo, QLineEdit *edit, PreparaEdicao prepara)
    : QObject(edit), m_tipo(tipo), m_edit(edit), m_prepara(std::move(prepara))
{
    // A drop would put any text in, past the rule.
    edit->setAcceptDrops(false);
    edit->installEventFilter(this);
}

void TFiltroDigitacao::insere(const QString &texto)
{
    if (m_edit->isReadOnly() || !m_edit->isEnabled())
        return;
    const QString antes = m_edit->text();
    try {
        InsereDigitado(m_tipo, m_edit, texto, m_prepara);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0C7E4B19-A2D5-4F63-8E91-5B3F7D2A6C08}", e);
    }
    // As a change made by the user, so a bound field takes it on leaving.
    if (m_edit->text() != antes)
        emit m_edit->textEdited(m_edit->text());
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
        connect(a, &QAction::triggered, this, [this] { insere(QGuiApplication::clipboard()->text()); });
    }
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
        if (!im->commitString().isEmpty()) {
            insere(im->commitString());
            return true;
        }
        return false;
    }
    if (evento->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(evento);
    if (k->matches(QKeySequence::Paste)) {
        insere(QGuiApplication::clipboard()->text());
        return true;
    }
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
