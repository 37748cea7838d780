// The compaction against other attachments: nobody reaches the file between
// the check and the swap, a doubt at the swap keeps the original, and every
// way out leaves the database online with the program connected. And its
// progress: the status popup names the step while the window stays alive.
#include "AmbienteModulos.h"
#include "core/CompactacaoBase.h"
#include "core/EncerraPrograma.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/MensagemStatus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vek;

namespace {

db::ParametrosConexao parametros(const QString &banco)
{
    db::ParametrosConexao p;
    p.banco = banco;
    return p;
}

// A table of this test's own writes.
void criaTabelaEscritas(db::Conexao &c)
{
    auto t = c.iniciaTransacao();
    c.executaDireto(QStringLiteral("CREATE TABLE ESCRITA_TESTE (CODIGO INTEGER NOT NULL)"), *t);
    t->commit();
}

void escreve(db::Conexao &c, int codigo)
{
    auto t = c.iniciaTransacao();
    {
        db::Consulta q(*t, QStringLiteral("INSERT INTO ESCRITA_TESTE (CODIGO) VALUES (:C)"));
        q.define(QStringLiteral("C"), codigo);
        q.executa();
    }
    t->commit();
}

qint64 conta(TdmPrincipal &dm, const QString &sql) { return dm.RetornaValorConsulta(sql, 0).inteiro(); }

// Files the compaction leaves only while it runs.
QStringList sobras(const ProgramaTeste &programa)
{
    return QDir(programa.pasta() + "/Dados")
        .entryList({"*.GBK", "_*", "*.anterior", "*.trabalho"}, QDir::Files);
}

// The database takes a fresh attachment: it is online.
bool online(const QString &banco)
{
    try {
        db::Conexao::abre(parametros(banco))->fecha();
        return true;
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
        return false;
    }
}

// The engine refuses the database because it is shut down.
bool desligado(const QString &banco)
{
    try {
        db::Conexao::abre(parametros(banco))->fecha();
    } catch (const db::Erro &e) {
        return e.contem(db::gds::shutdown);
    }
    return false;
}

// Another program in the middle of a compaction of the database: it holds the
// compaction's lock and the database is shut down.
bool iniciaCompactacaoAlheia(QProcess &outra, const QString &banco)
{
    outra.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/compactacao_aux"), {banco});
    QByteArray saida;
    const QDeadlineTimer prazo(60000);
    while (!saida.contains("DESLIGADO") && !prazo.hasExpired()) {
        if (!outra.waitForReadyRead(100) && outra.state() == QProcess::NotRunning)
            break;
        saida += outra.readAllStandardOutput();
    }
    if (!saida.contains("DESLIGADO"))
        qWarning("compactacao_aux: %s", outra.readAllStandardError().constData());
    return saida.contains("DESLIGADO");
}

// Work files as a compaction leaves them while it runs.
void escreveSobras(const QString &banco)
{
    const QDir dados(QFileInfo(banco).absolutePath());
    for (const QString &nome : {QStringLiteral("_VEKOFFLINE.GDB"), QStringLiteral("_VEKOFFLINE.GDB.trabalho"),
                                QStringLiteral("K3J9X2.GBK")}) {
        QFile f(dados.filePath(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("trabalho da compactação");
    }
}

void escreveFerramenta(const QString &pasta, const QString &nome, const QByteArray &script)
{
    QDir().mkpath(pasta);
    QFile f(QDir(pasta).filePath(nome));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(script);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestCompactacao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }
    void cleanup() { TCompactacaoBase::DefineEsperaRecuperacaoMs(TCompactacaoBase::kEsperaRecuperacaoMs); }

    // A program killed in the middle of a compaction leaves the database shut
    // down, its work files, and maybe the original moved away by the swap;
    // the next start, with no compaction running, puts it all back and opens.
    void inicioAposCompactacaoInterrompida_data()
    {
        QTest::addColumn<bool>("naTroca");
        QTest::newRow("banco desligado") << false;
        QTest::newRow("no meio da troca") << true;
    }
    void inicioAposCompactacaoInterrompida()
    {
        QFETCH(bool, naTroca);
        AmbienteModulos a;
        a.dados.emitente();
        a.dados.desconecta();
        a.dm.DesconectaBanco();
        const QString banco = a.programa.banco();

        QProcess outra;
        QVERIFY(iniciaCompactacaoAlheia(outra, banco));
        escreveSobras(banco);
        if (naTroca)
            QVERIFY(QFile::rename(banco, banco + ".anterior"));
        outra.kill(); // SIGKILL: nothing of the program runs any more
        QVERIFY(outra.waitForFinished(30000));
        if (!naTroca)
            QVERIFY(desligado(banco));

        a.dm.ConectaBanco();
        QVERIFY(a.dm.Conectado());
        QVERIFY(a.roteiro.mostradas().isEmpty());
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM EMITENTE"), 1);
        QVERIFY(online(banco));
        QVERIFY2(sobras(a.programa).isEmpty(), qPrintable(sobras(a.programa).join(' ')));
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("o banco de dados foi religado"));
    }

    // While another program compacts, a start neither brings the database
    // online nor touches the work files: it waits with the status popup up
    // and opens once that compaction is over; at the deadline it refuses.
    void inicioDuranteCompactacaoAlheia_data()
    {
        QTest::addColumn<bool>("terminaAntesDoPrazo");
        QTest::newRow("termina durante a espera") << true;
        QTest::newRow("prazo esgotado") << false;
    }
    void inicioDuranteCompactacaoAlheia()
    {
        QFETCH(bool, terminaAntesDoPrazo);
        AmbienteModulos a;
        a.dados.emitente();
        a.dados.desconecta();
        a.dm.DesconectaBanco();
        const QString banco = a.programa.banco();
        const QString trabalho = banco.left(banco.lastIndexOf('/') + 1) + "_VEKOFFLINE.GDB.trabalho";

        QProcess outra;
        QVERIFY(iniciaCompactacaoAlheia(outra, banco));
        escreveSobras(banco);
        TCompactacaoBase::DefineEsperaRecuperacaoMs(terminaAntesDoPrazo ? 60000 : 300);

        // Seen while the start waits: the popup, and the other's compaction
        // untouched.
        bool intacta = false;
        QString aviso;
        QTimer relogio;
        relogio.setInterval(20);
        connect(&relogio, &QTimer::timeout, this, [&] {
            TfrmURXMensagem *popup = TfrmURXMensagem::instancia();
            if (!terminaAntesDoPrazo || !aviso.isEmpty() || !popup || !popup->isVisible())
                return;
            aviso = popup->Texto();
            if (!qEnvironmentVariableIsEmpty("VEK_TESTE_IMAGEM"))
                popup->grab().save(qEnvironmentVariable("VEK_TESTE_IMAGEM"));
            intacta = desligado(banco) && QFile::exists(trabalho);
            outra.kill();
            outra.waitForFinished(30000);
        });
        relogio.start();
        bool recusado = false;
        try {
            a.dm.ConectaBanco();
        } catch (const EncerraPrograma &) {
            recusado = true;
        }
        relogio.stop();

        if (terminaAntesDoPrazo) {
            QVERIFY(!recusado);
            QCOMPARE(aviso, QStringLiteral("Compactação da base de dados em andamento.\n\r Por favor aguarde."));
            QVERIFY(intacta);
            QVERIFY(a.dm.Conectado());
            QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM EMITENTE"), 1);
            QVERIFY(sobras(a.programa).isEmpty());
        } else {
            QVERIFY(recusado);
            QCOMPARE(a.roteiro.mostradas().size(), 1);
            QVERIFY2(a.roteiro.mostradas().first().texto.contains(
                         "A compactação da base de dados está em andamento em outro programa."),
                     qPrintable(a.roteiro.mostradas().first().texto));
            QVERIFY(desligado(banco));
            QVERIFY(QFile::exists(trabalho));
            outra.kill();
            QVERIFY(outra.waitForFinished(30000));
        }
        QVERIFY(!TfrmURXMensagem::instancia());
    }

    // A compaction that another program runs on the same file keeps it: this
    // one does not start, leaves the other's work files alone and the
    // program stays on the file.
    void compactacaoAlheiaImpedeOutra()
    {
        AmbienteModulos a;
        a.dados.desconecta();
        const QString banco = a.programa.banco();
        TTravaCompactacao alheia(banco);
        QVERIFY(alheia.tenta());
        escreveSobras(banco);
        const QStringList antes = sobras(a.programa);

        TCompactacaoBase compactacao(banco);
        compactacao.DefinePausaMs(0);
        QVERIFY(!compactacao.executa());
        QCOMPARE(sobras(a.programa), antes);
        QVERIFY(a.dm.Conectado());
        QVERIFY(online(banco));
    }

    // A compaction that finds the database already shut down (one that died,
    // with nobody compacting now) does not compact; it leaves the file online
    // with the program on it.
    void compactacaoEncontraBancoDesligado()
    {
        AmbienteModulos a;
        a.dados.emitente();
        a.dados.desconecta();
        a.dm.DesconectaBanco();
        const QString banco = a.programa.banco();
        db::desligaBanco(parametros(banco));
        QVERIFY(desligado(banco));

        TCompactacaoBase compactacao(banco);
        compactacao.DefinePausaMs(0);
        QVERIFY(!compactacao.executa()); // it compacts at the next exit
        QVERIFY(a.roteiro.mostradas().isEmpty());
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("o banco de dados foi religado"));
        QVERIFY(a.dm.Conectado());
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM EMITENTE"), 1);
        QVERIFY(online(banco));
        QVERIFY(sobras(a.programa).isEmpty());
    }

