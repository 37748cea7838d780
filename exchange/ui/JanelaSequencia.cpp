/*
 * Asks for a password, hands it to executaFluxo and lets mantemAberta decide from the outcome
 * whether the window stays for another try. The helpers at the end give feedback: message line,
 * progress bar, busy state and status message. m_fechamentoPermitido ties the closing paths
 * together: it is false from each showing on, and the window goes away only after a button handler
 * sets it.
 */
#include "JanelaSequencia.h"
#include "core/ui/TamanhoJanela.h"
#include "platform/dialogs/MensagemStatus.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmJanelaSequencia::TfrmJanelaSequencia(const QString &titulo, const QString &nomeRotulo, int contextoAjuda,
                                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(titulo);
    setProperty("HelpContext", contextoAjuda);

    auto *pnlSuperior = new QFrame(this);
    pnlSuperior->setObjectName(QStringLiteral("pnlSuperior"));
    pnlSuperior->setFrameShape(QFrame::StyledPanel);
    auto *rotulo = new QLabel(QStringLiteral("Senha DORSEL:."), pnlSuperior);
    rotulo->setObjectName(nomeRotulo);
    QFont negrito = rotulo->font();
    negrito.setBold(true);
    rotulo->setFont(negrito);
    edtSenha = new QLineEdit(pnlSuperior);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setMaxLength(8);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setFixedWidth(140);
    rotulo->setBuddy(edtSenha);
    lbl1 = new QLabel(pnlSuperior);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setAlignment(Qt::AlignCenter);
    lbl1->setWordWrap(true);
    lbl1->setStyleSheet(QStringLiteral("color: red;"));
    // Reserves two text lines, for example 2 * 16 + 4 = 36 pixels, because the window's size is
    // fixed below and a wrapped message could not make it grow.
    lbl1->setMinimumHeight(2 * lbl1->fontMetrics().lineSpacing() + 4);

    auto *linhaSenha = new QHBoxLayout;
    linhaSenha->addStretch();
    linhaSenha->addWidget(rotulo);
    linhaSenha->addWidget(edtSenha);
    linhaSenha->addStretch();
    auto *painel = new QVBoxLayout(pnlSuperior);
    painel->addLayout(linhaSenha);
    painel->addWidget(lbl1);

    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setRange(0, 60);
    pb1->setValue(0);
    pb1->setTextVisible(false);

    btnEfetuaLogin = new QPushButton(QStringLiteral("&Confirmar"), this);
    btnEfetuaLogin->setObjectName(QStringLiteral("btnEfetuaLogin"));
    btnEfetuaLogin->setDefault(true);
    btnSair = new QPushButton(QStringLiteral("&Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // Otherwise this button would become the default while it has the focus, and Enter would leave
    // instead of confirming.
    btnSair->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnEfetuaLogin);
    botoes->addWidget(btnSair);
    botoes->addStretch();

    auto *tudo = new QVBoxLayout(this);
    tudo->addWidget(pnlSuperior);
    tudo->addWidget(pb1);
    tudo->addLayout(botoes);

    connect(btnEfetuaLogin, &QPushButton::clicked, this, &TfrmJanelaSequencia::btnEfetuaLoginClick);
    connect(btnSair, &QPushButton::clicked, this, &TfrmJanelaSequencia::btnSairClick);

    // Comes last because sizeHint() needs the finished layout.
    setFixedSize(QSize(420, sizeHint().height()));
}

void TfrmJanelaSequencia::showEvent(QShowEvent *evento)
{
    lbl1->clear();
    // The same window can be shown again, and the previous closing left the flag true.
    m_fechamentoPermitido = false;
    // Centred on the window it opens over, title bar inside the screen.
    vek::ui::posicionaNaTela(this);
    QDialog::showEvent(evento);
}

// Refuses a close that did not come through a button, such as one from the window system.
void TfrmJanelaSequencia::closeEvent(QCloseEvent *evento)
{
    if (!m_fechamentoPermitido) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

// Esc in a QDialog arrives here, so it needs the same guard as closeEvent.
void TfrmJanelaSequencia::reject()
{
    if (m_fechamentoPermitido)
        QDialog::reject();
}

void TfrmJanelaSequencia::btnSairClick()
{
    // Must come before reject(), which does nothing while the flag is false.
    m_fechamentoPermitido = true;
    reject();
}

void TfrmJanelaSequencia::btnEfetuaLoginClick()
{
    // While ocupado(true) holds the button disabled, a further call starts no second request.
    if (!btnEfetuaLogin->isEnabled())
        return;
    const QString senha = edtSenha->text();
    m_desfecho = executaFluxo(senha);
    // The password stays in the field here, ready to be corrected.
    if (mantemAberta(m_desfecho))
        return;
    edtSenha->clear(); // the password lives no longer than the request
    m_fechamentoPermitido = true;
    accept();
}

void TfrmJanelaSequencia::texto(const QString &texto)
{
    lbl1->setText(texto);
    // Draws at once, so the text is visible even if the caller then blocks the event loop.
    lbl1->repaint();
}

void TfrmJanelaSequencia::progresso(int valor)
{
    // QProgressBar ignores values outside its range; clamping to 0..60 makes 75 fill the bar
    // instead of leaving it where it was.
    pb1->setValue(qBound(pb1->minimum(), valor, pb1->maximum()));
}

void TfrmJanelaSequencia::ocupado(bool sim)
{
    btnEfetuaLogin->setEnabled(!sim);
    btnSair->setEnabled(!sim);
    // Override cursors form a stack, so each one set needs one restore. m_cursorEspera keeps them
    // paired: two calls with true set it once, and a false without a true restores nothing.
    if (sim && !m_cursorEspera) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorEspera = true;
    } else if (!sim && m_cursorEspera) {
        QApplication::restoreOverrideCursor();
        m_cursorEspera = false;
    }
}

void TfrmJanelaSequencia::focaSenha()
{
    if (edtSenha->isVisible() && edtSenha->isEnabled())
        edtSenha->setFocus();
}

void TfrmJanelaSequencia::aguardaServico(bool sim)
{
    // Repeats the window's current message, or "Aguarde..." when there is none; false passes an
    // empty text.
    vek::dialogs::mostraMensagemStatus(sim ? (lbl1->text().isEmpty() ? QStringLiteral("Aguarde...") : lbl1->text())
                                           : QString());
}
