/*
 * Ties Qt widgets to dataset fields. Each binding is a child of its widget. Notices from the
 * source lead to recarrega, which runs the subclass's carrega under m_carregando; user input leads
 * to editou, which sets m_modificado if the field may be edited. grava then writes on focus out,
 * at once for a choice, or when the dataset emits gravandoControles. Subclass constructors load at
 * their end, since the base constructor cannot reach their carrega. The grid binding keeps row
 * selection and dataset position together and sizes the columns.
 */
#include "Vinculos.h"
#include "platform/dialogs/Dialogos.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QValidator>

namespace vek::dataset {

// ---------------------------------------------------------------- helpers

int tagDe(const QWidget *controle) { return controle ? controle->property("Tag").toInt() : 0; }

// Kept as a dynamic property, so a control that was not given a tag reads back as 0 in tagDe.
void defineTag(QWidget *controle, int tag) { controle->setProperty("Tag", tag); }

namespace {

// Changes case by rewriting the text in place as it is validated, and accepts whatever results.
// Any value but Maiusculas gives lower case, so defineCaixa builds none for Normal.
class ValidadorCaixa : public QValidator {
public:
    ValidadorCaixa(Caixa caixa, QObject *pai) : QValidator(pai), m_caixa(caixa) {}
    State validate(QString &texto, int &) const override
    {
        texto = m_caixa == Caixa::Maiusculas ? texto.toUpper() : texto.toLower();
        return Acceptable;
    }

private:
    Caixa m_caixa;
};

// Removes only spaces, and only at the end: leading blanks, tabs and line breaks stay, unlike with
// trimmed().
QString semBrancosFinais(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

} // namespace

void defineCaixa(QLineEdit *edicao, Caixa caixa)
{
    // Only a validator of this class is deleted; one set by other code is replaced but left to its
    // owner. The cast is needed because validator() returns a const pointer.
    if (auto *antigo = dynamic_cast<const ValidadorCaixa *>(edicao->validator()))
        const_cast<ValidadorCaixa *>(antigo)->deleteLater();
    edicao->setValidator(caixa == Caixa::Normal ? nullptr : new ValidadorCaixa(caixa, edicao));
}

// ---------------------------------------------------------------- Vinculo

Vinculo::Vinculo(QWidget *controle, FonteDados *fonte, const QString &campo)
    : QObject(controle), m_controle(controle), m_fonte(fonte), m_nomeCampo(campo)
{
    controle->installEventFilter(this);
    if (fonte) {
        connect(fonte, &FonteDados::conjuntoTrocado, this, &Vinculo::religa);
        connect(fonte, &FonteDados::dadosMudaram, this, &Vinculo::dadosMudaram);
    }
    // Only the links are made here. Loading waits for the subclass constructor, when its widget
    // pointer and carrega are in place.
    ligaConjunto();
}

// Looks only at direct children, so a bound control nested inside a panel is not taken for the
// panel's own. Gives nullptr for a null or unbound control.
Vinculo *Vinculo::de(const QWidget *controle)
{
    return controle ? controle->findChild<Vinculo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

Campo *Vinculo::campo() const
{
    if (!m_fonte || !m_fonte->conjunto())
        return nullptr;
    // Of several names the last one counts: "EMPRESA; CLIENTE" gives CLIENTE. The lookup is done
    // at each call, so no field pointer outlives a change of dataset.
    const QStringList nomes = m_nomeCampo.split(u';', Qt::SkipEmptyParts);
    return nomes.isEmpty() ? nullptr : m_fonte->conjunto()->procuraCampo(nomes.last().trimmed());
}

// Asks the shown field which field an edit is meant for. The two can differ, so notices and focus
// requests are matched against both.
Campo *Vinculo::campoEditado() const
{
    Campo *c = campo();
    return c ? c->campoEditado() : nullptr;
}

void Vinculo::religa()
{
    ligaConjunto();
    recarrega();
}

// Cuts the links to the former dataset before making new ones; otherwise that dataset could still
// make this control write.
void Vinculo::ligaConjunto()
{
    for (const auto &l : m_ligacoes)
        disconnect(l);
    m_ligacoes.clear();
    ConjuntoDados *c = m_fonte ? m_fonte->conjunto() : nullptr;
    if (c) {
        // The dataset collects pending edits through this signal. A failure is registered with it
        // instead of shown in a dialog or thrown through the signal, and m_modificado stays set so
        // that the edit is still pending.
        m_ligacoes << connect(c, &ConjuntoDados::gravandoControles, this, [this] {
            if (!m_modificado)
                return;
            try {
                grava();
                m_modificado = false;
            } catch (const std::exception &e) {
                if (ConjuntoDados *c = m_fonte ? m_fonte->conjunto() : nullptr) {
                    const auto *erro = dynamic_cast<const Erro *>(&e);
                    c->registraFalhaControle(erro ? erro->mensagem() : QString::fromUtf8(e.what()));
                }
                m_controle->setFocus();
            }
        });
        // The request reaches every control bound to the dataset, and only those showing or
        // editing the field respond.
        m_ligacoes << connect(c, &ConjuntoDados::focoSolicitado, this, [this](const Campo *campo) {
            if (campo && (campo == this->campo() || campo == campoEditado()))
                m_controle->setFocus();
        });
    }
}

void Vinculo::dadosMudaram(const Campo *c)
{
    // A null field means that all the data may have changed. A named field reloads only the
    // controls that show or edit it.
    if (c == nullptr || c == campo() || c == campoEditado())
        recarrega();
}

// Loads the control from its field and drops any edit not yet written. m_carregando makes editou
// ignore the signals that widgets emit when set from code; it is reset on an exception too, or
// later typing would go unnoticed.
void Vinculo::recarrega()
{
    m_carregando = true;
    try {
        carrega();
    } catch (...) {
        m_carregando = false;
        throw;
    }
    m_carregando = false;
    m_modificado = false;
}

// Needs an existing field, neither binding nor field read-only, and a dataset in edit or insert
// state.
bool Vinculo::podeEditar() const
{
    const Campo *c = campoEditado();
    const ConjuntoDados *cj = m_fonte ? m_fonte->conjunto() : nullptr;
    return c && cj && !m_somenteLeitura && !c->somenteLeitura
           && (cj->estado() == Estado::Edicao || cj->estado() == Estado::Insercao);
}

void Vinculo::editou()
{
    if (m_carregando)
        return;
    // An edit that is not allowed is undone by loading the stored value again, which covers
    // widgets that have no read-only mode of their own.
    if (!podeEditar()) {
        recarrega();
        return;
    }
    m_modificado = true;
}

// A pick from a list or a click is complete in itself, so it is written without waiting for focus
// out. If editou refused it, m_modificado is false and nothing is written.
void Vinculo::escolheu()
{
    editou();
    gravaSeModificado();
}

void Vinculo::gravaSeModificado()
{
    if (!m_modificado)
        return;
    // On failure the typed text stays in the control and m_modificado stays set, so the write is
    // tried again at the next focus out or when the dataset collects edits.
    try {
        grava();
        m_modificado = false;
    } catch (const std::exception &e) {
        const auto *erro = dynamic_cast<const Erro *>(&e);
        m_controle->setFocus();
        dialogs::MessageDlg(erro ? erro->mensagem() : QString::fromUtf8(e.what()), dialogs::Tipo::Erro, dialogs::Ok);
    }
}

void Vinculo::defineSomenteLeitura(bool s)
{
    // The binding's own lock, checked in podeEditar together with the field's; either one is
    // enough to block edits.
    m_somenteLeitura = s;
    aplicaSomenteLeitura(s);
}

void Vinculo::destaca(bool obrigatorio)
{
    if (!obrigatorio) {
        // A default palette drops the colours set below, and the control goes back to the
        // inherited ones.
        m_controle->setPalette(QPalette());
        return;
    }
    QPalette p = m_controle->palette();
    // Both roles are set because widgets differ in which one paints their background: line edits
    // use Base, while combo boxes may use Button.
    p.setColor(QPalette::Base, kCorObrigatorio);
    p.setColor(QPalette::Button, kCorObrigatorio);
    m_controle->setPalette(p);
}

// Returning true swallows the event before the control sees it. Focus out writes the pending edit
// and is then passed on, so the control still handles it.
bool Vinculo::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto != m_controle)
        return false;
    switch (evento->type()) {
    case QEvent::FocusOut:
        gravaSeModificado();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return bloqueiaEntrada();
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // Tab and Backtab get through even when input is blocked, so the keyboard can still leave
        // the control.
        return bloqueiaEntrada() && tecla != Qt::Key_Tab && tecla != Qt::Key_Backtab;
    }
    default: break;
    }
    return false;
}

