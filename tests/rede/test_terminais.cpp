// The program on a network of terminals: the server machine runs the
// database server with scripts/servidor-rede, and two terminals issue
// invoices from one database at once through it.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "ServidorRede.h"
#include "platform/db/Conexao.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace vek;

class TestTerminais : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void doisTerminaisEmitindo()
    {
        ProgramaTeste programa;
        QString emitente;
        {
            DadosTeste d(programa);
            emitente = d.emitente();
            d.numeros({.codEmitente = emitente, .primeiro = 1, .ultimo = 150});
        }
        rede::Servidor servidor(programa.pasta(), programa.banco());
        QVERIFY2(servidor.iniciado(), servidor.saida().constData());
        QVERIFY(servidor.ativo());

        // Both terminals attach, then start together.
        const QString endereco = servidor.endereco();
        QList<QProcess *> terminais;
        for (int i = 0; i < 2; ++i) {
            auto *t = new QProcess(this);
            t->setProcessEnvironment(rede::ambienteTerminal());
            t->start(qEnvironmentVariable("VEK_TEST_BIN") + "/terminal_aux", {endereco, emitente, "70"});
            QVERIFY(t->waitForStarted(10000));
            QVERIFY2(t->waitForReadyRead(30000), t->readAllStandardError().constData());
            QCOMPARE(t->readLine().trimmed(), QByteArray("PRONTO"));
            terminais << t;
        }
        for (QProcess *t : terminais)
            t->write("\n");
        QSet<QString> emitidos;
        int total = 0;
        for (QProcess *t : terminais) {
            QVERIFY(t->waitForFinished(120000));
            QVERIFY2(t->exitCode() == 0, t->readAllStandardError().constData());
            for (const QByteArray &l : t->readAllStandardOutput().split('\n'))
                if (!l.trimmed().isEmpty()) {
                    emitidos.insert(QString::fromLatin1(l.trimmed()));
                    ++total;
                }
        }
        QCOMPARE(total, 140);
        QCOMPARE(emitidos.size(), 140); // no number twice

        // A wrong password is refused by the server.
        {
            db::ParametrosConexao p;
            p.banco = endereco;
            p.senha = QStringLiteral("errada");
            QVERIFY_THROWS_EXCEPTION(std::exception, db::Conexao::abre(p));
        }
        QCOMPARE(servidor.para(), 0);
        QVERIFY(!servidor.ativo());

        // Read on this machine once the server is gone: every invoice whole,
        // every used number carrying its invoice, none lost or left claimed.
        DadosTeste d(programa);
        QCOMPARE(d.conta("NOTA_FISCAL"), 140);
        QCOMPARE(d.conta("NF_ITENS_NOTA"), 140);
        QCOMPARE(d.conta("NF_REMETENTE"), 140);
        QCOMPARE(d.conta("NF_DESTINATARIO"), 140);
        QCOMPARE(d.conta("NF_TRANSPORTADOR"), 140);
        QCOMPARE(d.conta("SEQUENCIA_NUMERICA", "COD_STATUS = 2"), 140);
        QCOMPARE(d.conta("SEQUENCIA_NUMERICA", "COD_STATUS = 1"), 10);
        QCOMPARE(d.conta("SEQUENCIA_NUMERICA", "COD_STATUS < 0"), 0);
        QCOMPARE(d.valor("SELECT COUNT(*) FROM SEQUENCIA_NUMERICA S WHERE S.COD_STATUS = 2 AND NOT EXISTS "
                         "(SELECT 1 FROM NOTA_FISCAL N WHERE N.NUMERO_NOTA = S.NUMERO_NOTA)").inteiro(), 0);
        // The lowest numbers went first.
        QCOMPARE(d.valor("SELECT MAX(NUMERO_NOTA) FROM NOTA_FISCAL").texto(), DadosTeste::numero9(140));
    }
};

QTEST_GUILESS_MAIN(TestTerminais)
#include "test_terminais.moc"
