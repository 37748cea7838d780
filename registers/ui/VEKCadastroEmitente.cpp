/*
 * Builds the emitter registration window in code and steers which of its fields can be typed in.
 * Its edits and grid are bound to cdsEmitente, so moving in the grid changes what the form shows.
 * Insert and edit switch the grid off and open the fields; save and cancel lock them again and
 * give the grid back, with the database work left to the inherited actions. An edit starts only
 * after the stored record passes its CRC check, a save only after the duplicate and state
 * registration checks.
 */
#include "VEKCadastroEmitente.h"
#include "core/ui/TamanhoJanela.h"
#include "core/URXRegistroConjunto.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "platform/system/ExecucaoDesenvolvedor.h"
#include "registers/VEKEmitenteRN.h"
#include "registers/VEKdmEmitente.h"
#include "registers/VEKdmTipoEmitente.h"
#include <QComboBox>
#include <QEvent>
#include <QScopeGuard>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;
using dataset::Estado;

namespace {

// Shared by all windows of this class. An unset hook is skipped, which counts as no free numbers,
// no pending invoices or no cancellation window.
LigacoesCadastroEmitente g_ligacoes;

const QString kViolada = QStringLiteral("                BASE DE DADOS VIOLADA.\n\r");

// The module passed in wins over the process-wide one. It throws when both are null because the
// window keeps a reference, which cannot be empty.
TdmEmitente &emitentesDe(TdmEmitente *emitentes)
{
    if (TdmEmitente *e = emitentes ? emitentes : dmEmitente())
        return *e;
    throw dataset::Erro(QStringLiteral("Módulo de dados de emitentes não criado."));
}

// Unlike the emitters, the type list may be missing: the null result leaves the combo unbound and
// AbreDataSets passes it over.
ConjuntoDados *tiposDe(TdmTipoEmitente *tipos)
{
    TdmTipoEmitente *t = tipos ? tipos : dmTipoEmitente();
    return t ? &t->cdsTipoEmitente : nullptr;
}

// The pattern also accepts an empty text, so a field can be cleared. It screens typing only and
// does not stop a value that code puts in the dataset, such as "URX" for type 0. The edit is the
// validator's parent and deletes it.
void somenteDigitos(QLineEdit *edicao)
{
    edicao->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edicao));
}

// With sempre false, a developer run keeps the standard context menu and other runs lose it.
void semMenuContexto(QWidget *controle, bool sempre)
{
    if (sempre || !sys::execucaoDesenvolvedor())
        controle->setContextMenuPolicy(Qt::NoContextMenu);
}

// An empty style sheet removes the colour set by an earlier call, so the same function marks and
// unmarks.
void corObrigatoria(QWidget *controle, bool obrigatorio)
{
    // The info background marks what must be filled.
    controle->setStyleSheet(obrigatorio ? QStringLiteral("background-color: #FFFFE1;") : QString());
}

} // namespace

// Replaces the whole set, so hooks left empty in the new one are lost. Windows already open see
// the change, because the hooks are read at the moment of use.
void TfrmCadastroEmitente::DefineLigacoes(LigacoesCadastroEmitente ligacoes) { g_ligacoes = std::move(ligacoes); }

