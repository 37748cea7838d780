/*
 * Lets a user's password be changed or reset through a dialog working on cdsAlteraSenha, a dataset
 * that belongs to the data module. The constructor sets the filter and binds the grid and login
 * field, showEvent opens the dataset, and the destructor closes it and takes the filter off. Both
 * buttons act on the dataset's current record, so moving in the grid changes whose password is at
 * stake. A change passes the selection, blank-field, password and built-in account checks before
 * TUsuariosRN writes it; a reset asks for a confirmation instead of the typed passwords.
 */
#include "VEKAlteraSenha.h"
#include "core/ContaInterna.h"
#include "core/HashSenha.h"
#include "core/VEKUsuariosRN.h"
#include "core/VEKUtils.h"
#include "core/VEKdmUsuarios.h"
#include "log/Log.h"
#include "platform/dataset/FonteDados.h"
#include "platform/dataset/Vinculos.h"
#include "platform/dialogs/Dialogos.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

using namespace vek;
using dataset::ConjuntoDados;

namespace {

// An instance passed in wins over the process's own. With neither, the throw happens in the
// constructor's initializer list, before any child widget exists, so m_dm is bound whenever the
// dialog exists.
TdmUsuarios &usuariosDe(TdmUsuarios *dm)
{
    if (TdmUsuarios *p = dm ? dm : dmUsuarios())
        return *p;
    throw std::logic_error("dmUsuarios ainda não existe");
}

void aviso(const QString &texto) { dialogs::MessageDlg(texto, dialogs::Tipo::Aviso, dialogs::Ok); }

// The three fields share the 20-character limit, so an overlong text pasted into both the new
// password and its confirmation is cut at the same place and still compares equal.
QLineEdit *edicaoSenha(QWidget *pai, const QString &nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setMaxLength(20);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// Zero counts as a real user code: -1 lists everyone, while 0 or 7 restricts the dialog to that
// one user.
TfrmAlterarSenha::TfrmAlterarSenha(int codUsuarioUnico, QWidget *parent, TdmUsuarios *dm)
    : QDialog(parent), m_dm(usuariosDe(dm)), m_codUsuarioUnico(codUsuarioUnico)
{
    setObjectName(QStringLiteral("frmAlterarSenha"));
    setWindowTitle(QStringLiteral("..: Altera Senha"));
    setProperty("HelpContext", 300);
    setProperty("HelpFile", QStringLiteral("vekoffline.chm"));

    ConjuntoDados &cds = m_dm.cdsAlteraSenha;
    // The filter is changed while the dataset is closed; showEvent opens it afterwards.
    cds.fecha();
    if (m_codUsuarioUnico >= 0) {
        cds.defineFiltro(ConjuntoDados::filtroIgual(QStringLiteral("COD_USUARIO"), db::Valor(m_codUsuarioUnico)));
        cds.defineFiltrado(true);
    } else {
        // Turned off explicitly because the dataset outlives the dialog and may still carry a
        // filter from an earlier use.
        cds.defineFiltrado(false);
    }
    dsAlteraSenha = new dataset::FonteDados(this, &cds);
    dsAlteraSenha->setObjectName(QStringLiteral("dsAlteraSenha"));

    auto *layout = new QVBoxLayout(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    new dataset::VinculoGrade(DBGrid1, dsAlteraSenha,
                              {{QStringLiteral("DESC_USUARIO"), QStringLiteral("NOME"), {}, false},
                               {QStringLiteral("LOGIN"), QStringLiteral("LOGIN"), {}, false}});
    layout->addWidget(DBGrid1, 1);

    auto *campos = new QFormLayout;
    dbedtLOGIN = new QLineEdit(this);
    dbedtLOGIN->setObjectName(QStringLiteral("dbedtLOGIN"));
    auto *vinculoLogin = new dataset::VinculoEdicao(dbedtLOGIN, dsAlteraSenha, QStringLiteral("LOGIN"));
    // Set on the binding as well as on the widget: the login is here to show whose password
    // changes, not to be edited.
    vinculoLogin->defineSomenteLeitura(true);
    dbedtLOGIN->setReadOnly(true);
    campos->addRow(new QLabel(QStringLiteral("Login:."), this), dbedtLOGIN);
    edtSenhaAtual = edicaoSenha(this, QStringLiteral("edtSenhaAtual"));
    campos->addRow(new QLabel(QStringLiteral("Senha Atual:."), this), edtSenhaAtual);
    edtNovaSenha = edicaoSenha(this, QStringLiteral("edtNovaSenha"));
    campos->addRow(new QLabel(QStringLiteral("Nova Senha:."), this), edtNovaSenha);
    edtConfirmarSenha = edicaoSenha(this, QStringLiteral("edtConfirmarSenha"));
    campos->addRow(new QLabel(QStringLiteral("Confirmar Senha:."), this), edtConfirmarSenha);
    layout->addLayout(campos);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnConfirma = new QPushButton(QStringLiteral("&Confirmar"), this);
    btnConfirma->setObjectName(QStringLiteral("btnConfirma"));
    btnRedefinirSenha = new QPushButton(QStringLiteral("Redefinir Senha"), this);
    btnRedefinirSenha->setObjectName(QStringLiteral("btnRedefinirSenha"));
    btnSair = new QPushButton(QStringLiteral("&Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (QPushButton *b : {btnConfirma, btnRedefinirSenha, btnSair}) {
        // Qt makes push buttons in a dialog auto-default, so Enter in a password field would press
        // one of them. With this off, a button has to be pressed on purpose.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);
    if (m_codUsuarioUnico >= 0) {
        // The forced change of one's own one-time password: no list, no reset.
        DBGrid1->setVisible(false);
        btnRedefinirSenha->setVisible(false);
    }

    connect(btnConfirma, &QPushButton::clicked, this, [this] { btnConfirmaClick(); });
    connect(btnRedefinirSenha, &QPushButton::clicked, this, [this] { btnRedefinirSenhaClick(); });
    // Leaving here gives the caller Rejected. Accepted comes from btnConfirmaClick, and then just
    // in single-user mode after a successful change.
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Another user chosen: nothing typed for the previous one stays.
    connect(dsAlteraSenha, &dataset::FonteDados::dadosMudaram, this, [this](const dataset::Campo *c) {
        // A null field stands for a change of the whole record; a change in one field leaves the
        // typed passwords alone.
        if (!c)
            limpaEdicoes();
    });
    // With the grid hidden the layout's own height is enough; with the list shown a fixed 420
    // leaves it room.
    if (m_codUsuarioUnico >= 0)
        resize(520, layout->sizeHint().height());
    else
        resize(520, 420);
}

// Hands the dataset back closed and unfiltered to whoever uses the module next. This touches m_dm,
// so the data module has to outlive the dialog.
TfrmAlterarSenha::~TfrmAlterarSenha()
{
    ConjuntoDados &cds = m_dm.cdsAlteraSenha;
    cds.fecha();
    cds.defineFiltrado(false);
}

void TfrmAlterarSenha::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    ConjuntoDados &cds = m_dm.cdsAlteraSenha;
    // Closing first makes abre() start afresh at each show, under the filter chosen in the
    // constructor, so a dialog shown again does not keep its old list.
    cds.fecha();
    cds.abre();
    cds.primeiro();
    limpaEdicoes();
    // Column 0 is NOME; LOGIN takes the remaining width because the last section stretches.
    DBGrid1->setColumnWidth(0, 300);
    edtSenhaAtual->setFocus();
}

void TfrmAlterarSenha::limpaEdicoes()
{
    edtSenhaAtual->clear();
    edtNovaSenha->clear();
    edtConfirmarSenha->clear();
}

// Gives -1 for a closed or empty dataset, so callers must test for a negative code before they use
// the record.
int TfrmAlterarSenha::codigoSelecionado() const
{
    const ConjuntoDados &cds = m_dm.cdsAlteraSenha;
    if (!cds.ativo() || cds.vazio())
        return -1;
    return int(cds.valor(QStringLiteral("COD_USUARIO")).inteiro());
}

// Stops at the first blank field, in screen order, so one message appears at a time. Trimming
// serves this test alone: three spaces count as blank, but spaces around a real password are kept
// and passed on.
bool TfrmAlterarSenha::ValidaPreenchimento()
{
    const struct {
        QLineEdit *edicao;
        const char *texto;
    } campos[] = {
        {edtSenhaAtual, "Campo SENHA atual de preenchimento OBRIGATÓRIO."},
        {edtNovaSenha, "Campo NOVA SENHA de preenchimento OBRIGATÓRIO."},
        {edtConfirmarSenha, "Campo CONFIRMAR SENHA de preenchimento OBRIGATÓRIO."},
    };
    for (const auto &c : campos)
        if (c.edicao->text().trimmed().isEmpty()) {
            aviso(QString::fromUtf8(c.texto));
            c.edicao->setFocus();
            return false;
        }
    return true;
}

// Expects a current record, whose stored password it reads. The typed current password goes
// through EmbaralhaTexto before confere; the new one and its confirmation are compared exactly as
// typed, so "Abc1" and "abc1" do not match.
bool TfrmAlterarSenha::ValidaSenhas()
{
    const QString armazenada = m_dm.cdsAlteraSenha.valor(QStringLiteral("SENHA")).texto();
    if (!senha::confere(EmbaralhaTexto(edtSenhaAtual->text()), armazenada)) {
        aviso(QStringLiteral("O campo SENHA ATUAL está com valor incorreto."));
        edtSenhaAtual->setFocus();
        return false;
    }
    if (edtNovaSenha->text() != edtConfirmarSenha->text()) {
        aviso(QStringLiteral("O campo CONFIRMAR SENHA não coincide com o campo NOVA SENHA."));
        edtConfirmarSenha->setFocus();
        return false;
    }
    // Only what the scrambler keeps counts: a password of nothing but
    // unknown characters would be empty.
    if (EmbaralhaTexto(edtNovaSenha->text()).isEmpty()) {
        aviso(QStringLiteral("Campo NOVA SENHA de preenchimento OBRIGATÓRIO."));
        edtNovaSenha->setFocus();
        return false;
    }
    return true;
}

void TfrmAlterarSenha::btnConfirmaClick()
{
    // The order matters: ValidaSenhas reads the current record, so the selection test comes first,
    // and the short circuit lets the first failing check end the click.
    if (codigoSelecionado() < 0 || !ValidaPreenchimento() || !ValidaSenhas())
        return;
    // Trimming and upper-casing make " abc " and "ABC" the same login. The comparison after it is
    // exact, so it relies on loginMestre() being in upper case without outer spaces.
    const QString login = m_dm.cdsAlteraSenha.valor(QStringLiteral("LOGIN")).texto().trimmed().toUpper();
    if (login == loginMestre()) {
        aviso(QStringLiteral("Não é possivel alterar a senha do usuário %1.").arg(loginMestre()));
        return;
    }
    try {
        // Kept before the write, so localiza can return to the same user wherever the write leaves
        // the cursor.
        const int codigo = codigoSelecionado();
        TUsuariosRN(&m_dm).AlteraSenha(codigo, edtNovaSenha->text());
        m_dm.cdsAlteraSenha.localiza(QStringLiteral("COD_USUARIO"), db::Valor(codigo));
        dialogs::MessageDlg(QStringLiteral("Senha alterada com sucesso!"), dialogs::Tipo::Informacao, dialogs::Ok);
        limpaEdicoes();
        // The forced change is finished, so the dialog closes. In list mode it stays open for
        // another user, and after an error it stays open with the typed text intact.
        if (m_codUsuarioUnico >= 0)
            accept();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{9920DFD3-B6A2-41E7-A207-B96FD7E3D577}", e);
        dialogs::MessageDlg(QStringLiteral("Ocorreu o seguinte erro ao gravar os dados: \n\r\n\r") +
                                QString::fromUtf8(e.what()),
                            dialogs::Tipo::Erro, dialogs::Ok);
    }
}

void TfrmAlterarSenha::btnRedefinirSenhaClick()
{
    const int codigo = codigoSelecionado();
    // The button is hidden in single-user mode, but this handler is public and can be called
    // directly, so the mode is tested again.
    if (codigo < 0 || m_codUsuarioUnico >= 0)
        return;
    TUsuariosRN rn(&m_dm);
    const QString nome = rn.RetornaNomeUsuarioSelecionado();
    const QString login = m_dm.cdsAlteraSenha.valor(QStringLiteral("LOGIN")).texto().trimmed().toUpper();
    // The built-in account's password is never reset, whether the name or the
    // login carries its name.
    if (nome == loginMestre() || login == loginMestre()) {
        aviso(QStringLiteral("Não é possivel alterar a senha do usuário ") + nome);
        return;
    }
    // Any answer other than Sim leaves the password as it was.
    if (dialogs::MessageDlg(QStringLiteral("Deseja redefinir a senha do usuário \"%1\" ?").arg(nome),
                            dialogs::Tipo::Confirmacao, dialogs::Sim | dialogs::Nao) != dialogs::Sim)
        return;
    try {
        // Returns the new one-time password as text; the message below is where this dialog shows
        // it, so it has to be passed on to the user from there.
        const QString nova = rn.RedefineSenhaUsuario(codigo);
        m_dm.cdsAlteraSenha.localiza(QStringLiteral("COD_USUARIO"), db::Valor(codigo));
        // The two-argument arg() fills both places in one pass. Chained calls would put the
        // password inside a name that happens to contain "%2".
        dialogs::MessageDlg(QStringLiteral("Senha do usuário \"%1\" ALTERADA.\n\r\n\rNova senha é %2 \n\r\n\r"
                                           "Ela vale para um único acesso: no próximo login o usuário cadastra "
                                           "uma nova senha.")
                                .arg(nome, nova),
                            dialogs::Tipo::Confirmacao, dialogs::Ok);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{9920DFD3-B6A2-41E7-A207-B96FD7E3D577}", e);
        dialogs::MessageDlg(QStringLiteral("Ocorreu o seguinte erro ao gravar os dados: \n\r\n\r") +
                                QString::fromUtf8(e.what()),
                            dialogs::Tipo::Erro, dialogs::Ok);
    }
}
