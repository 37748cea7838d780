/*
 * Maintains the user register: a grid for browsing and a form for inserting, editing and deleting
 * users. The inherited actions do the dataset work, and the overrides here wrap them with
 * validation and with switching the form between browsing and writing. In browse the fields are
 * disabled and the secret boxes are unbound and empty; while writing, the grid is disabled and
 * SENHA, CR01 and CR02 are bound to their boxes. FormCreate attaches the datasets, and FormShow
 * puts the form in its browse state. Saving checks everything first and returns to browse only if
 * the dataset did.
 */
#include "VEKUsuarios.h"
#include "core/ui/TamanhoJanela.h"
#include "core/URXFWUtils.h"
#include "core/URXRegistroConjunto.h"
#include "core/VEKUsuariosRN.h"
#include "core/VEKdmUsuarios.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/ExecucaoDesenvolvedor.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>
#include <tuple>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;

namespace {

// Prefers the module passed in, then the global one. Called from the constructor's initializer
// list, it throws when both are null, so m_dm never refers to nothing and no half-built window is
// left.
TdmUsuarios &usuariosDe(TdmUsuarios *dm)
{
    if (TdmUsuarios *p = dm ? dm : dmUsuarios())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados de usuários não criado."));
}

void erro(const QString &texto) { dialogs::MessageDlg(texto, dialogs::Tipo::Erro, dialogs::Ok); }

QLabel *rotulo(const QString &texto, QWidget *pai, bool negrito = false)
{
    auto *l = new QLabel(texto, pai);
    l->setWordWrap(true);
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

// Builds the widgets and their bindings only; the datasets are attached later in FormCreate.
// dsAncestral, the inherited source, feeds the edits, the profile combo and the grid, so they all
// follow the same current user.
TfrmUsuarios::TfrmUsuarios(TdmUsuarios *dm, QWidget *parent) : TURXfrmAncestralVEK(parent), m_dm(usuariosDe(dm))
{
    setObjectName(QStringLiteral("frmUsuarios"));
    setWindowTitle(QStringLiteral("..: Cadastro de Usuários"));
    setProperty("HelpContext", 260);
    dsPerfil = new dataset::FonteDados(this);
    dsPerfil->setObjectName(QStringLiteral("dsPerfil"));

    auto *layout = new QVBoxLayout(AreaCliente());

    auto *perfis = new QGroupBox(QStringLiteral("Sobre os perfis"), AreaCliente());
    auto *gp = new QGridLayout(perfis);
    gp->addWidget(rotulo(QStringLiteral("Administrador:."), perfis, true), 0, 0, Qt::AlignTop);
    gp->addWidget(rotulo(QStringLiteral("Usuário com permissão para realizar qualquer tipo de operação dentro do "
                                        "sistema."),
                         perfis),
                  0, 1);
    gp->addWidget(rotulo(QStringLiteral("Emissor:."), perfis, true), 1, 0, Qt::AlignTop);
    gp->addWidget(rotulo(QStringLiteral("Usuário com permissão para realizar as seguintes operações das abas:\n"
                                        "--> Cadastros:  Remetente/Destinátario / Transportador;  Manter produtos.\n"
                                        "--> Nota Fiscal: Emitir, Cancelar, Consultar e Exportar Nota Fiscal.\n"
                                        "--> Entregas: Transmitir Notas Fiscais."),
                         perfis),
                  1, 1);
    gp->setColumnStretch(1, 1);
    layout->addWidget(perfis);

    auto *dados = new QGroupBox(QStringLiteral("Dados do Usuário"), AreaCliente());
    auto *gd = new QGridLayout(dados);
    // A null campo leaves the box unbound, as the two password boxes need, and a maximo of 0 sets
    // no length limit of its own.
    auto edicao = [&](const char *nome, const char *campo, dataset::Caixa caixa, int maximo) {
        auto *e = new QLineEdit(dados);
        e->setObjectName(QString::fromLatin1(nome));
        dataset::defineCaixa(e, caixa);
        if (campo)
            new dataset::VinculoEdicao(e, dsAncestral, QString::fromLatin1(campo));
        if (maximo > 0)
            e->setMaxLength(maximo);
        return e;
    };
    dbedtUsuario = edicao("dbedtUsuario", "DESC_USUARIO", dataset::Caixa::Maiusculas, 150);
    dbedtEmail = edicao("dbedtEmail", "EMAIL", dataset::Caixa::Minusculas, 0);
    dbedtLogin = edicao("dbedtLogin", "LOGIN", dataset::Caixa::Maiusculas, 60);
    // Passwords are not case-sensitive (the scrambler upper-cases them): both
    // boxes take what is typed in upper case, so they compare alike.
    dbedtSENHA = edicao("dbedtSENHA", nullptr, dataset::Caixa::Maiusculas, 20);
    dbedtSENHA->setEchoMode(QLineEdit::Password);
    edtConfirmarSenha = edicao("edtConfirmarSenha", nullptr, dataset::Caixa::Maiusculas, 20);
    edtConfirmarSenha->setEchoMode(QLineEdit::Password);
    edtConfirmarSenha->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffe1; }"));
    dbedtCPF = edicao("dbedtCPF", "CPF", dataset::Caixa::Normal, 0);
    connect(dbedtCPF, &QLineEdit::editingFinished, this, [this] { dbedtCPFExit(); });
    dblkcbxCOD_PERFIL = new QComboBox(dados);
    dblkcbxCOD_PERFIL->setObjectName(QStringLiteral("dblkcbxCOD_PERFIL"));
    // Ties the user's COD_PERFIL to the same code in cdsPerfil, with DESC_PERFIL as the text.
    // FormCreate opens that dataset.
    new dataset::VinculoComboConsulta(dblkcbxCOD_PERFIL, dsAncestral, QStringLiteral("COD_PERFIL"), &m_dm.cdsPerfil,
                                      QStringLiteral("COD_PERFIL"), QStringLiteral("DESC_PERFIL"));
    gd->addWidget(rotulo(QStringLiteral("Nome:."), dados), 0, 0);
    gd->addWidget(dbedtUsuario, 0, 1, 1, 3);
    gd->addWidget(rotulo(QStringLiteral("E-mail:."), dados), 1, 0);
    gd->addWidget(dbedtEmail, 1, 1, 1, 3);
    // Read left to right, top to bottom, as the Tab key goes.
    gd->addWidget(rotulo(QStringLiteral("Login:."), dados), 2, 0);
    gd->addWidget(dbedtLogin, 2, 1);
    gd->addWidget(rotulo(QStringLiteral("Perfil:."), dados), 2, 2);
    gd->addWidget(dblkcbxCOD_PERFIL, 2, 3);
    gd->addWidget(rotulo(QStringLiteral("Senha:."), dados), 3, 0);
    gd->addWidget(dbedtSENHA, 3, 1);
    gd->addWidget(rotulo(QStringLiteral("Confirmar Senha:."), dados), 3, 2);
    gd->addWidget(edtConfirmarSenha, 3, 3);
    gd->addWidget(rotulo(QStringLiteral("CPF:."), dados), 4, 0);
    gd->addWidget(dbedtCPF, 4, 1);
    gd->setColumnStretch(1, 1);
    gd->setColumnStretch(3, 1);
    layout->addWidget(dados);

    auto *seguranca = new QGroupBox(QStringLiteral("Pergunta de Segurança"), AreaCliente());
    auto *gs = new QGridLayout(seguranca);
    // The dataset stores the position of the chosen question, not its text, so reordering the
    // question lists would change the meaning of stored users.
    auto pergunta = [&](const char *nome, const QStringList &itens, const QString &campo) {
        auto *c = new QComboBox(seguranca);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItems(itens);
        c->setEditable(false);
        // activated fires only when the user picks an item. Setting the index from code, as when
        // clearing or loading the combos, therefore writes nothing to the record.
        connect(c, &QComboBox::activated, this, [this, campo](int indice) {
            if (ConjuntoDados *cds = Conjunto(); cds && cds->emEdicao())
                cds->defineValor(campo, indice);
        });
        return c;
    };
    cbbPergunta01 = pergunta("cbbPergunta01", PerguntasSeguranca01(), QStringLiteral("CP01"));
    cbbPergunta02 = pergunta("cbbPergunta02", PerguntasSeguranca02(), QStringLiteral("CP02"));
    dbedtResp01 = new QLineEdit(seguranca);
    dbedtResp01->setObjectName(QStringLiteral("dbedtResp01"));
    dbedtResp01->setMaxLength(50);
    dataset::defineCaixa(dbedtResp01, dataset::Caixa::Maiusculas);
    dbedtResp02 = new QLineEdit(seguranca);
    dbedtResp02->setObjectName(QStringLiteral("dbedtResp02"));
    dbedtResp02->setMaxLength(50);
    dataset::defineCaixa(dbedtResp02, dataset::Caixa::Maiusculas);
    gs->addWidget(rotulo(QStringLiteral("Pergunta 01:."), seguranca), 0, 0);
    gs->addWidget(cbbPergunta01, 0, 1);
    gs->addWidget(rotulo(QStringLiteral("Resposta 01:."), seguranca), 0, 2);
    gs->addWidget(dbedtResp01, 0, 3);
    gs->addWidget(rotulo(QStringLiteral("Pergunta 02:."), seguranca), 1, 0);
    gs->addWidget(cbbPergunta02, 1, 1);
    gs->addWidget(rotulo(QStringLiteral("Resposta 02:."), seguranca), 1, 2);
    gs->addWidget(dbedtResp02, 1, 3);
    gs->setColumnStretch(1, 2);
    gs->setColumnStretch(3, 1);
    layout->addWidget(seguranca);

    DBGrid1 = new QTableView(AreaCliente());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    new dataset::VinculoGrade(DBGrid1, dsAncestral,
                              {{QStringLiteral("DESC_USUARIO"), QStringLiteral("NOME"), {}, false},
                               {QStringLiteral("LOGIN"), QStringLiteral("LOGIN"), {}, false},
                               {QStringLiteral("CPF"), QStringLiteral("CPF"), {}, false}});
    layout->addWidget(DBGrid1, 1);

    btnAjuda = new QPushButton(QStringLiteral("Ajuda"), dados);
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    btnAjuda->setFocusPolicy(Qt::NoFocus); // the help of the focused control, not of the button
    connect(btnAjuda, &QPushButton::clicked, this, [] { SolicitaAjuda(); });
    gd->addWidget(btnAjuda, 4, 3, Qt::AlignRight);
    connect(actAncestralAjuda, &QAction::triggered, this, [] { SolicitaAjuda(); });

    // Each password box leads to the next, and each question to its answer.
    QWidget *anterior = dbedtUsuario;
    for (QWidget *w : std::initializer_list<QWidget *>{dbedtEmail, dbedtLogin, dblkcbxCOD_PERFIL, dbedtSENHA,
                                                        edtConfirmarSenha, dbedtCPF, cbbPergunta01, dbedtResp01,
                                                        cbbPergunta02, dbedtResp02}) {
        // setTabOrder links just two widgets, so the chain is built pair by pair, each widget
        // becoming the predecessor of the next.
        setTabOrder(anterior, w);
        anterior = w;
    }

    // Copying a typed password or answer out of the window is for
    // developers only.
    if (!sys::execucaoDesenvolvedor())
        for (QLineEdit *e : {dbedtUsuario, dbedtEmail, dbedtLogin, dbedtSENHA, edtConfirmarSenha, dbedtCPF,
                             dbedtResp01, dbedtResp02})
            e->setContextMenuPolicy(Qt::NoContextMenu);
    vek::ui::ajustaNaTela(this, QSize(760, 680));
}

// Closes the profile dataset, which belongs to the data module and outlives this window. Nothing
// is closed if FormCreate never attached it.
TfrmUsuarios::~TfrmUsuarios()
{
    if (ConjuntoDados *perfis = dsPerfil->conjunto())
        perfis->fecha();
}

void TfrmUsuarios::FormCreate()
{
    // A dataset attached beforehand is kept; the module's own is only the default.
    if (!dsAncestral->conjunto())
        dsAncestral->defineConjunto(&m_dm.cdsUsuarios);
    if (!dsPerfil->conjunto())
        dsPerfil->defineConjunto(&m_dm.cdsPerfil);
    // Opened before the inherited FormCreate runs, so the profile list is ready for whatever that
    // step does.
    if (!m_dm.cdsPerfil.ativo())
        m_dm.cdsPerfil.abre();
    TURXfrmAncestralVEK::FormCreate();
}

// Covers the input fields only. The grid is switched separately by the actions, in the opposite
// sense, so that the current row cannot be changed from it during an insert or edit.
void TfrmUsuarios::camposHabilitados(bool habilita)
{
    for (QWidget *w : std::initializer_list<QWidget *>{dbedtUsuario, dbedtEmail, dbedtLogin, dbedtSENHA,
                                                        edtConfirmarSenha, dblkcbxCOD_PERFIL, dbedtCPF, cbbPergunta01,
                                                        cbbPergunta02, dbedtResp01, dbedtResp02})
        w->setEnabled(habilita);
}

void TfrmUsuarios::HabilitaCampos() { camposHabilitados(true); }
void TfrmUsuarios::DesabilitaCampos() { camposHabilitados(false); }

void TfrmUsuarios::semPerguntaSelecionada()
{
    // Index -1 means no question is selected, whereas 0 would show the first one as if it had been
    // chosen.
    cbbPergunta01->setCurrentIndex(-1);
    cbbPergunta02->setCurrentIndex(-1);
}

// Rebuilds the three bindings from scratch on each call, so calling it twice with true does not
// leave two bindings on one box. The confirmation box is not touched, because it has no field;
// callers clear it themselves.
void TfrmUsuarios::vinculaRespostas(bool vincula)
{
    // Bound only while a record is being written: in browse the password
    // and the answers show nothing (what is stored is a hash).
    delete m_senha;
    delete m_resp01;
    delete m_resp02;
    // The members are reset because the next call deletes them again; a null pointer makes that
    // delete harmless.
    m_senha = m_resp01 = m_resp02 = nullptr;
    // Cleared after the bindings are gone, so emptying the boxes is not an edit of the record.
    dbedtSENHA->clear();
    dbedtResp01->clear();
    dbedtResp02->clear();
    if (vincula) {
        m_senha = new dataset::VinculoEdicao(dbedtSENHA, dsAncestral, QStringLiteral("SENHA"));
        m_resp01 = new dataset::VinculoEdicao(dbedtResp01, dsAncestral, QStringLiteral("CR01"));
        m_resp02 = new dataset::VinculoEdicao(dbedtResp02, dsAncestral, QStringLiteral("CR02"));
    }
}

void TfrmUsuarios::FormShow()
{
    // The inherited step comes first, so the browse state set below has the last word on the
    // fields and the focus.
    TURXfrmAncestralVEK::FormShow();
    DesabilitaCampos();
    vinculaRespostas(false);
    semPerguntaSelecionada();
    // Name and login get fixed widths; CPF, the last column, stretches over the rest.
    DBGrid1->setColumnWidth(0, 330);
    DBGrid1->setColumnWidth(1, 170);
    pnlBaseBotosAncestralVEK->setFocus();
}

void TfrmUsuarios::actdbAncestralIncluirExecute()
{
    edtConfirmarSenha->clear();
    DBGrid1->setEnabled(false);
    TURXfrmAncestralVEK::actdbAncestralIncluirExecute();
    HabilitaCampos();
    semPerguntaSelecionada();
    // Bound after the inherited insert, so the boxes attach to the new record and not to the row
    // that was current before.
    vinculaRespostas(true);
    dbedtUsuario->setFocus();
}

void TfrmUsuarios::actdbAncestralEditarExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c || c->vazio())
        return;
    // Checked before the dataset enters edit mode: a row whose check value does not match is
    // refused and left exactly as it was.
    if (!TURXUtils::ValidaURXCRC(TURXRegistroConjunto(*c))) {
        erro(QStringLiteral("Usuário alterado inadequadamente. Não é possível alterar este registro."));
        return;
    }
    const dataset::Marcador registro = c->marcador();
    edtConfirmarSenha->clear();
    c->vaiParaMarcador(registro);
    // Has to precede the writes below, which need the dataset in edit mode.
    TURXfrmAncestralVEK::actdbAncestralEditarExecute();
    // Stored hashes cannot be shown: the edits start blank, and blank keeps
    // what is stored.
    for (const QString &campo : {QStringLiteral("SENHA"), QStringLiteral("CR01"), QStringLiteral("CR02")})
        c->defineValor(campo, QString());
    HabilitaCampos();
    DBGrid1->setEnabled(false);
    // Restores the question from its stored position: a CP01 of 2 selects the third item.
    cbbPergunta01->setCurrentIndex(int(c->valor(QStringLiteral("CP01")).inteiro()));
    cbbPergunta02->setCurrentIndex(int(c->valor(QStringLiteral("CP02")).inteiro()));
    // Comes after the three fields were blanked, so the new bindings find empty values and not the
    // stored hashes.
    vinculaRespostas(true);
}