// The data sources are set first, because the bindings created further down take them as
// arguments. The emitter module is held by reference and must outlive the window.
TfrmCadastroEmitente::TfrmCadastroEmitente(TdmEmitente *emitentes, TdmTipoEmitente *tipos, QWidget *parent)
    : TURXfrmAncestralVEK(parent), m_emitentes(emitentesDe(emitentes))
{
    setObjectName(QStringLiteral("frmCadastroEmitente"));
    setWindowTitle(QStringLiteral("..: Cadastro de Emitentes"));
    setProperty("HelpContext", 340);
    dsAncestral->defineConjunto(&m_emitentes.cdsEmitente);
    dsTipoEmitente = new dataset::FonteDados(this, tiposDe(tipos));
    dsTipoEmitente->setObjectName(QStringLiteral("dsTipoEmitente"));

    // Makes a text field and binds it to a column of the emitter dataset in one step, so a field
    // made here cannot be left without its binding.
    auto edicao = [this](QWidget *pai, const char *nome, const char *campo,
                         dataset::Caixa caixa = dataset::Caixa::Normal) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(QLatin1String(nome));
        e->setProperty("HelpContext", 350);
        dataset::defineCaixa(e, caixa);
        new dataset::VinculoEdicao(e, dsAncestral, QLatin1String(campo));
        return e;
    };

    auto *layout = new QVBoxLayout(AreaCliente());
    auto *dados = new QGroupBox(QStringLiteral("DADOS DO EMITENTE:."), AreaCliente());
    auto *formDados = new QFormLayout(dados);
    dblkcbxTipoEmitente = new QComboBox(dados);
    dblkcbxTipoEmitente->setObjectName(QStringLiteral("dblkcbxTipoEmitente"));
    dblkcbxTipoEmitente->setProperty("HelpContext", 350);
    // Stores the type's code in the emitter row while showing its description. Without a type list
    // the combo stays empty.
    if (dsTipoEmitente->conjunto())
        new dataset::VinculoComboConsulta(dblkcbxTipoEmitente, dsAncestral, QStringLiteral("COD_TIPO_EMITENTE"),
                                          dsTipoEmitente->conjunto(), QStringLiteral("COD_TIPO_SOLICITANTE"),
                                          QStringLiteral("DESC_TIPO_SOLICITANTE"));
    // Qt sends activated only for a choice made by the user, so moving to another row does not run
    // the handler and clear that row's document. Picking the same type again does run it.
    connect(dblkcbxTipoEmitente, &QComboBox::activated, this, [this] { Executa([this] { dblkcbxTipoEmitenteClick(); }); });
    formDados->addRow(QStringLiteral("Tipo Emitente:."), dblkcbxTipoEmitente);
    dbedtDescEmitente = edicao(dados, "dbedtDescEmitente", "DESC_EMITENTE", dataset::Caixa::Maiusculas);
    formDados->addRow(QStringLiteral("Nome / Nome Empresarial:."), dbedtDescEmitente);
    dbedtCNPJEmitente = edicao(dados, "dbedtCNPJEmitente", "CPF_CNPJ");
    somenteDigitos(dbedtCNPJEmitente);
    // Lets eventFilter set the length limit when the field is clicked.
    dbedtCNPJEmitente->installEventFilter(this);
    formDados->addRow(QStringLiteral("CPF / CNPJ:."), dbedtCNPJEmitente);
    dbedtInscEstadual = edicao(dados, "dbedtInscEstadual", "INSC_ESTADUAL");
    somenteDigitos(dbedtInscEstadual);
    formDados->addRow(QStringLiteral("Inscrição Estadual:."), dbedtInscEstadual);
    dbedtEmail = edicao(dados, "dbedtEmail", "EMAIL", dataset::Caixa::Minusculas);
    dbedtEmail->setMaxLength(60);
    formDados->addRow(QStringLiteral("E-mail:."), dbedtEmail);

    // A row of the form (its caption beside it) rather than a framed group:
    // the window keeps its height for the grid on a small screen.
    rgAtualizadoOnline = new QGroupBox(dados);
    rgAtualizadoOnline->setObjectName(QStringLiteral("rgAtualizadoOnline"));
    rgAtualizadoOnline->setFlat(true);
    rgAtualizadoOnline->setStyleSheet(QStringLiteral("QGroupBox#rgAtualizadoOnline { border: 0; margin: 0; padding: 0; }"));
    auto *radios = new QHBoxLayout(rgAtualizadoOnline);
    radios->setContentsMargins(0, 0, 0, 0);
    rbParcial = new QRadioButton(QStringLiteral("PARCIAL"), rgAtualizadoOnline);
    rbCompleta = new QRadioButton(QStringLiteral("COMPLETA"), rgAtualizadoOnline);
    radios->addWidget(rbParcial);
    radios->addWidget(rbCompleta);
    rgAtualizadoOnline->setEnabled(false); // read-only: the row's origin decides
    // The form's height-for-width counts a spanning group box short by its
    // title: without a minimum of its own the two options were cut in half.
    rgAtualizadoOnline->setMinimumHeight(rgAtualizadoOnline->minimumSizeHint().height());
    radios->addStretch(1);
    formDados->addRow(QStringLiteral("Tipo Edição Disponível:."), rgAtualizadoOnline);

    // The administrative unit comes from the sequence service: shown, never
    // typed. Tag 30 keeps these edits out of the read-only switching of an
    // insert or edit, and the Tab key passes them by.
    auto *unidade = new QGridLayout;
    unidade->setContentsMargins(0, 0, 0, 0);
    unidade->setVerticalSpacing(1);
    dbedtCodUndAdm = edicao(dados, "dbedtCodUndAdm", "COD_UNID_ADM");
    dbedtUndAdm = edicao(dados, "dbedtUndAdm", "DESC_UNID_ADM");
    dbedtSigla = edicao(dados, "dbedtSigla", "SIGLA_UNID_ADM");
    dbedtMunicipio = edicao(dados, "dbedtMunicipio", "MUNICIPIO_UNID_ADM");
    const std::pair<QLineEdit *, const char *> camposUnidade[] = {{dbedtCodUndAdm, "Código:."},
                                                                  {dbedtUndAdm, "Descrição:."},
                                                                  {dbedtSigla, "Sigla:."},
                                                                  {dbedtMunicipio, "Município:."}};
    int coluna = 0;
    // Each field takes one grid column, with the caption in row 0 and the edit in row 1.
    for (const auto &[e, legenda] : camposUnidade) {
        e->setReadOnly(true);
        // Looks what it is: shown, not typed.
        QPalette somenteLeitura = e->palette();
        somenteLeitura.setColor(QPalette::Base, somenteLeitura.color(QPalette::Window));
        e->setPalette(somenteLeitura);
        dataset::defineTag(e, 30);
        e->setFocusPolicy(Qt::NoFocus);
        semMenuContexto(e, true);
        auto *rotulo = new QLabel(QString::fromUtf8(legenda), dados);
        rotulo->setObjectName(QStringLiteral("lbl") + e->objectName().mid(6));
        rotulo->setBuddy(e);
        unidade->addWidget(rotulo, 0, coluna);
        unidade->addWidget(e, 1, coluna);
        ++coluna;
    }
    // Code and acronym are capped in width, so the stretch goes to the description (column 1) and
    // the municipality (column 3), at 2 to 1.
    dbedtCodUndAdm->setMaximumWidth(90);
    dbedtSigla->setMaximumWidth(90);
    unidade->setColumnStretch(1, 2);
    unidade->setColumnStretch(3, 1);
    formDados->addRow(QStringLiteral("Unidade Administrativa:."), unidade);
    // The same shortfall one level up: the group is given its whole height.
    dados->setMinimumHeight(dados->minimumSizeHint().height());
    layout->addWidget(dados);

    auto *responsavel = new QGroupBox(QStringLiteral("DADOS DO RESPONSÁVEL:."), AreaCliente());
    auto *formResp = new QFormLayout(responsavel);
    dbedtDescResponsavel = edicao(responsavel, "dbedtDescResponsavel", "DESC_RESPONSAVEL", dataset::Caixa::Maiusculas);
    formResp->addRow(QStringLiteral("Nome do Responsável:."), dbedtDescResponsavel);
    dbedtCPFResponsavel = edicao(responsavel, "dbedtCPFResponsavel", "CPF_RESPONSAVEL");
    somenteDigitos(dbedtCPFResponsavel);
    formResp->addRow(QStringLiteral("CPF do Responsável:."), dbedtCPFResponsavel);
    dbedtInscEstadualMatriz = edicao(responsavel, "dbedtInscEstadualMatriz", "INSC_ESTADUAL_MATRIZ");
    somenteDigitos(dbedtInscEstadualMatriz);
    formResp->addRow(QStringLiteral("Insc. Estadual da Matriz (QK) :."), dbedtInscEstadualMatriz);
    layout->addWidget(responsavel);

    // The four document fields keep their context menu in a developer run; the type combo loses it
    // in every run.
    for (QLineEdit *e : {dbedtCNPJEmitente, dbedtCPFResponsavel, dbedtInscEstadual, dbedtInscEstadualMatriz})
        semMenuContexto(e, false);
    semMenuContexto(dblkcbxTipoEmitente, true);

    // Tells the user about the limits applied to an emitter updated online: HabilitaCampos(false)
    // opens just the responsible person's name and CPF, and the delete action refuses the row.
    auto *nota = new QLabel(QStringLiteral("Após instalar o primeiro lote de sequência numérica, a opção \"Excluir Registro "
                                           "Atual\" ficará desabilitada e todas as atualizações cadastrais referente ao "
                                           "emitente serão automatizadas, sendo possível apenas alterar os dados do "
                                           "Responsável."),
                            AreaCliente());
    nota->setObjectName(QStringLiteral("lblObservacao"));
    nota->setWordWrap(true);
    layout->addWidget(nota);

    dbgrdEmitentes = new QTableView(AreaCliente());
    dbgrdEmitentes->setObjectName(QStringLiteral("dbgrdEmitentes"));
    // The grid only chooses the current row. Cell editing is off, so changes have to go through
    // the fields and the checks made on saving.
    dbgrdEmitentes->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdEmitentes->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdEmitentes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *grade = new dataset::VinculoGrade(dbgrdEmitentes, dsAncestral,
                                            {{QStringLiteral("DESC_EMITENTE"), QStringLiteral("NOME / NOME EMPRESARIAL"), {}, false},
                                             {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF / CNPJ"), {}, false},
                                             {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("INSC. ESTADUAL"), {}, false}});
    // The name takes what the documents leave.
    grade->defineColunaPrincipal(QStringLiteral("DESC_EMITENTE"));
    // The stretch factor gives the grid the height that the groups above do not need.
    layout->addWidget(dbgrdEmitentes, 1);

    connect(actAncestralAjuda, &QAction::triggered, this, [] { SolicitaAjuda(); });
    vek::ui::ajustaNaTela(this, QSize(820, 680));
}

