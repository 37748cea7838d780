/*
 * Shows one help entry, loaded from the data module each time the window is shown. ExibeAjudaCampo
 * maps a window and control name to a help number, sets it on a modal TfrmSembrio and runs it.
 * showEvent calls FormShow to fill the labels, then enlarges the window to fit the wrapped text. A
 * missing entry or a failed read ends up as a message in the same label, so the window opens
 * either way.
 */
#include "VEKSembrio.h"
#include "TamanhoJanela.h"
#include "URXFWAncestral.h"
#include "VEKAncestralLocal.h"
#include "core/IniciaAtualizador.h"
#include "core/VEKLibHelp.h"
#include "core/VEKdmSembrio.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

using namespace vek;

const QString TfrmSembrio::kSemAjuda = QStringLiteral("Não há ajuda disponível para este campo.");
const QString TfrmSembrio::kSemManual =
    QStringLiteral("O Manual de Ajuda ainda não está disponível nesta máquina: os textos de ajuda chegam com a "
                   "atualização do programa. Verifique a conexão com a internet e tente novamente mais tarde.");

TfrmSembrio::TfrmSembrio(TdmSembrio &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmSembrio"));
    setWindowTitle(QStringLiteral("..: Ajuda"));
    setMinimumWidth(420);

    imgAjuda = new QLabel(this);
    imgAjuda->setObjectName(QStringLiteral("imgAjuda"));
    imgAjuda->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    imgAjuda->setAlignment(Qt::AlignTop);

    // Help texts come from the database: shown as plain text, never as markup.
    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setWordWrap(true);
    QFont negrito = lblTitulo->font();
    negrito.setBold(true);
    lblTitulo->setFont(negrito);

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setTextFormat(Qt::PlainText);
    lblMensagem->setWordWrap(true);
    lblMensagem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblMensagem->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A way out with the mouse, not only Esc or the title bar.
    auto *botoes = new QDialogButtonBox(this);
    // The reject role makes the button emit rejected, which is connected to reject(), so it ends
    // the dialog just as Esc does.
    btnFechar = botoes->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnFechar->setDefault(true);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *textos = new QVBoxLayout;
    textos->addWidget(lblTitulo);
    textos->addWidget(lblMensagem, 1);
    auto *conteudo = new QHBoxLayout;
    conteudo->addWidget(imgAjuda);
    conteudo->addLayout(textos, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conteudo, 1);
    layout->addWidget(botoes);
}

void TfrmSembrio::DefineManual()
{
    // Also decides which text FormShow uses when no row is found, so it has to be called before
    // the window is shown.
    m_manual = true;
    setWindowTitle(QStringLiteral("..: Manual de Ajuda"));
}

void TfrmSembrio::showEvent(QShowEvent *evento)
{
    // Drops the minimum left by an earlier show; otherwise a short text would keep the height of a
    // longer one.
    lblMensagem->setMinimumHeight(0);
    FormShow();
    QDialog::showEvent(evento);
    // The window was sized before its text was there: it grows by what the
    // wrapped text needs at the width it got, so no line is cut.
    if (QLayout *l = layout())
        l->activate();
    // The layout was activated just above so that the label has its real width. If the text needs
    // 180 pixels at that width and the label has 120, falta is 60: the label's minimum becomes 180
    // and the window grows by 60.
    const int falta = lblMensagem->heightForWidth(lblMensagem->width()) - lblMensagem->height();
    if (falta > 0) {
        lblMensagem->setMinimumHeight(lblMensagem->height() + falta);
        resize(width(), height() + falta);
        // Growing may have pushed the lower edge off the screen, so the window is placed again.
        vek::ui::posicionaNaTela(this);
    }
}

void TfrmSembrio::FormShow()
{
    // Cleared before the read, so a failure or an empty result cannot leave the previous entry's
    // title above the new message.
    lblTitulo->clear();
    lblMensagem->clear();
    try {
        m_dm.CarregaAjuda(m_idAjuda);
        if (m_dm.cdsSembrio.vazio()) {
            // The help texts come only through the updater: the user learns
            // why there are none.
            const QString falta = faltaAtualizador(kBibliotecaAjuda);
            const QString semTexto = m_manual ? kSemManual : kSemAjuda;
            lblMensagem->setText(falta.isEmpty() ? semTexto
                                                 : semTexto + QStringLiteral("\n\nA ajuda não pôde ser atualizada: ") +
                                                       falta);
            return;
        }
        m_dm.cdsSembrio.primeiro();
        lblTitulo->setText(m_dm.cdsSembrio.valor(QStringLiteral("DS_TITULO_AJUDA")).texto().toUpper());
        lblMensagem->setText(m_dm.cdsSembrio.valor(QStringLiteral("DS_CONTEUDO_AJUDA")).texto());
    } catch (const std::exception &e) {
        // Reading help must not take the register window down with it.
        VEK_LOG_ERRO("{AAA76592-61F7-4368-B264-1A0C585787B6}", e);
        // The error is logged and shown in place of the help text; nothing derived from
        // std::exception leaves this method.
        lblMensagem->setText(QStringLiteral("Não foi possível ler a ajuda: %1").arg(TURXfrmAncestral::MensagemDe(e)));
    }
}

void ExibeAjudaCampo(const QString &janela, const QString &controle)
{
    TdmSembrio *dm = dmSembrio();
    // Without the data module there is nothing for the window to read from, so a plain message box
    // stands in for it.
    if (!dm) {
        dialogs::MessageDlg(TfrmSembrio::kSemAjuda, dialogs::Tipo::Informacao, dialogs::Ok);
        return;
    }
    TfrmSembrio frmSembrio(*dm, QApplication::activeWindow());
    // The number has to be set before exec(), because showing the window is what loads the entry.
    frmSembrio.DefineCampoAjuda(ListHelp().RetornaIdAjuda(janela, controle));
    frmSembrio.exec();
}

// Registers a plain function, so no help window has to exist until help is requested.
void InstalaAjudaCampos() { TURXfrmAncestralVEK::DefineExibidorAjuda(ExibeAjudaCampo); }
