/*
 * Lets the user tick invoices in a grid and write the ticked ones out as files. The list is the
 * data set cdsNotaFiscalExportarXML of m_notas, shared by the grid, the tick handlers and the
 * export, while TExportacaoNotasRN does the ticking in it. FormCreate prepares that list before
 * the base class opens it, and FormCloseQuery discards the ticks and closes it. Ticking everything
 * and ticking a number range exclude each other, so the handlers of chkTodas and chkGrupo reset
 * each other's controls. The rule class returns its results as values, and the handlers turn them
 * into dialogs and focus.
 */
#include "VEKExportarNotasFiscais.h"
#include "core/ui/TamanhoJanela.h"
#include "core/ExigeModulo.h"
#include "core/Relogio.h"
#include "core/VEKUtils.h"
#include "exchange/VEKExportacaoNotas.h"
#include "exchange/VEKGeraXMLNotaFiscal.h"
#include "exchange/VEKdmGeraXMLNotaFiscal.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "platform/dataset/ModeloConjunto.h"
#include "platform/dialogs/Dialogos.h"
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vek;
using dataset::ConjuntoDados;

namespace {

// The hourglass for the length of a scope.
struct CursorEspera {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope keeps it balanced when an exception leaves the block.
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};

// The tick images: a check box drawn by the style, ticked or not.
QPixmap imagemSelecao(const QWidget *w, bool marcada)
{
    QPixmap p(16, 16);
    // A new QPixmap has undefined contents; without the fill, noise could show around the
    // indicator.
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    QStyleOptionButton op;
    op.rect = QRect(0, 0, 16, 16);
    op.state = QStyle::State_Enabled | (marcada ? QStyle::State_On : QStyle::State_Off);
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &op, &pintor, w);
    return p;
}

// SELECAO drawn as its tick instead of its text.
class DelegadoSelecao : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the cell in two passes: first the ordinary item without its text, which keeps the
    // selection and background of the row, then the check box on top.
    void paint(QPainter *pintor, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        QStyleOptionViewItem op(opcao);
        initStyleOption(&op, indice);
        // Left in place, the stored word would be painted under the box.
        op.text.clear();
        const QWidget *w = op.widget;
        // The option may carry no widget; the application style then stands in.
        QStyle *estilo = w ? w->style() : QApplication::style();
        estilo->drawControl(QStyle::CE_ItemViewItem, &op, pintor, w);
        // Reads the field's value through PapelValor rather than the display text. Only the word
        // "true", with outer blanks ignored, counts as ticked; an empty or different value draws
        // an empty box.
        const bool marcada = indice.data(dataset::ModeloConjunto::PapelValor).toString().trimmed() == QLatin1String("true");
        QStyleOptionButton caixa;
        // Centres a 16 pixel box in the cell: with left 100 and width 40 it starts at 100 + (40 -
        // 16) / 2 = 112.
        caixa.rect = QRect(op.rect.left() + (op.rect.width() - 16) / 2, op.rect.top() + (op.rect.height() - 16) / 2, 16, 16);
        caixa.state = QStyle::State_Enabled | (marcada ? QStyle::State_On : QStyle::State_Off);
        estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, pintor, w);
    }
};

// Centred text (every column but the two names).
class DelegadoCentro : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The inherited paint calls this hook, so no drawing code is needed. The alignment is set
    // after the base call, which fills the option from the model and would overwrite it.
    void initStyleOption(QStyleOptionViewItem *opcao, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        opcao->displayAlignment = Qt::AlignCenter;
    }
};

} // namespace