TfrmCadastroEmitente::~TfrmCadastroEmitente() = default;

// Returns -1 for a row without a type, which keeps it apart from type 0, the one that takes no
// document. Callers testing for != 0 therefore treat a missing type as one that needs a document.
int TfrmCadastroEmitente::tipoAtual() const
{
    const db::Valor v = m_emitentes.cdsEmitente.valor(QStringLiteral("COD_TIPO_EMITENTE"));
    return v.ehNulo() ? -1 : int(v.inteiro());
}

// Opens just what is closed, so it can be called before each operation without reloading a list
// that is in use.
void TfrmCadastroEmitente::AbreDataSets()
{
    for (dataset::FonteDados *f : {dsAncestral, dsTipoEmitente})
        if (f->conjunto() && !f->conjunto()->ativo())
            f->conjunto()->abre();
}

void TfrmCadastroEmitente::FormCreate()
{
    AbreDataSets();
    TURXfrmAncestralVEK::FormCreate();
}

void TfrmCadastroEmitente::FormShow()
{
    // Opens again whatever was closed since FormCreate. The fields are then locked, so the window
    // appears in browse mode.
    AbreDataSets();
    bloqueiaCampos();
    TURXfrmAncestralVEK::FormShow();
    mostraAtualizadoOnline();
    pnlBaseBotosAncestralVEK->setFocus();
}

