// The main window: the rules of each menu item in order, the gates of the
// first show, the backup notice's heights and the exit routine's order. The
// windows of other areas are stand-ins that record that they were opened;
// the sequence warning of the first show asks the program's real rule.
#include "AmbienteUsuarios.h"
#include "app/MenusPrincipal.h"
#include "core/CompactacaoBase.h"
#include "core/VEKMenuPrincipal.h"
#include "core/VEKPrincipalRN.h"
#include "core/ui/VEKMensagensNovoBackup.h"
#include "core/ui/VEKNoticiasAplicativo.h"
#include "core/ui/VEKPrincipaisInstrucoesUso.h"
#include "core/ui/VEKPrincipal.h"
#include "platform/dialogs/MensagemStatus.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace vek;

namespace {

// Records every message as a step ("msg:" + its start) besides answering it.
class DialogosPassos : public dialogs::DialogosRoteirizados {
public:
    // Keeps a reference to the list, so the list must outlive this object; Ambiente declares
    // passos first for that reason.
    explicit DialogosPassos(QStringList &passos) : m_passos(passos) {}
    // The step is recorded before the scripted answer is given, so messages and other steps stay
    // in the order in which they happened. simplified() turns line breaks and runs of blanks into
    // single spaces, which lets the expected texts be written on one line.
    dialogs::Botao mostra(const dialogs::Mensagem &m) override
    {
        m_passos << QStringLiteral("msg:") + m.texto.simplified();
        return DialogosRoteirizados::mostra(m);
    }

private:
    QStringList &m_passos;
};

// The steps match when each expected message is the start of the one shown.
bool mesmosPassos(const QStringList &reais, const QStringList &esperados)
{
    // Different lengths fail at once, which also keeps both indexes in range below. A missing or
    // an extra step is therefore an error, even when the others agree.
    if (reais.size() != esperados.size())
        return false;
    // Messages match by their start, so "msg:Deseja SAIR do sist" accepts the full question, while
    // other steps such as "abre actProdutos" must be equal.
    for (int i = 0; i < reais.size(); ++i)
        if (esperados[i].startsWith(QLatin1String("msg:")) ? !reais[i].startsWith(esperados[i]) : reais[i] != esperados[i])
            return false;
    return true;
}
// A macro, so that QVERIFY2 leaves the calling test and reports its line; a failure prints the
// steps that really happened. Expected lists with commas outside round brackets would be split
// into several arguments, which is why callers wrap them in parentheses.
#define COMPARA_PASSOS(reais, esperados) \
    QVERIFY2(mesmosPassos(reais, esperados), qPrintable((reais).join(QStringLiteral(" | "))))

void fotografa(QWidget *janela, const QString &nome)
{
    // The layout settles first (a scroll bar that comes or goes resizes
    // what is under it).
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral("telas"));
    // The folder is relative to the working directory. Inside this helper QVERIFY only leaves the
    // helper: the test is marked as failed but goes on.
    QVERIFY(janela->grab().save(QStringLiteral("telas/%1.png").arg(nome)));
}

