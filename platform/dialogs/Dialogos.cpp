/*
 * Shows messages through one replaceable implementation and reports the button chosen. MessageDlg,
 * ShowMessage and MessageBox fill a Mensagem and pass it to whatever dialogos() returns: the
 * object in g_instalada, or the Qt one when that is null. DialogosQt builds a QMessageBox and maps
 * the clicked button back to a Botao, while DialogosRoteirizados records the message and answers
 * at once. The application title is global too and is read when the message is built, so it must
 * be set before the first message that uses it.
 */
#include "platform/dialogs/Dialogos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtGlobal>

#include <array>
#include <utility>

namespace vek::dialogs {

namespace {

// Every button in the order it appears in a dialog.
constexpr std::array<Botao, 12> kOrdemBotoes = {
    Sim, Nao, Ok, Cancelar, Abortar, Repetir, Ignorar, Todos, NaoParaTodos, SimParaTodos, Ajuda, Fechar,
};

// Qt places buttons by role, so the role affects the layout as well as the meaning; the order in
// which they are added counts between buttons of the same role.
QMessageBox::ButtonRole papelDe(Botao botao)
{
    switch (botao) {
    case Sim:
    case Todos:
    case SimParaTodos:
        return QMessageBox::YesRole;
    case Nao:
    case NaoParaTodos:
        return QMessageBox::NoRole;
    case Ok:
    case Repetir:
    case Ignorar:
        return QMessageBox::AcceptRole;
    case Cancelar:
    case Abortar:
    case Fechar:
        return QMessageBox::RejectRole;
    case Ajuda:
        return QMessageBox::HelpRole;
    case Nenhum:
        break;
    }
    // Reached by Nenhum, which is not in kOrdemBotoes, so mostra does not add a button with this
    // role.
    return QMessageBox::InvalidRole;
}

QMessageBox::Icon iconeDe(Tipo tipo)
{
    switch (tipo) {
    case Tipo::Aviso: return QMessageBox::Warning;
    case Tipo::Erro: return QMessageBox::Critical;
    case Tipo::Informacao: return QMessageBox::Information;
    case Tipo::Confirmacao: return QMessageBox::Question;
    case Tipo::Personalizado: break;
    }
    return QMessageBox::NoIcon;
}

// The Qt implementation. It keeps no state between calls; each message gets its own box.
class DialogosQt : public Dialogos {
public:
    Botao mostra(const Mensagem &mensagem) override
    {
        QMessageBox caixa(QApplication::activeWindow());
        caixa.setWindowTitle(mensagem.titulo);
        caixa.setIcon(iconeDe(mensagem.tipo));
        // Messages carry file names, XML fragments and error texts: never rich text.
        caixa.setTextFormat(Qt::PlainText);
        caixa.setText(textoParaExibicao(mensagem.texto));

        // An empty set is shown as Ok, so there is a button that can be mapped back to a Botao.
        Botoes botoes = mensagem.botoes ? mensagem.botoes : Botoes(Ok);
        // Ties each Qt button to its Botao, since QMessageBox reports custom buttons by pointer.
        QList<std::pair<QPushButton *, Botao>> mapa;
        for (Botao b : kOrdemBotoes) {
            if (botoes.testFlag(b))
                mapa.append({caixa.addButton(legendaDe(b), papelDe(b)), b});
        }
        auto botaoDe = [&mapa](Botao b) -> QPushButton * {
            for (const auto &par : mapa) {
                if (par.second == b)
                    return par.first;
            }
            return nullptr;
        };
        // The caller's default counts when it is among the buttons shown: with Sim and Nao, asking
        // for Cancelar falls back to botaoPadrao and gives Sim.
        const Botao padrao =
            mensagem.padrao != Nenhum && botoes.testFlag(mensagem.padrao) ? mensagem.padrao : botaoPadrao(botoes);
        const Botao escape = botaoEscape(botoes);
        if (auto *p = botaoDe(padrao))
            caixa.setDefaultButton(p);
        // When botaoEscape gives Nenhum there is no pointer to set, and Qt's own rule for Escape
        // applies.
        if (auto *e = botaoDe(escape))
            caixa.setEscapeButton(e);

        caixa.exec();
        QAbstractButton *clicado = caixa.clickedButton();
        for (const auto &par : mapa) {
            if (par.first == clicado)
                return par.second;
        }
        // Reached when the box closed without a mapped button; the answer is then the escape one,
        // possibly Nenhum, which callers must be ready for.
        return escape;
    }
};

// Built on first use, so nothing is constructed if a replacement is in place from the start.
DialogosQt &dialogosQt()
{
    static DialogosQt instancia;
    return instancia;
}

// Null selects the Qt implementation. The pointer does not own its object, so whoever installs one
// must keep it alive until it is replaced.
Dialogos *g_instalada = nullptr;

QString g_tituloAplicacao;

} // namespace

void defineTituloAplicacao(const QString &titulo) { g_tituloAplicacao = titulo; }
QString tituloAplicacao() { return g_tituloAplicacao; }

Dialogos &dialogos()
{
    return g_instalada ? *g_instalada : static_cast<Dialogos &>(dialogosQt());
}

void instalaDialogos(Dialogos *implementacao)
{
    g_instalada = implementacao;
}

QString tituloDe(Tipo tipo)
{
    switch (tipo) {
    case Tipo::Aviso: return QStringLiteral("Aviso");
    case Tipo::Erro: return QStringLiteral("Erro");
    case Tipo::Informacao: return QStringLiteral("Informação");
    case Tipo::Confirmacao: return QStringLiteral("Confirme");
    case Tipo::Personalizado: break;
    }
    return tituloAplicacao();
}

QString legendaDe(Botao botao)
{
    switch (botao) {
    case Sim: return QStringLiteral("&Sim");
    case Nao: return QStringLiteral("&Não");
    case Ok: return QStringLiteral("Ok");
    case Cancelar: return QStringLiteral("Cancelar");
    case Abortar: return QStringLiteral("&Abortar");
    case Repetir: return QStringLiteral("&Repetir");
    case Ignorar: return QStringLiteral("&Ignorar");
    case Todos: return QStringLiteral("&Todos");
    case NaoParaTodos: return QStringLiteral("N&ão para Todos");
    case SimParaTodos: return QStringLiteral("Sim pata &Todos");
    case Ajuda: return QStringLiteral("&Ajuda");
    case Fechar: return QStringLiteral("Fechar");
    case Nenhum: break;
    }
    return QString();
}

QString textoParaExibicao(const QString &texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c == u'\n' || c == u'\r') {
            // A pair of different break characters (LF CR or CR LF) is one break.
            if (i + 1 < texto.size()) {
                const QChar prox = texto.at(i + 1);
                // The two characters must differ to count as one break: LF CR gives one LF, but LF
                // LF gives two and keeps the empty line.
                if ((prox == u'\n' || prox == u'\r') && prox != c)
                    ++i;
            }
            saida.append(u'\n');
        } else {
            saida.append(c);
        }
    }
    return saida;
}