void TfrmCadastroEmitente::mostraAtualizadoOnline()
{
    const ConjuntoDados &c = m_emitentes.cdsEmitente;
    if (!rbParcial || !rbCompleta)
        return; // still being built
    // With no row neither option applies. Qt does not let the checked button of an exclusive group
    // be unchecked, so exclusivity is lifted while both are cleared and then restored.
    if (!c.ativo() || c.vazio()) {
        rbParcial->setAutoExclusive(false);
        rbParcial->setChecked(false);
        rbCompleta->setChecked(false);
        rbParcial->setAutoExclusive(true);
        return;
    }
    // Null counts as complete: null or 1 checks COMPLETA, and 0 checks PARCIAL.
    const bool completa = c.valor(QStringLiteral("ATUALIZADO_ONLINE")).ehNulo() ||
                          c.valor(QStringLiteral("ATUALIZADO_ONLINE")).inteiro() != 0;
    (completa ? rbCompleta : rbParcial)->setChecked(true);
}

void TfrmCadastroEmitente::dsAncestralDataChange()
{
    TURXfrmAncestralVEK::dsAncestralDataChange();
    // While a record is being edited the options keep what they showed, so actions that change the
    // flag must set them themselves.
    if (!m_emitentes.cdsEmitente.emEdicao())
        mostraAtualizadoOnline();
}

// Locks the emitter's own data only; bloqueiaCampos adds the responsible person's fields for a
// full lock.
void TfrmCadastroEmitente::DesabilitaCampos()
{
    for (QWidget *w : std::initializer_list<QWidget *>{dblkcbxTipoEmitente, dbedtDescEmitente, dbedtCNPJEmitente,
                                                        dbedtInscEstadual, dbedtEmail})
        w->setEnabled(false);
}

