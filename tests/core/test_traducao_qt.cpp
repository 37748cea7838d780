// Qt's own dialogs speak Portuguese once the program's conventions are set,
// and the file chooser shows its columns whole.
#include "core/Localidade.h"
#include "core/ui/VEKSelecionaArquivo.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

class TestTraducaoQt : public QObject {
    Q_OBJECT

private slots:
    // QTEST_MAIN has already built the QApplication when this runs, so qApp exists for the
    // translator. dialogoArquivo makes no such call of its own and depends on this one.
    void initTestCase() { configuraLocalidade(); }

    // Texts of Qt's dialogs and buttons come from Qt's Portuguese
    // translation, loaded once however often the conventions are set.
    void traducaoCarregada_data()
    {
        QTest::addColumn<QString>("contexto");
        QTest::addColumn<QString>("ingles");
        QTest::addColumn<QString>("portugues");
        QTest::newRow("Cancel") << "QPlatformTheme" << "Cancel" << "Cancelar";
        QTest::newRow("Open") << "QFileDialog" << "Open" << "Abrir";
        QTest::newRow("Print") << "QPrintDialog" << "Print" << "Imprimir";
    }
    void traducaoCarregada()
    {
        QFETCH(QString, contexto);
        QFETCH(QString, ingles);
        QFETCH(QString, portugues);
        // Repeats the call already made in initTestCase, once per data row. By the third row the
        // conventions have been set four times, and the count of translators owned by the
        // application must still be one.
        configuraLocalidade();
        // translate() hands back the source text when it finds no entry, so a missing translation
        // shows here as the English word.
        QCOMPARE(QCoreApplication::translate(contexto.toLatin1(), ingles.toLatin1()), portugues);
        QCOMPARE(qApp->findChildren<QTranslator *>().size(), 1);
    }

    // The open-file dialog as a user sees it: Portuguese buttons, the size,
    // type and date columns in Portuguese (whatever the machine's locale;
    // this test's machine has none) and whole, the dialog inside the screen.
    void dialogoArquivo()
    {
        QTemporaryDir pasta;
        QFile arquivo(pasta.filePath(QStringLiteral("BKP_VEK20231231235959.vek")));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        // 123456 / 1024 = 120.5625, which the size column must show as 120,56 KiB.
        arquivo.write(QByteArray(123456, 'x'));
        arquivo.close();
        QVERIFY(QDir(pasta.path()).mkdir(QStringLiteral("ANTIGOS")));

        QStringList botoes, falhas, linhas;
        QString rotuloPasta;
        bool visto = false;
        QTimer vigia;
        // SelecionaArquivo blocks in the dialog's own event loop, so the inspection has to run
        // from a timer inside that loop. A failed QVERIFY in here would leave just the lambda;
        // findings are therefore gathered in the captured locals and judged after the call
        // returns.
        connect(&vigia, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            auto *arvore = d->findChild<QTreeView *>(QStringLiteral("treeView"));
            if (!arvore || !arvore->model() || arvore->model()->rowCount(arvore->rootIndex()) == 0)
                return; // the folder is still being read
            // Stopped before processEvents, which could otherwise deliver another timeout and
            // enter this lambda again.
            vigia.stop();
            visto = true;
            QCoreApplication::processEvents();
            // Button texts carry a mnemonic mark, so "&Abrir" is compared as "Abrir".
            for (QAbstractButton *b : d->findChild<QDialogButtonBox *>()->buttons())
                botoes << b->text().remove(u'&');
            // Name, size, type and date of each row as shown.
            const QAbstractItemModel *m = arvore->model();
            for (int r = 0; r < m->rowCount(arvore->rootIndex()); ++r) {
                QStringList linha;
                for (int c = 0; c < 4; ++c)
                    linha << m->index(r, c, arvore->rootIndex()).data().toString();
                linhas << linha.join(u'|');
            }
            if (auto *l = d->findChild<QLabel *>(QStringLiteral("lookInLabel")))
                rotuloPasta = l->text();
            QHeaderView *h = arvore->header();
            // Starts at 1 because the name column is not held to this width rule.
            for (int i = 1; i < h->count(); ++i) {
                // A column is whole when both its heading and its widest cell fit, hence the
                // larger hint. The cast is needed because QTreeView makes sizeHintForColumn
                // protected while the base class has it public.
                const int precisa = qMax(h->sectionSizeHint(i), static_cast<QAbstractItemView *>(arvore)->sizeHintForColumn(i));
                if (h->sectionSize(i) < precisa)
                    falhas << QStringLiteral("%1: %2 < %3")
                                  .arg(h->model()->headerData(i, Qt::Horizontal).toString())
                                  .arg(h->sectionSize(i))
                                  .arg(precisa);
            }
            if (!d->screen()->availableGeometry().contains(d->geometry()))
                falhas << QStringLiteral("fora da tela");
            // The picture is optional: with VEK_FOTOS unset or empty nothing is written, and the
            // result of save() does not affect the test.
            if (const QString fotos = qEnvironmentVariable("VEK_FOTOS"); !fotos.isEmpty())
                d->grab().save(QDir(fotos).filePath(QStringLiteral("dialogo_arquivo.png")));
            // Ends the modal loop; without it the SelecionaArquivo call below would not return. A
            // cancelled choice must give back the third argument, "antes".
            d->reject();
        });
        vigia.start(20);
        QCOMPARE(SelecionaArquivo(pasta.path(), QStringLiteral("Backup VEKOFFLINE|*.vek"), QStringLiteral("antes")),
                 QStringLiteral("antes"));
        // If the dialog was never inspected, falhas would be empty for the wrong reason.
        QVERIFY(visto);
        QVERIFY2(botoes.contains(QStringLiteral("Abrir")) && botoes.contains(QStringLiteral("Cancelar")),
                 qPrintable(botoes.join(u',')));
        QVERIFY2(rotuloPasta != QStringLiteral("Look in:"), qPrintable(rotuloPasta));
        QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("; "))));
        // The dialog's row order is not under test; sorting puts ANTIGOS at 0 and the BKP_ file at
        // 1.
        linhas.sort();
        QCOMPARE(linhas.size(), 2);
        // Anchored to the end of the joined row, so it tests the date column: day, month and
        // four-digit year, then hour and minute, without seconds.
        const QRegularExpression data(QStringLiteral("\\|\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}$"));
        QVERIFY2(linhas[0].startsWith(QStringLiteral("ANTIGOS||Pasta|")) && data.match(linhas[0]).hasMatch(),
                 qPrintable(linhas[0]));
        QVERIFY2(linhas[1].startsWith(QStringLiteral("BKP_VEK20231231235959.vek|120,56 KiB|Arquivo VEK|"))
                     && data.match(linhas[1]).hasMatch(),
                 qPrintable(linhas[1]));
    }
};

QTEST_MAIN(TestTraducaoQt)
#include "test_traducao_qt.moc"
