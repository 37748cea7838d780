// A backup taken while terminals issue is one picture of the database, and a
// backup or restore shows what it is doing while its window stays alive.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "app/ModulosDados.h"
#include "core/BackupTabelas.h"
#include "core/SenhaBanco.h"
#include "core/VEKBackupRestoreRN.h"
#include "core/ui/VEKBackupRestore.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/zip/ArquivoZip.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vek;

namespace {

// Looks the archive up by its name pattern. No match, or more than one, gives an empty string, so
// a caller that checks for a non-empty path also checks that exactly one backup was written.
QString arquivoBackup(const QString &pasta)
{
    const QStringList arquivos = QDir(pasta).entryList({"BKP_VEK*.vek"}, QDir::Files);
    return arquivos.size() == 1 ? QDir(pasta).filePath(arquivos.first()) : QString();
}

// The rows of one table of the archive whose SQ_NOTA_FISCAL is the key.
int linhasDaNota(const QString &arquivo, const QString &entrada, const QString &chave)
{
    // The single entry is extracted into a folder of its own, which QTemporaryDir deletes on
    // return, so calls for different tables never see each other's files.
    QTemporaryDir pasta;
    zip::extraiConhecidas(arquivo, senhaArquivoBackup().toLatin1(), {entrada}, pasta.path());
    const packet::Pacote p = backup::LeTabelaXML(pasta.filePath(entrada));
    int n = 0;
    // Counts every match instead of stopping at the first: an invoice with two items gives 2 for
    // the items entry and 1 for the header entry. Keys are compared as text.
    for (int i = 0; i < p.quantidade(); ++i)
        n += p.texto(i, "SQ_NOTA_FISCAL") == chave ? 1 : 0;
    return n;
}

// A database with a few invoices.
QString preenche(ProgramaTeste &programa, int notas)
{
    DadosTeste d(programa);
    const QString emitente = d.emitente();
    // Two items per invoice is what the totals in progressoPorTabela rest on: 12 invoices give 12
    // header rows and 24 item rows.
    for (int n = 1; n <= notas; ++n)
        d.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(n), .itens = 2});
    return emitente;
}

} // namespace

