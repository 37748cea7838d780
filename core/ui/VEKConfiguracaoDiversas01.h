#pragma once
// TfrmConfiguracoes01: the administrator's settings window. Backup folder,
// local or server database (with a connection test), the transmitter
// program's path, the local-login switch, the hosts of the department's
// services and the test of their addresses as the program calls them, and the base clean-up that archives and deletes old
// invoices. Saving ends the program so that the settings take effect at the
// next start.
#include "VEKAncestralLocal.h"
#include "core/EnderecosServicos.h"
#include "core/VEKdmParamentros.h"
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class TParametros;

class TfrmConfiguracoes01 : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    explicit TfrmConfiguracoes01(QWidget *parent = nullptr);
    ~TfrmConfiguracoes01() override;

    // ---- design
    QTabWidget *pgc1;
    QWidget *tsBackup, *tsEscolheBase, *ts1, *ts2, *ts3, *ts4;
    QGroupBox *grpDiretorioBkp;
    QLineEdit *edtDiretorioBkp;
    QPushButton *btnPesquisar;
    QGroupBox *grpDataUltimoBkp;
    QLineEdit *edtDataUltimoBkp;
    QPushButton *btnDefault;
    QGroupBox *rgBkpAutomatico, *rgMomentoBkpAutomatico, *rgFrequencia;
    QButtonGroup *bgBkpAutomatico, *bgMomentoBkpAutomatico, *bgFrequencia;
    QCheckBox *chkSelecionaBase;
    QWidget *pnlBaseLocal;
    QLineEdit *dirlstPastas;
    QListWidget *fllstListaArquivos;
    QWidget *pnlBaseRede;
    QLineEdit *edtIP;
    QLineEdit *edtCaminhoAlias;
    QSpinBox *edtPorta;
    QPushButton *btnTestarConexao;
    QLineEdit *edtCaminhoCorvix;
    QPushButton *btn1;
    QGroupBox *rgSolicitarLogin;
    QButtonGroup *bgSolicitarLogin;
    // The hosts of the department's services (the addresses listed below
    // them are formed from these, as the program forms them).
    QGroupBox *grpEnderecosServicos;
    QLineEdit *edtHostInternet, *edtHostIntranet, *edtHostWebIntranet, *edtHostTeste;
    QLineEdit *edtServidorNoticias, *edtServidorAjuda;
    QPushButton *PngSpeedButton2;
    QTableWidget *dbgrdStatusWebService;
    QPlainTextEdit *mmo1;
    QTimer *tmrVerifica;
    QProgressBar *jvxpbExportarNF;
    QLabel *lblExpurgoPDF;
    QLabel *lblExpurgoXML;
    QPushButton *pbtbtnLimpezaDeBase;
    QPushButton *btnSalvar;

    // ---- seams (tests replace them)
    std::function<QString(const QString &titulo, const QString &inicial)> EscolhePasta;
    std::function<QString(const QString &inicial)> EscolheTransmissor;
    // Ends the program after a save (default: the application quits).
    std::function<void()> EncerraPrograma;
    // Whether a user of the administrator profile exists (default: asks the
    // users table).
    std::function<bool()> ExisteAdministrador;
    // Tests an address (default: TConfiguracaoSistemaRN::VerificaURL).
    std::function<bool(const QString &endereco, bool seguro)> VerificaURL;

    // ---- operations
    // 0: the stored settings; 1: a local base; 2: a server base.
    void CarregaConfiguracao(int modo);
    void AtualizaBackupAutomatico();
    // The settings as the window shows them, over the stored ones (what the
    // window does not edit, such as the last backup, is kept).
    std::unique_ptr<TParametros> MontaParametros();
    static QString RetornaDiretorioBackupPadrao();
    void CarregaTela();
    // The service addresses as the window shows them (the stored ones with
    // the edits over them; an empty edit keeps the stored value).
    vek::EnderecosServicos EnderecosDaTela() const;
    // The address test over every listed service.
    bool TesteEnderecoEmAndamento() const { return m_testeEmAndamento; }
    // The base clean-up is running (its bar shows how far it got).
    bool LimpezaEmAndamento() const { return m_limpezaEmAndamento; }
    const QList<TWebService> &Servicos() const { return m_servicos; }

    // ---- handlers
    void FormShow() override;
    void FormCloseQuery(bool &podeFechar) override;
    void chkSelecionaBaseClick();
    void btnDefaultClick();
    void btnPesquisarClick();
    void btn1Click();
    void actTestarConexaoExecute();
    void btnSalvarClick();
    void tmrVerificaTimer();
    void dbgrdStatusWebServiceCellClick();
    void pbtbtnLimpezaDeBaseClick();

private:
    void preencheRede(const TParametros &p);
    void limpaRede();
    void mostraBaseLocal();
    void mostraServicos();
    void mostraEnderecos();
    vek::EnderecosServicos m_enderecos;
    QString arquivoBaseSelecionado() const;
    QString m_ipLocal;
    QString m_diretorioPadrao;
    QList<TWebService> m_servicos;
    bool m_testeEmAndamento = false;
    bool m_limpezaEmAndamento = false;
};
