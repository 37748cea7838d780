// Message dialogs: the scripted implementation that the other tests use, and
// the real QMessageBox with its Portuguese title, buttons and line breaks.
#include "platform/dialogs/Dialogos.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>


using namespace vek::dialogs;

// QTest::addColumn and QFETCH carry values through the Qt metatype system, so a type used as a
// column in the tables below has to be declared here. The macro must stand at global scope with
// the fully qualified name, which is why these lines come before the unnamed namespace.
Q_DECLARE_METATYPE(vek::dialogs::Tipo)
Q_DECLARE_METATYPE(vek::dialogs::Botao)
Q_DECLARE_METATYPE(vek::dialogs::Botoes)

namespace {

// What the real dialog showed, read while it is open.
struct Observado {
    // Stays false when the dialog call returns without the timer having met a box. The tests check
    // it before the other fields, since the defaults below would otherwise be compared as if they
    // had been read.
    bool achou = false;
    QString titulo;
    QString texto;
    QStringList botoes;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    Qt::TextFormat formato = Qt::AutoText;
};

// Asks for the active modal widget first and falls back to scanning the top-level windows. Null
// means that no box is open yet; the timers that call this simply try again on their next tick.
QMessageBox *caixaAberta()
{
    if (auto *c = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
        return c;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // The visibility test passes over a box that exists but is not on screen, either not shown
        // yet or already closed.
        if (auto *c = qobject_cast<QMessageBox *>(w); c && c->isVisible())
            return c;
    }
    return nullptr;
}

// Waits for the modal message box, reads it and clicks the button with the
// given caption (or closes the box when there is none, so the test never hangs).
void observaEClica(Observado *obs, const QString &legenda)
{
    // The dialog call blocks, so the observer must be started before it: the timer then fires
    // inside the box's own event loop. The lambda copies the caption but keeps only the pointer to
    // obs, so that object has to outlive the dialog.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QMessageBox *caixa = caixaAberta();
        if (!caixa)
            return;
        // Stopped before the click so that one observer handles one box and a later tick cannot
        // touch the next. Deletion is deferred because this code is running inside the timer's own
        // signal, and the lambda goes away with the timer.
        timer->stop();
        timer->deleteLater();
        obs->achou = true;
        obs->titulo = caixa->windowTitle();
        obs->texto = caixa->text();
        obs->icone = caixa->icon();
        obs->formato = caixa->textFormat();
        QPushButton *alvo = nullptr;
        for (QAbstractButton *b : caixa->buttons()) {
            // Captions are stored and compared with their ampersand, so the caller must pass
            // "&Não" and not "Não" to hit that button.
            obs->botoes << b->text();
            if (b->text() == legenda)
                alvo = qobject_cast<QPushButton *>(b);
        }
        if (alvo)
            alvo->click();
        else
            caixa->reject();
    });
    timer->start(10);
}

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class TestDialogos : public QObject {
    Q_OBJECT

private slots:
    void legendas_data();
    void legendas();
    void titulos_data();
    void titulos();
    void textoParaExibicao_data();
    void textoParaExibicao();

    void roteirizadoRegistraEResponde();
    void roteirizadoSemRespostaNaFila_data();
    void roteirizadoSemRespostaNaFila();
    void roteirizadoRestauraQt();

    void qtConfirmacaoSimNao();
    void qtQuebrasDeLinha_data();
    void qtQuebrasDeLinha();
    void qtTituloDaAplicacao();
    void qtEscapeEscolheNao();
    void qtEnterEscolheOPadrao_data();
    void qtEnterEscolheOPadrao();
};

void TestDialogos::legendas_data()
{
    QTest::addColumn<Botao>("botao");
    QTest::addColumn<QString>("legenda");
    QTest::newRow("Sim") << Sim << "&Sim";
    QTest::newRow("Nao") << Nao << "&Não";
    QTest::newRow("Ok") << Ok << "Ok";
    QTest::newRow("Cancelar") << Cancelar << "Cancelar";
    QTest::newRow("Fechar") << Fechar << "Fechar";
    QTest::newRow("Abortar") << Abortar << "&Abortar";
    QTest::newRow("Repetir") << Repetir << "&Repetir";
    QTest::newRow("Ignorar") << Ignorar << "&Ignorar";
    QTest::newRow("Todos") << Todos << "&Todos";
    QTest::newRow("NaoParaTodos") << NaoParaTodos << "N&ão para Todos";
    QTest::newRow("SimParaTodos") << SimParaTodos << "Sim pata &Todos";
    QTest::newRow("Ajuda") << Ajuda << "&Ajuda";
}

