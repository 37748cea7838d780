// The road of one invoice through the whole program, driven as a user
// would by window and control names, on a fresh program folder:
//
//   first start: log in; register an emitter and choose it; receive numbers
//   from the department's service (a fake on 127.0.0.1), after which the
//   program ends itself;
//   second start: log in and choose the emitter; register a sender, a
//   recipient, a carrier and a product; write, save and issue an invoice (its copies
//   printed to PDF files); transmit it through the department's transmitter
//   (a fake program), which records its protocol and moves it to
//   "transmitted"; export it; leave through the menu.
//
// What stands in for the world outside: the sequence service and the
// transmitter (fakes), the printer (PDF files), the internet check and the
// updater's start (the main window's seams). Everything else is the
// program's own: its start, its windows, its database.
//
// The test fails at the first step that does not work, naming it. With
// VEK_FOTOS set, the main windows of the road are saved as pictures.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "Roteiro.h"
#include "ServicoSequenciaFalso.h"
#include "app/Inicializacao.h"
#include "core/EncerraPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLibDB.h"
#include "core/ui/VEKPrincipal.h"
#include "exchange/ConfiguracaoServicoSequencia.h"
#include "exchange/Encerramento.h"
#include "invoices/VEKDataModuleRelatorios.h"
#include "platform/report/Relatorio.h"
#include "platform/system/SinaisEncerramento.h"
#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <csignal>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace testes;
using namespace Qt::StringLiterals;
namespace dlg = vek::dialogs;

namespace {

const QString kLogin = u"zurido"_s;
const QString kSenha = u"vekoffline"_s;

QString arquivoResposta(const QString &nome) { return QStringLiteral(VEK_DIR_RESPOSTAS "/") + nome; }

// A port of 127.0.0.1 where nothing listens.
QString hostFechado()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return u"127.0.0.1:%1"_s.arg(p);
}

QString textoPdf(const QString &arquivo)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, arquivo, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TfrmPrincipalVEK *principal() { return qobject_cast<TfrmPrincipalVEK *>(janelaVisivel(u"frmPrincipalVEK"_s)); }

// The main window up after its first show, nothing modal over it.
bool principalLivre()
{
    TfrmPrincipalVEK *p = principal();
    return p && p->windowTitle().contains(u"Versão:"_s) && !QApplication::activeModalWidget();
}

// A menu item as the user chooses it (its handler runs its rules first).
void menu(const QString &acao)
{
    TfrmPrincipalVEK *p = principal();
    exige(p != nullptr, u"a janela principal não está na tela"_s);
    QAction *a = p->Acao(acao);
    exige(a && a->isEnabled(), u"o item de menu %1 não está disponível"_s.arg(acao));
    a->trigger();
}

struct Caminho {
    ProgramaTeste programa;
    QTemporaryDir pastaImpressao;
    vek::report::ImpressoraArquivo impressora{pastaImpressao.path(), u"via"_s};
    vek::troca::ConfiguracaoServicoSequencia padrao;
    ServicoSequenciaFalso servico{padrao.namespaceServico};
    QStringList argumentosAtualizador;
    int encerramentosRecebimento = 0;

    Caminho()
    {
        servico.respostaArquivo(u"recuperarSequenciasNumericasDisponiveis"_s, arquivoResposta(u"lista.xml"_s));
        servico.respostaArquivo(u"instalarSequenciaNumerica"_s, arquivoResposta(u"instalacao_simples.xml"_s));
        // After a reception the program ends itself at once; here it ends
        // through its stop request, so that the test process lives on.
        vek::troca::DefineEncerramentoPrograma([this] {
            ++encerramentosRecebimento;
            ::raise(SIGTERM);
        });
    }
    ~Caminho() { vek::troca::DefineEncerramentoPrograma({}); }