    // Between the check and the swap an attachment is refused by the engine
    // itself; the compaction goes through and nothing written before is lost.
    void ninguemChegaAoBancoDuranteCompactacao()
    {
        AmbienteModulos a;
        a.dados.emitente();
        criaTabelaEscritas(a.dados.conexao());
        escreve(a.dados.conexao(), 9001);
        a.dados.desconecta();
        const QString banco = a.programa.banco();

        QString recusa;
        bool entrou = false;
        TCompactacaoBase compactacao(banco);
        compactacao.DefinePausaMs(0);
        compactacao.DefineAntesDaTroca([&] {
            try {
                auto intrusa = db::Conexao::abre(parametros(banco));
                entrou = true;
                escreve(*intrusa, 9002);
            } catch (const db::Erro &e) {
                if (e.contem(db::gds::shutdown))
                    recusa = e.mensagem();
            }
        });
        QVERIFY(compactacao.executa());
        QVERIFY(!entrou);
        QVERIFY2(!recusa.isEmpty(), "a conexão não foi recusada pelo desligamento do banco");

        QVERIFY(a.dm.Conectado());
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM EMITENTE"), 1);
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM ESCRITA_TESTE WHERE CODIGO = 9001"), 1);
        QVERIFY(online(banco));
        QVERIFY(sobras(a.programa).isEmpty());
    }