void TfrmCadastroEmitente::bloqueiaCampos()
{
    DesabilitaCampos();
    for (QLineEdit *e : {dbedtDescResponsavel, dbedtCPFResponsavel, dbedtInscEstadualMatriz})
        e->setEnabled(false);
}

// With completo false, only the responsible person's name and CPF can be changed. With true, the
// emitter type decides about the document fields.
void TfrmCadastroEmitente::HabilitaCampos(bool completo)
{
    if (!completo) {
        for (QWidget *w : std::initializer_list<QWidget *>{dblkcbxTipoEmitente, dbedtDescEmitente, dbedtCNPJEmitente,
                                                            dbedtInscEstadual, dbedtEmail, dbedtInscEstadualMatriz})
            w->setEnabled(false);
        dbedtDescResponsavel->setEnabled(true);
        dbedtCPFResponsavel->setEnabled(true);
        return;
    }
    for (QWidget *w : std::initializer_list<QWidget *>{dblkcbxTipoEmitente, dbedtDescEmitente, dbedtCNPJEmitente,
                                                        dbedtEmail, dbedtDescResponsavel, dbedtCPFResponsavel,
                                                        dbedtInscEstadualMatriz})
        w->setEnabled(true);
    // Type 0 has no CPF/CNPJ, so the column stops being required and the three document edits are
    // disabled. Type 1, or a missing type (-1), makes it required and enables them. The column
    // rule and the edit change together, otherwise a save could demand a value that nobody can
    // type.
    const bool comDocumento = tipoAtual() != 0;
    m_emitentes.cdsEmitente.campo(QStringLiteral("CPF_CNPJ")).obrigatorio = comDocumento;
    dbedtCNPJEmitente->setEnabled(comDocumento);
    dbedtInscEstadual->setEnabled(comDocumento);
    dbedtInscEstadualMatriz->setEnabled(comDocumento);
}

// TEmitenteRN decides whether the type needs a state registration. The answer sets both the
// enabled state and the colour, for the emitter's registration and the head office's alike.
void TfrmCadastroEmitente::configuraInscricao()
{
    const bool exige = TEmitenteRN(&m_emitentes).ConfiguraInscricaoEstadual(tipoAtual());
    for (QLineEdit *e : {dbedtInscEstadual, dbedtInscEstadualMatriz}) {
        e->setEnabled(exige);
        corObrigatoria(e, exige);
    }
}

void TfrmCadastroEmitente::dblkcbxTipoEmitenteClick()
{
    ConjuntoDados &c = m_emitentes.cdsEmitente;
    // Outside an insert or edit the choice must not touch the stored row.
    if (!c.emEdicao())
        return;
    // The type is read from the dataset, not from the combo, so the binding must already have
    // stored the new choice.
    configuraInscricao();
    auto &cpfCnpj = c.campo(QStringLiteral("CPF_CNPJ"));
    if (tipoAtual() != 0) {
        cpfCnpj.obrigatorio = true;
        // Clears the document of the former type, including the "URX" that type 0 puts there, so
        // that a number has to be typed.
        cpfCnpj.limpa();
        dbedtCNPJEmitente->setEnabled(true);
    } else {
        cpfCnpj.obrigatorio = false;
        // Type 0 gets this fixed text in place of a number, and the edit is disabled so that it
        // cannot be changed.
        cpfCnpj.defineValor(QStringLiteral("URX"));
        dbedtCNPJEmitente->setEnabled(false);
    }
    corObrigatoria(dbedtCNPJEmitente, true);
}

// Sets the limit at each mouse press, since the type may have changed since the last one: type 1
// allows 11 characters, the others and a missing type 14. Qt cuts text already longer than the new
// limit. The event is then passed on, so the click still places the cursor.
bool TfrmCadastroEmitente::eventFilter(QObject *objeto, QEvent *evento)
{
    // A CPF has 11 digits, a CNPJ 14.
    if (objeto == dbedtCNPJEmitente && evento->type() == QEvent::MouseButtonPress)
        dbedtCNPJEmitente->setMaxLength(tipoAtual() == 1 ? 11 : 14);
    return TURXfrmAncestralVEK::eventFilter(objeto, evento);
}

