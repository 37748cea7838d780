#pragma once
// The main window: the menu that opens every other window (each handler
// checks its rules first: privilege, emitter, internet, updater, integrity),
// the status bar and side labels, the gates of the first show and the exit
// routine. Windows of other areas (registers, invoices, exchange) are opened
// through the openers the program body registers (DefineAbertura), so this
// window depends on none of them.
#include "core/VEKBarraStatusPrincipal.h"
#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TdmPrincipal;
class TPrincipalRN;
class TfrmLogin;
struct ItemMenuPrincipal;

// What the first show and the handlers ask other areas; an unset one
// answers false / does nothing.
struct LigacoesJanelaPrincipal {
    std::function<void()> reabreEmitentes;                     // the choice window's list
    // Shows the choice window with origin "Login"; true when the user asked
    // to end the program from it.
    std::function<bool()> selecionaEmitenteLogin;
    std::function<bool(const QString &codEmitente)> sequenciaQuaseEsgotada;
    std::function<bool(const QString &codEmitente)> pendentesQuinzeDias;
    std::function<bool(const QString &codEmitente)> semEmissaoNoventaDias;
    std::function<bool(const QString &codEmitente)> transmissaoAtrasada;
    std::function<bool()> notasNaoTransmitidas;                // current emitter, before a sequence cancel
    std::function<void()> avisoBackup;                         // the backup notice, modal
    // Scheme and host of the department's web server (the developer run's
    // version check); empty: no check.
    QString enderecoVersaoOnline;
};

class TfrmPrincipalVEK : public QMainWindow {
    Q_OBJECT
public:
    // How much of the window the constructor builds. The program's start
    // asks for the least (caption, size, seams, timers), which is all the
    // creation duties and the login need; the menu, the labels and the status
    // bar follow through MontaInterface() once the login is accepted, so the
    // login window comes up without waiting for them.
    enum class Montagem { Completa, AposLogin };
    explicit TfrmPrincipalVEK(TdmPrincipal &dm, QWidget *parent = nullptr, Montagem montagem = Montagem::Completa);
    ~TfrmPrincipalVEK() override;
    // Builds the menu, the labels and the status bar; once (later calls, and
    // every call on a window built whole, do nothing). The first show calls
    // it too.
    void MontaInterface();

    // The login of the start: in a developer run the built-in account logs
    // in by itself, otherwise the login window is shown. Sets LoginAceito.
    // The duties of the creation (PreparaCriacao) run before any login is
    // checked: in the login window, once it is on screen.
    // Ends the program (EncerraPrograma) after the message of a failed
    // integrity check of the user row or of the settings. Writes the run's
    // banner into the log in every case.
    void EfetuaLogin();
    // Builds the login window ahead, for the next EfetuaLogin to show: the
    // start does it while the database attaches. A developer run, which logs
    // in by itself, builds none.
    void PreparaLogin();
    // Set by the login; the program body enters the message loop only when
    // it is set.
    bool LoginAceito() const { return m_loginAceito; }

    // The gates of the first show (after the version gate): a first user,
    // the current emitter, the warnings, the timers and the marked items.
    void PrimeiraExibicao();

    // Brings the window to the front (a second start asked for it).
    void trazParaFrente();

    // ---- the menu
    // Runs the handler of the action (objectName), its rules first.
    void Executa(const QString &acao);
    QAction *Acao(const QString &acao) const;
    // The items that carry the marker (ten), switched on and off together.
    QList<QAction *> ItensMarcados() const;
    void HabilitaItensMarcados(bool habilitar);
    // Registers what opens the window of an action handled by another area.
    using Abertura = std::function<void()>;
    void DefineAbertura(const QString &acao, Abertura abertura);
    // Opens the invoice window in a mode (0 issue, 1 cancel, 2 consult).
    void DefineAberturaEmissao(std::function<void(int modo)> abertura) { m_abreEmissao = std::move(abertura); }
    LigacoesJanelaPrincipal Ligacoes;

    // Kept for callers of the users menu.
    void actManterUsuariosExecute();
    void actAlterarSenhaExecute();

    // The exit routine: integrity, the offer to transmit, the backup
    // schedule, the compaction, then the end of the application (also when a
    // step fails).
    void RotinaSaida();

    // Reads the status bar's values again (after every handler and every
    // kTicksLeituraStatus ticks of tmrAtualizaStatusBar, half a minute; the
    // other ticks only paint them). Skipped while the database is closed:
    // the bar keeps its values.
    void AtualizaCacheStatus();
    void AtualizaBarraStatus();
    void AtualizaOtimizacao();

    // ---- seams (tests replace them)
    std::function<bool()> ConexaoInternet;
    std::function<bool(const QStringList &argumentos)> IniciaAtualizador;
    std::function<void(int ms)> Pausa;
    std::function<void()> EncerraAplicacao;
    std::function<void(int modo)> AbreBackupRestore; // 1 backup, 2 restore
    std::function<void()> AgendaBackup;
    std::function<void()> CompactaBase;

    // ---- design
    QLabel *lbData = nullptr;
    QLabel *lbVersaoTeste = nullptr;
    QLabel *lbSigla = nullptr;
    QLabel *lbVersao = nullptr;
    QLabel *lblMensagem = nullptr;
    QLabel *lblTextoUltimaTransmissao = nullptr;
    QLabel *lblUltimaTransmissao = nullptr;
    QLabel *lblTxtUltimoBkpRealizado = nullptr;
    QLabel *lblUltimoBkpRealizado = nullptr;
    QLabel *lblOtimizacao = nullptr;
    QList<QLabel *> stbPrincipal; // panels 0 to 4
    QTimer *tPrincipal = nullptr;
    QTimer *tmrAtualizaStatusBar = nullptr;
    static constexpr int kTicksLeituraStatus = 30;
    QTimer *tmrOptimizar = nullptr;

protected:
    // The frame's close button asks the exit question; the closes of an
    // application that is already ending do not.
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // Creation duties before the login is checked: the Backup folder, the
    // first configuration, the parameters and, on the server, the temporary
    // folders of backups and restores.
    void PreparaCriacao();
    void CriaMenu();
    bool VerificaRegras(const ItemMenuPrincipal &item);
    void ExecutaAcao(const QString &acao);
    bool UsuarioPrivilegiado();
    void AvisoSequencia();
    void ExecutaBackup();
    void VerificacoesOnline();
    void AtualizaRelogio();
    void Otimiza();
    bool Pergunta(const std::function<bool(const QString &)> &f);

    TdmPrincipal &m_dm;
    bool m_loginAceito = false;
    std::unique_ptr<TfrmLogin> m_login; // built by PreparaLogin, shown by EfetuaLogin
    bool m_saindo = false;
    bool m_compactando = false;
    int m_ticks = 0;
    QString m_erroBarraStatus; // the last failure of the bar's refresh, logged once
    EstadoBarraStatus m_estado;
    QHash<QString, QAction *> m_acoes;
    QList<QAction *> m_marcados;
    QHash<QString, Abertura> m_aberturas;
    std::function<void(int)> m_abreEmissao;
};