// Validates in a fixed order and stops at the first failure: password present, the rules of
// TUsuariosRN, password equal to its confirmation, answers, then questions. Only when all pass
// does the inherited save run. Each early exit goes through fim, which leaves the form ready for
// another attempt.
void TfrmUsuarios::actdbAncestralGravarExecute()
{
    ConjuntoDados *c = Conjunto();
    if (!c)
        return;
    // Recreates the bindings if the record is still being written. It acts on the dataset's state,
    // so it does nothing once the record has left insert or edit.
    auto fim = [&] {
        if (c->emEdicao())
            vinculaRespostas(true);
    };
    c->atualizaRegistro(); // what is still being typed counts
    const bool inserindo = c->estado() == Estado::Insercao;
    // Both texts are copied before any rebinding, since vinculaRespostas empties the password box.
    const QString senha = dbedtSENHA->text();
    const QString confirmacao = edtConfirmarSenha->text();
    // Editing with both left blank keeps the stored password.
    const bool mantemSenha = !inserindo && senha.trimmed().isEmpty() && confirmacao.trimmed().isEmpty();
    if (!mantemSenha) {
        if (senha.trimmed().isEmpty()) {
            erro(QStringLiteral("Campo ( 'SENHA') de preenchimento OBRIGATÓRIO!"));
            dbedtSENHA->setFocus();
            return fim();
        }
        if (confirmacao.trimmed().isEmpty()) {
            erro(QStringLiteral("Campo ( 'CONFIRMAR SENHA') de preenchimento OBRIGATÓRIO!"));
            edtConfirmarSenha->setFocus();
            return fim();
        }
    }
    if (!TUsuariosRN(&m_dm).ValidaUsuario())
        return fim();
    // Also covers the kept password when both boxes are empty, as two empty strings are equal. The
    // texts are compared untrimmed, so a trailing space in just one of them is a mismatch.
    if (senha != confirmacao) {
        erro(QStringLiteral("Senha inválida!"));
        edtConfirmarSenha->setFocus();
        return fim();
    }
    // A new row needs both answers; an edit needs the answer of a question
    // that changed (the stored answer belongs to the old question).
    const auto perguntaMudou = [&](const QString &campo) {
        // Compares the current value with the one the field had before the edit. Changing CP01
        // from 2 to 4 requires a new answer 01; leaving it at 2 lets the answer stay blank.
        return inserindo || dataset::comparaValores(c->valor(campo), c->campo(campo).valorAntigo()) != 0;
    };
    for (const auto &[edicao, rotuloCampo, pergunta] :
         {std::tuple{dbedtResp01, "RESPOSTA DE SEGURANÇA 01", QStringLiteral("CP01")},
          std::tuple{dbedtResp02, "RESPOSTA DE SEGURANÇA 02", QStringLiteral("CP02")}})
        if (perguntaMudou(pergunta))
            if (edicao->text().trimmed().isEmpty()) {
                erro(QStringLiteral("Campo ( '%1') de preenchimento OBRIGATÓRIO!").arg(QString::fromUtf8(rotuloCampo)));
                edicao->setFocus();
                return fim();
            }
    // A new record has no value here until the user picks an item, because the empty combos write
    // nothing.
    if (c->valor(QStringLiteral("CP01")).ehNulo() || c->valor(QStringLiteral("CP02")).ehNulo()) {
        erro(QStringLiteral("Campo ( 'PERGUNTA DE SEGURANÇA') de preenchimento OBRIGATÓRIO!"));
        return fim();
    }
    // The typed values were already moved into the record by atualizaRegistro, so the boxes can be
    // released and emptied before the save.
    vinculaRespostas(false);
    TURXfrmAncestralVEK::actdbAncestralGravarExecute();
    // The dataset's state tells whether the save went through. Back in browse, the form is reset;
    // in any other state the fields stay enabled and fim binds the boxes again, so the user can
    // correct and retry.
    if (c->estado() == Estado::Navegacao) {
        edtConfirmarSenha->clear();
        DBGrid1->setEnabled(true);
        semPerguntaSelecionada();
        vinculaRespostas(false);
        DesabilitaCampos();
        return;
    }
    fim();
}