    // Whatever goes wrong or raises a doubt, the original file stays, online,
    // with the program connected to it and every write of the others in it.
    void duvidaMantemOriginal_data()
    {
        QTest::addColumn<QString>("caso");
        // Attached after the caller's check and before the shutdown: the
        // shutdown is refused and that terminal goes on writing.
        QTest::newRow("conexão aberta no início") << "inicio";
        // The original came back online behind the compaction's back and
        // someone wrote in it right before the swap.
        QTest::newRow("conexão pouco antes da troca") << "antesTroca";
        // An exception between the check and the swap.
        QTest::newRow("exceção antes da troca") << "excecao";
        // A tool that fails.
        QTest::newRow("ferramenta com falha") << "ferramenta";
    }
    void duvidaMantemOriginal()
    {
        QFETCH(QString, caso);
        AmbienteModulos a;
        a.dados.emitente();
        criaTabelaEscritas(a.dados.conexao());
        a.dados.desconecta();
        const QString banco = a.programa.banco();

        std::unique_ptr<db::Conexao> outra;
        TCompactacaoBase compactacao(banco);
        compactacao.DefinePausaMs(0);
        QTemporaryDir ferramentas;
        if (caso == "inicio") {
            outra = db::Conexao::abre(parametros(banco));
        } else if (caso == "antesTroca") {
            compactacao.DefineAntesDaTroca([&] {
                db::religaBanco(parametros(banco));
                outra = db::Conexao::abre(parametros(banco));
                escreve(*outra, 9101);
            });
        } else if (caso == "excecao") {
            compactacao.DefineAntesDaTroca([] { throw std::runtime_error("interrompida no teste"); });
        } else {
            escreveFerramenta(ferramentas.path(), "gfix", "#!/bin/sh\nexit 0\n");
            escreveFerramenta(ferramentas.path(), "gbak", "#!/bin/sh\nexit 1\n");
            compactacao.DefinePastaFerramentas(ferramentas.path());
        }
        QVERIFY(!compactacao.executa());

        // The other attachment writes on after the compaction: into the file
        // the program uses.
        if (outra)
            escreve(*outra, 9102);
        QVERIFY(a.dm.Conectado());
        QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM EMITENTE"), 1);
        if (outra) {
            QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM ESCRITA_TESTE WHERE CODIGO = 9102"), 1);
            if (caso == "antesTroca")
                QCOMPARE(conta(a.dm, "SELECT COUNT(*) FROM ESCRITA_TESTE WHERE CODIGO = 9101"), 1);
            outra.reset();
        }
        QVERIFY(online(banco));
        QVERIFY(sobras(a.programa).isEmpty());
        QVERIFY(a.programa.leArquivo("VEKOffline.log").contains("{302A2FC9-2FBD-45B6-BF45-98FB7F010E0D}"));
    }

