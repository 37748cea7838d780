// The settings window offscreen: load, save, address test and clean-up.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "RelogioFixo.h"
#include "core/ConfiguracaoServicoSequencia.h"
#include "core/EnderecosServicos.h"
#include "core/VEKConfiguracaoSistemaRN.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLibDB.h"
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKdmParamentros.h"
#include "core/ui/VEKConfiguracaoDiversas01.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/Rede.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <optional>

using namespace vek;
using db::Valor;

namespace {

// Shared setting of the window tests. Members are destroyed in reverse order, so programa, the
// folder the rest works in, goes last. The two optionals exist because their objects cannot be
// made with the others: principal waits for the INI to be written, and dados, which holds a
// database connection of its own, can be dropped in mid-test.
struct Ambiente {
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    TdmParamentros parametros;
    std::optional<TdmPrincipal> principal;
    std::optional<DadosTeste> dados;
    // The order is fixed: the INI naming the server address exists before the data module is
    // built, both modules are registered as the global ones, and the fixture's rows come last. The
    // default address is this machine's own, which makes the window start on the local base.
    explicit Ambiente(const QString &ip = sys::ipMaquina())
    {
        programa.escreveIni(ip);
        principal.emplace();
        defineDmPrincipal(&*principal);
        defineDmParamentros(&parametros);
        dados.emplace(programa);
    }
    // Runs before the members are destroyed, so the global pointers are cleared while the modules
    // they name still exist. The archive writers are replaced by an empty set, because those of a
    // test may hold references to its locals. Resetting dados is harmless when the test has
    // already done so.
    ~Ambiente()
    {
        DefineArquivamentoNotas({});
        dados.reset();
        defineDmParamentros(nullptr);
        defineDmPrincipal(nullptr);
    }
    // The texts of the messages shown since the last roteiro.limpa(), in order. Comparing the
    // whole list with a one-element list therefore checks the wording and also that nothing else
    // was shown.
    QStringList textos() const
    {
        QStringList t;
        for (const auto &m : roteiro.mostradas())
            t << m.texto;
        return t;
    }
    // Builds and shows the window with its way of ending the program replaced by a counter, so a
    // successful save leaves the test running. The pointer is kept by the window's callback: the
    // int it names must outlive the clicks on Salvar. Null means the test does not count.
    std::unique_ptr<TfrmConfiguracoes01> janela(int *encerramentos = nullptr)
    {
        auto j = TURXfrmAncestral::Cria<TfrmConfiguracoes01>();
        j->EncerraPrograma = [encerramentos] {
            if (encerramentos)
                ++*encerramentos;
        };
        j->show();
        // Clicks, visibility checks and pictures need a window that is really on the screen. A
        // time-out only warns; the assertions that follow decide the test.
        if (!QTest::qWaitForWindowExposed(j.get()))
            qWarning("janela não exibida");
        return j;
    }
};

// Stand-ins for the archive writers: each writes a one-byte file named by
// the invoice's number into the folder; the PDF of `semPdf` cannot be
// written. The deletion is a bare delete of the invoice row.
ArquivamentoNotas arquivamentoDeTeste(const QString &semPdf = QString())
{
    ArquivamentoNotas arq;
    // Success is the path written and failure is an empty string, which is how the clean-up learns
    // that a copy is missing. semPdf is captured by value, since these functions live on after
    // arquivamentoDeTeste returns. With the default empty semPdf no numbered invoice matches, so
    // both copies are written.
    auto escreve = [semPdf](const NotaLimpeza &n, const QString &pasta, const QString &extensao) {
        if (n.numero == semPdf && extensao == QLatin1String("pdf"))
            return QString(); // this copy cannot be written
        const QString nome = QDir(pasta).filePath(n.numero + "." + extensao);
        QFile f(nome);
        // One byte must be accepted for the copy to count. The file is closed as f leaves the
        // scope, so it is complete on disk when the caller receives its name.
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1 ? nome : QString();
    };
    arq.geraXML = [escreve](const NotaLimpeza &n, const QString &p) { return escreve(n, p, "xml"); };
    arq.geraPDF = [escreve](const NotaLimpeza &n, const QString &p) { return escreve(n, p, "pdf"); };
    arq.excluiNota = [](const NotaLimpeza &n) {
        // Goes through the global data module, so an Ambiente must be alive when the clean-up
        // calls it.
        ConsultaPrincipal q(*dmPrincipal(), "DELETE FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ");
        q.define("SQ", n.sqNotaFiscal);
        q.executa();
        // Exactly one row has to go: an invoice that is no longer there counts as a failed
        // deletion.
        return q.linhasAfetadas() == 1;
    };
    return arq;
}

// Pictures are taken only when the environment variable names a folder. The result of the save is
// not looked at, so a picture that cannot be written does not fail a test.
void salvaImagem(QWidget *janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_IMAGENS_TESTE");
    if (!pasta.isEmpty())
        janela->grab().save(QDir(pasta).filePath(nome));
}

// Compared in full with the message shown, so the unusual order \n\r and the space at the join of
// the two literals both matter.
const QString kSalvo = QStringLiteral("Configuração salva com sucesso.\n\rDevido alteração nas configurações locais, será "
                                      "necessário finalizar a aplicação para que as mesmas entrem em vigor.");

} // namespace