void TfrmUsuarios::actdbAncestralCancelarExecute()
{
    // The inherited cancel comes first; the form is then returned to the same state that a
    // successful save leaves.
    TURXfrmAncestralVEK::actdbAncestralCancelarExecute();
    DesabilitaCampos();
    DBGrid1->setEnabled(true);
    semPerguntaSelecionada();
    vinculaRespostas(false);
    edtConfirmarSenha->clear();
}

void TfrmUsuarios::actdbAncestralExcluirComMensagemExecute()
{
    // The business rule can veto the deletion, and then the inherited action with its message is
    // not reached. The grid is enabled in both cases.
    if (TUsuariosRN(&m_dm).PodeExcluir())
        TURXfrmAncestralVEK::actdbAncestralExcluirComMensagemExecute();
    DBGrid1->setEnabled(true);
}

// Runs when editing of the CPF box finishes, by Enter or by leaving it. Only the number of digits
// is tested: "123.456" has 6 and is rejected, while a box without digits passes, so the field may
// stay empty.
void TfrmUsuarios::dbedtCPFExit()
{
    const QString digitos = TURXUtils::SomenteNumeros(dbedtCPF->text());
    if (digitos.size() >= 1 && digitos.size() <= 10) {
        dbedtCPF->clear();
        // Clears the field itself to null as well, so the rejected digits do not stay in the
        // record; outside insert or edit only the box is emptied.
        if (ConjuntoDados *c = Conjunto(); c && c->emEdicao())
            c->defineValor(QStringLiteral("CPF"), db::Valor());
        erro(QStringLiteral("Dados incorretos"));
    }
}
