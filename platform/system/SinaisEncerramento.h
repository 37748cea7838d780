#pragma once
// SIGTERM, SIGINT and SIGHUP (kill, logout, shutdown, Ctrl+C, the terminal
// window or session that started the program closing) ask the program to end;
// they never cut it off half-way. The handler only notes the signal and
// writes one byte to a pipe. A program with an event loop hears it there
// (AvisoEncerramento) and ends at a safe point: the unit of work in progress
// finishes or rolls back, the database is closed, the process exits. A
// program without one asks encerramentoPedido() between its steps.
//
// Install the handlers before the first database call: the engine's client
// then leaves these signals to the program (the database layer also refuses
// the engine's own shutdown on a signal, see vek::db::configuraFirebird).
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vek::sys {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP (SIGHUP stays ignored
// when the process started with it ignored, as nohup does). Once per
// process; later calls do nothing. False when they could not be installed.
// Until the program says it ends itself on request (atendeSinaisEncerramento,
// AvisoEncerramento) a signal ends the process as it does by default.
bool instalaSinaisEncerramento();
// Puts the handlers back when they were installed (another library may have
// put its own in since); nothing otherwise.
void reafirmaSinaisEncerramento();
// Whether the stop signals reach the program's own handler now.
bool sinaisEncerramentoNoLugar();
// The program ends itself at a safe point once encerramentoPedido() holds:
// from now on a stop signal is only noted. Installs the handlers too.
bool atendeSinaisEncerramento();

// The first signal that asked for the end (SIGTERM, SIGINT, SIGHUP); 0 while
// none came.
int sinalEncerramento();
inline bool encerramentoPedido() { return sinalEncerramento() != 0; }
// Forgets the request (tests that run the program body again in one process).
void esquecePedidoEncerramento();

// Exit code of a program ended by a stop signal: 128 + the signal, as a shell
// reports a process that the signal ended.
int codigoSaidaSinal(int sinal);
// The signal's name for the logs ("SIGTERM", "SIGINT", "SIGHUP").
QString nomeSinal(int sinal);

// The stop request on the event loop of the main thread. One per process,
// created on first use (it installs the handlers too); a signal that came
// before it existed is reported as soon as the loop runs.
class AvisoEncerramento : public QObject {
    Q_OBJECT
public:
    static AvisoEncerramento &instancia();

signals:
    // Once per signal received.
    void pedido(int sinal);

private:
    AvisoEncerramento();
    void le();
    QSocketNotifier *m_notificador = nullptr;
};

// For programs with a Qt event loop: the first stop signal ends every event
// loop that runs (a modal dialog's too: it answers as if closed) with the
// code codigoSaidaSinal(sinal), and dialogs opened afterwards return at once.
// The caller checks encerramentoPedido() before starting its main loop.
void encerraLacosAoReceberSinal();

} // namespace vek::sys