// ---------------------------------------------------------------- line edit

VinculoEdicao::VinculoEdicao(QLineEdit *edicao, FonteDados *fonte, const QString &campo)
    : Vinculo(edicao, fonte, campo), m_edicao(edicao)
{
    // textEdited fires for typing but not for setText, so loading does not count as an edit.
    connect(edicao, &QLineEdit::textEdited, this, [this] { editou(); });
    recarrega();
}

void VinculoEdicao::carrega()
{
    const Campo *c = campo();
    const QString mascara = c ? c->mascara : QString();
    // The mask is set again only when it differs, for instance after a change of dataset, and
    // before the text, which the line edit fits to the mask in force.
    if (mascara != m_mascaraAplicada) {
        m_mascaraAplicada = mascara;
        m_mascara = Mascara(mascara);
        m_edicao->setInputMask(m_mascara.mascaraQt());
    }
    // With a mask Qt takes the length from the mask. Lookup fields are left out because their text
    // is not what gets stored here.
    if (c && c->ehTexto() && m_mascara.vazia() && c->tamanho() > 0 && c->natureza() != Natureza::Consulta)
        m_edicao->setMaxLength(c->tamanho());
    QString texto = c ? c->comoTexto() : QString();
    // CHAR values come padded to the column's width; the padding would show and get in the way of
    // typing at the end.
    if (c && c->tipo() == db::Tipo::Char)
        texto = semBrancosFinais(texto);
    m_edicao->setText(texto);
}