void TestDialogos::legendas()
{
    QFETCH(Botao, botao);
    QFETCH(QString, legenda);
    QCOMPARE(legendaDe(botao), legenda);
}

void TestDialogos::titulos_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("Aviso") << Tipo::Aviso << "Aviso";
    QTest::newRow("Erro") << Tipo::Erro << "Erro";
    QTest::newRow("Informacao") << Tipo::Informacao << "Informação";
    QTest::newRow("Confirmacao") << Tipo::Confirmacao << "Confirme";
}

void TestDialogos::titulos()
{
    QFETCH(Tipo, tipo);
    QFETCH(QString, titulo);
    QCOMPARE(tituloDe(tipo), titulo);
}

void TestDialogos::textoParaExibicao_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("exibido");
    // A pair in either order counts as one break: the four characters LF CR LF CR become two LF,
    // not four.
    QTest::newRow("LF CR") << "Erro na abertura da base: \n\r\n\rfalhou"
                           << "Erro na abertura da base: \n\nfalhou";
    QTest::newRow("CR LF") << "a\r\nb\r\n\r\nc" << "a\nb\n\nc";
    QTest::newRow("CR") << "a\rb\r\rc" << "a\nb\n\nc";
    QTest::newRow("LF") << "a\nb" << "a\nb";
    // Three characters make one pair and one single, hence two breaks. Replacing each CR and each
    // LF separately would give three.
    QTest::newRow("CR LF CR is two") << "a\r\n\rb" << "a\n\nb";
    QTest::newRow("break at the start") << "\n\rCampo (Nome) de preenchimento obrigatorio"
                                        << "\nCampo (Nome) de preenchimento obrigatorio";
    QTest::newRow("none") << "ESTE PROGRAMA JÁ ESTÁ EM EXECUÇÃO!" << "ESTE PROGRAMA JÁ ESTÁ EM EXECUÇÃO!";
    QTest::newRow("empty") << "" << "";
}

void TestDialogos::textoParaExibicao()
{
    QFETCH(QString, texto);
    QFETCH(QString, exibido);
    QCOMPARE(vek::dialogs::textoParaExibicao(texto), exibido);
}

void TestDialogos::roteirizadoRegistraEResponde()
{
    // While this object lives it takes the place of the real dialogs, so the calls below return at
    // once without opening a window. Queued answers are used in the order given: Nao for the first
    // call, Cancelar for the second.
    DialogosRoteirizados roteiro;
    roteiro.responde(Nao);
    roteiro.responde(Cancelar);

    const QString pergunta = QStringLiteral("Deseja excluir?\n\rSem volta.");
    QCOMPARE(MessageDlg(pergunta, Tipo::Confirmacao, Sim | Nao), Nao);
    QCOMPARE(MessageBox(QStringLiteral("ESTE PROGRAMA JÁ ESTÁ EM EXECUÇÃO!"), QString(), Ok | Cancelar),
             Cancelar);
    QCOMPARE(MessageDlg(QStringLiteral("Feito."), Tipo::Informacao, Ok), Ok); // queue empty

    // This is a reference to the object's own list, so it has to be inspected before limpa()
    // empties it.
    const QList<Mensagem> &m = roteiro.mostradas();
    QCOMPARE(m.size(), 3);
    QCOMPARE(m[0].tipo, Tipo::Confirmacao);
    QCOMPARE(m[0].titulo, QStringLiteral("Confirme"));
    QCOMPARE(m[0].texto, pergunta); // the caller's text, line breaks untouched
    QCOMPARE(m[0].botoes, Botoes(Sim | Nao));
    // MessageBox records the custom type and the title exactly as passed, empty here, whereas
    // MessageDlg takes its title from the type.
    QCOMPARE(m[1].tipo, Tipo::Personalizado);
    QCOMPARE(m[1].titulo, QString());
    QCOMPARE(m[1].botoes, Botoes(Ok | Cancelar));
    QCOMPARE(m[2].titulo, QStringLiteral("Informação"));

    roteiro.limpa();
    QVERIFY(roteiro.mostradas().isEmpty());
}