class TestJanelaConfiguracoes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the first test slot.
    void initTestCase() { preparaMotorTestes(); }

    // One window goes through load, a refused save and an accepted one. The steps build on each
    // other: the login choice made for the refusal is still set when the second save succeeds.
    void carregaESalva()
    {
        Ambiente a;
        // The backup writes both: the table with the time, the INI the date.
        a.parametros.AtualizaParametro("UltimoBackup", "01/02/2026 10:00:00");
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::UltimoBackup, "01/02/2026");
        a.parametros.AtualizaParametro("VersaoSistemaNoOnline", "1.05.00");
        // Differs from the 0 that the default button sets, so finding button 2 checked after
        // loading shows that the stored value was read. The same 2 must come back from the table
        // after the save.
        a.parametros.AtualizaParametro("IntervaloBackup", "2");
        int encerramentos = 0;
        auto j = a.janela(&encerramentos);
        QVERIFY(a.textos().isEmpty());
        QVERIFY(j->chkSelecionaBase->isChecked());
        // The two panels exclude each other: the local base enables the file list and disables the
        // server's fields.
        QVERIFY(j->pnlBaseLocal->isEnabled() && !j->pnlBaseRede->isEnabled());
        QCOMPARE(j->fllstListaArquivos->currentItem()->text(), QStringLiteral("VEKOFFLINE.GDB"));
        // The box shows the date alone, although the table's value also has the time.
        QCOMPARE(j->edtDataUltimoBkp->text(), QStringLiteral("01/02/2026"));
        QCOMPARE(j->bgFrequencia->checkedId(), 2);
        QCOMPARE(j->bgSolicitarLogin->checkedId(), 0);
        QVERIFY(!j->rgFrequencia->isVisible());
        // Each page is made current before its picture, because a tab widget shows one page at a
        // time.
        for (int i = 0; i < j->pgc1->count(); ++i) {
            j->pgc1->setCurrentIndex(i);
            salvaImagem(j.get(), QStringLiteral("configuracoes-%1.png").arg(i));
        }

        // Login asked for, but no administrator exists: refused.
        j->bgSolicitarLogin->button(1)->setChecked(true);
        // ExisteAdministrador still has the window's own rule here, and this base has no such
        // user. The refusal comes before anything is written: the stored parameter stays 0 and the
        // program is not asked to end.
        QTest::mouseClick(j->btnSalvar, Qt::LeftButton);
        QCOMPARE(a.textos().size(), 1);
        QVERIFY(a.textos().first().startsWith("Não existem usuários cadastrados com o perfil \"ADMINISTRADOR\" \n\r"));
        QCOMPARE(a.parametros.RetornaParametro("SolicitarLoginLocal"), QStringLiteral("0"));
        QCOMPARE(encerramentos, 0);

        // With an administrator it is saved, and the program ends.
        a.roteiro.limpa();
        // Replaces the question put to the database, which spares the test from creating a user
        // with that profile.
        j->ExisteAdministrador = [] { return true; };
        j->edtCaminhoCorvix->setText("/opt/corvix/CORVIX");
        QTest::mouseClick(j->btnSalvar, Qt::LeftButton);
        QCOMPARE(a.textos(), QStringList{kSalvo});
        QCOMPARE(encerramentos, 1);
        QCOMPARE(a.parametros.RetornaParametro("SolicitarLoginLocal"), QStringLiteral("1"));
        QCOMPARE(a.parametros.RetornaParametro("IntervaloBackup"), QStringLiteral("2"));
        // What the window does not edit is kept.
        QVERIFY(a.parametros.RetornaParametro("UltimoBackup").startsWith("01/02/2026"));
        QCOMPARE(GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::UltimoBackup),
                 QStringLiteral("01/02/2026"));
        QCOMPARE(a.parametros.RetornaParametro("VersaoSistemaNoOnline"), QStringLiteral("1.05.00"));
        // The parameters carry a check value. It must still agree after the save, so a change that
        // stores a parameter without keeping it in step fails here.
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        const QString ini = TdmPrincipal::CaminhoIni();
        QCOMPARE(GetValoresIni(ini, ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX), QStringLiteral("/opt/corvix/CORVIX"));
        QCOMPARE(GetValoresIni(ini, ChaveIni::SecaoParametros, ChaveIni::PrimeiraConfiguracao), QStringLiteral("False"));
        // The database path is stored with the platform's separators, hence the conversion of the
        // expected value.
        QCOMPARE(GetValoresIni(ini, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database),
                 QDir::toNativeSeparators(a.programa.banco()));
    }

    // The two path boxes are filled through "Pesquisar" only: a click puts
    // no caret there, typed keys change nothing, and the box says so.
    void caminhosSomenteLeitura()
    {
        Ambiente a;
        auto j = a.janela();
        for (QLineEdit *caixa : {j->edtCaminhoCorvix, j->edtDiretorioBkp}) {
            // Climbs from the box to the ancestor that is a page of the tab widget and makes it
            // current; indexOf gives -1 for the other ancestors. Without this the box on a hidden
            // page could not be clicked, and the check that it refuses focus would prove nothing.
            for (QWidget *p = caixa; p; p = p->parentWidget())
                if (j->pgc1->indexOf(p) >= 0)
                    j->pgc1->setCurrentWidget(p);
            const QString antes = caixa->text();
            QTest::mouseClick(caixa, Qt::LeftButton);
            // Keys go to whatever holds the focus after the click, as from a real keyboard, or to
            // the window when nothing does. Sending them straight to the box would skip the
            // question of whether the click gave it the focus.
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : j.get(), "abc");
            QCOMPARE(caixa->text(), antes);
            QVERIFY(!caixa->hasFocus());
            QVERIFY(caixa->isReadOnly());
            QVERIFY2(caixa->toolTip().contains(u"Pesquisar"), qPrintable(caixa->toolTip()));
            QVERIFY(caixa->placeholderText().contains(u"Pesquisar"));
            // The box is painted in the window's background colour instead of that of an editable
            // field.
            QCOMPARE(caixa->palette().color(QPalette::Base), caixa->palette().color(QPalette::Window));
        }
        j->pgc1->setCurrentWidget(j->ts1);
        salvaImagem(j.get(), "configuracoes-transmissao.png");
    }

    void padraoDoBackup()
    {
        Ambiente a;
        auto j = a.janela();
        // click() emits clicked as a user's press does, which setChecked() does not. Turning the
        // automatic backup off empties the folder and leaves no frequency chosen; -1 is a button
        // group's answer when no button is checked.
        j->bgBkpAutomatico->button(0)->click();
        QCOMPARE(j->edtDiretorioBkp->text(), QString());
        QCOMPARE(j->bgFrequencia->checkedId(), -1);
        QVERIFY(!j->rgFrequencia->isEnabled());
        // Brings the page from empty to its defaults: a Backup folder under the program's own,
        // automatic backup on, moment 1 and frequency 0.
        QTest::mouseClick(j->btnDefault, Qt::LeftButton);
        QCOMPARE(j->edtDiretorioBkp->text(), QDir::toNativeSeparators(QDir(a.programa.pasta()).filePath("Backup")));
        QCOMPARE(j->bgBkpAutomatico->checkedId(), 1);
        QCOMPARE(j->bgMomentoBkpAutomatico->checkedId(), 1);
        QCOMPARE(j->bgFrequencia->checkedId(), 0);
        // Replaces the folder dialog and answers only to the expected title. A different title
        // gets an empty string, and the comparison after the click then fails.
        j->EscolhePasta = [](const QString &titulo, const QString &) {
            return titulo == QStringLiteral("DEFINA SEU DIRETÓRIO PADRÃO PARA BACKUP:.") ? QStringLiteral("/srv/copias")
                                                                                       : QString();
        };
        QTest::mouseClick(j->btnPesquisar, Qt::LeftButton);
        // The folder chosen by hand gains a closing separator, from /srv/copias to /srv/copias/,
        // while the default path above has none. MontaParametros carries the text on unchanged.
        QCOMPARE(j->edtDiretorioBkp->text(), QStringLiteral("/srv/copias/"));
        // Reads the values from the controls as they stand; no save is needed first.
        auto p = j->MontaParametros();
        QCOMPARE(p->DiretorioBackup(), QStringLiteral("/srv/copias/"));
        QCOMPARE(p->IntervaloBackup(), QStringLiteral("0"));
        QCOMPARE(p->QuandoRealizarBackup(), QStringLiteral("1"));
        QCOMPARE(p->RealizarBackupAutomatico(), QStringLiteral("1"));
    }

    void baseLocalOuServidor_data()
    {
        // The machine's own address and the loopback address both count as the local base; any
        // other one selects the server's fields.
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("local");
        QTest::newRow("esta máquina") << sys::ipMaquina() << true;
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("outro servidor") << "10.254.254.254" << false;
    }
    void baseLocalOuServidor()
    {
        QFETCH(QString, ip);
        QFETCH(bool, local);
        Ambiente a;
        // Written after the data module was built with this machine's address, so the base is open
        // on each row and just the window, created next, meets the new address.
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::IpServidor, ip);
        auto j = a.janela();
        QCOMPARE(j->chkSelecionaBase->isChecked(), local);
        // On the local base the server's fields stay blank. edtPorta is a number box, so its text
        // is compared: value() would give a number even where nothing is displayed.
        QCOMPARE(j->edtIP->text(), local ? QString() : ip);
        QCOMPARE(j->edtPorta->text(), local ? QString() : QStringLiteral("3050"));
        if (!local) {
            auto p = j->MontaParametros();
            QCOMPARE(p->IpServidor(), ip);
            QCOMPARE(p->CaminhoBanco(), QDir::toNativeSeparators(a.programa.banco()));
        }
        // Missing connection data is refused before any attempt.
        a.roteiro.limpa();
        j->chkSelecionaBase->setChecked(false);
        // setChecked() does not emit clicked, so the handler that switches the panels is called by
        // hand. With the address then emptied, the test button must answer with this one message.
        j->chkSelecionaBaseClick();
        j->edtIP->clear();
        j->btnTestarConexao->click();
        QCOMPARE(a.textos(), QStringList{"Os campos não foram devidamente preenchidos."});
    }

    // On one machine no server runs: the test opens the file the way the
    // program does (embedded engine on the server machine).
    void testeDeConexaoComoOProgramaConecta_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("ip");
        // The local row needs no address; the two server rows name this same machine in different
        // ways. All three lead to the same database file.
        QTest::newRow("Base Local") << true << QString();
        QTest::newRow("servidor 127.0.0.1") << false << QStringLiteral("127.0.0.1");
        QTest::newRow("servidor nesta máquina") << false << sys::ipMaquina();
    }
    void testeDeConexaoComoOProgramaConecta()
    {
        QFETCH(bool, local);
        QFETCH(QString, ip);
        Ambiente a;
        auto j = a.janela();
        QVERIFY(j->chkSelecionaBase->isChecked());
        if (!local) {
            // The window opens on the local base, so the server rows switch it over and type in
            // the path of the file the local list would have offered.
            j->chkSelecionaBase->setChecked(false);
            j->chkSelecionaBaseClick();
            j->edtIP->setText(ip);
            j->edtPorta->setValue(3050);
            j->edtCaminhoAlias->setText(a.programa.banco());
        }
        a.roteiro.limpa();
        j->btnTestarConexao->click();
        QCOMPARE(a.textos(), QStringList{"Banco conectado com sucesso!"});
        // A file that is not there still fails.
        a.roteiro.limpa();
        // Each mode is given a missing file in its own way: the local list gets an extra entry,
        // which is selected, and the server mode gets another path. The earlier success shows that
        // the failure comes from the file and not from the connection settings.
        if (local) {
            j->fllstListaArquivos->addItem("NAOEXISTE.GDB");
            j->fllstListaArquivos->setCurrentRow(j->fllstListaArquivos->count() - 1);
        } else {
            j->edtCaminhoAlias->setText(a.programa.pasta() + "/Dados/NAOEXISTE.GDB");
        }
        j->btnTestarConexao->click();
        QCOMPARE(a.textos(), QStringList{"Falha ao conectar ao banco selecionado."});
    }

    void valorNaoInteiroCorrompe()
    {
        Ambiente a;
        // The table accepts the text; it is the loading of the window that needs a whole number,
        // and it must report the bad value in one message instead of failing.
        a.parametros.AtualizaParametro("IntervaloBackup", "x");
        auto j = a.janela();
        QCOMPARE(a.textos(), QStringList{"A base encontra-se corrompida."});
    }

    // The connectivity page tests the addresses the program calls, formed
    // from the INI's hosts (the placeholders of TBWEB_SERVICE are not used),
    // and the hosts are set here.
    void testeDeEnderecos()
    {
        Ambiente a;
        const QString ini = TdmPrincipal::CaminhoIni();
        SetValoresIni(ini, "ServicoSequencia", "HostInternet", "seq.exemplo.test");
        SetValoresIni(ini, "ServicoSequencia", "HostIntranet", "intra.exemplo.test:8080");
        SetValoresIni(ini, "ServicoSequencia", "HostWebIntranet", "portal.intra.exemplo.test");
        SetValoresIni(ini, "ServicosWeb", "ServidorNoticias", "http://noticias.exemplo.test");
        auto j = a.janela();
        QCOMPARE(j->edtHostInternet->text(), QStringLiteral("seq.exemplo.test"));
        QCOMPARE(j->edtHostIntranet->text(), QStringLiteral("intra.exemplo.test:8080"));
        QCOMPARE(j->edtServidorNoticias->text(), QStringLiteral("http://noticias.exemplo.test"));
        QVERIFY(!j->edtServidorAjuda->text().isEmpty());
        QVERIFY(!j->edtHostTeste->isVisible()); // not a test build
        QCOMPARE(j->edtHostWebIntranet->text(), QStringLiteral("portal.intra.exemplo.test"));
        QCOMPARE(j->dbgrdStatusWebService->rowCount(), 6);
        // Column 3 shows the address without its scheme; the scheme appears only when the address
        // is tested.
        QCOMPARE(j->dbgrdStatusWebService->item(0, 3)->text(),
                 QStringLiteral("seq.exemplo.test/ws/ServicosSequenciasNumericasVEKService?wsdl"));

        QList<QPair<QString, bool>> chamadas;
        QStringList vistos;
        j->VerificaURL = [&](const QString &endereco, bool seguro) {
            // Each row is marked as under test before its answer.
            for (const TWebService &w : j->Servicos())
                vistos << w.ATIVO;
            chamadas << qMakePair(endereco, seguro);
            return endereco.startsWith("http://");
        };
        QTest::mouseClick(j->PngSpeedButton2, Qt::LeftButton);
        // The calls may come from the event loop after the click has returned, so the count is
        // waited for.
        QTRY_COMPARE(chamadas.size(), 6);
        // Each call adds the states of all six rows, so entries 0 to 5 belong to the first call
        // and 6 onwards to the second. L is under test, X not yet tested, N failed and S
        // available: at the second call row 0 already holds its N and row 1 is the L.
        QCOMPARE(vistos.mid(0, 6), (QStringList{"L", "X", "X", "X", "X", "X"}));
        QCOMPARE(vistos.mid(6, 2), (QStringList{"N", "L"}));
        // The very addresses the sequence client calls.
        const auto seq = troca::ConfiguracaoServicoSequencia::carrega(ini);
        QCOMPARE(chamadas,
                 (QList<QPair<QString, bool>>{
                     {seq.enderecoWsdl(troca::TipoServico::Internet).toString(), true},
                     {seq.enderecoWsdl(troca::TipoServico::Intranet).toString(), false},
                     {seq.enderecoVerificacao(false), false},
                     {"http://noticias.exemplo.test/ws/NoticiasAplicativosService?wsdl", false},
                     {"https://seq.exemplo.test/ganto/ctrl/GANTO/PELDRA/LOGIN?ACAO=VERIFICAR&versao=1.06.00", true},
                     {"https://servicos.urx.qk.example/ws/WSSembriosService?wsdl", true}}));
        QCOMPARE(chamadas[0].first, QStringLiteral("https://seq.exemplo.test/ws/ServicosSequenciasNumericasVEKService?wsdl"));
        QCOMPARE(chamadas[1].first,
                 QStringLiteral("http://intra.exemplo.test:8080/ws/ServicosSequenciasNumericasVEKService?wsdl"));
        QCOMPARE(chamadas[2].first, QStringLiteral("http://portal.intra.exemplo.test/ganto"));
        QCOMPARE(j->Servicos()[0].ATIVO, QStringLiteral("N"));
        QCOMPARE(j->Servicos()[1].ATIVO, QStringLiteral("S"));
        // Selecting a row writes its outcome to the memo: a failed one gets the explanation and
        // the address, while an available one, such as row 3, gets a single sentence.
        j->dbgrdStatusWebService->selectRow(0);
        QVERIFY(j->mmo1->toPlainText().startsWith(
            "Serviço Recepção/Cancelamento de Sequência Numérica (Internet) não encontra-se disponível."));
        QVERIFY(j->mmo1->toPlainText().contains("as portas de HTTPS são bloqueadas"));
        QVERIFY(j->mmo1->toPlainText().endsWith(
            "Url indisponível: seq.exemplo.test/ws/ServicosSequenciasNumericasVEKService?wsdl"));
        j->dbgrdStatusWebService->selectRow(3);
        QCOMPARE(j->mmo1->toPlainText(), QStringLiteral("Serviço Atualização de Notícias encontra-se disponível."));
        j->pgc1->setCurrentWidget(j->ts3);
        salvaImagem(j.get(), "configuracoes-conectividade.png");

        // A host typed here changes the addresses at once and is saved where
        // the program reads it.
        j->edtHostInternet->clear();
        // Typed key by key, so the boxes' edit signals run as for a user. Row 0 held N from the
        // test above; the change of host puts it back to X, since the old answer says nothing
        // about the new address.
        QTest::keyClicks(j->edtHostInternet, "novo.exemplo.test:8443");
        QCOMPARE(j->Servicos()[0].ATIVO, QStringLiteral("X"));
        QCOMPARE(j->dbgrdStatusWebService->item(0, 3)->text(),
                 QStringLiteral("novo.exemplo.test:8443/ws/ServicosSequenciasNumericasVEKService?wsdl"));
        j->edtHostWebIntranet->clear();
        QTest::keyClicks(j->edtHostWebIntranet, "outro.portal.test:8088");
        // The intranet portal's host feeds row 2, whose address is the host followed by /ganto.
        QCOMPARE(j->dbgrdStatusWebService->item(2, 3)->text(), QStringLiteral("outro.portal.test:8088/ganto"));
        j->ExisteAdministrador = [] { return true; };
        a.roteiro.limpa();
        QTest::mouseClick(j->btnSalvar, Qt::LeftButton);
        QCOMPARE(a.textos(), QStringList{kSalvo});
        // Read back through the client's loader, which proves that the save uses the place and the
        // key the client looks at. The hosts that were not edited must come out as they went in.
        QCOMPARE(troca::ConfiguracaoServicoSequencia::carrega(ini).hostInternet, QStringLiteral("novo.exemplo.test:8443"));
        QCOMPARE(GetValoresIni(ini, "ServicosWeb", "ServidorNoticias"), QStringLiteral("http://noticias.exemplo.test"));
        QCOMPARE(GetValoresIni(ini, "ServicoSequencia", "HostIntranet"), QStringLiteral("intra.exemplo.test:8080"));
        QCOMPARE(GetValoresIni(ini, "ServicoSequencia", "HostWebIntranet"), QStringLiteral("outro.portal.test:8088"));
        // The table is neither the source nor written.
        QCOMPARE(a.dados->conta("TBWEB_SERVICE"), 4);
    }

    // Only what the program calls is listed: under the test flag the
    // pre-production host, and no intranet once it is switched off.
    void servicosConformeOUso()
    {
        // No window, INI or database is involved: the list is worked out from the fields of this
        // object alone.
        EnderecosServicos e;
        e.sequencia.hostTeste = QStringLiteral("pre.exemplo.test:8081");
        e.sequencia.usaIntranet = false;
        QStringList urls;
        for (const TWebService &w : e.Servicos())
            urls << w.DS_HTTP_HTTPS + "://" + w.DS_URL_WEB_SERVICE;
        // Six services less the two on intranet hosts leave four.
        QCOMPARE(urls.size(), 4);
        QVERIFY(!urls.join(' ').contains("intranet"));
        e.sequencia.versaoTeste = true;
        const QList<TWebService> teste = e.Servicos();
        // Still four: under the test flag the first entry is the pre-production host in the place
        // of the internet one, so nothing is added.
        QCOMPARE(teste.size(), 4);
        QCOMPARE(teste[0].DS_WEB_SERVICE,
                 QStringLiteral("Recepção/Cancelamento de Sequência Numérica (Internet) - (PRÉ PRODUÇÃO)"));
        QCOMPARE(teste[0].DS_HTTP_HTTPS + "://" + teste[0].DS_URL_WEB_SERVICE,
                 e.sequencia.enderecoWsdl(troca::TipoServico::Teste).toString());
        QCOMPARE(teste[0].DS_URL_WEB_SERVICE,
                 QStringLiteral("pre.exemplo.test:8081/ws/ServicosSequenciasNumericasVEKService?wsdl"));
    }

    void limpezaDeBase()
    {
        // The fixed day names the archive folder, 20261217. Declared first so that it outlives the
        // fixture and the window.
        RelogioFixo relogio(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        Ambiente a;
        const QString emi = a.dados->emitente();
        // One invoice for each outcome: 1 is archived and deleted, 2 is transmitted but its PDF
        // fails, and 3 has status 2, which is still waiting for transmission.
        a.dados->nota({.codEmitente = emi, .numero = "000000001", .status = 5, .emissao = QDate(2026, 8, 1)});
        a.dados->nota({.codEmitente = emi, .numero = "000000002", .status = 5, .emissao = QDate(2026, 8, 2)});
        a.dados->nota({.codEmitente = emi, .numero = "000000003", .status = 2, .emissao = QDate(2026, 8, 2)});
        DefineArquivamentoNotas(arquivamentoDeTeste(QStringLiteral("000000002")));

        auto j = a.janela();
        j->pgc1->setCurrentWidget(j->ts4);
        // Another attachment (the fixture's own) is another user.
        QTest::mouseClick(j->pbtbtnLimpezaDeBase, Qt::LeftButton);
        QCOMPARE(a.textos().size(), 1);
        QVERIFY(a.textos().first().startsWith("Existem 1 usuários conectados a esta base."));

        // Closes the fixture's connection, without which the clean-up refuses to start. Yes to the
        // first question and No to the second must leave the base as it was.
        a.dados.reset();
        a.roteiro.limpa();
        a.roteiro.responde(dialogs::Sim);
        a.roteiro.responde(dialogs::Nao);
        QTest::mouseClick(j->pbtbtnLimpezaDeBase, Qt::LeftButton);
        QCOMPARE(a.textos().size(), 2);
        QVERIFY(a.textos()[1].startsWith("!!! ATENÇÃO !!!\n\rUma vez iniciado o processo"));
        QCOMPARE(a.roteiro.mostradas()[1].botoes, dialogs::Sim | dialogs::Nao);
        // Both questions leave "Não" to Enter: a hasty key starts nothing.
        for (const auto &m : a.roteiro.mostradas())
            QCOMPARE(m.padrao, dialogs::Nao);
        QVERIFY(!j->lblExpurgoPDF->isVisible());

        a.roteiro.limpa();
        // No answer is queued this time, and the scripted dialogs then let both questions through,
        // so the clean-up runs.
        QTest::mouseClick(j->pbtbtnLimpezaDeBase, Qt::LeftButton);
        // The invoice whose PDF could not be written is told, not passed as
        // a success.
        QCOMPARE(a.roteiro.mostradas().last().tipo, dialogs::Tipo::Aviso);
        // The whole text is compared because number and gender are worked into it: one kept
        // invoice gives the singular forms, two give the plural ones in
        // limpezaSemPastaDeArquivamento.
        QCOMPARE(a.textos().last(),
                 QStringLiteral("LIMPEZA DE BASE CONCLUÍDA COM PENDÊNCIAS\n\r1 nota fiscal transmitida foi mantida na "
                                "base porque seus arquivos XML e PDF não puderam ser gravados:\n\r- 1 nota fiscal: os "
                                "arquivos não puderam ser gerados (o motivo de cada nota está no log do sistema)\n\r"
                                "Corrija o problema e repita a limpeza de base para excluí-la.\n\rPara concluir todo "
                                "o processo, gentileza reiniciar o aplicativo. "));
        QVERIFY(j->lblExpurgoPDF->isVisible());
        QVERIFY(j->lblExpurgoPDF->text().startsWith("Caminho arquivos de PDF arquivados: "));
        QVERIFY(j->lblExpurgoXML->text().endsWith(QDir::toNativeSeparators("ARQUIVADOS/XML/20261217")));
        // The bar counts the invoices dealt with, including the two that were kept.
        QCOMPARE(j->jvxpbExportarNF->value(), 3);
        salvaImagem(j.get(), "configuracoes-limpeza.png");

        // The fixture was reset above, so the result is read through a new connection.
        DadosTeste d(a.programa);
        // Archived in full: gone; a PDF missing: kept; waiting: kept.
        QCOMPARE(d.coluna("SELECT NUMERO_NOTA FROM NOTA_FISCAL ORDER BY NUMERO_NOTA"),
                 (QStringList{"000000002", "000000003"}));
        // The kept invoice's lone XML went with it: the archive holds only
        // invoices that left the base.
        QCOMPARE(QDir(a.programa.pasta() + "/ARQUIVADOS/XML/20261217").entryList(QDir::Files),
                 QStringList{"000000001.xml"});
    }

    // While the clean-up runs the window shows how far it got: as each
    // invoice's files are written the bar, on the page the user is looking
    // at, stands at the invoices done of the total and has been painted
    // since the one before. The run cannot be stopped, so meanwhile the
    // window refuses to close (Escape), to change page and to start a second
    // run from its button; afterwards all of that works again.
    void limpezaMostraProgresso()
    {
        RelogioFixo relogio(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        Ambiente a;
        const QString emi = a.dados->emitente();
        // Four invoices give several steps to compare, each with its own number and day.
        for (int i = 1; i <= 4; ++i)
            a.dados->nota({.codEmitente = emi, .numero = DadosTeste::numero9(i), .status = 5,
                           .emissao = QDate(2026, 8, i)});
        a.dados.reset();
        auto j = a.janela();
        // A real click on the tab, the same kind that has to be ignored during the run and has to
        // work again after it.
        QTest::mouseClick(j->pgc1->tabBar(), Qt::LeftButton, {},
                          j->pgc1->tabBar()->tabRect(j->pgc1->indexOf(j->ts4)).center());
        QCOMPARE(j->pgc1->currentWidget(), j->ts4);

        struct Pinturas : QObject {
            int n = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                // Adds one for each paint event. Returning false lets the bar handle the event, so
                // the counting does not disturb the drawing.
                n += e->type() == QEvent::Paint;
                return false;
            }
        } pinturas;
        j->jvxpbExportarNF->installEventFilter(&pinturas);
        struct Visto {
            bool visivel;
            int valor, maximo, pinturas;
        };
        QList<Visto> vistos;
        ArquivamentoNotas arq = arquivamentoDeTeste();
        // The original writer is copied before it is replaced; the new one calls the copy, where
        // calling arq.geraXML would lead back to itself.
        const auto xml = arq.geraXML;
        arq.geraXML = [&, xml](const NotaLimpeza &n, const QString &pasta) {
            QProgressBar *barra = j->jvxpbExportarNF;
            vistos.append({barra->isVisible() && j->pgc1->currentWidget() == j->ts4, barra->value(), barra->maximum(),
                           pinturas.n});
            // At the third invoice two are done and the run is well under way. The events are
            // delivered inside the callback, so each of the three attempts reaches the window
            // while it is working.
            if (vistos.size() == 3) {
                salvaImagem(j.get(), "configuracoes-limpeza-em-andamento.png");
                QTest::mouseClick(j->pbtbtnLimpezaDeBase, Qt::LeftButton);
                QTest::mouseClick(j->pgc1->tabBar(), Qt::LeftButton, {}, j->pgc1->tabBar()->tabRect(0).center());
                QTest::keyClick(j.get(), Qt::Key_Escape);
            }
            return xml(n, pasta);
        };
        DefineArquivamentoNotas(arq);
        a.roteiro.responde(dialogs::Sim);
        a.roteiro.responde(dialogs::Sim);
        QTest::mouseClick(j->pbtbtnLimpezaDeBase, Qt::LeftButton);

        QCOMPARE(vistos.size(), 4);
        // Starts at the second invoice because the paint count is compared with the one before.
        // For i = 2 the bar stands at 2 of 4 and must have been painted since it stood at 1.
        for (int i = 1; i < vistos.size(); ++i) {
            QVERIFY2(vistos[i].visivel, qPrintable(QString::number(i)));
            QCOMPARE(vistos[i].maximo, 4);
            QCOMPARE(vistos[i].valor, i);
            QVERIFY2(vistos[i].pinturas > vistos[i - 1].pinturas, qPrintable(QString::number(i)));
        }
        QCOMPARE(j->jvxpbExportarNF->value(), 4);
        // Nothing but the two questions and the end: the second click asked
        // nothing, and the window is still there, on its page.
        QCOMPARE(a.textos().size(), 3);
        QVERIFY(a.textos().last().startsWith("LIMPEZA DE BASE CONCLUÍDA COM SUCESSO"));
        QVERIFY(j->isVisible());
        QCOMPARE(j->pgc1->currentWidget(), j->ts4);
        QCOMPARE(DadosTeste(a.programa).coluna("SELECT COUNT(*) FROM NOTA_FISCAL"), QStringList{"0"});

        // Over: the other pages and the window's buttons answer again.
        QVERIFY(j->pbtbtnLimpezaDeBase->isEnabled() && j->btnSalvar->isEnabled());
        // The same tab click and the same Escape that were ignored during the run now change the
        // page and close the window, so the refusal was temporary.
        QTest::mouseClick(j->pgc1->tabBar(), Qt::LeftButton, {}, j->pgc1->tabBar()->tabRect(0).center());
        QCOMPARE(j->pgc1->currentIndex(), 0);
        QTest::keyClick(j.get(), Qt::Key_Escape);
        QVERIFY(!j->isVisible());
    }

    // Archive folders that cannot be made (a file stands where they go): the
    // transmitted invoices stay and the message says how many and why,
    // naming the folder that is there; no label names a missing folder.
    void limpezaSemPastaDeArquivamento()
    {
        RelogioFixo relogio(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
        Ambiente a;
        const QString emi = a.dados->emitente();
        // Status 5 and 6 both count as transmitted and must be archived before deletion, which
        // makes the two of the message. The third, status 4, is the draft.
        a.dados->nota({.codEmitente = emi, .numero = "000000001", .status = 5, .emissao = QDate(2026, 8, 1)});
        a.dados->nota({.codEmitente = emi, .numero = "000000002", .status = 6, .emissao = QDate(2026, 8, 2)});
        a.dados->nota({.codEmitente = emi, .status = 4, .emissao = QDate(2026, 8, 2)});
        // A plain file with the folder's name makes creating the folder fail without relying on
        // access rights. It has to stay on disk, so it is only closed.
        QFile bloqueio(a.programa.pasta() + "/ARQUIVADOS");
        QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        bloqueio.close();
        // These writers would succeed, so the missing folder is the only cause of the failure.
        DefineArquivamentoNotas(arquivamentoDeTeste());
        a.dados.reset();

        auto j = a.janela();
        j->pgc1->setCurrentWidget(j->ts4);
        QTest::mouseClick(j->pbtbtnLimpezaDeBase, Qt::LeftButton);
        QCOMPARE(a.roteiro.mostradas().last().tipo, dialogs::Tipo::Aviso);
        QCOMPARE(a.textos().last(),
                 "LIMPEZA DE BASE CONCLUÍDA COM PENDÊNCIAS\n\r2 notas fiscais transmitidas foram mantidas na base "
                 "porque seus arquivos XML e PDF não puderam ser gravados:\n\r- 2 notas fiscais: a pasta de "
                 "arquivamento não pôde ser criada em " + QDir::toNativeSeparators(a.programa.pasta()) + "\n\rCorrija o "
                 "problema e repita a limpeza de base para excluí-las.\n\rPara concluir todo o processo, gentileza "
                 "reiniciar o aplicativo. ");
        QVERIFY(!j->lblExpurgoPDF->isVisible());
        QVERIFY(!j->lblExpurgoXML->isVisible());
        salvaImagem(j.get(), "configuracoes-limpeza-sem-pasta.png");

        // The draft needs no archive.
        DadosTeste d(a.programa);
        QCOMPARE(d.coluna("SELECT NUMERO_NOTA FROM NOTA_FISCAL ORDER BY NUMERO_NOTA"),
                 (QStringList{"000000001", "000000002"}));
    }
};

// Supplies main() with the application object the widgets need.
QTEST_MAIN(TestJanelaConfiguracoes)
#include "test_janela_configuracoes.moc"
