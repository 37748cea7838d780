#pragma once
// Bindings of widgets to dataset fields (the data-aware controls of a
// register window). A binding is a child object of its widget, so it lives
// and dies with it, and Vinculo::de(widget) finds it again.
//
//   new VinculoEdicao(ui.dbedtNome, dsAncestral, "DESC_EMITENTE");
//   new VinculoComboConsulta(ui.dblkcbbTipo, dsAncestral, "COD_TIPO", &cdsTipos, "COD_TIPO", "DESC_TIPO");
//
// A control shows its field's value whenever the record or the field
// changes. What the user types is written to the field when the control
// loses the focus, when a choice is made (combos, check boxes), and when the
// dataset posts (ConjuntoDados::atualizaRegistro). Typing is refused unless
// the dataset is inserting or editing: editing starts through the window's
// actions, which own the transaction.
#include "FonteDados.h"
#include "Mascara.h"
#include "ModeloConjunto.h"
#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QWidget;

namespace vek::dataset {

// The "Tag" of a widget (a dynamic property); 0 when unset.
int tagDe(const QWidget *controle);
void defineTag(QWidget *controle, int tag);

// Character case of what is typed into a line edit.
enum class Caixa { Normal, Maiusculas, Minusculas };
void defineCaixa(QLineEdit *edicao, Caixa caixa);

// Background of the control of a required field.
inline const QColor kCorObrigatorio{0xFF, 0xFF, 0xE1};

class Vinculo : public QObject {
    Q_OBJECT
public:
    QWidget *controle() const { return m_controle; }
    FonteDados *fonte() const { return m_fonte; }
    const QString &nomeCampo() const { return m_nomeCampo; } // may list several: "A;B"
    // The (last) named field in the source's dataset; nullptr when none.
    Campo *campo() const;
    // The field this control edits: for a lookup field its (last) key field,
    // for a calculated field or a control without dataset none.
    Campo *campoEditado() const;
    virtual bool ehGrade() const { return false; }
    // A control that only shows a check mark: no required colour.
    virtual bool destacavel() const { return true; }

    void defineSomenteLeitura(bool somenteLeitura);
    bool somenteLeitura() const { return m_somenteLeitura; }
    // The required colour, or the control's normal background.
    void destaca(bool obrigatorio);

    // Shows the field's value again (discarding what was typed).
    void recarrega();

    static Vinculo *de(const QWidget *controle);

protected:
    Vinculo(QWidget *controle, FonteDados *fonte, const QString &campo);

    virtual void carrega() = 0;          // field -> control
    virtual void grava() {}              // control -> field; throws Erro on bad text
    virtual void aplicaSomenteLeitura(bool) {}
    // Controls with no read-only mode of their own swallow input instead.
    virtual bool bloqueiaEntrada() const { return false; }

    // The user changed the control: remembered, or undone when the dataset is
    // not being edited.
    void editou();
    // The user made a choice: written at once.
    void escolheu();
    // Writes what was typed, if anything; a bad text is reported and the
    // control keeps the focus.
    void gravaSeModificado();
    bool podeEditar() const;

    bool eventFilter(QObject *objeto, QEvent *evento) override;

    bool m_modificado = false;
    bool m_carregando = false;

private:
    void religa();
    void ligaConjunto();
    void dadosMudaram(const Campo *campo);

    QWidget *m_controle;
    QPointer<FonteDados> m_fonte;
    QString m_nomeCampo;
    bool m_somenteLeitura = false;
    QList<QMetaObject::Connection> m_ligacoes;
};

// Line edit (DBEdit); the field's edit mask, when it has one, becomes the
// edit's input mask; text fields limit the length to the field's size.
class VinculoEdicao : public Vinculo {
    Q_OBJECT
public:
    VinculoEdicao(QLineEdit *edicao, FonteDados *fonte, const QString &campo);

protected:
    void carrega() override;
    void grava() override;
    void aplicaSomenteLeitura(bool s) override;

private:
    QLineEdit *m_edicao;
    QString m_mascaraAplicada;
    Mascara m_mascara;
};

// Combo box with a fixed list of texts (DBComboBox); the value is the text.
class VinculoCombo : public Vinculo {
    Q_OBJECT
public:
    VinculoCombo(QComboBox *combo, FonteDados *fonte, const QString &campo, const QStringList &itens = {});

protected:
    void carrega() override;
    void grava() override;
    void aplicaSomenteLeitura(bool s) override;
    bool bloqueiaEntrada() const override { return somenteLeitura(); }

private:
    QComboBox *m_combo;
};

// Combo box listing the rows of another dataset (DBLookupComboBox): shows
// `campoLista`, stores `chaveLista` in the bound field. When the shown field
// is the key itself, a stored value missing from the list shows all the
// same (as the combo's placeholder).
class VinculoComboConsulta : public Vinculo {
    Q_OBJECT
public:
    VinculoComboConsulta(QComboBox *combo, FonteDados *fonte, const QString &campo, ConjuntoDados *lista,
                         const QString &chaveLista, const QString &campoLista);
    // Bound to a lookup field: the list, key and shown field come from it.
    VinculoComboConsulta(QComboBox *combo, FonteDados *fonte, const QString &campoConsulta);