void VinculoEdicao::grava()
{
    Campo *c = campo();
    if (!c)
        return;
    // displayText keeps the blanks, so each character lines up with its entry in the mask's
    // literals; text() leaves them out and would shift the rest.
    c->defineTexto(m_mascara.vazia() ? m_edicao->text() : m_mascara.valorDoTexto(m_edicao->displayText()));
}

void VinculoEdicao::aplicaSomenteLeitura(bool s) { m_edicao->setReadOnly(s); }

// ---------------------------------------------------------------- combo box

VinculoCombo::VinculoCombo(QComboBox *combo, FonteDados *fonte, const QString &campo, const QStringList &itens)
    : Vinculo(combo, fonte, campo), m_combo(combo)
{
    // An empty list leaves the items already in the combo as they are.
    if (!itens.isEmpty()) {
        combo->clear();
        combo->addItems(itens);
    }
    // activated fires only for a choice by the user, so setCurrentIndex in carrega does not come
    // back as an edit.
    connect(combo, &QComboBox::activated, this, [this] { escolheu(); });
    if (combo->isEditable())
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { editou(); });
    recarrega();
}

void VinculoCombo::carrega()
{
    const Campo *c = campo();
    const QString texto = c ? semBrancosFinais(c->comoTexto()) : QString();
    if (m_combo->isEditable())
        m_combo->setCurrentText(texto);
    else
        m_combo->setCurrentIndex(m_combo->findText(texto));
}

void VinculoCombo::grava()
{
    if (Campo *c = campo())
        c->defineTexto(m_combo->isEditable() ? m_combo->currentText() : m_combo->currentIndex() < 0 ? QString()
                                                                                                   : m_combo->currentText());
}

void VinculoCombo::aplicaSomenteLeitura(bool s)
{
    // A combo without a line edit has nothing to lock here; a choice made in it is undone by
    // editou, as podeEditar is false.
    if (m_combo->isEditable())
        m_combo->lineEdit()->setReadOnly(s);
}

// ---------------------------------------------------------------- lookup combo

VinculoComboConsulta::VinculoComboConsulta(QComboBox *combo, FonteDados *fonte, const QString &campo,
                                           ConjuntoDados *lista, const QString &chaveLista,
                                           const QString &campoLista)
    : Vinculo(combo, fonte, campo), m_combo(combo)
{
    monta(lista, chaveLista, campoLista);
}