void TfrmCadastroEmitente::actdbAncestralIncluirExecute()
{
    // The grid is off during the insert so that the user cannot move to another row; save and
    // cancel switch it on again.
    dbgrdEmitentes->setEnabled(false);
    AbreDataSets();
    HabilitaCampos(true);
    TURXfrmAncestralVEK::actdbAncestralIncluirExecute();
    // Written after the inherited action, which creates the record that receives the flag.
    m_emitentes.cdsEmitente.defineValor(QStringLiteral("ATUALIZADO_ONLINE"), qint64(1));
    // Checked by hand, because dsAncestralDataChange leaves the options alone during editing.
    rbCompleta->setChecked(true);
    dblkcbxTipoEmitente->setFocus();
}

// Tests the stored record before letting it be edited. A record that passes opens with the fields
// its origin allows; one that fails stays closed and the user is told how to put the database
// right.
void TfrmCadastroEmitente::actdbAncestralEditarExecute()
{
    ConjuntoDados &c = m_emitentes.cdsEmitente;
    if (c.vazio())
        return;
    // The code, position and online state are taken before the filter below, which can move the
    // current row.
    const QString codigo = c.valor(QStringLiteral("COD_EMITENTE")).texto();
    const int posicao = c.posicao();
    const bool online = TEmitenteRN(&m_emitentes).EmitenteAtualizadoOnline();
    // Painting is held back so that the temporary filter and the row changes do not flicker on
    // screen.
    setUpdatesEnabled(false);
    // Runs on every exit from here on, exceptions included, so neither the filter nor the frozen
    // painting can be left behind. The combo takes the focus only when enabled, which leaves it on
    // the responsible person's name for an online emitter.
    auto fim = qScopeGuard([&] {
        if (dblkcbxTipoEmitente->isEnabled() && dblkcbxTipoEmitente->isVisible())
            dblkcbxTipoEmitente->setFocus();
        m_emitentes.RemoveFiltroEmitente();
        setUpdatesEnabled(true);
    });
    m_emitentes.FiltraEmitente(codigo);
    // A record not found by the filter counts as invalid. The empty test comes first, so the CRC
    // is never computed without a row.
    const bool valido = !m_emitentes.cdsSelecionaEmitente.vazio() &&
                        TURXUtils::ValidaURXCRC(TURXRegistroConjunto(m_emitentes.cdsSelecionaEmitente));
    // Goes back to the row the user chose if filtering moved it. The bounds matter: with 5 rows,
    // positions 0 to 4 are accepted, while -1 or 5 leaves the row where it is.
    if (c.posicao() != posicao && posicao >= 0 && posicao < c.quantidade())
        c.vaiPara(posicao);

    if (valido) {
        dbgrdEmitentes->setEnabled(false);
        TURXfrmAncestralVEK::actdbAncestralEditarExecute();
        AbreDataSets();
        // Must come before HabilitaCampos: in the other order it could enable the registrations
        // that HabilitaCampos(false) locks for an online emitter.
        configuraInscricao();
        if (online) {
            HabilitaCampos(false);
            dbedtDescResponsavel->setFocus();
        } else {
            HabilitaCampos(true);
            dblkcbxTipoEmitente->setFocus();
        }
        return;
    }
    // The advice depends on the origin. An online emitter needs a new number sequence, and any
    // free numbers must be cancelled first; one registered locally can simply be deleted and
    // entered again.
    if (online) {
        const bool livres = g_ligacoes.existemNumerosLivres && g_ligacoes.existemNumerosLivres(codigo);
        if (livres) {
            dialogs::MessageDlg(kViolada + QStringLiteral("Por segurança, sua sequência numérica será CANCELADA.Para "
                                                          "normalização da base de dados:\n\r\n\r* Insira sua senha na "
                                                          "tela seguinte e confirme;\n\r* Solicite uma nova sequência "
                                                          "através do VEKONLINE;\n\r* Execute o processo de receber "
                                                          "sequência no VEKOFFLINE."),
                                dialogs::Tipo::Erro, dialogs::Ok);
            // Pending invoices hold back the cancellation: the user has to transmit them first and
            // then start the edit again.
            if (g_ligacoes.existemNotasPendentes && g_ligacoes.existemNotasPendentes())
                dialogs::MessageDlg(QStringLiteral("Existem notas PENDENTES. Transmita as notas emitidas antes de "
                                                   "cancelar a sequência."),
                                    dialogs::Tipo::Aviso, dialogs::Ok);
            else if (g_ligacoes.abreCancelamentoSequencia)
                g_ligacoes.abreCancelamentoSequencia();
        } else {
            dialogs::MessageDlg(kViolada + QStringLiteral("Para normalização da base de dados:\n\r\n\r* Solicite uma "
                                                          "nova sequência através do VEKONLINE;\n\r* Execute o processo "
                                                          "de receber sequência no VEKOFFLINE."),
                                dialogs::Tipo::Erro, dialogs::Ok);
        }
    } else {
        dialogs::MessageDlg(kViolada + QStringLiteral("Para normalização da base de dados:\n\r\n\r* Exclua este "
                                                      "Emitente e inclua novamente."),
                            dialogs::Tipo::Erro, dialogs::Ok);
    }
}