// The file's identity: a compaction puts a new file in the old one's place.
ino_t inode(const QString &caminho)
{
    // Gives 0 when the file cannot be examined, so a caller must make sure the first reading is
    // not 0 before it compares two of them.
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

// The main window with its surroundings replaced by recorders. passos comes before dialogos, which
// refers to it, and the window comes last, so it is destroyed first, while the flags and the list
// its callbacks use still exist.
struct Ambiente : AmbienteUsuarios {
    QStringList passos;
    DialogosPassos dialogos{passos};
    bool existemEmitentes = true;
    bool notasPendentes = false;
    bool numeroLivre = false;
    bool internet = true;
    TfrmPrincipalVEK janela{dm};

    // The callbacks capture this and read the flags when they are called, so a test can change a
    // flag after construction and the next action sees it. It also means that an Ambiente must
    // stay where it was built.
    Ambiente()
    {
        ConsultasPrincipal c;
        c.existemEmitentes = [this] { return existemEmitentes; };
        c.existemNotasPendentes = [this](int) { return notasPendentes; };
        c.integridadeBase = [this] { passos << QStringLiteral("integridade"); };
        c.existeNumeroLivre = [this] { return numeroLivre; };
        // Answered from the same flag as existemNotasPendentes, so the window's link and the
        // global query cannot disagree.
        janela.Ligacoes.notasNaoTransmitidas = [this] { return notasPendentes; };
        DefineConsultasPrincipal(c);
        janela.ConexaoInternet = [this] { return internet; };
        // Records the arguments and reports a successful start without running a process. Pausa
        // likewise only notes the milliseconds, so the waiting costs the tests no time.
        janela.IniciaAtualizador = [this](const QStringList &a) {
            passos << QStringLiteral("atualizador ") + a.join(QLatin1Char(' '));
            return true;
        };
        janela.Pausa = [this](int ms) { passos << QStringLiteral("pausa %1").arg(ms); };
        janela.EncerraAplicacao = [this] { passos << QStringLiteral("fim"); };
        janela.AbreBackupRestore = [this](int modo) { passos << QStringLiteral("backup %1").arg(modo); };
        janela.AgendaBackup = [this] { passos << QStringLiteral("agenda"); };
        janela.CompactaBase = [this] { passos << QStringLiteral("compacta"); };
        // Goes through the program's own table of menu items, so an item added there is recorded
        // without a change here. The name is copied into each callback because item lasts for one
        // turn of the loop.
        for (const ItemMenuPrincipal &item : itensMenuPrincipal())
            janela.DefineAbertura(item.acao, [this, a = item.acao] { passos << QStringLiteral("abre ") + a; });
        janela.DefineAberturaEmissao([this](int modo) { passos << QStringLiteral("emissao %1").arg(modo); });
        // This user passes the privilege checks; a test that needs an ordinary user creates one
        // and logs it in.
        dm.SetCodUsuarioLogado(QStringLiteral("0"));
    }
    // The queries are global and refer to this object, so they are emptied before it goes.
    ~Ambiente() { DefineConsultasPrincipal({}); }
};

} // namespace