// The tests get inside a running backup in two ways: they register a table entry under an existing
// name, whose export runs test code before calling the real one, or they listen to the progress
// notices. Each test builds its own program folder and database, so rows written by one are not
// seen by the others.
class TestBackupAndamento : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // A terminal issues an invoice with its items and copies between the
    // reading of the items and the reading of the headers: the archive
    // holds the whole invoice or none of it.
    void backupEhUmaSoFotografia()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        const QString emitente = preenche(programa, 1);
        const QString pastaBackup = programa.pasta() + "/Backup";
        QDir().mkpath(pastaBackup);
        QString chave;
        {
            // The block closes the modules and drops the replaced table entry before the archive
            // is read.
            ModulosDados m;
            // The real entry is fetched before another is registered under the same name, so the
            // replacement can still call it and the table is exported as usual.
            const auto logradouros = backup::TabelaRegistrada("Logradouro");
            QVERIFY(logradouros);
            // "Itens_Nota" is read before "Logradouro", "Nota_Fiscal" after.
            backup::RegistroTabela terminal(backup::TabelaBackup{
                .nome = "Logradouro",
                .exporta =
                    [&] {
                        // The invoice is written through a separate DadosTeste, not through the
                        // modules running the backup, as another terminal would do. Number 2 does
                        // not clash with the invoice 1 that preenche made.
                        DadosTeste outro(programa);
                        chave = outro.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(2), .itens = 2});
                        return logradouros->exporta();
                    },
                .restaura = logradouros->restaura});
            QVERIFY(TBackupRestoreRN().RealizaBackup(pastaBackup));
        }
        // An empty key would mean the replaced export never ran, and the zero counts below would
        // prove nothing.
        QVERIFY(!chave.isEmpty());
        const QString arquivo = arquivoBackup(pastaBackup);
        QVERIFY(!arquivo.isEmpty());
        // If each table were read as it stood at that moment, the items, read earlier, would give
        // 0 and the header, read later, would give 1: an invoice without items. All four counts
        // must agree, and at 0.
        const int cabecalhos = linhasDaNota(arquivo, "Nota_Fiscal.xml", chave);
        const int itens = linhasDaNota(arquivo, "Itens_Nota.xml", chave);
        const int destinatarios = linhasDaNota(arquivo, "DestinatarioNF.xml", chave);
        const int transportadores = linhasDaNota(arquivo, "TransportadorNF.xml", chave);
        QCOMPARE(cabecalhos, 0);
        QCOMPARE(itens, 0);
        QCOMPARE(destinatarios, 0);
        QCOMPARE(transportadores, 0);
        // The picture is the one taken when the backup began.
        DadosTeste d(programa);
        // Counterpart of the zeros above: invoice 1 existed before the backup and must be found
        // once, which shows that the entry is readable and the key comparison works.
        QCOMPARE(linhasDaNota(arquivo, "Nota_Fiscal.xml",
                              d.valor("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE NUMERO_NOTA = '000000001'").texto()),
                 1);
    }

    // The backup and the restore name each table with its rows done of its
    // rows, and the event loop keeps running meanwhile.
    void progressoPorTabela()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        preenche(programa, 12);
        const QString pastaBackup = programa.pasta() + "/Backup";
        QDir().mkpath(pastaBackup);
        QList<backup::Progresso> avisos;
        auto escuta = [&](const backup::Progresso &p) { avisos << p; };
        // Scans to the end, so the latest notice of a stage wins. A stage that was never announced
        // gives a default Progresso, whose etapa does not match the name asked for.
        auto ultimo = [&](const QString &etapa) {
            backup::Progresso r;
            for (const backup::Progresso &p : std::as_const(avisos))
                if (p.etapa == etapa)
                    r = p;
            return r;
        };
        {
            ModulosDados m;
            backup::EscutaProgresso e(escuta);
            QVERIFY(TBackupRestoreRN().RealizaBackup(pastaBackup));
        }
        for (const QString &tabela : backup::TabelasExportacao())
            QVERIFY2(ultimo(tabela).etapa == tabela, qPrintable(tabela));
        QCOMPARE(ultimo("Nota_Fiscal").feitas, 12);
        QCOMPARE(ultimo("Nota_Fiscal").total, 12);
        QCOMPARE(ultimo("Itens_Nota").feitas, 24);
        QCOMPARE(ultimo("Itens_Nota").total, 24);
        // The total is checked on its own because 0 of 0 would also pass the equality that
        // follows.
        QVERIFY(ultimo(backup::kEtapaArquivo).total > 0);
        QCOMPARE(ultimo(backup::kEtapaArquivo).feitas, ultimo(backup::kEtapaArquivo).total);

        // Into an empty database, with a timer that must keep firing.
        const QString arquivo = arquivoBackup(pastaBackup);
        QVERIFY(QFile::remove(programa.banco()));
        // QFile::copy does not overwrite, so the old database has to be removed first. The
        // permissions are set afterwards so that the copy can be written whatever mode the
        // template has.
        QVERIFY(QFile::copy(qEnvironmentVariable("VEK_TEMPLATE_DB"), programa.banco()));
        QFile::setPermissions(programa.banco(), QFile::ReadOwner | QFile::WriteOwner);
        // Without this, notices left from the backup would satisfy the checks on the restore.
        avisos.clear();
        int disparos = 0;
        int disparosDuranteTabelas = 0;
        QTimer relogio;
        // A zero interval fires whenever the event loop gets a turn, so the counter grows only if
        // the restore keeps letting events through.
        relogio.setInterval(0);
        QObject::connect(&relogio, &QTimer::timeout, [&] { ++disparos; });
        {
            ModulosDados m;
            // The counter is noted when the items are about to begin. A value above zero then
            // shows that the loop ran before them, and a higher final count shows that it went on
            // running afterwards.
            backup::EscutaProgresso e([&](const backup::Progresso &p) {
                avisos << p;
                if (p.etapa == "Itens_Nota" && p.feitas == 0)
                    disparosDuranteTabelas = disparos;
            });
            relogio.start();
            QVERIFY(TBackupRestoreRN().RealizaRestauracao(arquivo));
            relogio.stop();
        }
        QVERIFY(disparosDuranteTabelas > 0);
        QVERIFY(disparos > disparosDuranteTabelas);
        // Keeps the first appearance of each table and leaves out the archive stage, which gives
        // the order in which the restore takes the tables.
        QStringList ordem;
        for (const backup::Progresso &p : std::as_const(avisos))
            if (p.etapa != backup::kEtapaArquivo && !ordem.contains(p.etapa))
                ordem << p.etapa;
        QCOMPARE(ordem, (QStringList{"Emitente", "Produtos", "RemetenteDestinatarioTransportador", "Usuarios",
                                     "Nota_Fiscal", "Itens_Nota", "DestinatarioNF", "RemententeNF", "TransportadorNF",
                                     "Logradouro"}));
        QCOMPARE(ultimo("Nota_Fiscal").feitas, 12);
        QCOMPARE(ultimo("Nota_Fiscal").total, 12);
        QCOMPARE(ultimo("Itens_Nota").total, 24);
        // Rows in between are reported too.
        bool meio = false;
        for (const backup::Progresso &p : std::as_const(avisos))
            meio = meio || (p.etapa == "Itens_Nota" && p.feitas == 0 && p.total == 24);
        QVERIFY(meio);
    }

    // The window shows the step and its rows while the backup runs.
    void janelaMostraProgresso()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        preenche(programa, 3);
        ModulosDados m;
        TfrmBackupRestore janela;
        janela.Modo = 1;
        janela.PastaBackup = programa.pasta() + "/Backup";
        janela.show();
        QStringList textos;
        bool barraVisivel = false;
        {
            // The widgets are found by object name, so renaming them in the window breaks this
            // test.
            auto *rotulo = janela.findChild<QLabel *>("lblProgresso");
            QVERIFY(rotulo);
            // The capture of the real entry is evaluated while the replacement is still being
            // built, before it is registered, so the export does not end up calling itself.
            backup::RegistroTabela espiao(backup::TabelaBackup{
                .nome = "Usuarios",
                .exporta =
                    [&, original = backup::TabelaRegistrada("Usuarios")] {
                        textos << rotulo->text();
                        barraVisivel = janela.findChild<QProgressBar *>("pbEtapa")->isVisible();
                        // Saves a picture of the window in the middle of the backup, only when
                        // VEK_TELAS names a folder.
                        if (!qEnvironmentVariableIsEmpty("VEK_TELAS"))
                            janela.grab().save(qEnvironmentVariable("VEK_TELAS") + "/backup_progresso.png");
                        return original->exporta();
                    },
                .restaura = {}});
            // click() runs the connected slot before it returns, so the backup takes place while
            // the replaced entry is still registered.
            janela.findChild<QPushButton *>("btnConfirmar")->click();
        }
        // A single text means the table was exported once. The label is read before the real
        // export starts, hence 0 rows.
        QCOMPARE(textos, QStringList{"Copiando Usuarios: 0 registros"});
        QVERIFY(barraVisivel);
        QVERIFY(!arquivoBackup(janela.PastaBackup).isEmpty());
    }
};

QTEST_MAIN(TestBackupAndamento)
#include "test_backup_andamento.moc"