// The invoice module is needed from the start and is resolved here into a reference. The XML
// module stays a pointer that may be null, and pspbExportarClick resolves it when an export runs.
TfrmExportarNotasFiscais::TfrmExportarNotasFiscais(TdmNotaFiscal *notas, TdmGeraXMLNotaFiscal *gera, QWidget *parent)
    : TURXfrmAncestralVEK(parent), m_notas(exigeModulo(notas ? notas : dmNotaFiscal(), "dmNotaFiscal")), m_gera(gera)
{
    setObjectName(QStringLiteral("frmExportarNotasFiscais"));
    setWindowTitle(QStringLiteral("..: Exportar Notas Fiscais"));
    setProperty("HelpContext", 9);
    // A data set already bound to dsAncestral is left alone.
    if (!dsAncestral->conjunto())
        dsAncestral->defineConjunto(&m_notas.cdsNotaFiscalExportarXML);

    auto *layout = new QVBoxLayout(AreaCliente());
    auto *topo = new QHBoxLayout;

    auto *legenda = new QGroupBox(QStringLiteral("Legenda:. "), AreaCliente());
    legenda->setObjectName(QStringLiteral("grpLegenda"));
    auto *layLegenda = new QHBoxLayout(legenda);
    img1 = new QLabel(legenda);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setPixmap(imagemSelecao(this, true));
    lbl1 = new QLabel(QStringLiteral("Nota Selecionada"), legenda);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    img2 = new QLabel(legenda);
    img2->setObjectName(QStringLiteral("img2"));
    img2->setPixmap(imagemSelecao(this, false));
    lbl2 = new QLabel(QStringLiteral("Nota Desprezada"), legenda);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    layLegenda->addWidget(img1);
    layLegenda->addWidget(lbl1);
    layLegenda->addSpacing(16);
    layLegenda->addWidget(img2);
    layLegenda->addWidget(lbl2);
    layLegenda->addStretch();
    topo->addWidget(legenda);

    auto *filtro = new QGroupBox(QStringLiteral("Filtro:. "), AreaCliente());
    filtro->setObjectName(QStringLiteral("grpFiltro"));
    auto *layFiltro = new QHBoxLayout(filtro);
    chkTodas = new QCheckBox(QStringLiteral("Selecionar Todas"), filtro);
    chkTodas->setObjectName(QStringLiteral("chkTodas"));
    chkGrupo = new QCheckBox(QStringLiteral("Selecionar Grupo"), filtro);
    chkGrupo->setObjectName(QStringLiteral("chkGrupo"));
    medtInicio = new QLineEdit(filtro);
    medtInicio->setObjectName(QStringLiteral("medtInicio"));
    medtInicio->setToolTip(QStringLiteral("Número nota inicial"));
    medtFim = new QLineEdit(filtro);
    medtFim->setObjectName(QStringLiteral("medtFim"));
    medtFim->setToolTip(QStringLiteral("Número nota final"));
    for (QLineEdit *e : {medtInicio, medtFim}) {
        // Nine digits shown with dots; the number is read without them.
        e->setInputMask(QStringLiteral("000.000.000;_"));
        // The width is measured on a text one digit longer than the mask, plus 16 pixels, so the
        // full number fits beside the frame and cursor.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000.000.0000")) + 16);
    }
    pspbAdicionarGrupo = new QToolButton(filtro);
    pspbAdicionarGrupo->setObjectName(QStringLiteral("pspbAdicionarGrupo"));
    pspbAdicionarGrupo->setText(QStringLiteral("Selecionar"));
    pspbAdicionarGrupo->setToolTip(QStringLiteral("Selecionar grupo de notas para exportação"));
    layFiltro->addWidget(chkTodas);
    layFiltro->addWidget(chkGrupo);
    layFiltro->addWidget(medtInicio);
    auto *ate = new QLabel(QStringLiteral("a"), filtro);
    ate->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layFiltro->addWidget(ate);
    layFiltro->addWidget(medtFim);
    layFiltro->addWidget(pspbAdicionarGrupo);
    layFiltro->addStretch();
    topo->addWidget(filtro, 1);
    layout->addLayout(topo);

    dbgrdExportarNotas = new QTableView(AreaCliente());
    dbgrdExportarNotas->setObjectName(QStringLiteral("dbgrdExportarNotas"));
    dbgrdExportarNotas->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrdExportarNotas->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdExportarNotas->verticalHeader()->hide();
    // The order of these entries sets the column numbers used below and in
    // dbgrdExportarNotasCellClick: SELECAO must stay column 0, or the tick drawing and the click
    // test would address another field.
    new dataset::VinculoGrade(dbgrdExportarNotas, dsAncestral,
                              {{QStringLiteral("SELECAO"), QStringLiteral(" "), {}, false},
                               {QStringLiteral("NUMERO_NOTA"), QStringLiteral("NÚMERO"), {}, false},
                               {QStringLiteral("VERSAO"), QStringLiteral("VERSÃO"), {}, false},
                               {QStringLiteral("DESC_STATUS"), QStringLiteral("STATUS"), {}, false},
                               {QStringLiteral("TIPO_NOTA"), QStringLiteral("TIPO"), {}, false},
                               // Short titles: a title wider than its values took the
                               // names' room ("SA…", "FAZENDA …").
                               {QStringLiteral("NATUREZA_OPER"), QStringLiteral("NATUREZA"), {}, false},
                               {QStringLiteral("DESC_REMETENTE"), QStringLiteral("REMETENTE"), {}, false},
                               {QStringLiteral("CPF_CNPJ_REMET"), QStringLiteral("CPF/CNPJ"), {}, false},
                               {QStringLiteral("DESC_DESTINATARIO"), QStringLiteral("DESTINATÁRIO"), {}, false},
                               {QStringLiteral("CPF_CNPJ_DEST"), QStringLiteral("CPF/CNPJ"), {}, false}});
    // The view does not take ownership of a column delegate, so both kinds get the grid as parent
    // and are destroyed with it.
    dbgrdExportarNotas->setItemDelegateForColumn(0, new DelegadoSelecao(dbgrdExportarNotas));
    auto *centro = new DelegadoCentro(dbgrdExportarNotas);
    // Columns 6 and 8, the sender's and recipient's names, are left out and keep the default
    // alignment. Inserting a column means renumbering this list.
    for (int coluna : {1, 2, 3, 4, 5, 7, 9})
        dbgrdExportarNotas->setItemDelegateForColumn(coluna, centro);
    dbgrdExportarNotas->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(dbgrdExportarNotas, 1);

    auto *rodape = new QHBoxLayout;
    pspbExportar = new QToolButton(AreaCliente());
    pspbExportar->setObjectName(QStringLiteral("pspbExportar"));
    pspbExportar->setText(QStringLiteral("Exportar Notas"));
    btnAjuda = new QPushButton(QStringLiteral("Ajuda"), AreaCliente());
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    btnAjuda->setToolTip(QStringLiteral("Ajuda"));
    rodape->addWidget(pspbExportar);
    rodape->addStretch();
    rodape->addWidget(btnAjuda);
    layout->addLayout(rodape);

    // The index is captured by value because the signal's reference is only good during the call.
    // The data handlers run through Executa, while help is called directly.
    connect(dbgrdExportarNotas, &QTableView::clicked, this, [this](const QModelIndex &i) {
        Executa([this, i] { dbgrdExportarNotasCellClick(i.row(), i.column()); });
    });
    // Uses clicked and not toggled: setChecked emits no clicked signal, so the two boxes can
    // untick each other in their handlers without starting the other handler.
    connect(chkTodas, &QCheckBox::clicked, this, [this] { Executa([this] { chkTodasClick(); }); });
    connect(chkGrupo, &QCheckBox::clicked, this, [this] { Executa([this] { chkGrupoClick(); }); });
    connect(pspbAdicionarGrupo, &QToolButton::clicked, this, [this] { Executa([this] { pspbAdicionarGrupoClick(); }); });
    connect(pspbExportar, &QToolButton::clicked, this, [this] { Executa([this] { pspbExportarClick(); }); });
    connect(btnAjuda, &QPushButton::clicked, this, [] { SolicitaAjuda(); });
    vek::ui::ajustaNaTela(this, QSize(1240, 600));
}