class TestJanelaPrincipal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Captions, shortcuts and the ten marked items.
    void menu()
    {
        Ambiente a;
        QCOMPARE(a.janela.ItensMarcados().size(), 10);
        QCOMPARE(a.janela.Acao("actEmitirNota")->text(), QStringLiteral("Emitir Nota Fiscal"));
        QCOMPARE(a.janela.Acao("actEmitirNota")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
        QCOMPARE(a.janela.Acao("actSair")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
        QCOMPARE(a.janela.Acao("actNovidades")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));
        QCOMPARE(a.janela.Acao("actReceberSequencia")->text(), QStringLiteral("Receber S&equência Numérica"));
        // The users' entry is a submenu, so what the list holds is the menu's own action.
        QVERIFY(a.janela.ItensMarcados().contains(a.janela.findChild<QMenu *>("mnuUsuarios")->menuAction()));
        QVERIFY(!a.janela.ItensMarcados().contains(a.janela.Acao("actCancelarSequencia")));
        a.janela.HabilitaItensMarcados(false);
        QVERIFY(!a.janela.Acao("actProdutos")->isEnabled());
        // The backup is not among the marked items and stays available. This matters after an
        // upgrade, when the backup is what turns the others on again.
        QVERIFY(a.janela.Acao("actEfetuarBackup")->isEnabled());
    }

    void regras_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<bool>("privilegiado");
        QTest::addColumn<QString>("emitente");  // current emitter code
        QTest::addColumn<bool>("existem");       // some emitter exists
        QTest::addColumn<bool>("internet");
        QTest::addColumn<bool>("pendentes");     // notes waiting for transmission
        QTest::addColumn<int>("resposta");       // answer to the first question
        QTest::addColumn<QStringList>("passos");
        // The code that stands for no emitter at all. It differs from the empty code in a later
        // row, where emitters exist but none has been chosen.
        const QString sem = TPrincipalRN::kEmitenteInexistente;
        const QString semEmit = QStringLiteral("msg:Não existe emitente");
        const QString semPriv = QStringLiteral("msg:Usuário sem privilé");
        const int S = dialogs::Sim, N = dialogs::Nao;
        QTest::newRow("partes com emitente") << "actRemetDestTransp" << true << "1" << true << true << false << S
                                             << QStringList{"abre actRemetDestTransp"};
        QTest::newRow("partes sem emitente, Não") << "actRemetDestTransp" << true << sem << false << true << false << N
                                                  << QStringList{semEmit};
        // Yes leads to a different window according to the existem column: with no emitter
        // registered the registration opens, and with some registered the choice opens, as in the
        // next row.
        QTest::newRow("partes sem cadastro, Sim: manter emitentes")
            << "actRemetDestTransp" << true << sem << false << true << false << S
            << QStringList{semEmit, "abre actManterEmitentes"};
        QTest::newRow("partes sem escolha, Sim: trocar emitente")
            << "actRemetDestTransp" << true << "" << true << true << false << S
            << QStringList{semEmit, "abre actTrocarEmitente"};
        // Accepting the question does not get round the privilege: the emitter registration it
        // leads to checks the user itself, so a second message ends the path.
        QTest::newRow("sem emitente, Sim, sem privilégio")
            << "actConsultarNota" << false << sem << false << true << false << S << QStringList{semEmit, semPriv};
        QTest::newRow("produtos sem regra") << "actProdutos" << false << sem << false << false << false << S
                                            << QStringList{"abre actProdutos"};
        QTest::newRow("emitentes sem privilégio") << "actManterEmitentes" << false << "1" << true << true << false << S
                                                  << QStringList{semPriv};
        // Issuing, cancelling and consulting share one emission window and differ in the mode, 0,
        // 1 and 2. The first two check the base's integrity before opening; consulting does not.
        QTest::newRow("emitir") << "actEmitirNota" << true << "1" << true << true << false << S
                                << QStringList{"integridade", "emissao 0"};
        // The integrity check runs before the emitter is looked at, so it is recorded even though
        // the answer No opens nothing.
        QTest::newRow("emitir sem emitente: integridade antes")
            << "actEmitirNota" << true << sem << true << true << false << N << QStringList{"integridade", semEmit};
        QTest::newRow("cancelar nota") << "actCancelarNota" << true << "1" << true << true << false << S
                                       << QStringList{"integridade", "emissao 1"};
        QTest::newRow("consultar") << "actConsultarNota" << false << "1" << true << true << false << S
                                   << QStringList{"emissao 2"};
        QTest::newRow("exportar") << "actExportarNota" << true << "1" << true << true << false << S
                                  << QStringList{"integridade", "abre actExportarNota"};
        // The connection is tested first: without it neither the updater nor the pause happens.
        QTest::newRow("receber sem internet") << "actReceberSequencia" << true << "1" << true << false << false << S
                                              << QStringList{"msg:Para receber a seqü"};
        QTest::newRow("receber") << "actReceberSequencia" << true << "1" << true << true << false << S
                                 << QStringList{"atualizador 0 21", "pausa 1000", "abre actReceberSequencia"};
        QTest::newRow("receber sem privilégio: depois do atualizador")
            << "actReceberSequencia" << false << "1" << true << true << false << S
            << QStringList{"atualizador 0 21", "pausa 1000", semPriv};
        // Waiting notes block the cancellation, but only after the updater and its pause have run.
        // The row without internet shows that the connection is tested even earlier.
        QTest::newRow("cancelar sequência com pendentes")
            << "actCancelarSequencia" << true << "1" << true << true << true << S
            << QStringList{"atualizador 0 21", "pausa 1000", "msg:Existem notas PENDEN"};
        QTest::newRow("cancelar sequência sem internet")
            << "actCancelarSequencia" << true << "1" << true << false << false << S
            << QStringList{"msg:Para cancelar a seq"};
        // Goes through with no emitter and no privilege. The updater starts here too, but without
        // the one-second pause the sequence items have.
        QTest::newRow("transmitir: atualizador sem pausa")
            << "actTransmitirNotas" << false << sem << false << true << false << S
            << QStringList{"atualizador 0 21", "abre actTransmitirNotas"};
        QTest::newRow("backup sem privilégio") << "actEfetuarBackup" << false << "1" << true << true << false << S
                                               << QStringList{semPriv};
        // Waiting notes do not hold up an ordinary backup; they count only while the first backup
        // after an upgrade is due, as primeiroBackup shows.
        QTest::newRow("backup") << "actEfetuarBackup" << true << "1" << true << true << true << S
                                << QStringList{"backup 1"};
        QTest::newRow("restaurar") << "actRestaurarBackup" << true << "1" << true << true << false << S
                                   << QStringList{"backup 2"};
        QTest::newRow("sair, Não") << "actSair" << true << "1" << true << true << false << N
                                   << QStringList{"msg:Deseja SAIR do sist"};
    }

    void regras()
    {
        QFETCH(QString, acao);
        QFETCH(bool, privilegiado);
        QFETCH(QString, emitente);
        QFETCH(bool, existem);
        QFETCH(bool, internet);
        QFETCH(bool, pendentes);
        QFETCH(int, resposta);
        QFETCH(QStringList, passos);
        Ambiente a;
        // An ordinary user is a newly created row with the issuer's profile, logged in by its
        // code. Otherwise the user set by Ambiente stays.
        if (!privilegiado)
            a.dm.SetCodUsuarioLogado(QString::number(a.cria(a.emissor())));
        a.dm.SetCodEmitenteAtual(emitente);
        a.existemEmitentes = existem;
        a.internet = internet;
        a.notasPendentes = pendentes;
        // One answer is queued for each row, and rows without a question leave it unused. Where a
        // second message follows, it only informs.
        a.dialogos.responde(dialogs::Botao(resposta));
        // Goes through the action as a menu click would, so the item must be enabled: trigger()
        // does nothing on a disabled action.
        a.janela.Acao(acao)->trigger();
        COMPARA_PASSOS(a.passos, passos);
    }

    // Emission refused by the age of the last issue or a late transmission.
    void emissaoRecusada()
    {
        // Late transmission holds in both rounds. In round 0 the ninety-day rule holds too and
        // only its message appears, so it is asked first and ends the attempt; round 1 reaches the
        // second rule. The emission window opens in neither.
        for (int caso = 0; caso < 2; ++caso) {
            Ambiente a;
            a.dm.SetCodEmitenteAtual(QStringLiteral("1"));
            a.janela.Ligacoes.semEmissaoNoventaDias = [caso](const QString &) { return caso == 0; };
            a.janela.Ligacoes.transmissaoAtrasada = [](const QString &) { return true; };
            a.janela.Executa(QStringLiteral("actEmitirNota"));
            COMPARA_PASSOS(a.passos, (QStringList{"integridade", caso == 0 ? "msg:O sistema não emite" : "msg:Você possui notas f"}));
        }
    }

    // No emitter: the placeholder becomes the current one, after the
    // question for a first user; the marked items end enabled.
    void primeiraExibicaoSemEmitentes()
    {
        Ambiente a;
        a.existemEmitentes = false;
        a.dialogos.responde(dialogs::Nao);
        // Registered only to show that it is not called: without emitters there is nothing to
        // choose, and "seleciona" must be absent from the steps.
        a.janela.Ligacoes.selecionaEmitenteLogin = [&a] {
            a.passos << QStringLiteral("seleciona");
            return false;
        };
        // Switched off beforehand, so finding the items enabled at the end is the work of the
        // first display and not their starting state.
        a.janela.HabilitaItensMarcados(false);
        a.janela.PrimeiraExibicao();
        COMPARA_PASSOS(a.passos, QStringList{"msg:!!! ATENÇÃO !!!"});
        QCOMPARE(a.dm.CodEmitenteAtual(), TPrincipalRN::kEmitenteInexistente);
        for (QAction *acao : a.janela.ItensMarcados())
            QVERIFY(acao->isEnabled());
        QVERIFY(a.janela.tmrAtualizaStatusBar->isActive());
        QVERIFY(a.janela.stbPrincipal[1]->text().startsWith(QStringLiteral("Usuário Logado..: ")));
        QVERIFY(a.janela.stbPrincipal[3]->text().contains(a.programa.banco()));
        // isHidden() asks about the label itself. The window is not shown in this test, so
        // isVisible() would be false for the label in either case.
        QVERIFY(a.janela.lblOtimizacao->isHidden());
    }

    // With a user and emitters: the choice window with origin Login, then
    // the fifteen-day warning; leaving from the choice ends the program.
    void primeiraExibicaoComEmitentes()
    {
        {
            Ambiente a;
            // An existing user removes the question for a first user, which
            // primeiraExibicaoSemEmitentes covers.
            a.cria({});
            a.janela.Ligacoes.reabreEmitentes = [&a] { a.passos << QStringLiteral("reabre"); };
            a.janela.Ligacoes.selecionaEmitenteLogin = [&a] {
                a.passos << QStringLiteral("seleciona");
                // The choice sets the current emitter and returns false, meaning go on; true means
                // that the user left. The fifteen-day rule below answers only for this code 7, so
                // its warning proves that the code is read after the choice.
                a.dm.SetCodEmitenteAtual(QStringLiteral("7"));
                return false;
            };
            a.janela.Ligacoes.pendentesQuinzeDias = [](const QString &c) { return c == QLatin1String("7"); };
            a.janela.PrimeiraExibicao();
            COMPARA_PASSOS(a.passos, (QStringList{"reabre", "seleciona", "msg:Existem notas pendent"}));
        }
        {
            Ambiente a;
            a.cria({});
            a.janela.Ligacoes.selecionaEmitenteLogin = [] { return true; };
            a.janela.PrimeiraExibicao();
            // Leaving goes straight to the end: no warning and no exit question comes between.
            COMPARA_PASSOS(a.passos, QStringList{"fim"});
        }
    }

    // The sequence warning after the emitter is chosen, by the program's own
    // rule on the emitter's numbers: 90 % or more of them used (issued or
    // transmitted) while some are still free.
    void primeiraExibicaoAvisoSequencia_data()
    {
        QTest::addColumn<int>("emitidos");     // status 2
        QTest::addColumn<int>("transmitidos"); // status 5
        QTest::addColumn<int>("livres");       // status 1
        QTest::addColumn<QStringList>("passos");
        const QString aviso = QStringLiteral("msg:ATENÇÃO Você já utilizou 90% ou mais da sua sequencia numérica "
                                             "disponível para emissão de nota. TOTAL DISPONÍVEL: ");
        // 90 of 100 numbers used is exactly the limit and warns, with the 10 free ones as the
        // total. 60 issued and 35 transmitted make 95 of 100. 89 stays below the limit, and the
        // last row is fully used but has no free number to warn about.
        QTest::newRow("90% usados") << 90 << 0 << 10 << QStringList{aviso + "10"};
        QTest::newRow("transmitidos contam como usados") << 60 << 35 << 5 << QStringList{aviso + "5"};
        QTest::newRow("89% usados") << 89 << 0 << 11 << QStringList{};
        QTest::newRow("nenhum livre") << 100 << 0 << 0 << QStringList{};
    }

    void primeiraExibicaoAvisoSequencia()
    {
        QFETCH(int, emitidos);
        QFETCH(int, transmitidos);
        QFETCH(int, livres);
        QFETCH(QStringList, passos);
        Ambiente a;
        a.cria({});
        const QString emi = a.dados.emitente();
        int proximo = 1;
        // Lays the three groups end to end: 60, 35 and 5 become the numbers 1 to 60, 61 to 95 and
        // 96 to 100. An empty group is skipped, since its last number would come before its first.
        for (const auto &[quantos, status] : {std::pair{emitidos, 2}, {transmitidos, 5}, {livres, 1}}) {
            if (quantos > 0)
                a.dados.numeros({.codEmitente = emi, .primeiro = proximo, .ultimo = proximo + quantos - 1,
                                 .status = status});
            proximo += quantos;
        }
        // Connects the program's real links and so has to come before the emitter choice is
        // replaced, or it could overwrite the replacement.
        LigaMenusPrincipal(a.janela);
        a.janela.Ligacoes.selecionaEmitenteLogin = [&a, emi] {
            a.dm.SetCodEmitenteAtual(emi);
            return false;
        };
        a.janela.PrimeiraExibicao();
        COMPARA_PASSOS(a.passos, passos);
        // The status bar must show the same count of free numbers as the rule used, including the
        // 0 of the last row.
        QCOMPARE(a.janela.stbPrincipal[2]->text(), QStringLiteral("Sequências Disponíveis..: %1").arg(livres));
    }

    // After an upgrade that asks for a first backup the marked items are
    // off; a backup with nothing pending turns them on, a backup refused
    // while invoices wait and numbers are free keeps them off.
    void primeiroBackup()
    {
        Ambiente a;
        a.cria({});
        a.existemEmitentes = false;
        // Marks the first backup after an upgrade as still due.
        a.parametros.AtualizaParametro(QStringLiteral("PrimeiroBackup"), QStringLiteral("1"));
        a.janela.Ligacoes.avisoBackup = [&a] { a.passos << QStringLiteral("aviso"); };
        a.janela.PrimeiraExibicao();
        COMPARA_PASSOS(a.passos, QStringList{"aviso"});
        for (QAction *acao : a.janela.ItensMarcados())
            QVERIFY(!acao->isEnabled());
        a.passos.clear();
        a.notasPendentes = true;
        // Refusal takes both conditions. Further down only numeroLivre goes back to false while
        // the notes still wait, and that is enough for the backup to run.
        a.numeroLivre = true;
        a.janela.Executa(QStringLiteral("actEfetuarBackup"));
        COMPARA_PASSOS(a.passos, QStringList{"aviso"});
        QVERIFY(!a.janela.Acao("actEmitirNota")->isEnabled());
        a.passos.clear();
        a.numeroLivre = false;
        a.janela.Executa(QStringLiteral("actEfetuarBackup"));
        // The notice comes before the backup also when it is allowed; the backup window's step
        // then follows it, and the marked items come back on.
        COMPARA_PASSOS(a.passos, (QStringList{"aviso", "backup 1"}));
        for (QAction *acao : a.janela.ItensMarcados())
            QVERIFY(acao->isEnabled());
    }

    // The exit routine's order; the schedule is skipped while the first
    // backup is pending; a failing step still ends the program; the frame's
    // close answered No keeps the program.
    void rotinaSaida()
    {
        {
            Ambiente a;
            // With notes waiting and no answer queued, the question goes through as a yes: the
            // updater and the transmission window come before the schedule, the compaction and the
            // end.
            a.notasPendentes = true;
            a.janela.RotinaSaida();
            COMPARA_PASSOS(a.passos, (QStringList{"integridade", "msg:Prezado(a),", "atualizador 0 21",
                                            "abre actTransmitirNotas", "agenda", "compacta", "fim"}));
        }
        {
            Ambiente a;
            a.parametros.AtualizaParametro(QStringLiteral("PrimeiroBackup"), QStringLiteral("1"));
            a.janela.RotinaSaida();
            COMPARA_PASSOS(a.passos, (QStringList{"integridade", "compacta", "fim"}));
        }
        {
            Ambiente a;
            // The exception skips the compaction that would follow, but the end is still reached,
            // so a failing step cannot keep the program open.
            a.janela.AgendaBackup = [] { throw std::runtime_error("disco cheio"); };
            a.janela.RotinaSaida();
            COMPARA_PASSOS(a.passos, (QStringList{"integridade", "fim"}));
        }
        {
            Ambiente a;
            a.janela.show();
            a.dialogos.responde(dialogs::Nao);
            QVERIFY(!a.janela.close());
            QVERIFY(a.janela.isVisible());
            COMPARA_PASSOS(a.passos, QStringList{"msg:Deseja SAIR do sist"});
            a.passos.clear();
            // No answer is queued for the second close, which the scripted dialogs let through, so
            // the whole exit routine runs after the question.
            QVERIFY(a.janela.close());
            COMPARA_PASSOS(a.passos, (QStringList{"msg:Deseja SAIR do sist", "integridade", "agenda", "compacta", "fim"}));
        }
    }

    // The compaction at exit with the window's timers running: the status
    // bar's refresh ticks on while the database is closed and a tool step
    // outlasts several of its reads of the database (a step longer than
    // their period used to end the compaction). The compaction completes and
    // the program goes on with the compacted file.
    void compactacaoComTemporizadores()
    {
        Ambiente a;
        // Creates the single emitter row that is counted after the compaction. The fixture then
        // disconnects, because the compaction needs the database to itself.
        a.dados.emitente();
        a.dados.desconecta();
        const QString banco = a.programa.banco();
        // Looked up before PATH is changed; afterwards the search would find the script written
        // below, which would then start itself.
        const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
        QVERIFY(!gbak.isEmpty());
        // The engine's backup tool waits for the test's word (a minute at
        // most), then does its work.
        QTemporaryDir ferramentas;
        const QString sinal = ferramentas.filePath(QStringLiteral("sinal"));
        {
            // A script of the same name takes the tool's place. It checks for the signal file
            // every hundredth of a second, at most 6000 times, which makes the minute, and then
            // becomes the real tool with the arguments unchanged, so its exit code is the tool's.
            QFile f(ferramentas.filePath(QStringLiteral("gbak")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\n"
                                   "i=0\n"
                                   "while [ ! -f '%1' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i+1)); done\n"
                                   "exec '%2' \"$@\"\n")
                        .arg(sinal, gbak)
                        .toUtf8());
            // Closed before it is used: the text must be on disk, and Linux refuses to run a file
            // that is open for writing.
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray caminho = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(ferramentas.path()) + ':' + caminho);
        // Puts PATH back when the slot ends, including the early return of a failed check, so
        // later tests find the real tool.
        struct RepoeCaminho {
            QByteArray caminho;
            ~RepoeCaminho() { qputenv("PATH", caminho); }
        } repoe{caminho};

        // The bar's period shortened: the word is given after four of its
        // reads, counted while the backup step shows.
        a.janela.tmrAtualizaStatusBar->setInterval(2);
        int ticks = 0;
        connect(a.janela.tmrAtualizaStatusBar, &QTimer::timeout, this, [&] {
            const TfrmURXMensagem *popup = TfrmURXMensagem::instancia();
            // Ticks count only while the message shows the backup step, the one the script is
            // holding up; those before it would give the word too soon.
            if (!popup || !popup->Texto().contains(TCompactacaoBase::TextoEtapa(4)))
                return;
            // The bar reads the database once in kTicksLeituraStatus ticks, so one tick past four
            // times that number lies beyond the fourth read. The comparison with a single value
            // gives the signal once.
            if (++ticks != 4 * TfrmPrincipalVEK::kTicksLeituraStatus + 1)
                return;
            if (!qEnvironmentVariableIsEmpty("VEK_TESTE_IMAGEM"))
                a.janela.grab().save(qEnvironmentVariable("VEK_TESTE_IMAGEM"));
            // Opening for writing creates the empty file, and the temporary closes it at once. Its
            // existence is the whole signal.
            QFile(sinal).open(QIODevice::WriteOnly);
        });
        a.janela.show();
        a.janela.tPrincipal->start();
        a.janela.tmrAtualizaStatusBar->start();
        a.janela.tmrOptimizar->start();
        // The real compaction replaces the recorder, which is why the expected steps have no
        // "compacta" between the schedule and the end.
        a.janela.CompactaBase = [&a] { TPrincipalRN(&a.dm).CompactaBase(); };
        const ino_t antes = inode(banco);
        QVERIFY(antes != 0);

        // Returns only when the compaction is over; the timers tick inside it, while it waits for
        // the tool.
        a.janela.RotinaSaida();

        // Shows that the word was given by the ticks and the script did not just run out its
        // minute. A failure prints how many ticks were counted.
        QVERIFY2(QFile::exists(sinal), qPrintable(QString::number(ticks)));
        COMPARA_PASSOS(a.passos, (QStringList{"integridade", "agenda", "fim"}));
        const QByteArray log = a.programa.leArquivo(QStringLiteral("VEKOffline.log"));
        QVERIFY2(!log.contains("{302A2FC9-2FBD-45B6-BF45-98FB7F010E0D}"), log.constData());
        // A new file under the same name proves that the compaction finished and its result was
        // put in place. The connection, the row count and the folder check then show that the base
        // is open, whole and free of working files.
        QVERIFY(inode(banco) != antes);
        QVERIFY(a.dm.Conectado());
        QCOMPARE(a.dm.RetornaValorConsulta(QStringLiteral("SELECT COUNT(*) FROM EMITENTE"), 0).inteiro(), 1);
        QVERIFY(QDir(a.programa.pasta() + QStringLiteral("/Dados"))
                    .entryList({"*.GBK", "_*", "*.anterior", "*.trabalho"}, QDir::Files)
                    .isEmpty());
    }

    // The notice is 170, 260 or 420 pixels high with none, one or both
    // lists holding rows.
    void avisoBackupAlturas()
    {
        AmbienteModulos a;
        // Makes a dataset with one row or with none. RDB$DATABASE is the engine's own one-row
        // table, so the condition 1 = 1 gives the row and 1 = 0 gives an empty result that still
        // has its columns.
        const auto conjunto = [&a](const QString &total, bool linhas) {
            auto *c = new dataset::ConjuntoDados(QStringLiteral("cds") + total);
            dataset::Provedor p;
            // The return type is written out because a lambda would otherwise return the
            // connection by value.
            p.conexao = [&a]() -> db::Conexao & { return a.dm.MainConnection(); };
            p.transacaoAtual = [&a] { return a.dm.TransacaoAtual(); };
            c->defineProvedor(p);
            c->defineSql(QStringLiteral("SELECT CAST('PRODUTOR RURAL DE TESTE' AS VARCHAR(60)) AS EMITENTE, 3 AS %1 "
                                        "FROM RDB$DATABASE WHERE %2")
                             .arg(total, linhas ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0")));
            return std::unique_ptr<dataset::ConjuntoDados>(c);
        };
        const struct {
            bool notas, sequencias;
            int altura;
        } casos[] = {{false, false, 170}, {true, false, 260}, {false, true, 260}, {true, true, 420}};
        for (const auto &caso : casos) {
            auto notas = conjunto(QStringLiteral("TOTAL_NOTAS"), caso.notas);
            auto sequencias = conjunto(QStringLiteral("TOTAL_SEQUENCIA"), caso.sequencias);
            // Receives plain pointers, so the notice is declared after both datasets and goes
            // before them at the end of each turn.
            TfrmMensagensBackup aviso(notas.get(), sequencias.get());
            aviso.show();
            QCOMPARE(aviso.maximumHeight(), caso.altura);
            QCOMPARE(aviso.grdNotasPendentes->isVisible(), caso.notas);
            QCOMPARE(aviso.grdSequencias->isVisible(), caso.sequencias);
            QVERIFY(aviso.lblTitulo->text().startsWith(QStringLiteral("ATUALIZAÇÃO DA VERSÃO ")));
            if (caso.notas && caso.sequencias)
                fotografa(&aviso, QStringLiteral("frmMensagensBackup"));
        }
    }

    // The news (newest first) with the text of the selected one; the
    // instructions; the main window as the user sees it.
    void janelas()
    {
        Ambiente a;
        // The older item is stored first and has the lower code, so finding the other one in row 0
        // shows an ordering by date, newest first, and not the order of insertion.
        a.dados.executa(QStringLiteral("INSERT INTO TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE, COD_MENSAGEM, DS_TITULO, "
                                       "DS_MENSAGEM, DT_MENSAGEM) VALUES (1, 1, 'VERSÃO 1.04.01 DISPONÍVEL', "
                                       "'Nova versão com cópia de segurança.', '2023-09-04 10:00:00')"));
        a.dados.executa(QStringLiteral("INSERT INTO TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE, COD_MENSAGEM, DS_TITULO, "
                                       "DS_MENSAGEM, DT_MENSAGEM) VALUES (2, 2, 'MANUTENÇÃO PROGRAMADA', "
                                       "'O serviço de sequências ficará fora do ar no domingo.', '2023-10-01 08:00:00')"));
        TfrmNoticiasAplicativo noticias(nullptr, &a.dm);
        noticias.show();
        QCOMPARE(noticias.grdNoticias->model()->rowCount(), 2);
        QCOMPARE(noticias.grdNoticias->model()->index(0, 0).data().toString(), QStringLiteral("MANUTENÇÃO PROGRAMADA"));
        // Nothing was clicked: showing the window selects the first row and fills in its text.
        QCOMPARE(noticias.mmoNoticia->toPlainText(), QStringLiteral("O serviço de sequências ficará fora do ar no domingo."));
        fotografa(&noticias, QStringLiteral("frmNoticiasAplicativo"));

        TfrmPricipaisInstrucoesUso instrucoes;
        instrucoes.show();
        QCOMPARE(instrucoes.windowTitle(), QStringLiteral("..: Principais Instruções de Uso"));
        fotografa(&instrucoes, QStringLiteral("frmPricipaisInstrucoesUso"));

        a.existemEmitentes = false;
        a.dialogos.responde(dialogs::Nao);
        a.janela.resize(1100, 700);
        a.janela.show();
        a.janela.PrimeiraExibicao();
        // Brings the window back to a normal state and to the picture's size, whatever the first
        // display made of either.
        a.janela.showNormal();
        a.janela.resize(1100, 700);
        QCoreApplication::processEvents();
        fotografa(&a.janela, QStringLiteral("frmPrincipalVEK"));

        // A narrow window: every status panel stays whole and inside the bar
        // (the long ones shortened), none is squeezed under its least size.
        a.janela.resize(800, 600);
        QCoreApplication::processEvents();
        QStatusBar *barra = a.janela.statusBar();
        for (QLabel *painel : a.janela.stbPrincipal) {
            // A panel may be shortened but not below its own minimum, and its right edge must fall
            // inside the bar. At 800 pixels the long database path is what puts this to the test.
            QVERIFY2(painel->width() >= painel->minimumSizeHint().width(), qPrintable(painel->objectName()));
            QVERIFY2(painel->geometry().right() < barra->width(), qPrintable(painel->objectName()));
            // The full text stays in the label and in its tooltip; only what is painted is
            // shortened. The path check below can therefore still find the whole file name.
            QCOMPARE(painel->toolTip(), painel->text());
        }
        QVERIFY(a.janela.stbPrincipal[3]->text().contains(a.programa.banco()));
        fotografa(&a.janela, QStringLiteral("frmPrincipalVEK_estreita"));
    }
};

QTEST_MAIN(TestJanelaPrincipal)
#include "test_janela_principal.moc"
