/*
 * Plays a list of user steps from a timer that fires in whichever event loop is running, and
 * offers the helpers that find, click and fill controls. Steps are added with passo() before
 * inicia(); verifica() polls the next one and queues its action once it is ready. Helpers report
 * trouble by throwing, and verifica() or the queued action passes that to falhou(). Program
 * messages come in through DialogosRoteiro to mostra(), which can fail the running step too.
 */
#include "Roteiro.h"
#include <algorithm>
#include "Digitacao.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <csignal>

namespace testes {

Roteiro::Roteiro(int limiteEsperaMs) : m_limite(limiteEsperaMs)
{
    m_vigia.setInterval(20);
    connect(&m_vigia, &QTimer::timeout, this, &Roteiro::verifica);
}

Roteiro::~Roteiro() = default;

void Roteiro::passo(const QString &nome, const QString &espera, std::function<bool()> pronto, std::function<void()> age)
{
    m_passos.append({nome, espera, std::move(pronto), std::move(age)});
}

void Roteiro::inicia()
{
    // Started before the timer, because verifica() reads the elapsed time on its first unready
    // poll.
    m_esperando.start();
    m_vigia.start();
}

// Stops only the polling: an action already queued by verifica() still runs if an event loop
// turns.
void Roteiro::para() { m_vigia.stop(); }

void Roteiro::falhou(const QString &passo, const QString &motivo)
{
    // Keeps the first failure, since later ones are often its consequences, and raises the signal
    // once.
    if (!m_falha.isEmpty())
        return;
    m_falha = QStringLiteral("passo \"%1\": %2").arg(passo, motivo);
    m_vigia.stop();
    // The program ends as on a stop request: every loop, modal ones too.
    ::raise(SIGTERM);
}

void Roteiro::verifica()
{
    if (!m_falha.isEmpty() || m_proximo >= m_passos.size())
        return;
    const Passo &p = m_passos[m_proximo];
    bool pronto = false;
    try {
        pronto = p.pronto();
    } catch (const std::exception &e) {
        falhou(p.nome, QString::fromUtf8(e.what()));
        return;
    }
    if (!pronto) {
        // With the default limit of 30000 the step fails on the first poll after 30 s. The text
        // uses whole seconds, so a limit of 1500 would read as 1 s.
        if (m_esperando.elapsed() > m_limite) {
            QWidget *modal = QApplication::activeModalWidget();
            falhou(p.nome, QStringLiteral("esperou %1 s por %2 (janela modal: %3)")
                               .arg(m_limite / 1000)
                               .arg(p.espera, modal ? modal->objectName() : QStringLiteral("nenhuma")));
        }
        return;
    }
    // Moves on before the action has run, so that the next step can be watched while this one
    // blocks in a modal window. A later step that needs this one finished must therefore ask
    // terminou().
    ++m_proximo;
    m_esperando.restart();
    const QString nome = p.nome;
    auto age = p.age;
    // Its own turn of the loop: an action that opens a modal window blocks
    // there while the next step is watched.
    QTimer::singleShot(0, this, [this, nome, age] {
        if (!m_falha.isEmpty())
            return;
        // Works as a stack: if step A opens a window and step B runs inside it, the list is A, B
        // and messages belong to B until it ends, then to A again.
        m_emCurso.append(nome);
        qInfo().noquote() << QStringLiteral("passo: ") + nome;
        try {
            age();
            m_terminados.insert(nome);
        } catch (const std::exception &e) {
            falhou(nome, QString::fromUtf8(e.what()));
        }
        m_emCurso.removeOne(nome);
        // The next step's wait counts from here, so a long action does not use up its time.
        m_esperando.restart();
    });
}

vek::dialogs::Botao Roteiro::mostra(const vek::dialogs::Mensagem &m)
{
    const QString passo = passoEmCurso();
    m_mensagens << QStringLiteral("[%1] %2").arg(passo, m.texto);
    const auto esperado = [&m](const QString &trecho) { return m.texto.contains(trecho); };
    // Only errors can fail a step, and not those announced through esperaErro(). The dialog is
    // still answered afterwards, so the code that showed it can return and the program can end.
    if (m.tipo == vek::dialogs::Tipo::Erro && std::none_of(m_errosEsperados.cbegin(), m_errosEsperados.cend(), esperado))
        falhou(passo.isEmpty() ? QStringLiteral("(entre passos)") : passo,
               QStringLiteral("mensagem de erro: ") + m.texto);
    // Rules are tried in the order given, and one whose button is not offered is passed over. They
    // come before the defaults, which is how a question that offers Sim can be answered Nao.
    for (const auto &[trecho, botao] : m_regras)
        if (m.texto.contains(trecho) && m.botoes.testFlag(botao))
            return botao;
    if (m.botoes.testFlag(vek::dialogs::Sim))
        return vek::dialogs::Sim;
    if (m.botoes.testFlag(vek::dialogs::Ok))
        return vek::dialogs::Ok;
    return vek::dialogs::Cancelar;
}

// Answers the dialogs for as long as this object lives; the script is held by reference and must
// outlive it.
DialogosRoteiro::DialogosRoteiro(Roteiro &roteiro) : m_roteiro(roteiro) { vek::dialogs::instalaDialogos(this); }

DialogosRoteiro::~DialogosRoteiro() { vek::dialogs::instalaDialogos(nullptr); }

// ---- the screen

QWidget *janelaModal(const QString &nome)
{
    QWidget *w = QApplication::activeModalWidget();
    return w && w->isVisible() && w->objectName() == nome ? w : nullptr;
}

QWidget *janelaVisivel(const QString &nome)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == nome && w->isVisible())
            return w;
    return nullptr;
}