VinculoComboConsulta::VinculoComboConsulta(QComboBox *combo, FonteDados *fonte, const QString &campoConsulta)
    : Vinculo(combo, fonte, campoConsulta), m_combo(combo)
{
    const Campo *c = fonte && fonte->conjunto() ? fonte->conjunto()->procuraCampo(campoConsulta) : nullptr;
    if (!c || c->natureza() != Natureza::Consulta)
        throw Erro(QStringLiteral("\"%1\" não é um campo de consulta.").arg(campoConsulta));
    // With a compound key the last part is the one chosen here: "EMPRESA;CODIGO" gives CODIGO. An
    // empty list gives value(-1), an empty name.
    const QStringList chaves = c->consulta().chavesLista.split(u';', Qt::SkipEmptyParts);
    monta(c->consulta().lista, chaves.value(chaves.size() - 1), c->consulta().campoResultado);
}

void VinculoComboConsulta::monta(ConjuntoDados *lista, const QString &chaveLista, const QString &campoLista)
{
    m_lista = lista;
    m_chaveLista = chaveLista;
    m_mostraChave = campoLista.compare(chaveLista, Qt::CaseInsensitive) == 0;
    // Column 0 is what the box shows and column 1 holds the key. Model rows equal the list's rows,
    // so the combo's index can be used directly in valorEm.
    m_modelo = new ModeloConjunto(lista, {ColunaGrade{campoLista, {}, {}, false}, ColunaGrade{chaveLista, {}, {}, false}},
                                  this);
    m_combo->setModel(m_modelo);
    m_combo->setModelColumn(0);
    // The list changing (filtered, reopened) must not lose the shown choice.
    auto recarregaLista = [this] { recarrega(); };
    // Connected after setModel, so the combo has already dealt with the change when the choice is
    // loaded again.
    connect(m_modelo, &QAbstractItemModel::modelReset, this, recarregaLista);
    connect(m_modelo, &QAbstractItemModel::rowsInserted, this, recarregaLista);
    connect(m_modelo, &QAbstractItemModel::rowsRemoved, this, recarregaLista);
    connect(m_combo, &QComboBox::activated, this, [this] { escolheu(); });
    recarrega();
}

// Finds the row by key, not by shown text: with list keys 3, 7, 9 and a stored 7, row 1 is picked.
// A null key matches no row, not even one whose key is null.
void VinculoComboConsulta::carrega()
{
    const Campo *c = campoEditado();
    int linha = -1;
    if (c && m_lista) {
        const db::Valor chave = c->valor();
        if (!chave.ehNulo()) {
            if (const Campo *k = m_lista->procuraCampo(m_chaveLista)) {
                for (int i = 0; i < m_lista->quantidade(); ++i) {
                    // The stored key is brought to the type and scale of the list's key first, so
                    // that equal keys of different column types compare equal.
                    if (comparaValores(m_lista->valorEm(i, *k), converte(chave, k->tipo(), k->escala())) == 0) {
                        linha = i;
                        break;
                    }
                }
            }
        }
    }
    m_combo->setCurrentIndex(linha);
    // A list that shows its key: a stored value the list at hand does not
    // hold (narrowed for choosing, or no longer offered) still shows as
    // stored instead of an empty box.
    if (m_mostraChave)
        m_combo->setPlaceholderText(linha < 0 && c && !c->valor().ehNulo() ? semBrancosFinais(c->comoTexto())
                                                                         : QString());
}

void VinculoComboConsulta::grava()
{
    Campo *c = campoEditado();
    if (!c || !m_lista)
        return;
    const int linha = m_combo->currentIndex();
    const Campo *k = m_lista->procuraCampo(m_chaveLista);
    // No chosen row, or a list without the key field, stores null.
    c->defineValor(linha < 0 || !k ? db::Valor() : m_lista->valorEm(linha, *k));
}

// ---------------------------------------------------------------- date edit

VinculoData::VinculoData(QDateEdit *edicao, FonteDados *fonte, const QString &campo)
    : Vinculo(edicao, fonte, campo), m_edicao(edicao)
{
    edicao->setCalendarPopup(true);
    edicao->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Qt shows this text in place of the minimum date, which stands for null here. It is a blank
    // because an empty text turns the feature off.
    edicao->setSpecialValueText(QStringLiteral(" "));
    defineIntervalo(QDate(1900, 1, 1), QDate(9999, 12, 31));
    connect(edicao, &QDateEdit::dateChanged, this, [this] { editou(); });
    recarrega();
}