// Without Ok or Sim the order of kOrdemBotoes decides: Abortar, Repetir and Ignorar give Abortar.
// An empty set gives Nenhum.
Botao botaoPadrao(Botoes botoes)
{
    if (botoes.testFlag(Ok))
        return Ok;
    if (botoes.testFlag(Sim))
        return Sim;
    for (Botao b : kOrdemBotoes) {
        if (botoes.testFlag(b))
            return b;
    }
    return Nenhum;
}

// There is no fallback to the first button here, so Abortar, Repetir and Ignorar give Nenhum.
Botao botaoEscape(Botoes botoes)
{
    if (botoes.testFlag(Cancelar))
        return Cancelar;
    if (botoes.testFlag(Nao))
        return Nao;
    if (botoes.testFlag(Ok))
        return Ok;
    if (botoes.testFlag(Fechar))
        return Fechar;
    return Nenhum;
}

// Nenhum leaves the choice of default button to the implementation that shows the message.
Botao MessageDlg(const QString &texto, Tipo tipo, Botoes botoes) { return MessageDlg(texto, tipo, botoes, Nenhum); }

Botao MessageDlg(const QString &texto, Tipo tipo, Botoes botoes, Botao padrao)
{
    Mensagem m;
    m.tipo = tipo;
    m.titulo = tituloDe(tipo);
    m.texto = texto;
    m.botoes = botoes;
    m.padrao = padrao;
    return dialogos().mostra(m);
}

void ShowMessage(const QString &texto)
{
    Mensagem m;
    m.tipo = Tipo::Personalizado;
    m.titulo = tituloAplicacao();
    m.texto = texto;
    m.botoes = Ok;
    dialogos().mostra(m);
}

Botao MessageBox(const QString &texto, const QString &titulo, Botoes botoes)
{
    Mensagem m;
    m.tipo = Tipo::Personalizado;
    m.titulo = titulo;
    m.texto = texto;
    m.botoes = botoes;
    return dialogos().mostra(m);
}

DialogosRoteirizados::DialogosRoteirizados()
{
    instalaDialogos(this);
}

DialogosRoteirizados::~DialogosRoteirizados()
{
    // Uninstalls itself only if it is still the current one, so an implementation installed later
    // stays in place. One that was installed earlier does not come back: the Qt one does.
    if (&dialogos() == this)
        instalaDialogos(nullptr);
}

Botao DialogosRoteirizados::mostra(const Mensagem &mensagem)
{
    // Recorded before the answer is chosen, so even a message with an unexpected answer appears in
    // mostradas().
    m_mostradas.append(mensagem);
    if (!m_respostas.isEmpty()) {
        const Botao resposta = m_respostas.takeFirst();
        // An answer that was not offered gets a warning but is still returned, and it leaves the
        // queue.
        if (!mensagem.botoes.testFlag(resposta))
            qWarning("DialogosRoteirizados: resposta %d não é um botão da mensagem \"%s\"",
                     int(resposta), qPrintable(mensagem.texto));
        return resposta;
    }
    // With the queue empty, Sim goes before Ok, the reverse of botaoPadrao, and mensagem.padrao is
    // not consulted. An empty button set gives Nenhum, whereas DialogosQt would show Ok.
    if (mensagem.botoes.testFlag(Sim))
        return Sim;
    if (mensagem.botoes.testFlag(Ok))
        return Ok;
    for (Botao b : kOrdemBotoes) {
        if (mensagem.botoes.testFlag(b))
            return b;
    }
    return Nenhum;
}

} // namespace vek::dialogs
