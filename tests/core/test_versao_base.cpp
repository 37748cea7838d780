// The version gate of the start: the database's schema version against the
// program's, on the server machine and on a terminal.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/EncerraPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VersaoBase.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/Rede.h"
#include <QTest>
#include <memory>

using namespace vek;

// Sets the version stored in a test database, runs VerificaVersaoBase and checks whether the start
// goes on or ends with EncerraPrograma, and with which dialog. portao_data() supplies the cases;
// portao() prepares each one in a fixed order: database row, second connection, data module, INI,
// gate. Dialogs are recorded by DialogosRoteirizados, which has to exist before the gate runs.
// erroNoPortao() takes the table away to make the gate itself fail.
class TestVersaoBase : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { preparaMotorTestes(); }

    void portao_data()
    {
        QTest::addColumn<bool>("servidor");
        QTest::addColumn<QString>("versaoBase"); // "-": no row
        QTest::addColumn<bool>("segue");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("outraConexao");

        // 1.04.01 is the program's own version, here and in the "mesma versao" rows, so a new
        // program version changes them together. Each row fills %1 with the database's version.
        const QString incompativel =
            QStringLiteral("Versão do Sistema (1.04.01) incompatível com a versão do banco de dados (%1).\r"
                           "Não foi possível executar o VEKOFFLINE.\rContate o suporte da URX.");
        // The address must equal the IpServidor that portao() writes to the INI. On a terminal, an
        // older and a newer database give this same text, with 1.03.00 or 1.05.00 as %1.
        const QString desatualizada =
            QStringLiteral("VERSÃO DESATUALIZADA NO SERVIDOR: 192.0.2.10\r\nVersão Aplicativo: 1.04.01\r\n"
                           "Versão Instalada no Servidor: %1\r\n"
                           "Atualize a versão do aplicativo primeiramente no servidor e em seguida nos terminais.");
        // Held as int to fit the column; rows that go on carry 0, which portao() does not compare.
        const int aviso = int(dialogs::Tipo::Aviso);
        const int erro = int(dialogs::Tipo::Erro);

        const QString conectados =
            QStringLiteral("Existem 1 usuários conectados a esta base. Solicite que os mesmos finalizem a aplicação "
                           "para que a base de dados seja atualizada.");

        // (The upgrade itself is the upgrade test's: here no step can run.)
        QTest::newRow("servidor, mesma versao") << true << "1.04.01" << true << 0 << "" << true;
        // The one user in the expected message is the DadosTeste connection that portao() keeps
        // open for this row.
        QTest::newRow("servidor, base antiga com outra conexao")
            << true << "1.03.00" << false << aviso << conectados << true;
        QTest::newRow("servidor, base mais nova") << true << "1.05.00" << false << aviso << incompativel.arg("1.05.00")
                                                  << true;
        QTest::newRow("servidor, sem versao") << true << "-" << false << aviso << incompativel.arg("") << false;
        QTest::newRow("terminal, mesma versao") << false << "1.04.01" << true << 0 << "" << true;
        QTest::newRow("terminal, base antiga") << false << "1.03.00" << false << erro << desatualizada.arg("1.03.00")
                                               << true;
        QTest::newRow("terminal, base mais nova")
            << false << "1.05.00" << false << erro << desatualizada.arg("1.05.00") << true;
    }
    void portao()
    {
        QFETCH(bool, servidor);
        QFETCH(QString, versaoBase);
        QFETCH(bool, segue);
        QFETCH(int, tipo);
        QFETCH(QString, mensagem);
        QFETCH(bool, outraConexao);

        ProgramaTeste p;
        // On the heap so that the row decides how long this second connection lives: to the end of
        // the test, or only until the reset below.
        auto d = std::make_unique<DadosTeste>(p);
        if (versaoBase == QLatin1String("-"))
            d->executa("DELETE FROM PARAMETROS WHERE CAMPO = 'Versao'");
        else
            d->executa("UPDATE PARAMETROS SET VALOR = :V WHERE CAMPO = 'Versao'", {{"V", versaoBase}});
        if (!outraConexao)
            d.reset();

        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        // The gate reads the INI again: pointing it at another machine makes
        // this one a terminal (the connection is already open).
        if (!servidor)
            SetValoresIni(p.ini(), "Parametros", "IpServidor", "192.0.2.10");

        bool seguiu = true;
        // Only EncerraPrograma counts as a refusal; an exception of another type leaves the test
        // and fails it.
        try {
            VerificaVersaoBase(dm);
        } catch (const EncerraPrograma &fim) {
            seguiu = false;
            QCOMPARE(fim.codigo(), CodigoSaida::InicioRecusado);
        }
        QCOMPARE(seguiu, segue);
        if (segue) {
            QVERIFY(roteiro.mostradas().isEmpty());
            return;
        }
        QCOMPARE(roteiro.mostradas().size(), 1);
        QCOMPARE(int(roteiro.mostradas().first().tipo), tipo);
        QCOMPARE(roteiro.mostradas().first().texto, mensagem);
    }

    // An error inside the gate ends the program after a log line, with no
    // dialog.
    void erroNoPortao()
    {
        ProgramaTeste p;
        {
            // The block destroys this connection before the gate's data module is created, so the
            // missing table is what the gate stumbles on.
            DadosTeste d(p);
            d.executa("DROP TABLE PARAMETROS");
        }
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        QVERIFY_THROWS_EXCEPTION(EncerraPrograma, VerificaVersaoBase(dm));
        QVERIFY(roteiro.mostradas().isEmpty());
        QVERIFY(p.leArquivo("VEKOffline.log").contains("[{786A2E90-64C5-46A5-A4F2-FC48A6C3BDB4}]"));
    }
};

QTEST_MAIN(TestVersaoBase)
#include "test_versao_base.moc"