// QDateEdit has no empty state, so the day before the minimum stands for null: with 01/01/1900
// that is 31/12/1899. Changing the range may move the date and emit dateChanged, hence
// m_carregando. The reload at the end drops an edit not yet written.
void VinculoData::defineIntervalo(const QDate &minimo, const QDate &maximo)
{
    m_carregando = true;
    m_nula = minimo.addDays(-1);
    m_edicao->setDateRange(m_nula, maximo);
    m_carregando = false;
    recarrega();
}

void VinculoData::carrega()
{
    const Campo *c = campo();
    const db::Valor v = c ? c->valor() : db::Valor();
    m_edicao->setDate(v.ehNulo() ? m_nula : v.data());
}

void VinculoData::grava()
{
    Campo *c = campo();
    if (!c)
        return;
    const QDate d = m_edicao->date();
    c->defineValor(d == m_nula ? db::Valor() : db::Valor(d));
}

void VinculoData::aplicaSomenteLeitura(bool s) { m_edicao->setReadOnly(s); }

// ---------------------------------------------------------------- memo

VinculoMemo::VinculoMemo(QPlainTextEdit *memo, FonteDados *fonte, const QString &campo, int maximoCaracteres)
    : Vinculo(memo, fonte, campo), m_memo(memo), m_maximo(maximoCaracteres)
{
    // textChanged also fires when the text is set from code, so both loading and the cut below are
    // screened by m_carregando.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (m_carregando)
            return;
        // A maximum of 0 or less means no limit. setPlainText puts the cursor at the start, so it
        // is moved back to the end for typing to go on.
        if (m_maximo > 0 && m_memo->toPlainText().size() > m_maximo) {
            const QString cortado = m_memo->toPlainText().left(m_maximo);
            m_carregando = true;
            m_memo->setPlainText(cortado);
            m_memo->moveCursor(QTextCursor::End);
            m_carregando = false;
        }
        editou();
    });
    recarrega();
}

void VinculoMemo::carrega()
{
    const Campo *c = campo();
    QString t = c ? c->comoTexto() : QString();
    // The editor works with LF alone, and grava puts CR LF back: "a", CR LF, "b" is edited as "a",
    // LF, "b" and stored as before.
    t.remove(u'\r');
    m_memo->setPlainText(t);
}

void VinculoMemo::grava()
{
    if (Campo *c = campo()) {
        QString t = m_memo->toPlainText();
        t.replace(u'\n', QStringLiteral("\r\n"));
        c->defineTexto(t);
    }
}

void VinculoMemo::aplicaSomenteLeitura(bool s) { m_memo->setReadOnly(s); }

// ---------------------------------------------------------------- check box

VinculoCaixaMarcacao::VinculoCaixaMarcacao(QCheckBox *caixa, FonteDados *fonte, const QString &campo,
                                           const db::Valor &marcado, const db::Valor &desmarcado)
    : Vinculo(caixa, fonte, campo), m_caixa(caixa), m_marcado(marcado), m_desmarcado(desmarcado)
{
    // clicked comes from the user, while setChecked in carrega does not emit it.
    connect(caixa, &QCheckBox::clicked, this, [this] { escolheu(); });
    recarrega();
}

void VinculoCaixaMarcacao::carrega()
{
    const Campo *c = campo();
    const db::Valor v = c ? c->valor() : db::Valor();
    // The checked value is converted to the field's type before comparing. Null, or any value
    // other than the checked one, shows as unchecked.
    m_caixa->setChecked(c && !v.ehNulo() && comparaValores(v, converte(m_marcado, c->tipo(), c->escala())) == 0);
}

void VinculoCaixaMarcacao::grava()
{
    if (Campo *c = campo())
        c->defineValor(m_caixa->isChecked() ? m_marcado : m_desmarcado);
}

// ---------------------------------------------------------------- grid

VinculoGrade::VinculoGrade(QTableView *grade, FonteDados *fonte, const QList<ColunaGrade> &colunas)
    : Vinculo(grade, fonte, QString()), m_grade(grade), m_colunas(colunas)
{
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per row: a long text ends in an ellipsis instead of wrapping.
    grade->setWordWrap(false);
    grade->setTextElideMode(Qt::ElideRight);
    grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grade->verticalHeader()->setDefaultSectionSize(grade->fontMetrics().height() + 8);
    // The main column takes the spare width, not the last one.
    grade->horizontalHeader()->setStretchLastSection(false);
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The resizes that matter for column widths arrive at the viewport, not at the table view
    // itself.
    grade->viewport()->installEventFilter(this);
    if (fonte)
        connect(fonte, &FonteDados::conjuntoTrocado, this, &VinculoGrade::montaModelo);
    // Sorts by the clicked column's field if that is switched on; a column whose field is missing
    // does nothing.
    connect(grade->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        if (!m_ordenaTitulo || !m_modelo || !m_modelo->conjunto())
            return;
        if (const Campo *c = m_modelo->campoDaColuna(secao)) {
            try {
                m_modelo->conjunto()->defineOrdem({c->nome()});
            } catch (const std::exception &e) {
                dialogs::MessageDlg(QString::fromUtf8(e.what()), dialogs::Tipo::Erro, dialogs::Ok);
            }
        }
    });
    montaModelo();
    recarrega();
}

