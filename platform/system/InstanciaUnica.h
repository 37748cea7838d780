#pragma once
// One running program per user. The first instance holds a lock file for its
// whole life and listens on a local socket beside it; a second instance finds
// the lock taken and asks the first, through the socket, to raise its window.
// Both live in the user's runtime folder, so other users neither block nor
// reach them.
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace vek::sys {

class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    explicit InstanciaUnica(QObject *parent = nullptr);
    ~InstanciaUnica() override;

    // True for the first instance: the lock is now held (until this object
    // goes) and activation requests arrive as ativacaoPedida(). False when
    // another live process holds it. A lock left by a process that died is
    // taken over. When the lock file cannot be created at all the answer is
    // true too: this program then runs as a first instance rather than not at
    // all.
    bool adquire();

    // Second instance: asks the running one to come to the front. False when
    // it cannot be reached or does not answer within esperaMs.
    static bool pedeAtivacao(int esperaMs = 3000);

    // XDG_RUNTIME_DIR when set and existing, else the temporary folder.
    static QString pastaExecucao();
    // pastaExecucao() + "/VEKOfflineAppMutex-<uid>"; ".lock" and ".sock" follow.
    static QString caminhoBase();

signals:
    void ativacaoPedida();

private:
    void atendeConexao();

    std::unique_ptr<QLockFile> m_trava;
    QLocalServer *m_servidor = nullptr;
};

} // namespace vek::sys
