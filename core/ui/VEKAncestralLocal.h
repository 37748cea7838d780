#pragma once
// TURXfrmAncestralVEK: the program's base register window. Adds to the
// framework window the record toolbar, the navigation buttons, the search
// panel (the fields whose Tag is 1, searched by prefix as the user types), a
// 100 ms timer that keeps the search and help controls enabled, field help
// on F1, and one transaction of the main data module per edit: insert and
// edit start it, save commits it (before the success message, so no lock
// waits on a message box), a failed save or a cancel rolls it back, closing
// commits what is open.
#include "URXFWAncestral.h"
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class QTimer;

class TURXfrmAncestralVEK : public TURXfrmAncestral {
    Q_OBJECT
public:
    explicit TURXfrmAncestralVEK(QWidget *parent = nullptr);
    ~TURXfrmAncestralVEK() override;

    // ---- design
    QWidget *pnlBaseBotosAncestralVEK;
    QToolButton *sBtnIncluir;
    QToolButton *sBtnlExcluirComMensagem;
    QToolButton *sBtnEditar;
    QToolButton *sBtnSalvar;
    QToolButton *sBtnCancelar;
    QToolButton *sBtnPrimeiro;
    QToolButton *sBtnAnterior;
    QToolButton *sBtnProximo;
    QToolButton *sBtnUltimo;
    QWidget *pnlAncestralVEK_Base_Pesquisa;
    QComboBox *cbbCampoPesquisa;
    QLineEdit *edtValorPesquisar;
    QTimer *tmr1;

    void HabilitaPesquisa();
    void DesabilitaPesquisa();
    void AtualizaPesquisa();
    void HabilitaAjuda();
    void PesquisaRegistro();
    // The help request of this window: the field-help viewer gets the name of
    // the active window and of this window's focused control (empty when no
    // control has the focus).
    void ExibeAjuda();

    // What shows the help of (window name, control name). The field-help map
    // installs its viewer here; an empty function restores the default,
    // which says there is no help.
    using ExibidorAjuda = std::function<void(const QString &janela, const QString &controle)>;
    static void DefineExibidorAjuda(const ExibidorAjuda &exibidor);
    // The application's help request (F1 in any register window, a help
    // button): handled by the newest register window still alive.
    static void SolicitaAjuda();

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void actdbAncestralIncluirExecute() override;
    void actdbAncestralEditarExecute() override;
    void actdbAncestralGravarExecute() override;
    void actdbAncestralCancelarExecute() override;
    void actdbAncestralExcluirComMensagemExecute() override;
    void actAncestralFecharExecute() override;
    virtual void dsAncestralDataChange();
    virtual void tmr1Timer();
    virtual void edtValorPesquisarKeyUp();

    // The question before a record being included or edited is thrown away
    // by closing the window.
    static const QString PerguntaDescarteEdicao;

protected:
    // A record being included or edited: asks before throwing it away; true
    // when there is nothing to lose or the user agrees.
    bool ConfirmaDescarteEdicao() override;
    void AposExclusaoAplicada() override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void corPesquisa(const QColor &fundo, const QColor &texto);
    bool m_ajudaInstalada = false;
};
