#pragma once
// TfrmURXMensagem: the status popup shown around long operations (a
// borderless window with one bordered panel holding the text). At most one
// exists; vek::dialogs::mostraMensagemStatus creates, updates and frees it.
#include <QWidget>

class QLabel;
class QTimer;

class TfrmURXMensagem : public QWidget {
    Q_OBJECT
public:
    explicit TfrmURXMensagem(QWidget *parent = nullptr);

    // Puts the text in the panel, sizes the window to twice the text's width
    // in the window's own font (at least 200 pixels), centres it on the
    // screen, shows it and paints it at once.
    void MostraTexto(const QString &texto);
    QString Texto() const;

    // The popup of this process, or nullptr.
    static TfrmURXMensagem *instancia();

    static constexpr int kLarguraMinima = 200;
    static constexpr int kAltura = 60;

private:
    QLabel *m_pnlMostraStatus;
    QTimer *m_timerAtualizaMensagem;
};

namespace vek::dialogs {
// Status popup around long steps: an empty text closes it and restores the
// cursor; another text shows or updates it (with the wait cursor).
void mostraMensagemStatus(const QString &texto);
} // namespace vek::dialogs
