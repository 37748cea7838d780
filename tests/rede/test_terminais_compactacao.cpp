// The compaction on the server machine while terminals work through the
// database server: a terminal attached when it starts keeps the original
// file (and its invoices land in it); a terminal that tries to attach while
// it runs is refused by the server; afterwards terminals work on the fresh
// file and every invoice is there. A terminal that starts while the file is
// shut down is told why in Portuguese.
#include "AmbienteModulos.h"
#include "ServidorRede.h"
#include "core/CompactacaoBase.h"
#include "core/EncerraPrograma.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vek;

namespace {

// The engine configuration of this process, shared with the server: the
// program on the server machine, its tools and the server use one lock
// folder, as in an installation.
QTemporaryDir &raizMotor()
{
    static QTemporaryDir raiz;
    return raiz;
}

// A terminal issuing up to `quantidade` invoices through the server once
// it gets a line; nullptr when it could not attach (its error in `erro`).
std::unique_ptr<QProcess> terminal(const QString &endereco, const QString &emitente, int quantidade,
                                   QByteArray *erro = nullptr)
{
    auto t = std::make_unique<QProcess>();
    t->setProcessEnvironment(rede::ambienteTerminal());
    t->start(qEnvironmentVariable("VEK_TEST_BIN") + "/terminal_aux",
             {endereco, emitente, QString::number(quantidade)});
    if (!t->waitForStarted(10000))
        return nullptr;
    // Either "PRONTO" (attached) or the end of the process (refused).
    QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired() && t->state() == QProcess::Running && !t->canReadLine())
        t->waitForReadyRead(100);
    if (t->canReadLine() && t->readLine().trimmed() == "PRONTO")
        return t;
    t->waitForFinished(10000);
    if (erro)
        *erro = t->readAllStandardError();
    return nullptr;
}

// Lets an attached terminal issue its invoices; how many it issued.
int emite(QProcess &t)
{
    t.write("\n");
    if (!t.waitForFinished(120000) || t.exitCode() != 0) {
        qWarning("%s", t.readAllStandardError().constData());
        return -1;
    }
    int n = 0;
    for (const QByteArray &l : t.readAllStandardOutput().split('\n'))
        n += l.trimmed().isEmpty() ? 0 : 1;
    return n;
}

qint64 conta(TdmPrincipal &dm, const QString &sql) { return dm.RetornaValorConsulta(sql, 0).inteiro(); }

} // namespace

class TestTerminaisCompactacao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::configuraFirebird(raizMotor().path()); }

    void compactacaoComTerminais()
    {
        AmbienteModulos a; // the program on the server machine, connected to the file
        const QString emitente = a.dados.emitente();
        a.dados.numeros({.codEmitente = emitente, .primeiro = 1, .ultimo = 60});
        a.dados.desconecta();
        const QString banco = a.programa.banco();
        rede::Servidor servidor(raizMotor().path(), banco);
        QVERIFY2(servidor.iniciado(), servidor.saida().constData());
        const QString endereco = servidor.endereco();

        // A terminal attached when the compaction starts (after the caller's
        // check): the compaction gives up and the terminal's invoices go into
        // the file the program goes on using.
        {
            auto t1 = terminal(endereco, emitente, 10);
            QVERIFY(t1);
            TCompactacaoBase compactacao(banco);
            compactacao.DefinePausaMs(0);
            QVERIFY(!compactacao.executa());
            QCOMPARE(emite(*t1), 10);
            QVERIFY(a.dm.Conectado());
            QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM NOTA_FISCAL"), 10);
        }

        // A terminal that comes while the compaction runs is refused by the
        // server; the compaction goes through.
        {
            QByteArray recusa;
            bool entrou = false;
            TCompactacaoBase compactacao(banco);
            compactacao.DefinePausaMs(0);
            compactacao.DefineAntesDaTroca([&] {
                auto t2 = terminal(endereco, emitente, 5, &recusa);
                entrou = t2 != nullptr;
                if (t2)
                    emite(*t2);
            });
            QVERIFY(compactacao.executa());
            QVERIFY(!entrou);
            QVERIFY2(recusa.contains("shutdown"), recusa.constData());
        }

        // Afterwards a terminal works on the fresh file through the server,
        // and the program sees every invoice.
        {
            auto t3 = terminal(endereco, emitente, 10);
            QVERIFY(t3);
            QCOMPARE(emite(*t3), 10);
        }
        QVERIFY(a.dm.Conectado());
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM NOTA_FISCAL"), 20);
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM NF_ITENS_NOTA"), 20);
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 2"), 20);
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 1"), 40);
        QCOMPARE(a.dm.RetornaValorConsulta("SELECT MAX(NUMERO_NOTA) FROM NOTA_FISCAL", 0).texto(),
                 DadosTeste::numero9(20));
        QCOMPARE(servidor.para(), 0);
    }

    // A terminal that starts while the server machine compacts (or after a
    // compaction died there) finds the file shut down: it says so in
    // Portuguese and what to do, logs the engine's own words and ends,
    // leaving the file as it is.
    void terminalIniciaComBancoDesligado()
    {
        ProgramaTeste programa;
        {
            DadosTeste d(programa);
            d.emitente();
        }
        // Listening on another loopback address than 127.0.0.1: the program
        // goes through the server as a terminal does.
        rede::Servidor servidor(programa.pasta(), programa.banco(), QStringLiteral("127.0.0.2"));
        QVERIFY2(servidor.iniciado(), servidor.saida().constData());
        db::ParametrosConexao pelaRede;
        pelaRede.banco = servidor.endereco();
        pelaRede.senha = rede::senha();
        db::desligaBanco(pelaRede);
        programa.escreveIni(servidor.escuta(), QString::number(servidor.porta()), programa.banco());
        qputenv("VEKOFFLINE_SENHA_BANCO", rede::senha().toUtf8());
        struct Limpa {
            ~Limpa() { qunsetenv("VEKOFFLINE_SENHA_BANCO"); }
        } limpa;

        dialogs::DialogosRoteirizados roteiro;
        bool recusado = false;
        try {
            TdmPrincipal dm;
        } catch (const EncerraPrograma &) {
            recusado = true;
        }
        QVERIFY(recusado);
        QCOMPARE(roteiro.mostradas().size(), 1);
        QCOMPARE(roteiro.mostradas().first().texto,
                 QStringLiteral("Erro na abertura da base: \n\r\n\r") + TdmPrincipal::TextoBaseEmManutencao());
        QVERIFY(TdmPrincipal::TextoBaseEmManutencao().startsWith(
            QStringLiteral("A base de dados está fechada para manutenção (compactação) na máquina servidora.")));
        const QByteArray log = programa.leArquivo(QStringLiteral("VEKOffline.log"));
        QVERIFY(log.contains("{825F84EF-50D0-4E9F-BF84-385B5AF42153}"));
        QVERIFY2(log.contains("shutdown"), log.constData());
        // Only the server machine brings the file back.
        try {
            db::Conexao::abre(pelaRede)->fecha();
            QFAIL("o terminal religou o banco");
        } catch (const db::Erro &e) {
            QVERIFY(e.contem(db::gds::shutdown));
        }
        db::religaBanco(pelaRede);
        QCOMPARE(servidor.para(), 0);
    }
};

QTEST_MAIN(TestTerminaisCompactacao)
#include "test_terminais_compactacao.moc"
