// The backup and restore window, offscreen.
#include "AmbienteModulos.h"
#include "core/VEKdmParamentros.h"
#include "core/ui/VEKBackupRestore.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace vek;

// Drives the window through its real buttons, found by object name, so renaming a widget breaks
// these tests. The file chooser and the program's ending are replaced by callbacks, and message
// boxes are answered from a script.
class TestJanelaBackup : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test.
    void initTestCase() { preparaMotorTestes(); }

    void modos_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("backup") << 1 << "..: Efetuar Backup";
        QTest::newRow("restauração") << 2 << "..: Restaurar Backup";
    }
    void modos()
    {
        QFETCH(int, modo);
        QFETCH(QString, titulo);
        AmbienteModulos a;
        TfrmBackupRestore janela;
        // The mode and folder are set before show(), because the title and panels are checked
        // right after it.
        janela.Modo = modo;
        janela.PastaBackup = a.programa.pasta() + "/Backup";
        janela.show();
        QCOMPARE(janela.windowTitle(), titulo);
        // isVisible() is true only when the parents are shown too, so these checks need the show()
        // above. Mode 1 must show only the backup panel, mode 2 only the restore one.
        QCOMPARE(janela.findChild<QWidget *>("pnlBackup")->isVisible(), modo == 1);
        QCOMPARE(janela.findChild<QWidget *>("pnlRestore")->isVisible(), modo == 2);
        if (modo == 2) {
            QVERIFY(janela.findChild<QLineEdit *>("edtRestore")->isReadOnly());
            QVERIFY(!janela.findChild<QPushButton *>("btnRestaurar")->isEnabled());
            QCOMPARE(janela.findChild<QProgressBar *>("pb1")->maximum(), 300);
        }
        // Optional screenshots: with VEK_TELAS naming a folder, mode 2 is saved there as
        // backup_2.png. The result of save() is not checked, so it cannot fail the test.
        if (!qEnvironmentVariableIsEmpty("VEK_TELAS"))
            janela.grab().save(qEnvironmentVariable("VEK_TELAS") + QStringLiteral("/backup_%1.png").arg(modo));
    }

    // Choosing no file keeps Confirmar off; a refusal shows its text and
    // leaves the window as it was.
    void restauracaoRecusada()
    {
        AmbienteModulos a;
        // Points the settings at a database on another host, which leads to the "same computer"
        // refusal expected below.
        a.programa.escreveIni("10.77.1.2");
        TfrmBackupRestore janela;
        janela.Modo = 2;
        janela.show();
        auto *restaurar = janela.findChild<QPushButton *>("btnRestaurar");
        // An empty path stands for a chooser closed without a choice.
        janela.EscolheArquivo = [](const QString &) { return QString(); };
        QTest::mouseClick(janela.findChild<QPushButton *>("btnPesquisar"), Qt::LeftButton);
        QVERIFY(!restaurar->isEnabled());
        // The test creates no file at this path; choosing a name is enough to enable the button.
        janela.EscolheArquivo = [](const QString &) { return QDir::temp().filePath(QStringLiteral("BKP_VEK20260101000000.vek")); };
        QTest::mouseClick(janela.findChild<QPushButton *>("btnPesquisar"), Qt::LeftButton);
        QVERIFY(restaurar->isEnabled());
        bool encerrou = false;
        // Records the request to end the program instead of carrying it out; the flag must stay
        // false after a refusal.
        janela.EncerraPrograma = [&] { encerrou = true; };
        QTest::mouseClick(restaurar, Qt::LeftButton);
        QCOMPARE(a.roteiro.mostradas().last().texto,
                 QStringLiteral("A restauração do backup só é permitida SE feita do mesmo computador onde está "
                                "instalado o banco de dados."));
        QVERIFY(restaurar->isEnabled());
        QVERIFY(!encerrou);
    }

    // The last refusal is the question: "Não" changes nothing and keeps the
    // window as it was (no other connection here, so the refusals before it
    // all pass).
    void restauracaoNaoConfirmada()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        // Registers a local object as the global module, so it must be unregistered before this
        // function ends.
        defineDmPrincipal(&dm);
        {
            // The inner block destroys the window while the data module is still registered and
            // alive.
            TfrmBackupRestore janela;
            janela.Modo = 2;
            janela.show();
            janela.EscolheArquivo = [](const QString &) { return QDir::temp().filePath(QStringLiteral("BKP_VEK20260101000000.vek")); };
            QTest::mouseClick(janela.findChild<QPushButton *>("btnPesquisar"), Qt::LeftButton);
            bool encerrou = false;
            janela.EncerraPrograma = [&] { encerrou = true; };
            // The answer is queued before the click, because the question comes up while the click
            // is being handled.
            roteiro.responde(dialogs::Nao);
            QTest::mouseClick(janela.findChild<QPushButton *>("btnRestaurar"), Qt::LeftButton);
            // Exactly one box means that no earlier refusal was shown before the question.
            QCOMPARE(roteiro.mostradas().size(), 1);
            QVERIFY(roteiro.mostradas().first().texto.startsWith("!!! ATENÇÃO !!!"));
            QVERIFY(!encerrou);
            QVERIFY(janela.findChild<QPushButton *>("btnRestaurar")->isEnabled());
        }
        defineDmPrincipal(nullptr);
    }
};

// Creates a QApplication, which the widgets here need; a GUI-less main would not do.
QTEST_MAIN(TestJanelaBackup)
#include "test_janela_backup.moc"
