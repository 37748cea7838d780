#pragma once
// One running program per user. The first instance holds a lock on a file for
// its whole life and listens on a local socket beside it; a second instance
// finds the lock taken and asks the first, through the socket, to raise its
// window. Both live in a folder only the user can write, so other users
// neither block nor reach them.
#include <QObject>
#include <QString>

class QLocalServer;

namespace vek::sys {

class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    explicit InstanciaUnica(QObject *parent = nullptr);
    ~InstanciaUnica() override;

    // True for the first instance: the lock is now held (until this object
    // goes) and activation requests arrive as ativacaoPedida(). False when
    // another live process holds it. The lock is the kernel's (flock): it
    // ends with the process that held it, so a file left behind by a process
    // that died, whatever it holds, never blocks a start. When the lock
    // cannot be taken at all (no usable folder) the answer is true too: this
    // program then runs as a first instance rather than not at all.
    bool adquire();

    // Second instance: asks the running one to come to the front. False when
    // it cannot be reached or does not answer within esperaMs.
    static bool pedeAtivacao(int esperaMs = 3000);

    // The folder of the lock and the socket, one only this user can write:
    // XDG_RUNTIME_DIR when it is such a folder; else "VEKOFFLINE-<uid>" in
    // the temporary folder, created 0700; when someone else made that one (or
    // it is a link), "<home>/.cache/VEKOFFLINE/execucao". Empty when none
    // can be had.
    static QString pastaExecucao();
    // pastaExecucao() + "/VEKOfflineAppMutex-<uid>"; ".lock" and ".sock" follow.
    static QString caminhoBase();

    // A folder for private files: exists, is a real folder (not a link),
    // belongs to this user and nobody else may write in it. With ajusta a
    // missing one is created 0700 (with missing parents) and one of this
    // user's that others may write is closed to 0700. False when it is not
    // (or cannot be made) so.
    static bool pastaPrivada(const QString &pasta, bool ajusta = true);

signals:
    void ativacaoPedida();

private:
    void atendeConexao();

    int m_trava = -1;
    QLocalServer *m_servidor = nullptr;
};

} // namespace vek::sys