    // What an installation sets: the service's hosts (the internet one is
    // unreachable, so the program falls back to the intranet, served by the
    // fake) and the transmitter's path.
    void configuraInstalacao()
    {
        const QString ini = TdmPrincipal::CaminhoIni();
        SetValoresIni(ini, u"ServicoSequencia"_s, u"HostInternet"_s, hostFechado());
        SetValoresIni(ini, u"ServicoSequencia"_s, u"HostIntranet"_s, servico.host());
        SetValoresIni(ini, u"ServicoSequencia"_s, u"HostWebIntranet"_s, servico.host());
        SetValoresIni(ini, u"ServicoSequencia"_s, u"TempoLimite"_s, u"5000"_s);
        SetValoresIni(ini, ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX,
                      qEnvironmentVariable("VEK_TEST_BIN") + u"/transmissor_falso"_s);
    }

    // The outside world of the main window just shown.
    void ligaMundoExterno()
    {
        TfrmPrincipalVEK *p = principal();
        exige(p != nullptr, u"a janela principal não está na tela"_s);
        p->ConexaoInternet = [] { return true; };
        p->IniciaAtualizador = [this](const QStringList &a) {
            argumentosAtualizador = a;
            return true;
        };
        p->Pausa = [](int) {};
        exige(dmRelatorios() != nullptr, u"o módulo de relatórios não existe"_s);
        dmRelatorios()->DefineSeletorImpressora(&impressora);
    }
};

// The main window free (and the step `depois` done), then a menu item.
void passoMenu(Roteiro &r, const QString &nome, const QString &acao, const QString &depois = {})
{
    r.passo(
        nome, u"a janela principal livre"_s,
        [&r, depois] { return (depois.isEmpty() || r.terminou(depois)) && principalLivre(); }, [acao] { menu(acao); });
}

// A modal window on top (and the step `depois` done), then what the user
// does in it.
void passoJanela(Roteiro &r, const QString &nome, const QString &janela, std::function<void(QWidget *)> age,
                 const QString &depois = {})
{
    r.passo(
        nome, u"a janela "_s + janela,
        [&r, janela, depois] { return (depois.isEmpty() || r.terminou(depois)) && janelaModal(janela); },
        [janela, age] { age(janelaModal(janela)); });
}

// The register said it stored what was typed.
bool gravado(const Roteiro &r)
{
    return !r.mensagens().isEmpty() &&
           r.mensagens().last().endsWith(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s);
}

// The login window answered with the built-in account; the first show's
// offer to register a local user declined.
void passosLogin(Roteiro &r, const QString &sufixo)
{
    r.passo(
        u"login"_s + sufixo, u"a janela de login"_s, [] { return janelaVisivel(u"frmLogin"_s) != nullptr; },
        [sufixo] {
            QWidget *j = janelaVisivel(u"frmLogin"_s);
            fotografa(j, u"caminho-login"_s + sufixo);
            digita(j, u"edtLogin"_s, kLogin);
            digita(j, u"edtSenha"_s, kSenha);
            clica(j, u"sbtnEfetuaLogin"_s);
        });
}

} // namespace

