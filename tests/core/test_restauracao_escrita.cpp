// A restore writes its pages without the engine's forced writes and puts
// them back at the end, whatever the outcome; a restore that did not end is
// put right at the next start: the file kept when the machine did not
// restart, the copy taken before the restore put back when it did.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "app/ModulosDados.h"
#include "core/BackupTabelas.h"
#include "core/CompactacaoBase.h"
#include "core/EscritaAdiadaRestauracao.h"
#include "core/SenhaBanco.h"
#include "core/VEKBackupRestoreRN.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vek;

namespace {

// Every direct look at the database file in these tests attaches with these parameters. The braces
// fill the struct by position, so database, user and password must keep this order.
db::ParametrosConexao administrador(const QString &banco)
{
    return {banco, usuarioAdministradorBanco(), senhaAdministradorBanco()};
}

// Through an attachment of its own, as another program would see it.
bool escritaForcada(const QString &banco)
{
    // A fresh attachment and transaction each time: the MON$ tables give a snapshot that stays
    // fixed for the whole transaction, so a reused one would go on reporting the setting as it was
    // when first read.
    auto c = db::Conexao::abre(administrador(banco));
    auto t = c->iniciaTransacao();
    db::Consulta q(*t, "SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    q.executa();
    // No row at all reads as "not forced", the same answer as a zero.
    const bool forcada = q.proxima() && q.valor(0).inteiro() != 0;
    t->rollback();
    return forcada;
}

// Counts through an attachment of its own, so only committed invoices are seen and the result does
// not depend on any connection the program holds.
qint64 notas(const QString &banco)
{
    auto c = db::Conexao::abre(administrador(banco));
    auto t = c->iniciaTransacao();
    db::Consulta q(*t, "SELECT COUNT(*) FROM NOTA_FISCAL");
    q.executa();
    // The -1 for a missing row can never equal an expected count, so a failed read is not mistaken
    // for an empty table.
    const qint64 n = q.proxima() ? q.valor(0).inteiro() : -1;
    t->rollback();
    return n;
}

// Gives a path only when exactly one file matches. None, or two and more, give an empty string,
// which the tests check before they restore.
QString arquivoBackup(const QString &pasta)
{
    const QStringList arquivos = QDir(pasta).entryList({"BKP_VEK*.vek"}, QDir::Files);
    return arquivos.size() == 1 ? QDir(pasta).filePath(arquivos.first()) : QString();
}

// A backup of three invoices, then an empty database in the same place.
QString backupEBaseVazia(ProgramaTeste &programa)
{
    {
        // The block ends the life of the data object before the backup runs and before the
        // database file is replaced.
        DadosTeste d(programa);
        const QString emitente = d.emitente();
        for (int n = 1; n <= 3; ++n)
            d.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(n), .itens = 2});
    }
    const QString pastaBackup = programa.pasta() + "/Backup";
    QDir().mkpath(pastaBackup);
    {
        // The data modules must exist while the backup runs and be gone before the file under them
        // is removed. A failed backup returns an empty string, which stops the calling test.
        ModulosDados m;
        if (!TBackupRestoreRN().RealizaBackup(pastaBackup))
            return {};
    }
    // QFile::copy refuses to overwrite, so the old file has to go first; otherwise the three
    // invoices would still be there and the restore would prove nothing.
    QFile::remove(programa.banco());
    QFile::copy(qEnvironmentVariable("VEK_TEMPLATE_DB"), programa.banco());
    // The copy takes on the template's permissions, so a read-only template would leave a database
    // that cannot be written.
    QFile::setPermissions(programa.banco(), QFile::ReadOwner | QFile::WriteOwner);
    return arquivoBackup(pastaBackup);
}

} // namespace