TfrmExportarNotasFiscais::~TfrmExportarNotasFiscais() = default;

ConjuntoDados &TfrmExportarNotasFiscais::lista() const { return m_notas.cdsNotaFiscalExportarXML; }

void TfrmExportarNotasFiscais::FormCreate()
{
    QCoreApplication::processEvents();
    // The base window's creation opens the list (once).
    m_notas.PreparaNotasExportarXML();
    TURXfrmAncestralVEK::FormCreate();
}

void TfrmExportarNotasFiscais::FormShow()
{
    TURXfrmAncestralVEK::FormShow();
    // Invoices are only ticked here, not added or edited, so the base window's record buttons are
    // hidden once the base has done its own show work.
    for (QToolButton *b : {sBtnIncluir, sBtnlExcluirComMensagem, sBtnEditar, sBtnSalvar, sBtnCancelar})
        b->hide();
    btnAncestralAjuda->hide(); // this window has its own btnAjuda
    // The range starts at zero and locked; chkGrupoClick unlocks it when its box is ticked.
    zeraFaixa();
    medtInicio->setEnabled(false);
    medtFim->setEnabled(false);
    pspbAdicionarGrupo->setEnabled(false);
}

void TfrmExportarNotasFiscais::FormCloseQuery(bool &podeFechar)
{
    // The ticks are in memory only.
    ConjuntoDados &l = lista();
    // The order matters: an edit still open is dropped first, then the changes already held in
    // memory, and only then is the set closed. A list that is not active skips the last two steps.
    // After this, chkTodasClick and chkGrupoClick open the list again if they are used.
    if (l.emEdicao())
        l.cancela();
    if (l.ativo()) {
        l.cancelaAtualizacoes();
        l.fecha();
    }
    TURXfrmAncestralVEK::FormCloseQuery(podeFechar);
}

void TfrmExportarNotasFiscais::zeraFaixa()
{
    // Nine plain digits are enough, since the input mask puts in the dots and shows 000.000.000.
    medtInicio->setText(QStringLiteral("000000000"));
    medtFim->setText(QStringLiteral("000000000"));
}

// Toggles the tick of one invoice. The grid row serves as the record position, so a click on row 3
// moves the list to position 3.
void TfrmExportarNotasFiscais::dbgrdExportarNotasCellClick(int linha, int coluna)
{
    // Clicks outside the tick column only select the row. The row is checked against the current
    // count before it is used as a position.
    if (coluna != 0 || linha < 0 || linha >= lista().quantidade())
        return;
    // AlternaSelecao is given no row, so the list must stand on the clicked record first.
    lista().vaiPara(linha);
    TExportacaoNotasRN::AlternaSelecao(m_notas);
}

