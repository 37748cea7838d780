/*
 * Tests the start and exit rules of the main program: filling in a first configuration, offering a
 * backup when it is due, telling a server from a terminal, and comparing versions with the one
 * published online. Each test gets a new program folder and database, with the data modules
 * registered globally for its duration. Dialog answers are queued before the call and the dialogs
 * shown are inspected afterwards. The folder chooser and the backup itself are passed in as
 * functions, so most schedule tests make no real backup.
 */
#include "ProgramaTeste.h"
#include "RelogioFixo.h"
#include "core/VEKBackupRestoreRN.h"
#include "core/VEKBuscaXMLVersaoSistema.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLibDB.h"
#include "core/VEKPrincipalRN.h"
#include "core/VEKdmParamentros.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include "platform/system/Rede.h"
#include <QDir>
#include <QFile>
#include <QTest>

using namespace vek;

namespace {

struct Ambiente {
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    TdmParamentros parametros;
    // Optional so that its construction can wait until the constructor body has written the INI
    // file; a plain member would be built before that.
    std::optional<TdmPrincipal> principal;
    // With the default address the machine counts as the server, which backup offers require.
    explicit Ambiente(const QString &ipServidor = sys::ipMaquina())
    {
        programa.escreveIni(ipServidor);
        principal.emplace();
        defineDmPrincipal(&*principal);
        defineDmParamentros(&parametros);
    }
    // Unregisters the modules while they still exist; the members are destroyed only after this
    // body ends.
    ~Ambiente()
    {
        defineDmParamentros(nullptr);
        defineDmPrincipal(nullptr);
    }
    // Reads the INI file directly, so a check sees what was written and not a value held by the
    // object under test.
    QString ini(const QString &chave) const
    {
        return GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, chave);
    }
};

const QString kPergunta = QStringLiteral("Deseja realizar o backup no caminho padrão estabelecido pelo Administrador?");

} // namespace