class TestRestauracaoEscrita : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The state during the restore can only be seen from inside it, so a progress listener takes
    // the readings midway and the checks on them wait until the restore has returned.
    void restauraSemEscritaForcadaEDevolveNoFim()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        const QString arquivo = backupEBaseVazia(programa);
        QVERIFY(!arquivo.isEmpty());
        const QString banco = programa.banco();
        // The starting point: without forced writes on here, finding them on at the end would not
        // show that they were put back.
        QVERIFY(escritaForcada(banco));
        // Each value starts at the one that fails its check below, so a listener that is never
        // reached cannot let the test pass.
        bool visto = false, forcadaDurante = true, notaDurante = false, copiaDurante = false;
        qint64 paginasDurante = 0;
        {
            ModulosDados m;
            backup::EscutaProgresso escuta([&](const backup::Progresso &p) {
                // Only the first report of the invoice stage is used; later ones return at once,
                // so the extra attachment is opened a single time.
                if (visto || p.etapa != "Nota_Fiscal")
                    return;
                visto = true;
                forcadaDurante = escritaForcada(banco);
                notaDurante = QFile::exists(TEscritaAdiadaRestauracao::caminhoNota(banco));
                copiaDurante = QFile::exists(TEscritaAdiadaRestauracao::caminhoCopia(banco));
                // The restore's own connection, with its larger cache.
                paginasDurante =
                    m.dm.RetornaValorConsulta("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE", qint64(0)).inteiro();
            });
            QVERIFY(TBackupRestoreRN().RealizaRestauracao(arquivo));
        }
        QVERIFY(visto);
        QVERIFY(!forcadaDurante);
        QVERIFY(notaDurante);
        QVERIFY(copiaDurante);
        // 8192 is a floor, not the exact size: it lies below 16384, the smallest cache expected in
        // paginasCache_data.
        QVERIFY2(paginasDurante >= 8192, qPrintable(QString::number(paginasDurante)));
        QVERIFY(escritaForcada(banco));
        QVERIFY(!QFile::exists(TEscritaAdiadaRestauracao::caminhoNota(banco)));
        QVERIFY(!QFile::exists(TEscritaAdiadaRestauracao::caminhoCopia(banco)));
        QCOMPARE(notas(banco), 3);
    }

    // A module that fails ends the restore with nothing written; the
    // forced writes come back all the same.
    void falhaDevolveEscritaForcada()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        const QString arquivo = backupEBaseVazia(programa);
        QVERIFY(!arquivo.isEmpty());
        const QString banco = programa.banco();
        {
            ModulosDados m;
            // Registers a module whose restore step throws. The restore has to turn that exception
            // into a false result, since one that escaped would end the test before the forced
            // writes are checked.
            backup::RegistroTabela falha(backup::TabelaBackup{
                .nome = "TransportadorNF",
                .exporta = [] { return packet::Pacote(); },
                .restaura = [](const QString &) -> bool { throw std::runtime_error("falha de teste"); }});
            QVERIFY(!TBackupRestoreRN().RealizaRestauracao(arquivo));
        }
        QVERIFY(escritaForcada(banco));
        QVERIFY(!QFile::exists(TEscritaAdiadaRestauracao::caminhoNota(banco)));
        QVERIFY(!QFile::exists(TEscritaAdiadaRestauracao::caminhoCopia(banco)));
        // Zero, not some of the three: the invoices in the backup must not stay behind when
        // another module fails.
        QCOMPARE(notas(banco), 0);
    }

    // The restore's cache follows what is restored, within its bounds and
    // the machine's memory.
    void paginasCache_data()
    {
        QTest::addColumn<qint64>("memoria");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("paginas");
        // 64-bit on purpose: 16 * gib is 2^34, which would overflow an int.
        const qint64 gib = qint64(1) << 30;
        const qint64 mib = qint64(1) << 20;
        QTest::newRow("pouco") << 16 * gib << 10 * mib << 16384;
        // 128 MiB over 32768 pages is one page for each 4096 bytes. At that rate the 10 MiB above
        // would need 2560 pages and is raised to 16384, while the 2 GiB below would need 524288
        // and is held at 65536.
        QTest::newRow("128 MiB de tabelas") << 16 * gib << 128 * mib << 32768;
        QTest::newRow("muito") << 16 * gib << 2 * gib << 65536;
        // Here memory is the limit: 2 GiB allows 32768 pages, one for each 64 KiB, and 1 GiB
        // allows 16384. At 16 GiB the same rate gives 262144, so the fixed ceiling of 65536
        // applies instead.
        QTest::newRow("memória de 2 GiB") << 2 * gib << 2 * gib << 32768;
        QTest::newRow("memória de 1 GiB") << gib << 2 * gib << 16384;
        // Zero stands for a memory size that could not be read and gives the smallest cache,
        // however much there is to restore.
        QTest::newRow("memória desconhecida") << qint64(0) << 2 * gib << 16384;
    }
    void paginasCache()
    {
        QFETCH(qint64, memoria);
        QFETCH(qint64, bytes);
        QFETCH(int, paginas);
        QCOMPARE(TEscritaAdiadaRestauracao::paginasCache(memoria, bytes), paginas);
    }

    // Each row is a state that an interrupted restore can leave behind, followed by what recovery
    // must make of it.
    void recuperaInterrompida_data()
    {
        QTest::addColumn<bool>("comNota");
        QTest::addColumn<bool>("comCopia");
        QTest::addColumn<bool>("mesmoBoot");
        QTest::addColumn<bool>("travada");
        QTest::addColumn<qint64>("notasDepois");  // 2: the file kept, 1: the copy put back
        QTest::addColumn<bool>("forcadaDepois");
        QTest::addColumn<bool>("arquivosFicam"); // the note and the copy
        QTest::newRow("o programa caiu: a base fica") << true << true << true << false << qint64(2) << true << false;
        QTest::newRow("o computador reiniciou: a cópia volta") << true << true << false << false << qint64(1) << true
                                                               << false;
        // A copy without a note: the file is left as it is and the copy is removed. Forced writes
        // stay off because the test turned them off and no note says to turn them on.
        QTest::newRow("caiu durante a cópia") << false << true << true << false << qint64(2) << false << false;
        // The lock wins over everything else: even after a restart, the database, the note and the
        // copy stay untouched while another holder has it.
        QTest::newRow("outro programa a mantém") << true << true << false << true << qint64(2) << false << true;
    }

    void recuperaInterrompida()
    {
        QFETCH(bool, comNota);
        QFETCH(bool, comCopia);
        QFETCH(bool, mesmoBoot);
        QFETCH(bool, travada);
        QFETCH(qint64, notasDepois);
        QFETCH(bool, forcadaDepois);
        QFETCH(bool, arquivosFicam);
        ProgramaTeste programa;
        const QString banco = programa.banco();
        const QString nota = TEscritaAdiadaRestauracao::caminhoNota(banco);
        const QString copia = TEscritaAdiadaRestauracao::caminhoCopia(banco);
        {
            DadosTeste d(programa);
            const QString emitente = d.emitente();
            d.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(1)});
            // The file is copied directly, so the test's own connection is closed first.
            d.desconecta();
            // The copy is the file as it was before the restore...
            if (comCopia)
                QVERIFY(QFile::copy(banco, copia));
            // ... which then wrote one more invoice without forced writes.
            d.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(2)});
        }
        // Turned off only after the copy was taken, so the copy still carries forced writes on and
        // brings them back with it when it replaces the file.
        db::defineEscritaForcada(administrador(banco), false);
        if (comNota) {
            QFile f(nota);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The note is two key=value lines: the boot during which the restore ran, and the
            // setting to put back.
            f.write("boot=BOOT-DA-RESTAURACAO\nescrita_forcada=1\n");
        }
        TTravaCompactacao outro(banco);
        if (travada)
            QVERIFY(outro.tenta());
        // The boot identifier is an argument, so a restart is played by passing one that differs
        // from the note's.
        TEscritaAdiadaRestauracao::RecuperaInterrompida(banco, mesmoBoot ? "BOOT-DA-RESTAURACAO" : "OUTRO-BOOT");
        outro.libera();
        QCOMPARE(notas(banco), notasDepois);
        QCOMPARE(escritaForcada(banco), forcadaDepois);
        // A file that the row never created cannot be expected to remain, hence the second
        // condition.
        QCOMPARE(QFile::exists(nota), arquivosFicam && comNota);
        QCOMPARE(QFile::exists(copia), arquivosFicam && comCopia);
    }

    // The program's start on the server machine does it before attaching.
    void inicioRecuperaAntesDeConectar()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        const QString banco = programa.banco();
        {
            DadosTeste d(programa);
            const QString emitente = d.emitente();
            d.desconecta();
            // Taken after the emitter and before the invoice, so a count of 0 later shows that the
            // copy came back, and 1 would show that the file was kept.
            QVERIFY(QFile::copy(banco, TEscritaAdiadaRestauracao::caminhoCopia(banco)));
            d.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(1)});
        }
        db::defineEscritaForcada(administrador(banco), false);
        {
            QFile f(TEscritaAdiadaRestauracao::caminhoNota(banco));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("boot=UM-BOOT-ANTERIOR\nescrita_forcada=1\n");
        }
        {
            // Creating the data modules is the program's start here: nothing else calls the
            // recovery, and both readings go through their connection.
            ModulosDados m;
            QCOMPARE(m.dm.RetornaValorConsulta("SELECT COUNT(*) FROM NOTA_FISCAL", qint64(-1)).inteiro(), 0);
            QCOMPARE(m.dm.RetornaValorConsulta("SELECT MON$FORCED_WRITES FROM MON$DATABASE", qint64(-1)).inteiro(), 1);
        }
        QVERIFY(!QFile::exists(TEscritaAdiadaRestauracao::caminhoNota(banco)));
    }
};

QTEST_MAIN(TestRestauracaoEscrita)
#include "test_restauracao_escrita.moc"
