// The windows of the registers and invoices are reached through the main
// window's menu once the program's modules and menu openers are in place.
// (The sequence and transmission windows start their service exchange as
// they open; their own tests drive them against the fake services.)
#include "AmbienteUsuarios.h"
#include "app/MenusPrincipal.h"
#include "app/ModulosPrograma.h"
#include "core/ui/VEKPrincipal.h"
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace vek;

class TestMenusPrograma : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void abreJanelas_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("janela");
        QTest::newRow("partes") << "actRemetDestTransp" << "frmRemetenteDestinatarioTransportador";
        QTest::newRow("produtos") << "actProdutos" << "frmProdutos";
        QTest::newRow("emitentes") << "actManterEmitentes" << "frmCadastroEmitente";
        QTest::newRow("trocar emitente") << "actTrocarEmitente" << "frmSelecionaEmitente";
        QTest::newRow("emitir") << "actEmitirNota" << "frmEmissaoNota";
        QTest::newRow("consultar") << "actConsultarNota" << "frmEmissaoNota";
        QTest::newRow("exportar") << "actExportarNota" << "frmExportarNotasFiscais";
    }

    void abreJanelas()
    {
        QFETCH(QString, acao);
        QFETCH(QString, janela);
        AmbienteUsuarios a;
        ModulosPrograma modulos(a.dm);
        TfrmPrincipalVEK principal(a.dm);
        LigaMenusPrincipal(principal);
        principal.ConexaoInternet = [] { return true; };
        principal.IniciaAtualizador = [](const QStringList &) { return true; };
        principal.Pausa = [](int) {};
        principal.Ligacoes.notasNaoTransmitidas = [] { return false; };
        a.dm.SetCodUsuarioLogado(QStringLiteral("0"));
        // An emitter counts as chosen only when one exists.
        a.dm.SetCodEmitenteAtual(a.dados.emitente());
        QString aberta;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, this, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                aberta = w->objectName();
                w->close();
            }
        });
        vigia.start(20);
        principal.Acao(acao)->trigger();
        vigia.stop();
        QCOMPARE(aberta, janela);
    }
};

QTEST_MAIN(TestMenusPrograma)
#include "test_menus_programa.moc"