void TestDialogos::roteirizadoSemRespostaNaFila_data()
{
    QTest::addColumn<Botoes>("botoes");
    QTest::addColumn<Botao>("resposta");
    // With no queued answer the reply comes from the buttons offered. The Sim|Ok row fixes the
    // precedence when both are present: Sim wins over Ok.
    QTest::newRow("Sim|Nao") << Botoes(Sim | Nao) << Sim;
    QTest::newRow("Ok|Cancelar") << Botoes(Ok | Cancelar) << Ok;
    QTest::newRow("Sim|Ok") << Botoes(Sim | Ok) << Sim;
    QTest::newRow("Abortar|Repetir|Ignorar") << Botoes(Abortar | Repetir | Ignorar) << Abortar;
}

void TestDialogos::roteirizadoSemRespostaNaFila()
{
    QFETCH(Botoes, botoes);
    QFETCH(Botao, resposta);
    DialogosRoteirizados roteiro;
    QCOMPARE(MessageDlg(QStringLiteral("?"), Tipo::Confirmacao, botoes), resposta);
}

void TestDialogos::roteirizadoRestauraQt()
{
    // Addresses are compared, so the test proves that the very same object is back and not merely
    // another of the same kind.
    Dialogos *antes = &dialogos();
    {
        DialogosRoteirizados roteiro;
        QCOMPARE(&dialogos(), static_cast<Dialogos *>(&roteiro));
        ShowMessage(QStringLiteral("x"));
        QCOMPARE(roteiro.mostradas().size(), 1);
    }
    // Leaving the inner block destroyed the script and reinstated the earlier implementation. The
    // qt tests further down depend on this, as they need a real box to open.
    QCOMPARE(&dialogos(), antes);
}

void TestDialogos::qtConfirmacaoSimNao()
{
    Observado obs;
    observaEClica(&obs, QStringLiteral("&Não"));
    const Botao resposta = MessageDlg(QStringLiteral("Confirma a exclusão?"), Tipo::Confirmacao, Sim | Nao);

    QVERIFY(obs.achou);
    QCOMPARE(obs.titulo, QStringLiteral("Confirme"));
    // The size together with the two contains() checks fixes the set of buttons while leaving
    // their order open.
    QCOMPARE(obs.botoes.size(), 2);
    QVERIFY(obs.botoes.contains(QStringLiteral("&Sim")));
    QVERIFY(obs.botoes.contains(QStringLiteral("&Não")));
    QCOMPARE(obs.icone, QMessageBox::Question);
    QCOMPARE(resposta, Nao);

    // And the other answer.
    Observado obs2;
    observaEClica(&obs2, QStringLiteral("&Sim"));
    QCOMPARE(MessageDlg(QStringLiteral("Confirma?"), Tipo::Confirmacao, Sim | Nao), Sim);
    QVERIFY(obs2.achou);
}

void TestDialogos::qtQuebrasDeLinha_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("exibido");
    QTest::addColumn<int>("icone");
    QTest::newRow("erro LF CR") << Tipo::Erro << "Erro na abertura do arquivo INI : \n\r\n\rsem acesso"
                                << "Erro na abertura do arquivo INI : \n\nsem acesso"
                                << int(QMessageBox::Critical);
    QTest::newRow("aviso LF CR") << Tipo::Aviso << "linha 1\n\rlinha 2" << "linha 1\nlinha 2"
                                 << int(QMessageBox::Warning);
    // The tags must reach the box unchanged and be shown literally. That is why the test also
    // demands PlainText: under AutoText, Qt could take this string for rich text and render the
    // bold.
    QTest::newRow("informacao CR LF, markup shown as is")
        << Tipo::Informacao << "<b>1</b>\r\n2" << "<b>1</b>\n2" << int(QMessageBox::Information);
}

