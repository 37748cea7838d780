#pragma once
// Message dialogs with the program's Portuguese titles and buttons. Every
// window and module shows its messages through these functions; tests install
// a scripted implementation (DialogosRoteirizados) that records each text and
// answers from a queue.
#include <QFlags>
#include <QList>
#include <QString>

namespace vek::dialogs {

enum class Tipo { Aviso, Erro, Informacao, Confirmacao, Personalizado };

enum Botao {
    Nenhum = 0,
    Sim = 1 << 0,
    Nao = 1 << 1,
    Ok = 1 << 2,
    Cancelar = 1 << 3,
    Abortar = 1 << 4,
    Repetir = 1 << 5,
    Ignorar = 1 << 6,
    Todos = 1 << 7,
    NaoParaTodos = 1 << 8,
    SimParaTodos = 1 << 9,
    Ajuda = 1 << 10,
    Fechar = 1 << 11,
};
Q_DECLARE_FLAGS(Botoes, Botao)

struct Mensagem {
    Tipo tipo = Tipo::Informacao;
    QString titulo;   // the caption actually shown
    QString texto;    // as given by the caller (line breaks LF CR, CR LF...)
    Botoes botoes = Ok;
    Botao padrao = Nenhum; // the button Enter chooses; Nenhum: botaoPadrao(botoes)
};

class Dialogos {
public:
    virtual ~Dialogos() = default;
    // Shows the message modally and returns the button chosen.
    virtual Botao mostra(const Mensagem &mensagem) = 0;
};

// The process-wide implementation (the Qt one unless a test installs another).
Dialogos &dialogos();
void instalaDialogos(Dialogos *implementacao); // nullptr restores the Qt one

// Title of a dialog type: "Aviso", "Erro", "Informação", "Confirme"; the
// custom type takes the application title.
QString tituloDe(Tipo tipo);
// The application title (plain information boxes show it as their caption).
// Kept here rather than in QGuiApplication::applicationDisplayName, which
// the X11 platform would also append to every window's caption.
void defineTituloAplicacao(const QString &titulo);
QString tituloAplicacao();
// Caption of a button: "&Sim", "&Não", "Ok", "Cancelar"...
QString legendaDe(Botao botao);

// The text as a dialog shows it: each line break written LF CR, CR LF, CR or
// LF becomes one LF. Mensagem::texto keeps the caller's text unchanged.
QString textoParaExibicao(const QString &texto);
// Button that Enter chooses: Ok, else Sim, else the first one.
Botao botaoPadrao(Botoes botoes);
// Button that Escape (or closing the window) chooses: Cancelar, else Nao,
// else Ok, else Fechar, else Nenhum.
Botao botaoEscape(Botoes botoes);

// The standard message dialog.
Botao MessageDlg(const QString &texto, Tipo tipo, Botoes botoes);
// The same with the button that Enter chooses (for questions whose safe
// answer is "Não").
Botao MessageDlg(const QString &texto, Tipo tipo, Botoes botoes, Botao padrao);
// Plain box without icon captioned with the application title.
void ShowMessage(const QString &texto);
// A box with its own caption (may be empty).
Botao MessageBox(const QString &texto, const QString &titulo, Botoes botoes = Ok);

// Test implementation: records every message and answers from a queue (an
// empty queue answers Sim when offered, else Ok when offered, else the first
// button).
class DialogosRoteirizados : public Dialogos {
public:
    DialogosRoteirizados();   // installs itself
    ~DialogosRoteirizados() override; // restores the Qt implementation
    void responde(Botao resposta) { m_respostas.append(resposta); }
    Botao mostra(const Mensagem &mensagem) override;
    const QList<Mensagem> &mostradas() const { return m_mostradas; }
    void limpa() { m_mostradas.clear(); }

private:
    QList<Botao> m_respostas;
    QList<Mensagem> m_mostradas;
};

} // namespace vek::dialogs

Q_DECLARE_OPERATORS_FOR_FLAGS(vek::dialogs::Botoes)