// Checks the record before the inherited save. A failed check returns with the record still being
// edited and the fields open, so the user can correct it and save again.
void TfrmCadastroEmitente::actdbAncestralGravarExecute()
{
    ConjuntoDados &c = m_emitentes.cdsEmitente;
    pnlBaseBotosAncestralVEK->setFocus(); // what is being typed reaches the field
    // The checks below read the dataset, not the edits, so the typed values have to be in the
    // record first.
    c.atualizaRegistro();
    TEmitenteRN rn(&m_emitentes);
    if (!rn.ValidaDuplicidade()) {
        dialogs::MessageDlg(QStringLiteral("Já existe um emitente cadastrado com este CPF/CNPJ (ou Repartição Fazendária) "
                                           "e com esta Inscrição Estadual."),
                            dialogs::Tipo::Erro, dialogs::Ok);
        return;
    }
    const QString ie = c.valor(QStringLiteral("INSC_ESTADUAL")).texto().trimmed();
    // The registration is optional here: an empty one, or one of spaces only, skips the check. A
    // result of 0 means valid.
    if (!ie.isEmpty() && ::ConsisteInscricaoEstadual(ie, QStringLiteral("QK")) != 0) {
        dialogs::MessageDlg(QStringLiteral("Inscrição Estadual INVÁLIDA para o estado de VELMORA."), dialogs::Tipo::Erro,
                            dialogs::Ok);
        return;
    }
    TURXfrmAncestralVEK::actdbAncestralGravarExecute();
    // The inherited save may leave the record in editing. The grid then stays off and the fields
    // stay open, so nothing typed is lost.
    if (!c.emEdicao()) {
        dbgrdEmitentes->setEnabled(true);
        bloqueiaCampos();
        mostraAtualizadoOnline();
    }
}

// Also called by the delete action when it refuses an online emitter. The options are refreshed
// last, once the inherited cancel has brought back the stored values.
void TfrmCadastroEmitente::actdbAncestralCancelarExecute()
{
    bloqueiaCampos();
    TURXfrmAncestralVEK::actdbAncestralCancelarExecute();
    dbgrdEmitentes->setEnabled(true);
    mostraAtualizadoOnline();
}

void TfrmCadastroEmitente::actdbAncestralExcluirComMensagemExecute()
{
    // Gives the grid back on every way out, whether the deletion is refused, declined or carried
    // out.
    auto fim = qScopeGuard([this] { dbgrdEmitentes->setEnabled(true); });
    TEmitenteRN rn(&m_emitentes);
    // The two refusals come before the question, so the user is not asked to confirm a deletion
    // that cannot happen.
    if (rn.EmitenteAtualizadoOnline()) {
        dialogs::MessageDlg(QStringLiteral("O Emitente não pode ser excluído devido vínculos existentes com outras tabelas."),
                            dialogs::Tipo::Aviso, dialogs::Ok);
        actdbAncestralCancelarExecute();
        return;
    }
    // True means the emitter is not the selected one; the emitter in use cannot be deleted.
    if (!rn.EmitenteNaoSelecionado()) {
        dialogs::MessageDlg(QStringLiteral("Emitente encontra-se selecionado impossibilitando sua exclusão!"),
                            dialogs::Tipo::Aviso, dialogs::Ok);
        return;
    }
    // Only an explicit yes reaches the inherited deletion; any other answer is reported as
    // cancelled.
    if (dialogs::MessageDlg(QStringLiteral("Confirmar exclusão de registro?"), dialogs::Tipo::Aviso,
                            dialogs::Sim | dialogs::Nao)
        == dialogs::Sim)
        TURXfrmAncestralVEK::actdbAncestralExcluirComMensagemExecute();
    else
        dialogs::MessageDlg(QStringLiteral("Exclusão do Registro Cancelada pelo Usuário."), dialogs::Tipo::Informacao,
                            dialogs::Ok);
}