    ConjuntoDados *lista() const { return m_lista; }

protected:
    void carrega() override;
    void grava() override;
    bool bloqueiaEntrada() const override { return somenteLeitura(); }

private:
    void monta(ConjuntoDados *lista, const QString &chaveLista, const QString &campoLista);

    QComboBox *m_combo;
    QPointer<ConjuntoDados> m_lista;
    QString m_chaveLista;
    bool m_mostraChave = false;
    ModeloConjunto *m_modelo = nullptr;
};

// Date edit (a data-aware date box): a null date shows blank.
class VinculoData : public Vinculo {
    Q_OBJECT
public:
    VinculoData(QDateEdit *edicao, FonteDados *fonte, const QString &campo);
    // Dates the user may pick; set them here, not on the QDateEdit, whose
    // minimum is the blank that stands for null.
    void defineIntervalo(const QDate &minimo, const QDate &maximo);

protected:
    void carrega() override;
    void grava() override;
    void aplicaSomenteLeitura(bool s) override;

private:
    QDateEdit *m_edicao;
    QDate m_nula;
};

// Memo (DBMemo): lines stored with CR LF; optionally a length limit.
class VinculoMemo : public Vinculo {
    Q_OBJECT
public:
    VinculoMemo(QPlainTextEdit *memo, FonteDados *fonte, const QString &campo, int maximoCaracteres = 0);

protected:
    void carrega() override;
    void grava() override;
    void aplicaSomenteLeitura(bool s) override;

private:
    QPlainTextEdit *m_memo;
    int m_maximo;
};

// Check box (DBCheckBox): stores one of two values.
class VinculoCaixaMarcacao : public Vinculo {
    Q_OBJECT
public:
    VinculoCaixaMarcacao(QCheckBox *caixa, FonteDados *fonte, const QString &campo,
                         const db::Valor &marcado = db::Valor(true), const db::Valor &desmarcado = db::Valor(false));
    bool destacavel() const override { return false; }

protected:
    void carrega() override;
    void grava() override;
    bool bloqueiaEntrada() const override { return somenteLeitura(); }

private:
    QCheckBox *m_caixa;
    db::Valor m_marcado, m_desmarcado;
};

// Grid (DBGrid): always read-only; the selected row follows the dataset's
// current row and choosing a row moves the dataset there.
//
// The grid sizes itself as a user should see it: every column at least as
// wide as its whole title and, up to a cap, its contents; the main text
// column (defineColunaPrincipal, else the text field of the largest size,
// the last one on a tie) takes whatever width is left, so no mostly empty
// column stretches; where the grid is too narrow, the main column and then
// the others give up contents (an ellipsis) before any title is clipped, and
// only then does the grid scroll. Rows are one line high, never wrapped. The
// grid asks for room for its titles and a few rows. Widths follow the rows
// and the grid's size.
class VinculoGrade : public Vinculo {
    Q_OBJECT
public:
    VinculoGrade(QTableView *grade, FonteDados *fonte, const QList<ColunaGrade> &colunas = {});
    bool ehGrade() const override { return true; }
    bool destacavel() const override { return false; }
    ModeloConjunto *modelo() const { return m_modelo; }
    // A click on a column title orders the dataset by that column's field.
    void ordenaAoClicarTitulo(bool ordena);
    // The column that takes the spare width (-1 without columns).
    int colunaPrincipal() const;
    void defineColunaPrincipal(const QString &campo);
    // Sizes the columns now (done by itself when rows or the size change).
    void ajustaColunas();

protected:
    void carrega() override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void montaModelo();
    void agendaAjuste();

    QTableView *m_grade;
    QList<ColunaGrade> m_colunas;
    ModeloConjunto *m_modelo = nullptr;
    bool m_sincronizando = false;
    bool m_ordenaTitulo = false;
    bool m_ajusteAgendado = false;
    QString m_principal;
};

} // namespace vek::dataset