void VinculoGrade::ordenaAoClicarTitulo(bool ordena) { m_ordenaTitulo = ordena; }

// Replaces the model when the source has another dataset. The view gets the new model before the
// old one is deleted, and the selection is linked again because setModel creates a new selection
// model.
void VinculoGrade::montaModelo()
{
    ConjuntoDados *c = fonte() ? fonte()->conjunto() : nullptr;
    if (m_modelo && m_modelo->conjunto() == c)
        return;
    auto *novo = new ModeloConjunto(c, m_colunas, this);
    m_grade->setModel(novo);
    delete m_modelo;
    m_modelo = novo;
    connect(m_grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                ConjuntoDados *c = m_modelo ? m_modelo->conjunto() : nullptr;
                // Only a move by the user in browse state moves the dataset. m_sincronizando marks
                // selections made by carrega, which would otherwise be sent back to the dataset.
                if (m_sincronizando || !c || !atual.isValid() || c->estado() != Estado::Navegacao)
                    return;
                try {
                    c->vaiPara(atual.row());
                } catch (const std::exception &e) {
                    dialogs::MessageDlg(QString::fromUtf8(e.what()), dialogs::Tipo::Erro, dialogs::Ok);
                }
            });
    // A reset clears the view's selection, so the dataset's current row is selected again.
    connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] {
        recarrega();
        agendaAjuste();
    });
    connect(m_modelo, &QAbstractItemModel::rowsInserted, this, &VinculoGrade::agendaAjuste);
    connect(m_modelo, &QAbstractItemModel::rowsRemoved, this, &VinculoGrade::agendaAjuste);
    connect(m_modelo, &QAbstractItemModel::dataChanged, this, &VinculoGrade::agendaAjuste);
    ajustaColunas();
}

void VinculoGrade::agendaAjuste()
{
    // Many row signals in a row lead to one measuring, run when control is back in the event loop.
    if (m_ajusteAgendado)
        return;
    m_ajusteAgendado = true;
    QTimer::singleShot(0, this, [this] {
        m_ajusteAgendado = false;
        ajustaColunas();
    });
}

bool VinculoGrade::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_grade->viewport() && evento->type() == QEvent::Resize)
        agendaAjuste();
    return Vinculo::eventFilter(objeto, evento);
}

void VinculoGrade::defineColunaPrincipal(const QString &campo)
{
    m_principal = campo;
    agendaAjuste();
}

// Picks the column that takes the spare width: the named one if shown, else the text or lookup
// column with the largest size, else the last. On a tie the later column wins: sizes 30, 60, 60
// give column 2. Without columns the result is -1.
int VinculoGrade::colunaPrincipal() const
{
    if (!m_modelo)
        return -1;
    if (!m_principal.isEmpty())
        if (const int i = m_modelo->colunaDoCampo(m_principal); i >= 0)
            return i;
    int principal = -1, maior = -1;
    for (int i = 0; i < m_modelo->columnCount(); ++i) {
        const Campo *c = m_modelo->campoDaColuna(i);
        if (!c)
            continue;
        const bool texto = c->tipo() == db::Tipo::VarChar || c->tipo() == db::Tipo::Char
                           || c->tipo() == db::Tipo::BlobTexto || c->natureza() == Natureza::Consulta;
        if (texto && c->tamanho() >= maior) {
            maior = c->tamanho();
            principal = i;
        }
    }
    return principal >= 0 ? principal : m_modelo->columnCount() - 1;
}

