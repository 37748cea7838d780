/*
 * Lists the emitters of cdsSelecionaEmitente in a grid and makes the confirmed one current through
 * TEmitenteRN. The grid's source, the opening and the confirmation all work on that one dataset,
 * so no row number passes between them. The double click, the button and the Enter key meet in
 * ConfirmaSelecao, which records the code before it calls close(), because FormClose reads that
 * code to decide whether to ask about leaving. The caller reads the outcome from the two getters
 * once the window has closed.
 */
#include "VEKSelecionaEmitente.h"
#include "core/ui/TamanhoJanela.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKEmitenteRN.h"
#include "registers/VEKdmEmitente.h"
#include <QEvent>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;

namespace {
// The module passed in wins over the process's own. With neither, this throws from the
// constructor's initialiser list, since m_emitentes is a reference and has nothing to bind to.
TdmEmitente &emitentesDe(TdmEmitente *emitentes)
{
    if (TdmEmitente *e = emitentes ? emitentes : dmEmitente())
        return *e;
    throw dataset::Erro(QStringLiteral("Módulo de dados de emitentes não criado."));
}
} // namespace

TfrmSelecionaEmitente::TfrmSelecionaEmitente(TdmEmitente *emitentes, QWidget *parent)
    : TURXfrmAncestralVEK(parent), m_emitentes(emitentesDe(emitentes))
{
    setObjectName(QStringLiteral("frmSelecionaEmitente"));
    setWindowTitle(QStringLiteral("..: Seleção de Emitente"));
    setProperty("HelpContext", 360);
    dsAncestral->defineConjunto(&m_emitentes.cdsSelecionaEmitente);

    // Choosing is all this window does: no record buttons.
    pnlBaseBotosAncestralVEK->hide();
    pnlBaseBotosAncestralVEK->setEnabled(false);

    auto *layout = new QVBoxLayout(AreaCliente());
    gridEmitentes = new QTableView(AreaCliente());
    gridEmitentes->setObjectName(QStringLiteral("gridEmitentes"));
    gridEmitentes->setProperty("HelpContext", 370);
    gridEmitentes->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridEmitentes->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click confirms the row, so it must not open a cell editor as well.
    gridEmitentes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *grade = new dataset::VinculoGrade(gridEmitentes, dsAncestral,
                                            {{QStringLiteral("DESC_EMITENTE"), QStringLiteral("NOME / NOME EMPRESARIAL"), {}, false},
                                             {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF / CNPJ"), {}, false},
                                             {QStringLiteral("INSC_ESTADUAL"), QStringLiteral("INSC. ESTADUAL"), {}, false},
                                             {QStringLiteral("MUNICIPIO_UNID_ADM"), QStringLiteral("MUNICÍPIO"), {}, false}});
    grade->ordenaAoClicarTitulo(true);
    grade->defineColunaPrincipal(QStringLiteral("DESC_EMITENTE"));
    // The filter sees a key before the grid does, which lets Enter confirm instead of reaching the
    // table's own key handling.
    gridEmitentes->installEventFilter(this);
    connect(gridEmitentes, &QAbstractItemView::doubleClicked, this, [this] { ConfirmaSelecao(); });
    layout->addWidget(gridEmitentes, 1);

    sbtnConfirmaSelecao = new QToolButton(pnlAncestralBase);
    sbtnConfirmaSelecao->setObjectName(QStringLiteral("sbtnConfirmaSelecao"));
    sbtnConfirmaSelecao->setText(QStringLiteral("Confirmar"));
    sbtnConfirmaSelecao->setToolTip(QStringLiteral("Confirmar."));
    sbtnConfirmaSelecao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbtnConfirmaSelecao->setMinimumWidth(90);
    connect(sbtnConfirmaSelecao, &QToolButton::clicked, this, [this] { ConfirmaSelecao(); });
    m_layoutBaseEsquerda->addWidget(sbtnConfirmaSelecao);
    // Wide enough for the search bar once its field list is filled.
    vek::ui::ajustaNaTela(this, QSize(960, 420));
}

void TfrmSelecionaEmitente::FormCreate()
{
    // A dataset already open is left as it is; FormShow rereads it anyway.
    if (!m_emitentes.cdsSelecionaEmitente.ativo())
        m_emitentes.cdsSelecionaEmitente.abre();
    TURXfrmAncestralVEK::FormCreate();
}

void TfrmSelecionaEmitente::FormShow()
{
    // Closing and reopening rereads the list at each showing, so a module shared with other
    // windows does not show old rows here.
    ConjuntoDados &c = m_emitentes.cdsSelecionaEmitente;
    if (c.ativo())
        c.fecha();
    c.abre();
    TURXfrmAncestralVEK::FormShow();
    c.primeiro();
    raise();
    activateWindow();
    // With the cursor on the first row and the focus on the grid, Enter alone confirms that row.
    gridEmitentes->setFocus();
}

void TfrmSelecionaEmitente::ConfirmaSelecao()
{
    // The window closes even when a step failed; the failure is shown.
    try {
        // With an empty list there is no current row to read, so the window just closes with no
        // code recorded.
        if (!m_emitentes.cdsSelecionaEmitente.vazio()) {
            // The order matters: if this throws, the code keeps its former value and nothing is
            // committed. After the login that value is still empty, so closing leads to the
            // question in FormClose.
            TEmitenteRN(&m_emitentes).SelecionaEmitente();
            m_codEmitenteSelecionado = m_emitentes.cdsSelecionaEmitente.valor(QStringLiteral("COD_EMITENTE")).texto();
            if (TdmPrincipal *dm = dmPrincipal())
                dm->ConfirmaTransacao();
        }
    } catch (const std::exception &e) {
        MostraExcecao(e);
    }
    close();
}

// Sets m_saidaSolicitada only for origin "Login" with no code recorded. In the other cases the
// flag keeps its value, false from the start, so a window opened with another origin does not ask.
void TfrmSelecionaEmitente::FormClose()
{
    TURXfrmAncestralVEK::FormClose();
    // Closing the choice that follows the login without choosing offers to
    // leave; a choice made closes without asking.
    if (m_origem == kOrigemLogin && m_codEmitenteSelecionado.isEmpty())
        m_saidaSolicitada = dialogs::MessageDlg(QStringLiteral("Deseja SAIR do sistema?"), dialogs::Tipo::Confirmacao,
                                                dialogs::Sim | dialogs::Nao)
                            == dialogs::Sim;
}

bool TfrmSelecionaEmitente::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == gridEmitentes && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // Qt reports the main key as Key_Return and the keypad one as Key_Enter. Returning true
        // afterwards consumes the event.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            ConfirmaSelecao();
            return true;
        }
    }
    return TURXfrmAncestralVEK::eventFilter(objeto, evento);
}
