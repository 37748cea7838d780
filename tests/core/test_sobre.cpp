/*
 * Shows one window twice against an installed configuration object, changing the version in
 * between, and compares its title and labels with fixed texts.
 */
#include "core/ui/URXFWSobre.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include <QLabel>
#include <QTest>

class TestSobre : public QObject {
    Q_OBJECT
private slots:
    // Every show reads the log component afresh.
    void mostraIdentidadeDoPrograma()
    {
        auto config = TConfigApp::criaPrincipal();
        vek::log::instala(config.get());
        TfrmSobre sobre;
        sobre.show();
        QCOMPARE(sobre.windowTitle(), QStringLiteral("..: Sobre"));
        QCOMPARE(sobre.findChild<QLabel *>("lbSigla")->text(), QStringLiteral("'"));
        QCOMPARE(sobre.findChild<QLabel *>("lbNomeSistema")->text(), QStringLiteral("VEK ZEZEDIV"));
        QCOMPARE(sobre.findChild<QLabel *>("lblVersao")->text(), QStringLiteral("Versão: 1.04.01 - 04/09/2023"));
        // Qt ignores show() on a visible window, so it is hidden first to make the second show a
        // real one.
        sobre.hide();
        config->SetVersao("9.99.99");
        sobre.show();
        QCOMPARE(sobre.findChild<QLabel *>("lblVersao")->text(), QStringLiteral("Versão: 9.99.99 - 04/09/2023"));
        // The log was given only a raw pointer, so it is detached before config goes out of scope.
        vek::log::instala(nullptr);
    }
};

QTEST_MAIN(TestSobre)
#include "test_sobre.moc"
