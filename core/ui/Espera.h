#pragma once
// Waiting inside a window's handler: the hourglass for a scope, and a pause
// that keeps the windows painting.
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vek::ui {

// The hourglass while alive, or until restored (before a message box).
class CursorEspera {
public:
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { restaura(); }
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
    void restaura()
    {
        if (m_ativo)
            QApplication::restoreOverrideCursor();
        m_ativo = false;
    }

private:
    bool m_ativo = true;
};

// Waits `ms` milliseconds while the event loop keeps running.
inline void pausaProcessandoEventos(int ms)
{
    QDeadlineTimer prazo(ms);
    while (!prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

} // namespace vek::ui
