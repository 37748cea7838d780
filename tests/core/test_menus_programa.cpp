// The windows of the registers, invoices and exchange are reached through the
// main window's menu once the program's modules and menu openers are in
// place. Each window is closed as a user closes it; the sequence and
// transmission windows are closed before any exchange, so neither the
// (fake) sequence service nor the transmitter is ever reached.
#include "AmbienteUsuarios.h"
#include "ServicoSequenciaFalso.h"
#include "app/MenusPrincipal.h"
#include "app/ModulosPrograma.h"
#include "core/VEKLibDB.h"
#include "core/ui/VEKPrincipal.h"
#include "exchange/ConfiguracaoServicoSequencia.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace vek;

namespace {

// Points every host of the sequence service at the fake and the
// transmitter at a script that leaves a mark when it runs.
void desviaTrocas(const AmbienteUsuarios &a, const ServicoSequenciaFalso &servico, const QString &marca)
{
    const QString ini = TdmPrincipal::CaminhoIni();
    ExisteArquivoIni(ini);
    for (const char *chave : {"HostInternet", "HostIntranet", "HostWebIntranet", "HostTeste"})
        SetValoresIni(ini, QStringLiteral("ServicoSequencia"), QString::fromLatin1(chave), servico.host());
    const QString transmissor = a.programa.pasta() + QStringLiteral("/transmissor.sh");
    QFile script(transmissor);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marca).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    SetValoresIni(ini, ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX, transmissor);
}

} // namespace

class TestMenusPrograma : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void abreJanelas_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QString>("saida");      // button that closes it; empty: the frame's close
        QTest::addColumn<bool>("atualizador");   // the news update runs before it opens
        QTest::newRow("partes") << "actRemetDestTransp" << "frmRemetenteDestinatarioTransportador" << "" << false;
        QTest::newRow("produtos") << "actProdutos" << "frmProdutos" << "" << false;
        QTest::newRow("emitentes") << "actManterEmitentes" << "frmCadastroEmitente" << "" << false;
        QTest::newRow("trocar emitente") << "actTrocarEmitente" << "frmSelecionaEmitente" << "" << false;
        QTest::newRow("emitir") << "actEmitirNota" << "frmEmissaoNota" << "" << false;
        QTest::newRow("consultar") << "actConsultarNota" << "frmEmissaoNota" << "" << false;
        QTest::newRow("exportar") << "actExportarNota" << "frmExportarNotasFiscais" << "" << false;
        // The sequence windows have no frame buttons: "&Sair" is their way out.
        QTest::newRow("receber sequência") << "actReceberSequencia" << "frmSolicitaSequencia" << "btnSair" << true;
        QTest::newRow("cancelar sequência") << "actCancelarSequencia" << "frmCancelaSequencia" << "btnSair" << true;
        QTest::newRow("transmitir") << "actTransmitirNotas" << "frmTransmissaoNota" << "" << true;
    }

    void abreJanelas()
    {
        QFETCH(QString, acao);
        QFETCH(QString, janela);
        QFETCH(QString, saida);
        QFETCH(bool, atualizador);
        AmbienteUsuarios a;
        ServicoSequenciaFalso servico(troca::ConfiguracaoServicoSequencia().namespaceServico);
        const QString marcaTransmissor = a.programa.pasta() + QStringLiteral("/transmissor_executado");
        desviaTrocas(a, servico, marcaTransmissor);
        ModulosPrograma modulos(a.dm);
        TfrmPrincipalVEK principal(a.dm);
        LigaMenusPrincipal(principal);
        QList<QStringList> atualizacoes;
        principal.ConexaoInternet = [] { return true; };
        principal.IniciaAtualizador = [&atualizacoes](const QStringList &argumentos) {
            atualizacoes << argumentos;
            return true;
        };
        principal.Pausa = [](int) {};
        principal.Ligacoes.notasNaoTransmitidas = [] { return false; };
        a.dm.SetCodUsuarioLogado(QStringLiteral("0"));
        // An emitter counts as chosen only when one exists.
        a.dm.SetCodEmitenteAtual(a.dados.emitente());

        QString aberta;
        bool botaoFecharNaMoldura = false;
        bool ficouAberta = false;
        QPointer<QWidget> fechando;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, this, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (w == fechando) {
                // Still open after the way out was taken: fail, never hang.
                ficouAberta = true;
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->done(QDialog::Rejected);
                return;
            }
            aberta = w->objectName();
            const Qt::WindowFlags f = w->windowFlags();
            botaoFecharNaMoldura = !f.testFlag(Qt::CustomizeWindowHint) || f.testFlag(Qt::WindowCloseButtonHint);
            fechando = w;
            if (saida.isEmpty())
                w->close();
            else if (auto *botao = w->findChild<QAbstractButton *>(saida))
                botao->click();
        });
        vigia.start(20);
        principal.Acao(acao)->trigger();
        vigia.stop();
        QCOMPARE(aberta, janela);
        QVERIFY2(!ficouAberta, "the window did not close");
        // A close button in the frame closes the window.
        QCOMPARE(botaoFecharNaMoldura, saida.isEmpty());
        const QList<QStringList> noticias{{QStringLiteral("0"), QStringLiteral("21")}};
        QCOMPARE(atualizacoes, atualizador ? noticias : QList<QStringList>());
        QVERIFY(servico.pedidos().isEmpty());
        QVERIFY(!QFile::exists(marcaTransmissor));
    }
};

QTEST_MAIN(TestMenusPrograma)
#include "test_menus_programa.moc"