    // A long step shows in the status popup, and the program's events go on
    // while the tool runs: the fake validation ends only when the test's
    // timer, running in the program's event loop, has seen its step.
    void progressoMostraEtapa()
    {
        AmbienteModulos a;
        a.dados.desconecta();
        QTemporaryDir ferramentas;
        const QString sinal = ferramentas.filePath("sinal");
        const QString recebido = ferramentas.filePath("recebido");
        escreveFerramenta(ferramentas.path(), "gfix",
                          QStringLiteral("#!/bin/sh\n"
                                         "[ \"$1\" = -v ] || exit 0\n"
                                         "i=0\n"
                                         "while [ $i -lt 3000 ]; do\n"
                                         "  if [ -f '%1' ]; then touch '%2'; exit 0; fi\n"
                                         "  sleep 0.01; i=$((i+1))\n"
                                         "done\n"
                                         "exit 1\n")
                              .arg(sinal, recebido)
                              .toUtf8());
        escreveFerramenta(ferramentas.path(), "gbak", "#!/bin/sh\nexit 0\n");

        QStringList vistos;
        QTimer relogio;
        relogio.setInterval(5);
        connect(&relogio, &QTimer::timeout, this, [&] {
            TfrmURXMensagem *popup = TfrmURXMensagem::instancia();
            if (!popup || !popup->isVisible())
                return;
            const QString texto = popup->Texto();
            if (vistos.isEmpty() || vistos.last() != texto)
                vistos << texto;
            if (texto.contains(TCompactacaoBase::TextoEtapa(2)) && !QFile::exists(sinal)) {
                if (!qEnvironmentVariableIsEmpty("VEK_TESTE_IMAGEM"))
                    popup->grab().save(qEnvironmentVariable("VEK_TESTE_IMAGEM"));
                QFile(sinal).open(QIODevice::WriteOnly);
            }
        });
        relogio.start();
        TCompactacaoBase compactacao(a.programa.banco());
        compactacao.DefinePausaMs(0);
        compactacao.DefinePastaFerramentas(ferramentas.path());
        QVERIFY(!compactacao.executa()); // fake tools make no new file
        relogio.stop();

        QVERIFY2(QFile::exists(recebido), qPrintable(vistos.join(" | ")));
        const QString esperado = QStringLiteral("Compactando banco de dados.\n\r Por favor aguarde.\n\r") +
                                 TCompactacaoBase::TextoEtapa(2);
        QVERIFY2(vistos.contains(esperado), qPrintable(vistos.join(" | ")));
        QCOMPARE(TCompactacaoBase::TextoEtapa(2), QStringLiteral("Etapa 2 de 6: validação"));
        QVERIFY(!TfrmURXMensagem::instancia());
        QVERIFY(a.dm.Conectado());
        QVERIFY(online(a.programa.banco()));
    }
};

QTEST_MAIN(TestCompactacao)
#include "test_compactacao.moc"