// Ticks or clears the whole list, following the new state of the box, and puts the range controls
// back to their locked state.
void TfrmExportarNotasFiscais::chkTodasClick()
{
    zeraFaixa();
    // The list may have been closed since it was first opened, and marking needs it active.
    if (!lista().ativo())
        m_notas.AbreNotasExportarXML();
    chkGrupo->setChecked(false);
    medtInicio->setEnabled(false);
    medtFim->setEnabled(false);
    pspbAdicionarGrupo->setEnabled(false);
    CursorEspera cursor;
    // The box has already changed when clicked arrives, so isChecked is the wanted state: false
    // clears all ticks.
    TExportacaoNotasRN::MarcaTodas(m_notas, chkTodas->isChecked());
}

// Ticking the box only unlocks the range fields and leaves the ticks in the list as they are;
// unticking it clears them all and locks the fields again.
void TfrmExportarNotasFiscais::chkGrupoClick()
{
    pnlBaseBotosAncestralVEK->setFocus();
    if (!lista().ativo())
        m_notas.AbreNotasExportarXML();
    if (chkGrupo->isChecked()) {
        chkTodas->setChecked(false);
        medtInicio->setEnabled(true);
        medtFim->setEnabled(true);
        pspbAdicionarGrupo->setEnabled(true);
    } else {
        zeraFaixa();
        TExportacaoNotasRN::MarcaTodas(m_notas, false);
        medtInicio->setEnabled(false);
        medtFim->setEnabled(false);
        pspbAdicionarGrupo->setEnabled(false);
        // An empty list has no first record to return to.
        if (!lista().vazio())
            lista().primeiro();
    }
    QCoreApplication::processEvents();
}

// Hands the two limits to SelecionaGrupo, then shows what it reports and puts the focus where it
// asks.
void TfrmExportarNotasFiscais::pspbAdicionarGrupoClick()
{
    // A tool button takes no focus on a click by default, so the focus is moved off the range
    // fields explicitly.
    pnlBaseBotosAncestralVEK->setFocus();
    TExportacaoNotasRN::VerificacaoGrupo v;
    {
        // The inner block ends before the messages, so the hourglass is gone when a dialog waits
        // for the user.
        CursorEspera cursor;
        v = TExportacaoNotasRN::SelecionaGrupo(m_notas, TExportacaoNotasRN::LeNumeroFaixa(medtInicio->text()),
                                               TExportacaoNotasRN::LeNumeroFaixa(medtFim->text()));
    }
    for (const QString &m : v.mensagens)
        dialogs::MessageDlg(m, dialogs::Tipo::Informacao, dialogs::Ok);
    // The rule class knows no widgets and names the field by its object name; a name that matches
    // neither field leaves the focus alone. This comes after the dialogs, which take the focus
    // while open.
    if (v.foco == medtInicio->objectName())
        medtInicio->setFocus();
    else if (v.foco == medtFim->objectName())
        medtFim->setFocus();
}

// Exports the ticked invoices and reports the outcome once the hourglass is gone, for the same
// reason as in pspbAdicionarGrupoClick.
void TfrmExportarNotasFiscais::pspbExportarClick()
{
    pnlBaseBotosAncestralVEK->setFocus();
    TExportacaoNotasRN::ResultadoExportacao r;
    {
        CursorEspera cursor;
        // A module passed to the constructor wins over the process's instance. The generator works
        // on this same module and lives only for this run.
        TdmGeraXMLNotaFiscal &gera = exigeModulo(m_gera ? m_gera : dmGeraXMLNotaFiscal(), "dmGeraXMLNotaFiscal");
        TGeraXMLNotaFiscal gerador(&gera);
        r = TExportacaoNotasRN::Exporta(m_notas, gera, gerador, RetornaDiretorioArquivamento(false, 1, hoje()));
    }
    // The empty result is tested first, so that a run with nothing ticked gets its own message. A
    // run that produced no file is a warning, and one file is enough for the plain information
    // dialog.
    if (r.vazio())
        dialogs::MessageDlg(TExportacaoNotasRN::MensagemNenhumSelecionado(), dialogs::Tipo::Aviso, dialogs::Ok);
    else if (r.arquivos.isEmpty())
        dialogs::MessageDlg(TExportacaoNotasRN::MensagemResultado(r), dialogs::Tipo::Aviso, dialogs::Ok);
    else
        dialogs::MessageDlg(TExportacaoNotasRN::MensagemResultado(r), dialogs::Tipo::Informacao, dialogs::Ok);
}