class TestPrincipalRN : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    // ---- first configuration --------------------------------------------------

    void primeiraConfiguracaoPreencheSoOVazio()
    {
        Ambiente a;
        // A lost INI on a server whose administrator had chosen a login and a
        // schedule: those stay; only what is empty takes the default.
        a.parametros.AtualizaParametro("SolicitarLoginLocal", "1");
        // The setup mixes filled and emptied settings on purpose: the filled ones must survive and
        // the emptied ones must take their defaults. Writing through AtualizaParametro also keeps
        // the digest valid for the check at the end.
        a.parametros.AtualizaParametro("IntervaloBackup", "3");
        a.parametros.AtualizaParametro("VersaoSistemaNoOnline", "1.05.00");
        a.parametros.AtualizaParametro("QuandoRealizarBackup", "");
        a.parametros.AtualizaParametro("RealizarBackupAutomatico", "");
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::DiretorioBackup, "");
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::Porta, "");
        // Guards the premise: with the flag already False the routine would do nothing and the
        // test would prove nothing.
        QCOMPARE(a.ini(ChaveIni::PrimeiraConfiguracao), QStringLiteral("True"));

        TPrincipalRN rn;
        QVERIFY(rn.VerificaPrimeiraConfiguracao());
        QCOMPARE(a.parametros.RetornaParametro("SolicitarLoginLocal"), QStringLiteral("1"));
        QCOMPARE(a.parametros.RetornaParametro("IntervaloBackup"), QStringLiteral("3"));
        QCOMPARE(a.parametros.RetornaParametro("VersaoSistemaNoOnline"), QStringLiteral("1.05.00"));
        QCOMPARE(a.parametros.RetornaParametro("QuandoRealizarBackup"), QStringLiteral("0"));
        QCOMPARE(a.parametros.RetornaParametro("RealizarBackupAutomatico"), QStringLiteral("0"));
        QCOMPARE(a.ini(ChaveIni::DiretorioBackup), QDir::toNativeSeparators(sys::caminhoNaPasta("Backup")));
        QCOMPARE(a.ini(ChaveIni::Porta), QStringLiteral("3050"));
        QCOMPARE(a.ini(ChaveIni::PrimeiraConfiguracao), QStringLiteral("False"));
        QVERIFY(a.parametros.ValidaURXCRCParametros());

        // The second start leaves everything alone.
        a.parametros.AtualizaParametro("IntervaloBackup", "");
        // The flag is now False, so the call returns false and the setting just emptied stays
        // empty instead of going back to 0.
        QVERIFY(!rn.VerificaPrimeiraConfiguracao());
        QCOMPARE(a.parametros.RetornaParametro("IntervaloBackup"), QString());
    }

    void primeiraConfiguracaoEmLinhasVazias()
    {
        Ambiente a;
        for (const char *campo : {"IntervaloBackup", "QuandoRealizarBackup", "RealizarBackupAutomatico",
                                  "SolicitarLoginLocal"})
            a.parametros.AtualizaParametro(campo, "");
        // Emptied after Ambiente has built its data module, so the blank database path affects
        // only the routine under test, which must fill it in again.
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::IpServidor, "");
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoCaminhoBanco, ChaveIni::Database, "");
        // Not a boolean: read as true.
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::PrimeiraConfiguracao, "talvez");
        QVERIFY(TPrincipalRN().VerificaPrimeiraConfiguracao());
        for (const char *campo : {"IntervaloBackup", "QuandoRealizarBackup", "RealizarBackupAutomatico",
                                  "SolicitarLoginLocal"})
            QCOMPARE(a.parametros.RetornaParametro(campo), QStringLiteral("0"));
        QCOMPARE(a.ini(ChaveIni::IpServidor), sys::ipMaquina());
        QCOMPARE(GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoCaminhoBanco, ChaveIni::Database),
                 QDir::toNativeSeparators(sys::caminhoNaPasta("Dados/VEKOFFLINE.GDB")));
    }

    // Only a readable false stops the first configuration. Empty text runs it, and so does -1,
    // which like other nonzero numbers counts as true.
    void primeiraConfiguracaoFalsa_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("executa");
        QTest::newRow("False") << "False" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("vazio") << "" << true;
        QTest::newRow("-1") << "-1" << true;
    }
    void primeiraConfiguracaoFalsa()
    {
        QFETCH(QString, valor);
        QFETCH(bool, executa);
        Ambiente a;
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::PrimeiraConfiguracao, valor);
        QCOMPARE(TPrincipalRN().VerificaPrimeiraConfiguracao(), executa);
    }

    // ---- backup schedule -------------------------------------------------------

    void agendaDeBackup_data()
    {
        // The rows fix the wait for each interval code: 0 asks at each exit, 1 after one day, 2
        // after 7, 3 after 15 and 4 after 30. Each limit is tested on the day before and on the
        // day itself; 18/11 to 17/12 is 29 days and 17/11 is 30.
        QTest::addColumn<QString>("intervalo");
        QTest::addColumn<QString>("ultimo");
        QTest::addColumn<bool>("oferece");
        // Today is 17/12/2026.
        QTest::newRow("0: a cada saída") << "0" << "17/12/2026 08:00:00" << true;
        QTest::newRow("1: mesmo dia") << "1" << "17/12/2026 08:00:00" << false;
        // Less than 24 hours before the tested time of 18:00, yet due: calendar dates are counted,
        // not elapsed hours.
        QTest::newRow("1: ontem") << "1" << "16/12/2026 23:59:59" << true;
        QTest::newRow("2: seis dias") << "2" << "11/12/2026 10:00:00" << false;
        QTest::newRow("2: sete dias") << "2" << "10/12/2026 10:00:00" << true;
        QTest::newRow("2: sete dias, só a data") << "2" << "10/12/2026" << true;
        QTest::newRow("3: quatorze dias") << "3" << "03/12/2026 10:00:00" << false;
        QTest::newRow("3: quinze dias") << "3" << "02/12/2026 10:00:00" << true;
        QTest::newRow("4: vinte e nove dias") << "4" << "18/11/2026 10:00:00" << false;
        QTest::newRow("4: trinta dias") << "4" << "17/11/2026 10:00:00" << true;
        // A missing or unreadable date counts as twelve months ago, longer than the longest wait,
        // so the backup is offered.
        QTest::newRow("4: vazio vale 12 meses") << "4" << "" << true;
        QTest::newRow("2: ilegível vale 12 meses") << "2" << "x" << true;
        // An unknown numeric code switches the offer off even when no backup was ever recorded.
        QTest::newRow("9: nunca") << "9" << "" << false;
        QTest::newRow("-1: nunca") << "-1" << "" << false;
    }
    void agendaDeBackup()
    {
        QFETCH(QString, intervalo);
        QFETCH(QString, ultimo);
        QFETCH(bool, oferece);
        const QDate hoje(2026, 12, 17);
        // Checks the date rule alone first, then the whole path through the stored settings and
        // the dialog, so a failure shows which of the two broke.
        QCOMPARE(TPrincipalRN::BackupVencido(intervalo, ultimo, hoje), oferece);

        RelogioFixo relogio(QDateTime(hoje, QTime(18, 0)));
        Ambiente a;
        a.parametros.AtualizaParametro("IntervaloBackup", intervalo);
        a.parametros.AtualizaParametro("UltimoBackup", ultimo);
        // Queued for rows without an offer as well; there it simply stays unused, and the count of
        // dialogs shown must be 0.
        a.roteiro.responde(dialogs::Fechar);
        int backups = 0;
        // The comma expression counts the call and then returns true. The result of AgendaBackup
        // says whether the offer was made, not whether a backup ran: closing the dialog still
        // gives true.
        QCOMPARE(TPrincipalRN().AgendaBackup({}, [&](const QString &) { return ++backups, true; }), oferece);
        QCOMPARE(a.roteiro.mostradas().size(), oferece ? 1 : 0);
        if (oferece) {
            QCOMPARE(a.roteiro.mostradas().first().texto, kPergunta);
            QCOMPARE(a.roteiro.mostradas().first().botoes, dialogs::Sim | dialogs::Nao | dialogs::Fechar);
        }
        QCOMPARE(backups, 0); // Fechar: nothing
    }

    // The date the backup itself records (with its time) drives the schedule.
    void agendaAposBackupReal()
    {
        RelogioFixo relogio(QDateTime(QDate(2026, 12, 17), QTime(9, 30, 5)));
        Ambiente a;
        a.parametros.AtualizaParametro("IntervaloBackup", "1");
        const QString trabalho = a.programa.pasta() + "/Temp/Backup";
        QDir().mkpath(trabalho);
        // The backup needs an actual file to pack, so one is written and closed before its name is
        // handed over.
        QFile tabela(trabalho + "/Produtos.xml");
        QVERIFY(tabela.open(QIODevice::WriteOnly));
        tabela.write("produtos");
        tabela.close();
        QDir().mkpath(a.programa.pasta() + "/Backup");
        QVERIFY(RealizaBackup({tabela.fileName()}, a.programa.pasta() + "/Backup"));
        QCOMPARE(a.parametros.RetornaParametro("UltimoBackup"), QStringLiteral("17/12/2026 09:30:05"));
        // Forgets dialogs shown by the backup itself, so the count at the end covers only the
        // offer.
        a.roteiro.limpa();

        // The recorded text includes the time, and the schedule must still read it as today. No
        // answer is queued because no dialog may appear.
        QVERIFY(!TPrincipalRN().AgendaBackup({}, [](const QString &) { return true; }));
        relogio.avancaDias(1);
        a.roteiro.responde(dialogs::Fechar);
        QVERIFY(TPrincipalRN().AgendaBackup({}, [](const QString &) { return true; }));
        QCOMPARE(a.roteiro.mostradas().size(), 1);
    }

    void intervaloNaoNumericoFalha()
    {
        // Text that is not a number raises an exception, unlike an unknown number such as 9, which
        // means no offer. An empty setting fails in the same way.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TPrincipalRN::DiasIntervaloBackup("x"));
        Ambiente a;
        a.parametros.AtualizaParametro("IntervaloBackup", "");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TPrincipalRN().AgendaBackup());
    }

    void respostasDaOferta()
    {
        Ambiente a;
        // The trailing slash must be gone when the folder reaches the backup function, which
        // receives "/srv/copias".
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::DiretorioBackup,
                      "/srv/copias/");
        QStringList pastas;
        auto executa = [&](const QString &pasta) { return pastas << pasta, true; };
        QStringList titulos;
        // Captured by reference, so assigning it later changes what the chooser returns. While
        // empty it stands for a chooser closed without a choice.
        QString escolhida;
        auto escolhe = [&](const QString &titulo) { return titulos << titulo, escolhida; };

        a.roteiro.responde(dialogs::Sim);
        QVERIFY(TPrincipalRN().AgendaBackup(escolhe, executa));
        QCOMPARE(pastas, QStringList{"/srv/copias"});

        // Não: the chooser; nothing chosen, nothing done.
        a.roteiro.responde(dialogs::Nao);
        QVERIFY(TPrincipalRN().AgendaBackup(escolhe, executa));
        QCOMPARE(titulos, QStringList{"SELECIONE O DIRETÓRIO PARA BACKUP."});
        QCOMPARE(pastas.size(), 1);

        // The same path with a folder chosen: the slash at the end is removed here as well, not
        // only for the configured folder.
        escolhida = "/mnt/pendrive/";
        a.roteiro.responde(dialogs::Nao);
        QVERIFY(TPrincipalRN().AgendaBackup(escolhe, executa));
        QCOMPARE(pastas.last(), QStringLiteral("/mnt/pendrive"));
    }

    void terminalNuncaOfereceNemCompacta()
    {
        Ambiente a;
        // Only the server address changes. Elsewhere in these tests a new database makes the
        // offer, so its absence here comes from the machine being a terminal.
        SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::IpServidor, "10.254.254.254");
        QVERIFY(!TPrincipalRN::EhServidor());
        QVERIFY(!TPrincipalRN().AgendaBackup({}, [](const QString &) { return true; }));
        QVERIFY(a.roteiro.mostradas().isEmpty());
        // Taken before the call, since an unchanged modification time is the evidence that the
        // file was left alone. The connection must also still be open afterwards.
        const QDateTime alterado = QFileInfo(a.programa.banco()).lastModified();
        TPrincipalRN().CompactaBase(); // a terminal never touches the file
        QCOMPARE(QFileInfo(a.programa.banco()).lastModified(), alterado);
        QVERIFY(a.principal->Conectado());
    }

    void perguntasDoMenu()
    {
        Ambiente a;
        TPrincipalRN rn;
        QVERIFY(!rn.PrimeiroBackupPendente());
        a.parametros.AtualizaParametro("PrimeiroBackup", "1");
        QVERIFY(rn.PrimeiroBackupPendente());

        // Without the emitter store wired in, no emitter exists.
        DefineConsultasPrincipal({});
        a.principal->SetCodEmitenteAtual("ABC");
        QVERIFY(!rn.HaEmitenteSelecionado());
        ConsultasPrincipal c;
        c.existemEmitentes = [] { return true; };
        DefineConsultasPrincipal(c);
        QVERIFY(rn.HaEmitenteSelecionado());
        // Even with emitters present, the reserved code and a blank one do not count as a
        // selection.
        a.principal->SetCodEmitenteAtual(TPrincipalRN::kEmitenteInexistente);
        QVERIFY(!rn.HaEmitenteSelecionado());
        a.principal->SetCodEmitenteAtual("  ");
        QVERIFY(!rn.HaEmitenteSelecionado());
        // The queries are global, so they are emptied again to keep this test's function from
        // reaching later ones. Without them the count of available numbers is the text "0".
        DefineConsultasPrincipal({});
        QCOMPARE(rn.RetornaQtdeNumerosDisponiveis(), QStringLiteral("0"));
    }

    // ---- version page -----------------------------------------------------------

    void comparaVersoes_data()
    {
        // Components are compared as numbers: 1.10.00 is newer than 1.9.00, though text order
        // would say the opposite. An extra component makes a version newer, and a blank online
        // version counts as up to date.
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QString>("online");
        QTest::addColumn<bool>("atualizado");
        QTest::newRow("online mais nova") << "1.04.01" << "1.06.00" << false;
        QTest::newRow("iguais") << "1.04.01" << "1.04.01" << true;
        QTest::newRow("online mais velha") << "1.04.01" << "1.03.09" << true;
        QTest::newRow("online vazia") << "1.04.01" << "  " << true;
        QTest::newRow("componente de dois dígitos") << "1.9.00" << "1.10.00" << false;
        QTest::newRow("programa com dois dígitos") << "1.10.00" << "1.9.00" << true;
        QTest::newRow("componente a mais") << "1.04.01" << "1.04.01.1" << false;
    }
    void comparaVersoes()
    {
        QFETCH(QString, programa);
        QFETCH(QString, online);
        QFETCH(bool, atualizado);
        QCOMPARE(TBuscaVersaoSistema::VersaoAtualizada(programa, online), atualizado);
    }

    void paginaDeVersao_data()
    {
        QTest::addColumn<QByteArray>("pagina");
        QTest::addColumn<bool>("gravou");
        QTest::addColumn<QString>("versao");
        // The record with codigo 21 is the one that matters, and the first such record wins:
        // 1.06.00 is stored, not 9.99.99 from codigo 1 nor the later 1.07.00. The success word is
        // accepted in lower case too.
        QTest::newRow("sucesso minúsculo")
            << QByteArray("<dronval><resultado>sucesso</resultado><tabela>"
                          "<registro><codigo>1</codigo><versao>9.99.99</versao></registro>"
                          "<registro><codigo>21</codigo><versao>1.06.00</versao></registro>"
                          "<registro><codigo>21</codigo><versao>1.07.00</versao></registro>"
                          "</tabela></dronval>")
            << true << "1.06.00";
        // Complete but blank: nothing is written and the result is false, without an exception.
        QTest::newRow("versão em branco")
            << QByteArray("<dronval><resultado>SUCESSO</resultado><tabela>"
                          "<registro><codigo>21</codigo><versao>  </versao></registro>"
                          "</tabela></dronval>")
            << false << "";
        QTest::newRow("sem sucesso")
            << QByteArray("<dronval><resultado>ERRO</resultado></dronval>") << false << "";
    }
    void paginaDeVersao()
    {
        QFETCH(QByteArray, pagina);
        QFETCH(bool, gravou);
        QFETCH(QString, versao);
        Ambiente a;
        TBuscaVersaoSistema busca;
        QCOMPARE(busca.LeVersaoPagina(pagina), gravou);
        QCOMPARE(a.parametros.RetornaParametro("VersaoSistemaNoOnline"), versao);
        QVERIFY(a.parametros.ValidaURXCRCParametros());
        // Once 1.06.00 is stored the program is out of date and the answer is false; with nothing
        // stored it is true. That is why the expectation is the opposite of gravou.
        QCOMPARE(busca.VerificaVersaoSistema(), !gravou);
    }

    // A page that claims success but lacks the table or the version element raises an exception,
    // as does text that is not well-formed XML. A page reporting an error is different and only
    // returns false. In none of the cases here may a version be stored.
    void paginaIncompletaFalha()
    {
        Ambiente a;
        TBuscaVersaoSistema busca;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 busca.LeVersaoPagina(QByteArray("<dronval><resultado>SUCESSO</resultado></dronval>")));
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            busca.LeVersaoPagina(QByteArray("<dronval><resultado>SUCESSO</resultado><tabela><registro>"
                                            "<codigo>21</codigo></registro></tabela></dronval>")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, busca.LeVersaoPagina(QByteArray("<html>")));
        QCOMPARE(a.parametros.RetornaParametro("VersaoSistemaNoOnline"), QString());
    }
};

QTEST_MAIN(TestPrincipalRN)
#include "test_principal_rn.moc"
