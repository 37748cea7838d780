#pragma once
// TURXfrmAncestral: the base record window of the framework. One data source,
// dsAncestral, whose dataset a descendant chooses; the record actions (insert,
// save, cancel, delete, edit, refresh, navigation, close, export) with their
// enable rules; read-only switching and required-field highlighting of the
// bound controls; the required-field check; close blocking; the text export.
//
// A register window is mostly declarations:
//
//   class TfrmGrupo : public TURXfrmAncestralVEK {
//   public:
//       TfrmGrupo(TdmGrupo &dm, QWidget *pai = nullptr) : TURXfrmAncestralVEK(pai) {
//           setObjectName("frmGrupo");
//           dsAncestral->defineConjunto(&dm.cdsGrupo);
//           auto *nome = new QLineEdit(AreaCliente());
//           nome->setObjectName("dbedtDescGrupo");
//           new vek::dataset::VinculoEdicao(nome, dsAncestral, "DESC_GRUPO");
//           ...
//       }
//   };
//   auto janela = TURXfrmAncestral::Cria<TfrmGrupo>(dm, pai);  // runs FormCreate
//   janela->exec();
//
// The handlers are virtual: a descendant re-declares the one it extends and
// calls the base's (TURXfrmAncestralVEK::actdbAncestralGravarExecute()) first
// or last. Component names are the widgets' objectNames. An exception that
// leaves a handler run from a button is shown in an error box.
#include "platform/dataset/FonteDados.h"
#include "platform/dataset/Vinculos.h"
#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

class TURXfrmAncestral : public QDialog {
    Q_OBJECT
public:
    explicit TURXfrmAncestral(QWidget *parent = nullptr);
    ~TURXfrmAncestral() override;

    // Builds a window of a descendant class and runs its FormCreate (a
    // constructor cannot: the descendant's part is not built yet there).
    template <class T, class... A>
    static std::unique_ptr<T> Cria(A &&...argumentos)
    {
        auto janela = std::make_unique<T>(std::forward<A>(argumentos)...);
        janela->FormCreate();
        return janela;
    }

    // ---- design
    vek::dataset::FonteDados *dsAncestral;
    QWidget *pnlAncestralBase;
    QWidget *pnlAncestralBaseDireita;
    QToolButton *btnAncestralFechar;
    QToolButton *btnAncestralAjuda;
    QAction *actdbAncestralIncluir;
    QAction *actdbAncestralGravar;
    QAction *actdbAncestralCancelar;
    QAction *actdbAncestralExcluir;
    QAction *actdbAncestralExcluirComMensagem;
    QAction *actdbAncestralEditar;
    QAction *actdbAncestralAtualizar;
    QAction *actdbAncestralPrimeiro;
    QAction *actdbAncestralAnterior;
    QAction *actdbAncestralProximo;
    QAction *actdbAncestralUltimo;
    QAction *actAncestralPesquisar;
    QAction *actAncestralFechar;
    QAction *actAncestralAjuda;
    QAction *actAncestralExportar;
    // Where a descendant puts its own controls.
    QWidget *AreaCliente() const { return m_areaCliente; }

    // ---- state
    bool BloqueiaFechamento() const { return m_bloqueiaFechamento; }
    bool ExistemAlteracoesPendentes() const;
    bool EmEdicao() const;
    void AtualizaEstado();
    void HabilitaAcoes();
    void AtualizaSomenteLeitura();
    // The field a bound control edits (none for calculated fields and for
    // controls without a data source).
    static vek::dataset::Campo *RetornaCampoControle(const QWidget *controle);
    static void DestacaCamposObrigatorios(QWidget *janela);
    // Throws the message "Campo ( <label> ) de preenchimento obrigatorio!"
    // for the first required field without a value, after giving its control
    // the focus; the window then refuses to close.
    void VerificaCamposObrigatorios();
    // Writes <program folder>/<dataset name>.txt (see vek::dataset::textoExportacao).
    void ExportaTabela(vek::dataset::FonteDados *fonte);

    // The text of an exception as the program shows it.
    static QString MensagemDe(const std::exception &excecao);
    // What a message box says of it: the Portuguese text of a known engine or
    // reading error (vek::mensagemConhecida), else MensagemDe. The log keeps
    // MensagemDe.
    static QString MensagemUsuarioDe(const std::exception &excecao);

    // ---- handlers
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    virtual void FormCloseQuery(bool &podeFechar);
    virtual void dsAncestralStateChange();
    virtual void actdbAncestralIncluirExecute();
    virtual void actdbAncestralGravarExecute();
    virtual void actdbAncestralCancelarExecute();
    virtual void actdbAncestralExcluirExecute();
    virtual void actdbAncestralExcluirComMensagemExecute();
    virtual void actdbAncestralEditarExecute();
    virtual void actdbAncestralAtualizarExecute();
    virtual void actdbAncestralPrimeiroExecute();
    virtual void actdbAncestralAnteriorExecute();
    virtual void actdbAncestralProximoExecute();
    virtual void actdbAncestralUltimoExecute();
    virtual void actAncestralFecharExecute();
    virtual void actAncestralExportarExecute();

public slots:
    void reject() override; // Escape closes through the close checks

protected:
    vek::dataset::ConjuntoDados *Conjunto() const { return dsAncestral->conjunto(); }
    // The delete question; true for "Sim".
    bool ConfirmaExclusao();
    // Asked when the window is about to close, after FormCloseQuery allowed
    // it: false keeps the window open. The framework window asks nothing
    // here (its FormClose offers to save).
    virtual bool ConfirmaDescarteEdicao() { return true; }
    // Between a delete's apply and its success message (a descendant ends its
    // unit of work here, so no lock waits on the message).
    virtual void AposExclusaoAplicada() {}
    // Runs a handler; an exception is shown in an error box.
    void Executa(const std::function<void()> &acao);
    static void MostraExcecao(const std::exception &excecao);

    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

    QVBoxLayout *m_layout;            // top panel (descendants), client area, bottom panel
    QHBoxLayout *m_layoutBaseEsquerda; // left part of the bottom panel

    bool m_bloqueiaFechamento = false;

private:
    QAction *criaAcao(const char *nome, bool tabela, const QString &texto, const QString &dica,
                      void (TURXfrmAncestral::*manipulador)());

    QWidget *m_areaCliente;
    bool m_fechando = false;
    // State flags recomputed by AtualizaEstado.
    bool m_ativo = false, m_vazio = true, m_navegando = false, m_pendente = false;
    bool m_inicio = false, m_fim = false;
};