void mostraPagina(QWidget *controle)
{
    for (QWidget *w = controle; w && !w->isWindow(); w = w->parentWidget()) {
        // A page of a tab control: its tab clicked, when the user sees it.
        auto *pilha = w->parentWidget();
        // QTabWidget keeps its pages in an inner stack, so the tab control is the page's
        // grandparent. Walking up to the window also opens the outer tabs of nested ones; a hidden
        // tab is left alone and the caller's visibility check then fails.
        auto *abas = pilha ? qobject_cast<QTabWidget *>(pilha->parentWidget()) : nullptr;
        if (abas && abas->indexOf(w) >= 0 && abas->isTabVisible(abas->indexOf(w)))
            abas->setCurrentWidget(w);
    }
}

void clica(QWidget *janela, const QString &botao)
{
    auto *b = controle<QAbstractButton>(janela, botao);
    mostraPagina(b);
    exige(b->isVisible(), QStringLiteral("o botão %1 não está à vista").arg(botao));
    exige(b->isEnabled(), QStringLiteral("o botão %1 está desabilitado").arg(botao));
    // The click is handled before this returns, so if it opens a modal window, the call ends only
    // when that window closes.
    QTest::mouseClick(b, Qt::LeftButton);
}

void digita(QWidget *janela, const QString &nome, const QString &texto)
{
    auto *e = controle<QLineEdit>(janela, nome);
    mostraPagina(e);
    exige(e->isVisible(), QStringLiteral("a caixa %1 não está à vista").arg(nome));
    exige(e->isEnabled(), QStringLiteral("a caixa %1 está desabilitada").arg(nome));
    // The offscreen screen activates no window by itself: the focus (and
    // with it the box's exit) needs the window the user types in active.
    QApplication::setActiveWindow(janela->window());
    digitaTexto(e, texto);
    // Leaving the box runs its exit checks.
    e->clearFocus();
}

void escolhe(QWidget *janela, const QString &nome, const QString &texto)
{
    auto *c = controle<QComboBox>(janela, nome);
    mostraPagina(c);
    exige(c->isVisible(), QStringLiteral("a lista %1 não está à vista").arg(nome));
    exige(c->isEnabled(), QStringLiteral("a lista %1 está desabilitada").arg(nome));
    // The exact text wins over a longer item that begins with it; the second search also ignores
    // case.
    int i = c->findText(texto);
    if (i < 0)
        i = c->findText(texto, Qt::MatchStartsWith);
    if (i < 0) {
        QStringList itens;
        for (int k = 0; k < c->count(); ++k)
            itens << c->itemText(k);
        throw FalhaPasso(QStringLiteral("a lista %1 não tem \"%2\" (tem: %3)").arg(nome, texto, itens.join(" | ")));
    }
    QApplication::setActiveWindow(janela->window());
    c->setFocus();
    c->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated, which Qt keeps for choices made by the user, so
    // handlers tied to it need this.
    emit c->activated(i);
}

namespace {

// Compares whole trimmed cells, row by row, and returns the first match: "12" finds " 12 " but not
// "123". A grid without a model throws as well.
QModelIndex linhaCom(QTableView *g, const QString &texto)
{
    QAbstractItemModel *m = g->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toString().trimmed() == texto)
                return m->index(r, c);
    throw FalhaPasso(QStringLiteral("a grade %1 não mostra \"%2\"").arg(g->objectName(), texto));
}

} // namespace

void clicaDuploLinha(QWidget *janela, const QString &grade, const QString &texto)
{
    auto *g = controle<QTableView>(janela, grade);
    const QModelIndex i = linhaCom(g, texto);
    g->scrollTo(i);
    // Taken after scrollTo(), because the rectangle is in viewport coordinates and scrolling moves
    // it.
    const QPoint p = g->visualRect(i).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
}

void clicaLinha(QWidget *janela, const QString &grade, const QString &texto, int coluna)
{
    auto *g = controle<QTableView>(janela, grade);
    QModelIndex i = linhaCom(g, texto);
    // Columns count from 0; the default of -1 keeps the cell where the text was found.
    if (coluna >= 0)
        i = i.siblingAtColumn(coluna);
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

QString textoNaLinha(QWidget *janela, const QString &grade, const QString &texto, const QString &titulo)
{
    auto *g = controle<QTableView>(janela, grade);
    const QModelIndex i = linhaCom(g, texto);
    QAbstractItemModel *m = g->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString().trimmed() == titulo)
            return i.siblingAtColumn(c).data().toString().trimmed();
    throw FalhaPasso(QStringLiteral("a grade %1 não tem a coluna %2").arg(grade, titulo));
}

void fotografa(QWidget *janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_FOTOS");
    if (pasta.isEmpty() || !janela)
        return;
    // Lets pending layout and painting finish before the picture is taken.
    QCoreApplication::processEvents();
    janela->grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

} // namespace testes