void TestDialogos::qtQuebrasDeLinha()
{
    QFETCH(Tipo, tipo);
    QFETCH(QString, texto);
    QFETCH(QString, exibido);
    QFETCH(int, icone);

    Observado obs;
    observaEClica(&obs, QStringLiteral("Ok"));
    QCOMPARE(MessageDlg(texto, tipo, Ok), Ok);
    QVERIFY(obs.achou);
    QCOMPARE(obs.texto, exibido);
    QCOMPARE(obs.botoes, QStringList{QStringLiteral("Ok")});
    QCOMPARE(int(obs.icone), icone);
    QCOMPARE(obs.formato, Qt::PlainText);
}

void TestDialogos::qtTituloDaAplicacao()
{
    // The application title outlives a single test, so it is kept here and put back at the end.
    const QString antes = tituloAplicacao();
    defineTituloAplicacao(QStringLiteral("'"));

    Observado obs;
    observaEClica(&obs, QStringLiteral("Ok"));
    ShowMessage(QStringLiteral("Backup concluído."));
    QVERIFY(obs.achou);
    // ShowMessage uses the application title and shows no icon, unlike the typed dialogs.
    QCOMPARE(obs.titulo, QStringLiteral("'"));
    QCOMPARE(obs.icone, QMessageBox::NoIcon);

    Observado obs2;
    observaEClica(&obs2, QStringLiteral("Ok"));
    MessageBox(QStringLiteral("ESTE PROGRAMA JÁ ESTÁ EM EXECUÇÃO!"), QString());
    QVERIFY(obs2.achou);
    // An empty title passed to MessageBox stays empty; it does not fall back to the application
    // title, which is still set to the apostrophe at this point.
    QCOMPARE(obs2.titulo, QString());
    QCOMPARE(obs2.texto, QStringLiteral("ESTE PROGRAMA JÁ ESTÁ EM EXECUÇÃO!"));

    defineTituloAplicacao(antes);
}

void TestDialogos::qtEscapeEscolheNao()
{
    // Closing the box without a button (Escape) answers as the No button.
    auto *timer = new QTimer;
    // Polls like observaEClica but presses a key instead of a button, so what is tested is the
    // box's own choice of answer.
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QMessageBox *caixa = caixaAberta()) {
            timer->stop();
            timer->deleteLater();
            QTest::keyClick(caixa, Qt::Key_Escape);
        }
    });
    timer->start(10);
    QCOMPARE(MessageDlg(QStringLiteral("Sair?"), Tipo::Confirmacao, Sim | Nao), Nao);
}

void TestDialogos::qtEnterEscolheOPadrao_data()
{
    QTest::addColumn<Botao>("padrao");
    QTest::addColumn<Botao>("esperado");
    // Three cases for Enter on a Sim|Nao box: no default given picks Sim, a default of Nao is
    // honoured, and Ok, which is not among the buttons, is ignored and leaves Sim.
    QTest::newRow("sem padrão: Sim") << Nenhum << Sim;
    QTest::newRow("padrão Não") << Nao << Nao;
    QTest::newRow("padrão ausente: Sim") << Ok << Sim;
}

void TestDialogos::qtEnterEscolheOPadrao()
{
    QFETCH(Botao, padrao);
    QFETCH(Botao, esperado);
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QMessageBox *caixa = caixaAberta()) {
            timer->stop();
            timer->deleteLater();
            // The key goes to the box itself and not to a focused button, so QDialog's handling of
            // Return clicks whichever button is the default.
            QTest::keyClick(caixa, Qt::Key_Return);
        }
    });
    timer->start(10);
    QCOMPARE(MessageDlg(QStringLiteral("Continuar?"), Tipo::Aviso, Sim | Nao, padrao), esperado);
}

// Creates the QApplication that widgets, timers and the modal event loop need before the tests
// run.
QTEST_MAIN(TestDialogos)
#include "test_dialogs.moc"
