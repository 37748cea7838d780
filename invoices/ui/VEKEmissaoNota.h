#pragma once
// TfrmEmissaoNota: the invoice window. Ten tabs in a fixed order (every
// bound control carries the index of its tab in its Tag, so a missing field
// can show its tab), the list of invoices, identification, parties,
// complementary data, transport, items, taxes and additional data.
//
// The window binds; it decides nothing itself: the money is
// TTotalizadorNota's (invoices/TotalizadorNota.h), the transport tab's
// states TRegrasTransporte's, the shared state EstadoEmissaoNota's. Method
// bodies are split by topic: VEKEmissaoNota.cpp (frame, modes, tabs),
// VEKEmissaoNotaItens.cpp (items and taxes), VEKEmissaoNotaPartes.cpp
// (parties and transport).
#include "core/ui/VEKAncestralLocal.h"
#include "invoices/RegrasTransporte.h"
#include <QList>
#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class TGrupoOpcoes;
class TTotalizadorNota;
class TFluxoEmissaoNota;
class TJanelaEmissaoNota;
class TfrmBuscaRemetenteDestinatario;
struct EstadoEmissaoNota;
class TRemetDestinTransp;

class TfrmEmissaoNota : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    enum Modo { ModoEmissao = 0, ModoCancelamento = 1, ModoConsulta = 2 };
    // The window's size: its client area leaves room for a title bar on a
    // 1280x720 screen.
    static constexpr int kLarguraJanela = 1250;
    static constexpr int kAlturaJanela = 680;

    // Works on the process's modules (dmNotaFiscal(), dmItensNota(), the
    // party copies and the reference tables) and the process's
    // estadoEmissaoNota(); a test may give its own state.
    explicit TfrmEmissaoNota(QWidget *parent = nullptr, EstadoEmissaoNota *estado = nullptr);
    ~TfrmEmissaoNota() override;

    void DefineModo(int modo) { m_modo = modo; }
    int Modo() const { return m_modo; }
    EstadoEmissaoNota &Estado() const { return *m_estado; }

    // ---- design
    vek::dataset::FonteDados *dsLkpItemNota;
    vek::dataset::FonteDados *dsRemetente;
    vek::dataset::FonteDados *dsDestinatario;
    vek::dataset::FonteDados *dsTransportador;
    QTabWidget *pgc1 = nullptr;
    QList<QWidget *> abas; // ts1, ts2, ts3, ts4, ts5, ts6, ts9, ts7, ts8, ts10 in page order
    QTableView *dbgrdNotasCadastradas;
    QTableView *dbgrdProdutos;
    QLineEdit *edtTotalNota;
    QLabel *lblInclusaoEdicaoEmAndamento;
    QLineEdit *jvtmdtHoraSaida;
    QDateEdit *JvDBDateEdit1;
    QPlainTextEdit *mmoInconsistencias;
    QLineEdit *medtRecuperaNota;
    QToolButton *btnRecuperarNota, *sBtnCancelarNotaEmitida, *sBtnConsultaNotaFiscal, *sBtnReimprimirNF,
        *sBtnReimprimirDAE, *btnAjuda;
    QToolButton *sBtnGravar, *sBtnEmitirNota;
    TGrupoOpcoes *dbrgrpTRANSP_TIPO, *dbrgrpTRANSP_JA_CONTRATADO, *dbrgrpTRANSP_FRETE_POR_CONTA,
        *dbrgrpSOMAR_FRETE_NOTA, *dbrgrpDESTI_IND_COOP, *dbrgrpDESTI_IND_COOP1;

    // What the party searches open (tests put their own here): runs the
    // search modally and answers whether a row was picked.
    std::function<bool(TfrmBuscaRemetenteDestinatario &)> ExecutaBusca;
    // What "Cadastro de Produtos" opens: the product register, modally.
    std::function<void(QWidget *pai)> AbreCadastroProdutos;

    // ---- frame (VEKEmissaoNota.cpp)
    void ProximaSheet();
    void AnteriorSheet();
    void MostraSomenteLista();
    void MostraAbasEdicao();
    void LimpaEdits();
    void MarcaRadioGruposNao();
    void LiberaCamposObrigatorios();
    bool FreteAplicavel() const;
    // Opens the item working set of SQNotaAtual and every lookup list of the
    // window's combos that is closed.
    void AbreTabelas();
    // The tabs' side of starting to write an invoice (the header row already
    // in insert or edit state, SQNotaAtual set): editing tabs shown, item
    // editor locked, item keys reloaded, transport tab for the row's values
    // (a new invoice: amounts zeroed and the tab locked first).
    void PreparaEscrita(bool novaNota);
    // Shows the tab of the control bound to `campo` and focuses it.
    void MostraCampo(const QString &campo);
    // Checks the typed hour ("HH:mm"); false (message shown, its tab and box
    // shown, text kept) when it is not one.
    bool ValidaHora();

    void HabilitaRecuperacao();
    void dblkcbxTipoRequerenteClick();
    void dblkcbxNaturezaOperacaoExit();

    // ---- items and taxes (VEKEmissaoNotaItens.cpp)
    void HabilitaCamposItem();
    void DesabilitaCamposItem();
    void AtualizaBotoesItens();
    void AtualizaTotaisNota();
    void ZeraValoresNota();
    void CalculaTotalItem();
    void AplicaRegraSimplesFaturamento();
    bool GravaItem();
    bool ConfirmaGravacaoItem(int acao);
    void RecarregaListaItens();
    void dblkcbxCSTClick();
    void sBtnAdicionaItensNotaClick();
    void sBtnEditaItensNotaClick();
    void sBtnConfirmaItensNotaClick();
    void sBtnDeletaItensNotaClick();
    void sBtnCancelarItensClick();
    void dbedtVLR_FRETEExit();
    void dbrgrpSOMAR_FRETE_NOTAClick();
    // False (message shown, the typed value kept in the box, 0 stored) for
    // a certificate above ICMS less presumed credit.
    bool dbedtCERTIF_CREDTO_PRExit();
    void AvaliaCreditoPresumido();
    void RestauraCreditoPresumido();
    void dbrgrpDESTI_IND_COOPClick();
    void dbrgrpDESTI_IND_COOP1Click();
    void dbmmoDADOS_ADICS_COMPLEMExit();

    // ---- parties and transport (VEKEmissaoNotaPartes.cpp)
    void ExibeParte(int tipo, vek::dataset::ConjuntoDados &conjunto, bool mantemMunicipio);
    void ExibeTransportador(vek::dataset::ConjuntoDados &conjunto);
    void LimpaExibicaoRemetente();
    void LimpaExibicaoDestinatario();
    void LimpaExibicaoTransportador();
    void AplicaEstadoTransporte();
    vek::transporte::TRegrasTransporte &RegrasTransporte() { return m_transporte; }
    void BloqueiaTransporte();
    void btnPesquisaRemetenteClick();
    void btnPesquisaDestinatarioClick();
    void btnPesquisaTransportadorClick();
    void dblkcbxMunicipioInicioTranspClick();
    void dbrgrpTRANSP_TIPOClick();
    void dbrgrpTRANSP_JA_CONTRATADOClick();
    void dbrgrpTRANSP_FRETE_POR_CONTAClick();
    // False (message shown, text kept, nothing stored) for a plate that is not one.
    bool dbedtTRANSP_PLACAExit();

    // ---- record actions, save and identification (VEKEmissaoNotaAcoes.cpp)
    void actdbAncestralIncluirExecute() override;
    void actdbAncestralEditarExecute() override;
    void actdbAncestralExcluirComMensagemExecute() override;
    void actdbAncestralCancelarExecute() override;
    void actdbAncestralGravarExecute() override;
    void FormCloseQuery(bool &podeFechar) override;
    void FormClose() override;
    // Stores the invoice being written as a draft, whole (header, parties,
    // items in one unit); true on success (the window back on its list).
    bool GravaNota();
    void sBtnGravarClick();
    // Leaves writing without storing: the working sets drop what was typed.
    void DesfazEdicao(const QString &sqNotaFiscal);
    void ReabreListas();
    // Closes the party and item lists the window used (at its close, which
    // reads nothing again).
    void LiberaListas();
    void FiltraCFOP();
    void FiltraTiposNotaMEI();
    void AjustaCampoGTA();
    void AjustaCampoLicencaAmbiental();
    void dblkcbbDESC_CFOPEnter();
    void dblkcbbDESC_CFOPClick();
    void dblkcbxNaturezaOperacaoClick();
    void JvDBDateEdit1Exit();
    void cbbCampoPesquisaClick();
    static inline const QString kMensagemPontoNumero =
        QStringLiteral("Para o filtro do tipo Número Nota, não é necessário digitar o ponto (.) separador.");

    // ---- issue, reprint, consult, cancel, recover (VEKEmissaoNotaEmissao.cpp)
    // The issue of "Emitir" (TFluxoEmissaoNota), working on this window;
    // made at first use. Tests set its version check through it.
    TFluxoEmissaoNota &FluxoEmissao();
    virtual void sBtnEmitirNotaClick();
    virtual void sBtnReimprimirNFClick();
    virtual void sBtnReimprimirDAEClick();
    virtual void sBtnCancelarNotaEmitidaClick();
    virtual void sBtnConsultaNotaFiscalClick();
    virtual void btnRecuperarNotaClick();
    // Leaving the recover box shows the number as it will be searched: nine
    // digits, zeros on the left.
    void medtRecuperaNotaExit();
    // The stored invoice of that number copied into the working sets as a
    // new draft and shown for writing; false (message shown) when it cannot be.
    bool RecuperaNota(const QString &numero);

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    // The hour check on leaving the box says nothing for a text it refused
    // already: the focus moves made by save and issue would repeat it.
    bool validaHora(bool saida);
    QString m_horaRecusada;
    // A page change asked by the user (a tab, Ctrl+Tab, the wheel over the
    // tabs, "Próximo"/"Anterior") is refused while the page shown holds an
    // hour that is not one: the message shows and the box keeps the focus.
    bool podeTrocarPagina();
    bool filtraTrocaPagina(QObject *objeto, QEvent *evento);
    // The page of pgc1 that holds the control (nullptr outside the tabs).
    QWidget *paginaDe(QWidget *controle) const;
    // Runs a handler: an error is logged with the handler's GUID and shown
    // nowhere.
    void Guarda(const char *guid, const std::function<void()> &acao);
    void montaLista(QWidget *aba);
    void montaIdentificacao(QWidget *aba);
    void montaDadosIniciais(QWidget *aba);
    void montaParte(QWidget *aba, const QString &prefixo, const QString &botao, const QString &rotuloBotao);
    void montaComplementares(QWidget *aba);
    void montaTransporte(QWidget *aba);
    void montaProdutos(QWidget *aba);
    void montaImpostos(QWidget *aba);
    void montaAdicionais(QWidget *aba);
    void navegacao(QWidget *aba, int indice);
    void ligaAcoes();
    bool filtraAcoes(QObject *objeto, QEvent *evento);
    void iniciaNovaNota();
    // PreparaEscrita without reopening the working sets (a recovered
    // invoice lives in them unsaved).
    void preparaAbas(bool novaNota);
    // The identification choices mirrored on "Dados Iniciais".
    void espelhaIdentificacao();
    // The invoice list read again for the window's mode, on the row of `sq`
    // when it is still listed, and the buttons that need a row.
    void recarregaListaModo(const QString &sq);
    // Reprint (invoice and DAE) and cancel, the buttons of a stored invoice.
    void habilitaBotoesNotaGravada(bool habilitados);
    // Number, series and key of the selected invoice (empty without one).
    bool notaSelecionada(QString &numero, QString &serie, QString &sq) const;
    void ajustaCampoDocumento(const QString &nomeCaixa, const QString &nomeCampo, bool exigido);
    void marcaTags();
    vek::transporte::ValoresTransporte valoresTransporte() const;
    void sincronizaTransporte();
    QWidget *controle(const QString &nome) const;
    bool escrevendo() const; // the invoice is being written
    TTotalizadorNota &totalizador();
    TRemetDestinTransp *parte(int tipo) const;
    void exibeBoxesParte(const QString &prefixo, const TRemetDestinTransp &p, const QString &tipo);
    void limpaCaixas(QWidget *aba, const QString &prefixo);
    void avaliaMunicipioInicio();
    // The carrier as the freight rules see it: its document and whether its
    // registration passes the home state's check.
    static vek::transporte::DadosTransportador dadosTransportador(const TRemetDestinTransp &t);

    int m_modo = ModoEmissao;
    EstadoEmissaoNota *m_estado;
    std::unique_ptr<TTotalizadorNota> m_totalizador;
    vek::transporte::TRegrasTransporte m_transporte;
    QList<QWidget *> m_camposItem; // the eleven item-editor controls
    std::unique_ptr<TJanelaEmissaoNota> m_janelaEmissao;
    std::unique_ptr<TFluxoEmissaoNota> m_fluxo;
};
