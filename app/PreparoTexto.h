#pragma once
#include <QFont>
#include <thread>

// The first window with text pays for setting up the fonts: the font
// configuration and its cache, the font file, the shaping of the first
// texts (some 10 ms of a start). Begun just before the database attach,
// which keeps one core busy and leaves the others idle, that work is
// done beside it; the login window is then built on fonts already set up.
// Qt's font classes may be used outside the GUI thread.
class PreparoTexto {
public:
    explicit PreparoTexto(const QFont &fonte);
    ~PreparoTexto();
    PreparoTexto(const PreparoTexto &) = delete;
    PreparoTexto &operator=(const PreparoTexto &) = delete;

    // Waits for the preparation; again, returns at once.
    void aguarda();

private:
    std::thread m_tarefa;
};
