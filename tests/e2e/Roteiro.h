#pragma once
// A user's script for the whole program, run while the program's own event
// loops run (the login window's, the main window's, each modal window's).
// Each step waits until the screen is ready for it (a window shown, an
// earlier step done), then acts as a person would. An action that opens a
// modal window blocks inside it, so actions run from the event loop of the
// moment and the next step is watched meanwhile.
//
// The first step that fails (its action throws, it waits too long, or the
// program shows an error message during it) stops the script and ends the
// program the way a stop request does; falha() then names the step.
#include "platform/dialogs/Dialogos.h"
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>

namespace testes {

// A step's action stops with this text.
struct FalhaPasso : std::runtime_error {
    explicit FalhaPasso(const QString &texto) : std::runtime_error(texto.toStdString()) {}
};
inline void exige(bool condicao, const QString &texto)
{
    if (!condicao)
        throw FalhaPasso(texto);
}

class Roteiro : public QObject {
public:
    struct Passo {
        QString nome;
        QString espera; // what the step waits for, for the failure text
        std::function<bool()> pronto;
        std::function<void()> age;
    };

    explicit Roteiro(int limiteEsperaMs = 30000);
    ~Roteiro() override;

    void passo(const QString &nome, const QString &espera, std::function<bool()> pronto, std::function<void()> age);
    // Starts watching (the steps run as the program's loops run).
    void inicia();
    void para();

    bool concluido() const { return m_falha.isEmpty() && m_proximo == m_passos.size() && m_emCurso.isEmpty(); }
    // "passo <nome>: <motivo>", empty while nothing failed.
    QString falha() const { return m_falha; }
    bool terminou(const QString &nome) const { return m_terminados.contains(nome); }
    // The step whose action runs (the innermost one).
    QString passoEmCurso() const { return m_emCurso.isEmpty() ? QString() : m_emCurso.last(); }
    // Every message the program showed, prefixed by its step.
    const QStringList &mensagens() const { return m_mensagens; }

    // Records the first failure and ends the program (its stop request).
    void falhou(const QString &passo, const QString &motivo);

    // The program's messages: answered by the rules given (the first rule
    // whose text is found in the message), else Sim when offered, else Ok;
    // an error message fails the step in course.
    void responde(const QString &trecho, vek::dialogs::Botao botao) { m_regras.append({trecho, botao}); }
    // An error message with this text is what the script expects: it fails
    // no step.
    void esperaErro(const QString &trecho) { m_errosEsperados << trecho; }
    vek::dialogs::Botao mostra(const vek::dialogs::Mensagem &m);

private:
    void verifica();

    QList<Passo> m_passos;
    int m_proximo = 0;
    QStringList m_emCurso;
    QSet<QString> m_terminados;
    QString m_falha;
    QStringList m_mensagens;
    QList<QPair<QString, vek::dialogs::Botao>> m_regras;
    QStringList m_errosEsperados;
    QTimer m_vigia;
    QElapsedTimer m_esperando;
    int m_limite;
};

// The dialogs layer answered by a script.
class DialogosRoteiro : public vek::dialogs::Dialogos {
public:
    explicit DialogosRoteiro(Roteiro &roteiro);
    ~DialogosRoteiro() override;
    vek::dialogs::Botao mostra(const vek::dialogs::Mensagem &m) override { return m_roteiro.mostra(m); }

private:
    Roteiro &m_roteiro;
};

// ---- the screen as a user sees it

// The modal window on top, when it has this name.
QWidget *janelaModal(const QString &nome);
// A visible top-level window of this name.
QWidget *janelaVisivel(const QString &nome);
// A control of the window by name (fails the step when missing).
template <class T = QWidget> T *controle(QWidget *janela, const QString &nome)
{
    T *c = janela->findChild<T *>(nome);
    exige(c != nullptr, QStringLiteral("a janela %1 não tem o controle %2").arg(janela->objectName(), nome));
    return c;
}
// Makes the tab pages around a control current (as a user clicks a tab
// before using what is on it).
void mostraPagina(QWidget *controle);
// Clicks a button the user sees and may use.
void clica(QWidget *janela, const QString &botao);
// Replaces the text of a box by typing it, then leaves the box.
void digita(QWidget *janela, const QString &nome, const QString &texto);
// Picks the item of a list by its text (exact, else the first that starts
// with it), as a click.
void escolhe(QWidget *janela, const QString &nome, const QString &texto);
// Double-clicks the grid row that shows this text in some column.
void clicaDuploLinha(QWidget *janela, const QString &grade, const QString &texto);
// Clicks the grid row that shows this text in some column: on that cell, or
// on the given column of the row.
void clicaLinha(QWidget *janela, const QString &grade, const QString &texto, int coluna = -1);
// The text under a column title in the grid row that shows this text.
QString textoNaLinha(QWidget *janela, const QString &grade, const QString &texto, const QString &titulo);
// The window saved as a picture in $VEK_FOTOS, when set.
void fotografa(QWidget *janela, const QString &nome);

} // namespace testes
