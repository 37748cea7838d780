#pragma once
// The field-help window: the title and text of one help number (TB_SEMBRIO),
// or a line saying that there is no help for it. F1 and the help buttons of
// the register windows open it through ExibeAjudaCampo.
#include <QDialog>

class QLabel;
class QPushButton;
class TdmSembrio;

class TfrmSembrio : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSembrio(TdmSembrio &dm, QWidget *parent = nullptr);

    QLabel *imgAjuda;
    QLabel *lblTitulo;
    QLabel *lblMensagem;
    QPushButton *btnFechar;

    // The number shown; set before the window is shown.
    void DefineCampoAjuda(int idAjuda) { m_idAjuda = idAjuda; }
    int CampoAjuda() const { return m_idAjuda; }

    // The program's manual (menu "Manual de Ajuda") rather than a field's
    // help: its caption, and kSemManual when the base has no text for it.
    void DefineManual();

    // On show: the first row of the number, its title upper-cased and its
    // text unchanged; without a row, the text kSemAjuda (kSemManual).
    virtual void FormShow();

    static const QString kSemAjuda;
    static const QString kSemManual;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    TdmSembrio &m_dm;
    int m_idAjuda = 0;
    bool m_manual = false;
};

// The help of (window name, control name): the map's number in the help
// window, shown modally over the active window.
void ExibeAjudaCampo(const QString &janela, const QString &controle);
// Makes ExibeAjudaCampo the help viewer of every register window (start-up).
void InstalaAjudaCampos();
