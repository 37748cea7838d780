/*
 * Collects a login and two question and answer pairs, and asks
 * TUsuariosRN::RedefineSenhaPorRespostas for a new password. The constructor builds the widgets
 * and wires the buttons, the show event empties them, and the reset handler checks that all five
 * are filled before it makes the call. Whether the answers match is decided in that call; the
 * dialog only turns its result into a message. No outcome closes the window, so the user leaves
 * with Sair.
 */
#include "VEKEsqueciSenha.h"
#include "core/VEKUsuariosRN.h"
#include "log/Log.h"
#include "platform/dataset/Vinculos.h"
#include "platform/dialogs/Dialogos.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vek;

namespace {

void erro(const QString &texto) { dialogs::MessageDlg(texto, dialogs::Tipo::Erro, dialogs::Ok); }

// The order of the list matters: the handler passes on the position of the chosen question, not
// its text.
QComboBox *listaPerguntas(QWidget *pai, const QString &nome, const QStringList &perguntas)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(perguntas);
    c->setEditable(false);
    c->setMinimumContentsLength(36);
    return c;
}

QLineEdit *edicaoMaiuscula(QWidget *pai, const QString &nome, int maximo)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setMaxLength(maximo);
    dataset::defineCaixa(e, dataset::Caixa::Maiusculas);
    return e;
}

} // namespace

TfrmEsqueciSenha::TfrmEsqueciSenha(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEsqueciSenha"));
    setWindowTitle(QStringLiteral("..: Esqueci Minha Senha"));
    setProperty("HelpContext", 320);

    auto *layout = new QVBoxLayout(this);
    auto *campos = new QFormLayout;
    edtLogin = edicaoMaiuscula(this, QStringLiteral("edtLogin"), 60);
    campos->addRow(new QLabel(QStringLiteral("Login:."), this), edtLogin);
    layout->addLayout(campos);

    auto *grupo = new QGroupBox(QStringLiteral("Pergunta de Segurança"), this);
    auto *perguntas = new QFormLayout(grupo);
    cbbPergunta01 = listaPerguntas(grupo, QStringLiteral("cbbPergunta01"), PerguntasSeguranca01());
    edtResp01 = edicaoMaiuscula(grupo, QStringLiteral("edtResp01"), 50);
    cbbPergunta02 = listaPerguntas(grupo, QStringLiteral("cbbPergunta02"), PerguntasSeguranca02());
    edtResp02 = edicaoMaiuscula(grupo, QStringLiteral("edtResp02"), 50);
    perguntas->addRow(new QLabel(QStringLiteral("Pergunta 01:."), grupo), cbbPergunta01);
    perguntas->addRow(new QLabel(QStringLiteral("Resposta 01:."), grupo), edtResp01);
    perguntas->addRow(new QLabel(QStringLiteral("Pergunta 02:."), grupo), cbbPergunta02);
    perguntas->addRow(new QLabel(QStringLiteral("Resposta 02:."), grupo), edtResp02);
    layout->addWidget(grupo);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnRedefinirSenha = new QPushButton(QStringLiteral("Redefinir Senha"), this);
    btnRedefinirSenha->setObjectName(QStringLiteral("btnRedefinirSenha"));
    // Enter in one of the edits triggers the reset.
    btnRedefinirSenha->setDefault(true);
    btnSair = new QPushButton(QStringLiteral("&Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    // An auto-default button takes over the default role while it has the focus; without this,
    // Enter on Sair would no longer belong to btnRedefinirSenha.
    btnSair->setAutoDefault(false);
    botoes->addWidget(btnRedefinirSenha);
    botoes->addWidget(btnSair);
    layout->addLayout(botoes);

    connect(btnRedefinirSenha, &QPushButton::clicked, this, [this] { btnRedefinirSenhaClick(); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

// Empties the dialog at show time and not in the constructor, so a dialog object shown again does
// not bring back the earlier login and answers.
void TfrmEsqueciSenha::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    for (QLineEdit *e : {edtLogin, edtResp01, edtResp02})
        e->clear();
    // addItems leaves the first question selected. Index -1 means none chosen, which the
    // required-field check depends on: without it an untouched list would count as answered.
    cbbPergunta01->setCurrentIndex(-1);
    cbbPergunta02->setCurrentIndex(-1);
    edtLogin->setFocus();
}

void TfrmEsqueciSenha::btnRedefinirSenhaClick()
{
    // Rows follow the order on screen, since the loop stops at the first empty one. With a login
    // typed and no question chosen, the message names "Pergunta 01" and the focus goes to that
    // list.
    const struct {
        QWidget *controle;
        bool vazio;
        const char *nome;
    } obrigatorios[] = {
        {edtLogin, edtLogin->text().trimmed().isEmpty(), "Login"},
        {cbbPergunta01, cbbPergunta01->currentIndex() < 0, "Pergunta 01"},
        {edtResp01, edtResp01->text().trimmed().isEmpty(), "Resposta 01"},
        {cbbPergunta02, cbbPergunta02->currentIndex() < 0, "Pergunta 02"},
        {edtResp02, edtResp02->text().trimmed().isEmpty(), "Resposta 02"},
    };
    for (const auto &o : obrigatorios)
        if (o.vazio) {
            erro(QStringLiteral("Campo (%1) de preenchimento obrigatorio!").arg(QString::fromUtf8(o.nome)));
            o.controle->setFocus();
            return;
        }
    TUsuariosRN::Redefinicao r;
    try {
        // The login goes without its outer spaces, the answers exactly as they stand in the edits:
        // the trim in the table above only decides whether they are empty.
        r = TUsuariosRN().RedefineSenhaPorRespostas(edtLogin->text().trimmed(), cbbPergunta01->currentIndex(),
                                                    edtResp01->text(), cbbPergunta02->currentIndex(),
                                                    edtResp02->text());
    } catch (const std::exception &e) {
        // The cause goes to the log only; the user reads the same text as for wrong answers.
        VEK_LOG_ERRO("{3F0B6C2E-8D41-4A97-B5E3-71C9A2D04F68}", e);
        erro(QStringLiteral("Dados Incorretos!"));
        return;
    }
    switch (r.resultado) {
    case TUsuariosRN::ResultadoRespostas::Redefinida:
        // The answers are wiped before the message opens, so they are not on screen behind the new
        // password.
        edtResp01->clear();
        edtResp02->clear();
        dialogs::MessageDlg(QStringLiteral("Senha redefinida com sucesso! Sua nova senha é \"") + r.novaSenha +
                                QStringLiteral("\".\n\rEla vale para um único acesso: ao entrar, cadastre uma "
                                               "nova senha."),
                            dialogs::Tipo::Informacao, dialogs::Ok);
        break;
    case TUsuariosRN::ResultadoRespostas::Incorreta:
        erro(QStringLiteral("Dados Incorretos!"));
        break;
    case TUsuariosRN::ResultadoRespostas::Bloqueada:
        erro(QStringLiteral("Número máximo de tentativas excedido. Peça a um administrador do sistema que "
                            "redefina sua senha."));
        break;
    }
}