void VinculoGrade::ajustaColunas()
{
    if (!m_modelo)
        return;
    QHeaderView *titulos = m_grade->horizontalHeader();
    const int colunas = m_modelo->columnCount();
    if (colunas == 0)
        return;
    // Contents are measured over the first rows (enough to size by) and a
    // column other than the main one never grows past about 40 characters.
    constexpr int kLinhasMedidas = 500;
    const QFontMetrics fm(m_grade->font());
    const int limite = fm.averageCharWidth() * 40;
    const int margem = 2 * (m_grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grade) + 1) + 8;
    const int linhas = std::min(m_modelo->rowCount(), kLinhasMedidas);
    const int principal = colunaPrincipal();
    QList<int> larguras, titulosHint;
    int total = 0;
    for (int i = 0; i < colunas; ++i) {
        QFont fonte = m_grade->font();
        if (const QVariant f = m_modelo->headerData(i, Qt::Horizontal, Qt::FontRole); f.canConvert<QFont>())
            fonte = f.value<QFont>();
        int conteudo = 0;
        for (int r = 0; r < linhas; ++r) {
            const QModelIndex ind = m_modelo->index(r, i);
            QFont fc = m_grade->font();
            if (const QVariant f = m_modelo->data(ind, Qt::FontRole); f.canConvert<QFont>())
                fc = f.value<QFont>();
            conteudo = std::max(conteudo, QFontMetrics(fc).horizontalAdvance(m_modelo->data(ind).toString()) + margem);
        }
        const int titulo = titulos->sectionSizeHint(i);
        // The title is the lower bound, even above the limit: title 60, contents 500 and limit 280
        // give 280, while a title of 300 gives 300.
        const int largura = std::max(titulo, std::min(conteudo, limite));
        larguras << largura;
        titulosHint << titulo;
        total += largura;
    }
    // What the grid asks for: every other column whole, the main one its title.
    int pedida = total;
    // Widths 80, 280, 100 with a main title of 60 add up to 460, but ask for 240.
    if (principal >= 0)
        pedida += titulosHint[principal] - larguras[principal];
    const int disponivel = m_grade->viewport()->width();
    if (principal >= 0 && total <= disponivel) {
        larguras[principal] += disponivel - total;
    } else if (principal >= 0) {
        // Too narrow: contents give way before titles, the main column's
        // first, then the others' in turn; what the titles alone need more
        // than the grid has, it scrolls.
        int excesso = total - disponivel;
        // Widths never drop below their titles. Take widths 80, 280, 100, titles 50, 60, 70 and
        // 200 available: the excess is 260. The main column gives 220, the last 30 and the first
        // 10, leaving 70, 60, 70.
        auto cede = [&](int i) {
            const int corte = std::min(excesso, larguras[i] - titulosHint[i]);
            larguras[i] -= corte;
            excesso -= corte;
        };
        cede(principal);
        for (int i = colunas - 1; i >= 0 && excesso > 0; --i)
            if (i != principal)
                cede(i);
    }
    for (int i = 0; i < colunas; ++i)
        titulos->resizeSection(i, larguras[i]);

    // Room for every column but the main one whole, the main one's title and
    // a few rows, so a window laid out around the grid does not squeeze it
    // (very wide grids still scroll).
    const int moldura = 2 * m_grade->frameWidth();
    const int barra = m_grade->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grade);
    const int largura = std::min(pedida + m_grade->verticalHeader()->sizeHint().width() + moldura + barra, 1000);
    const int altura = titulos->sizeHint().height() + 6 * m_grade->verticalHeader()->defaultSectionSize() + moldura + barra;
    // Set only when it changes, so that repeated adjustments do not trigger a new layout each
    // time.
    if (m_grade->minimumWidth() != largura || m_grade->minimumHeight() != altura)
        m_grade->setMinimumSize(largura, altura);
}

// Selects the row of the dataset's position. clearSelection keeps the current index, so
// hasSelection is checked too; otherwise going back to that same row would leave it unselected.
void VinculoGrade::carrega()
{
    ConjuntoDados *c = m_modelo ? m_modelo->conjunto() : nullptr;
    if (!c || !m_grade->selectionModel())
        return;
    m_sincronizando = true;
    const int p = c->posicao();
    if (p < 0)
        m_grade->selectionModel()->clearSelection();
    else if (m_grade->selectionModel()->currentIndex().row() != p || !m_grade->selectionModel()->hasSelection())
        m_grade->selectRow(p);
    m_sincronizando = false;
}

} // namespace vek::dataset