class TestCaminhoNota : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void caminhoDeUmaNota()
    {
        Caminho c;
        DadosTeste dados(c.programa);
        QString codEmitente;

        // ================= first start: emitter and numbers
        {
            Roteiro r;
            DialogosRoteiro dialogos(r);
            // No local user yet: the offer to register one is declined.
            r.responde(u"!!!    ATENÇÃO    !!!"_s, dlg::Nao);
            passosLogin(r, u" (1ª execução)"_s);
            r.passo(u"janela principal"_s, u"a janela principal livre"_s, principalLivre, [&] {
                c.configuraInstalacao();
                c.ligaMundoExterno();
                fotografa(principal(), u"caminho-principal"_s);
            });
            passoMenu(r, u"abre o cadastro de emitentes"_s, u"actManterEmitentes"_s, u"janela principal"_s);
            passoJanela(r, u"cadastra o emitente"_s, u"frmCadastroEmitente"_s, [&](QWidget *j) {
                clica(j, u"sBtnIncluir"_s);
                escolhe(j, u"dblkcbxTipoEmitente"_s, u"PESSOA JURÍDICA INSCRITA"_s);
                digita(j, u"dbedtDescEmitente"_s, u"agropecuaria sol ltda"_s);
                digita(j, u"dbedtCNPJEmitente"_s, u"11444777000161"_s);
                digita(j, u"dbedtInscEstadual"_s, u"130000019"_s);
                digita(j, u"dbedtEmail"_s, u"contato@sol.example"_s);
                digita(j, u"dbedtDescResponsavel"_s, u"maria da silva"_s);
                digita(j, u"dbedtCPFResponsavel"_s, u"52998224725"_s);
                digita(j, u"dbedtInscEstadualMatriz"_s, u"130000019"_s);
                clica(j, u"sBtnSalvar"_s);
                exige(gravado(r), u"o emitente não foi gravado: "_s + r.mensagens().last());
                fotografa(j, u"caminho-emitente"_s);
                j->close();
            });
            passoMenu(r, u"abre a escolha do emitente"_s, u"actTrocarEmitente"_s, u"cadastra o emitente"_s);
            passoJanela(r, u"escolhe o emitente"_s, u"frmSelecionaEmitente"_s, [&](QWidget *j) {
                clicaLinha(j, u"gridEmitentes"_s, u"AGROPECUARIA SOL LTDA"_s);
                clica(j, u"sbtnConfirmaSelecao"_s);
                codEmitente = dmPrincipal()->CodEmitenteAtual();
                exige(dados.conta(u"EMITENTE"_s, u"COD_EMITENTE = '%1'"_s.arg(codEmitente)) == 1,
                      u"nenhum emitente atual depois da escolha"_s);
            });
            passoMenu(r, u"abre o recebimento de números"_s, u"actReceberSequencia"_s, u"escolhe o emitente"_s);
            passoJanela(r, u"recebe os números"_s, u"frmSolicitaSequencia"_s, [&](QWidget *j) {
                digita(j, u"edtSenha"_s, u"Sgr3do#1"_s);
                clica(j, u"btnEfetuaLogin"_s);
                exige(c.encerramentosRecebimento == 1,
                      u"o programa não terminou depois do recebimento: "_s + r.mensagens().join(u" | "_s));
            });
            r.inicia();
            const int codigo = executaPrograma(*qApp);
            r.para();
            if (!r.falha().isEmpty())
                qInfo().noquote() << u"mensagens mostradas:\n"_s + r.mensagens().join(u"\n"_s);
            QVERIFY2(r.falha().isEmpty(), qPrintable(r.falha()));
            QVERIFY2(r.concluido(), "o programa terminou antes do fim do roteiro");
            QCOMPARE(codigo, int(CodigoSaida::Normal));
            QCOMPARE(c.argumentosAtualizador, (QStringList{u"0"_s, u"21"_s}));
        }
        // The five numbers of the answer, free, for the chosen emitter; the
        // emitter's data as the department keeps them.
        QCOMPARE(
            dados.coluna(u"SELECT NUMERO_NOTA || '/' || COD_STATUS FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = "
                         u"'%1' ORDER BY 1"_s.arg(codEmitente)),
            (QStringList{u"000000101/1"_s, u"000000102/1"_s, u"000000103/1"_s, u"000000104/1"_s, u"000000105/1"_s}));
        QCOMPARE(
            dados.valor(u"SELECT DESC_EMITENTE FROM EMITENTE WHERE COD_EMITENTE = '%1'"_s.arg(codEmitente)).texto(),
            u"EMITENTE ATUALIZADO PELO SERVIÇO LTDA"_s);

        // The stop request that ended the first start is forgotten, as a new
        // process would start without it.
        vek::sys::esquecePedidoEncerramento();
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);

        // ================= second start: registers, the invoice, transmission
        {
            Roteiro r;
            DialogosRoteiro dialogos(r);
            r.responde(u"!!!    ATENÇÃO    !!!"_s, dlg::Nao);
            passosLogin(r, u" (2ª execução)"_s);
            passoJanela(r, u"escolhe o emitente ao entrar"_s, u"frmSelecionaEmitente"_s, [&](QWidget *j) {
                clicaLinha(j, u"gridEmitentes"_s, u"EMITENTE ATUALIZADO PELO SERVIÇO LTDA"_s);
                clica(j, u"sbtnConfirmaSelecao"_s);
            });
            r.passo(
                u"janela principal"_s, u"a janela principal livre"_s,
                [&] { return r.terminou(u"escolhe o emitente ao entrar"_s) && principalLivre(); },
                [&] {
                    c.ligaMundoExterno();
                    exige(dmPrincipal()->CodEmitenteAtual() == codEmitente, u"o emitente escolhido não é o atual"_s);
                });
            passoMenu(r, u"abre o cadastro de partes"_s, u"actRemetDestTransp"_s, u"janela principal"_s);
            passoJanela(r, u"cadastra remetente, destinatário e transportador"_s,
                        u"frmRemetenteDestinatarioTransportador"_s, [&](QWidget *j) {
                            struct Parte {
                                QString tipo, identificacao, documento, inscricao, nome;
                            };
                            const QString remDest = u"REMETENTE / DESTINATÁRIO"_s;
                            // An invoice is written only once some carrier is
                            // registered too (none is hired on this one).
                            const Parte partes[] = {
                                {remDest, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s, u"11444777000161"_s, u"130000027"_s,
                                 u"cooperativa do vale"_s},
                                {remDest, u"PESSOA FÍSICA"_s, u"52998224725"_s, {}, u"jose da silva"_s},
                                {u"TRANSPORTADOR"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s, u"11222333000181"_s,
                                 u"130000035"_s, u"transportes do vale"_s},
                            };
                            auto *paginas = controle<QTabWidget>(j, u"pgcPrincipal"_s);
                            for (const Parte &p : partes) {
                                clica(j, u"sBtnIncluir"_s);
                                paginas->setCurrentIndex(0);
                                escolhe(j, u"dblkcbbTipoCadastro"_s, p.tipo);
                                escolhe(j, u"dbcbbTipoIdentificacao"_s, p.identificacao);
                                digita(j, u"dbedtCPFCNPJ"_s, p.documento);
                                if (!p.inscricao.isEmpty())
                                    digita(j, u"dbedtInscEstadual"_s, p.inscricao);
                                digita(j, u"dbedtNome"_s, p.nome);
                                paginas->setCurrentIndex(1);
                                escolhe(j, u"dblkcbbCOD_PAIS"_s,
                                        controle<QComboBox>(j, u"dblkcbbCOD_PAIS"_s)->itemText(0));
                                escolhe(j, u"dblkcbbCOD_UF"_s, u"VELMORA"_s);
                                escolhe(j, u"dblkcbbCOD_MUNICIPIO"_s,
                                        controle<QComboBox>(j, u"dblkcbbCOD_MUNICIPIO"_s)->itemText(0));
                                escolhe(j, u"dblkcbbCOD_TIPO_LOGRADOURO"_s,
                                        controle<QComboBox>(j, u"dblkcbbCOD_TIPO_LOGRADOURO"_s)->itemText(0));
                                digita(j, u"dbedtLogradouro"_s, u"das acacias"_s);
                                digita(j, u"dbedtNumero"_s, u"12"_s);
                                digita(j, u"dbedtBairro"_s, u"centro"_s);
                                digita(j, u"dbedtCEP"_s, u"12345678"_s);
                                clica(j, u"sBtnSalvar"_s);
                                exige(gravado(r), p.nome + u" não foi gravado: "_s + r.mensagens().last());
                            }
                            fotografa(j, u"caminho-partes"_s);
                            j->close();
                        });
            passoMenu(r, u"abre o cadastro de produtos"_s, u"actProdutos"_s,
                      u"cadastra remetente, destinatário e transportador"_s);
            passoJanela(r, u"cadastra o produto"_s, u"frmProdutos"_s, [&](QWidget *j) {
                clica(j, u"sBtnIncluir"_s);
                escolhe(j, u"dblkcbxCOD_GRUPO"_s, u"PRODUTOS AGRÍCOLAS"_s);
                digita(j, u"dbeDescricao_Produto"_s, u"milho em grao"_s);
                clica(j, u"sBtnSalvar"_s);
                exige(gravado(r), u"o produto não foi gravado: "_s + r.mensagens().last());
                j->close();
            });
            // ---- the invoice
            passoMenu(r, u"abre a emissão de notas"_s, u"actEmitirNota"_s, u"cadastra o produto"_s);
            passoJanela(r, u"escreve o cabeçalho da nota"_s, u"frmEmissaoNota"_s, [&](QWidget *j) {
                clica(j, u"sBtnIncluir"_s);
                escolhe(j, u"dblkcbxTipoRequerente"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
                escolhe(j, u"dblkcbxTipoNotaFiscal"_s, u"SAÍDA"_s);
                escolhe(j, u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
                escolhe(j, u"dblkcbbDESC_CFOP"_s, u"5101"_s);
                digita(j, u"jvtmdtHoraSaida"_s, u"08:15"_s);
                clica(j, u"btnPesquisaRemetente"_s); // the search window, modal
            });
            passoJanela(r, u"escolhe o remetente"_s, u"frmBuscaRemetenteDestinatario"_s, [](QWidget *j) {
                clicaDuploLinha(j, u"dbgrdRemetenteDestinatarioTransportador"_s, u"COOPERATIVA DO VALE"_s);
            });
            passoJanela(
                r, u"busca o destinatário"_s, u"frmEmissaoNota"_s,
                [](QWidget *j) { clica(j, u"btnPesquisaDestinatario"_s); }, u"escreve o cabeçalho da nota"_s);
            passoJanela(r, u"escolhe o destinatário"_s, u"frmBuscaRemetenteDestinatario"_s, [](QWidget *j) {
                clicaDuploLinha(j, u"dbgrdRemetenteDestinatarioTransportador"_s, u"JOSE DA SILVA"_s);
            });
            passoJanela(
                r, u"escreve o transporte e o item, grava e emite"_s, u"frmEmissaoNota"_s,
                [&](QWidget *j) {
                    // Sender and recipient live in one town: no transport
                    // to declare (its tab stays locked).
                    // One item of the product registered.
                    clica(j, u"sBtnAdicionaItensNota"_s);
                    escolhe(j, u"dblkcbxGrupo_Produto"_s, u"PRODUTOS AGRÍCOLAS"_s);
                    escolhe(j, u"dblkcbxProdutos"_s, u"MILHO EM GRAO"_s);
                    escolhe(j, u"dblkcbxOrigem"_s, controle<QComboBox>(j, u"dblkcbxOrigem"_s)->itemText(0));
                    escolhe(j, u"dblkcbxUnid_Medida"_s, u"UN"_s);
                    digita(j, u"dbedtQuantidade"_s, u"20000"_s);      // 2,0000
                    digita(j, u"dbedtValor_Unitario"_s, u"150000"_s); // 15,0000
                    escolhe(j, u"dblkcbxCST"_s, controle<QComboBox>(j, u"dblkcbxCST"_s)->itemText(0));
                    escolhe(j, u"dblkcbxAliquota_Produto"_s,
                            controle<QComboBox>(j, u"dblkcbxAliquota_Produto"_s)->itemText(0));
                    for (const QString &lista : {u"dblkcbxBase_Calc_Red_DE"_s, u"dblkcbxCredito_Presumido_Prod"_s})
                        escolhe(j, lista, controle<QComboBox>(j, lista)->itemText(0));
                    clica(j, u"sBtnConfirmaItensNota"_s);
                    exige(controle(j, u"lblInclusaoEdicaoEmAndamento"_s)->isHidden(),
                          u"o item não foi gravado: "_s + r.mensagens().last());
                    clica(j, u"sBtnGravar"_s);
                    exige(gravado(r), u"a nota não foi gravada: "_s + r.mensagens().last() + u" | inconsistências: "_s +
                                          controle<QPlainTextEdit>(j, u"mmoInconsistencias"_s)->toPlainText());
                    // The saved draft, current on the list, is opened again and issued.
                    clica(j, u"sBtnEditar"_s);
                    clica(j, u"sBtnEmitirNota"_s); // "print it?": Sim
                    exige(r.mensagens().last().contains(u"Emitida e impressa com sucesso"_s),
                          u"a nota não foi emitida: "_s + r.mensagens().last() + u" | inconsistências: "_s +
                              controle<QPlainTextEdit>(j, u"mmoInconsistencias"_s)->toPlainText());
                    fotografa(j, u"caminho-nota-emitida"_s);
                    // Back on the list, the invoice shows its number and status.
                    const QString status = textoNaLinha(j, u"dbgrdNotasCadastradas"_s, u"000000101"_s, u"STATUS"_s);
                    exige(!status.isEmpty(), u"a lista não mostra o status da nota emitida"_s);
                    j->close();
                },
                u"busca o destinatário"_s);
            // ---- transmission and export
            passoMenu(r, u"abre a transmissão"_s, u"actTransmitirNotas"_s,
                      u"escreve o transporte e o item, grava e emite"_s);
            passoJanela(r, u"transmite"_s, u"frmTransmissaoNota"_s, [&](QWidget *j) {
                clica(j, u"sBtnTransmitir"_s);
                const QString memo = controle<QPlainTextEdit>(j, u"mmoMensagens"_s)->toPlainText();
                exige(memo.contains(u"NOTA: 000000101 - PROTOCOLO DE TRANSMISSÃO:. 9000000101"_s),
                      u"o protocolo não apareceu: "_s + memo);
                fotografa(j, u"caminho-transmissao"_s);
                clica(j, u"btnFechar"_s);
            });
            passoMenu(r, u"abre a exportação"_s, u"actExportarNota"_s, u"transmite"_s);
            passoJanela(r, u"exporta"_s, u"frmExportarNotasFiscais"_s, [&](QWidget *j) {
                // Its tick, in the first column.
                clicaLinha(j, u"dbgrdExportarNotas"_s, u"000000101"_s, 0);
                clica(j, u"pspbExportar"_s);
                exige(r.mensagens().last().contains(u"foram exportados com sucesso"_s),
                      u"nada foi exportado: "_s + r.mensagens().last());
                j->close();
            });
            passoMenu(r, u"sai pelo menu"_s, u"actSair"_s, u"exporta"_s);
            r.inicia();
            const int codigo = executaPrograma(*qApp);
            r.para();
            if (!r.falha().isEmpty())
                qInfo().noquote() << u"mensagens mostradas:\n"_s + r.mensagens().join(u"\n"_s);
            QVERIFY2(r.falha().isEmpty(), qPrintable(r.falha()));
            QVERIFY2(r.concluido(), "o programa terminou antes do fim do roteiro");
            QCOMPARE(codigo, int(CodigoSaida::Normal));
        }

        // What the road left behind.
        const auto nota = [&](const QString &coluna) {
            return dados.valor(
                u"SELECT %1 FROM NOTA_FISCAL WHERE COD_EMITENTE = '%2' AND NUMERO_NOTA = '000000101'"_s.arg(
                    coluna, codEmitente));
        };
        QCOMPARE(nota(u"COD_STATUS"_s).inteiro(), 5);
        QCOMPARE(nota(u"PROTOCOLO_ENVIO_CORVIX"_s).texto().trimmed(), u"9000000101"_s);
        QVERIFY(!nota(u"DATA_HORA_PROTOCOLO"_s).ehNulo());
        QCOMPARE(dados
                     .valor(u"SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = '%1' AND "
                            u"NUMERO_NOTA = '000000101'"_s.arg(codEmitente))
                     .inteiro(),
                 5); // the number follows its invoice
        // Copies 1 and 2 printed (the DAE between them when tax is due),
        // each naming the invoice.
        const QStringList vias = c.impressora.arquivos();
        QVERIFY2(vias.size() == 2 || vias.size() == 3, qPrintable(vias.join(u", "_s)));
        for (const QString &via : {vias.first(), vias.last()})
            QVERIFY2(textoPdf(via).contains(u"000.000.101"_s), qPrintable(via));
        // No carrier on this invoice: its boxes stay empty.
        QVERIFY(!textoPdf(vias.first()).contains(QRegularExpression(u"(^|\\s)0 ?-(\\s|$)"_s)));
        if (qEnvironmentVariableIsSet("VEK_FOTOS"))
            QFile::copy(vias.first(), QDir(qEnvironmentVariable("VEK_FOTOS")).filePath(u"caminho-via-1.pdf"_s));
        const QDir exportados(c.programa.pasta() + u"/ARQUIVOS_DIVERSOS/XML/"_s +
                              QDate::currentDate().toString(u"yyyyMMdd"_s));
        QCOMPARE(exportados.entryList({u"VEK000000101_*.xml"_s}, QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestCaminhoNota)
#include "test_caminho_nota.moc"
