#pragma once
// How a SearchWindow on a thread with a Qt event loop waits for a worker's news
// (SearchWindow::WaitForEvents and WakeUp): Wait runs the thread's events until WakeUp or
// the time is up; a wake-up that comes while nobody waits makes the next Wait return at once
// (the worker is done already). Create it on the waiting thread.
#include <QObject>

class QEventLoop;

namespace kestrane {

class EventLoopWait {
public:
    // On the thread that created it; may be entered again from inside its own events.
    void Wait(int maxMs);
    // Any thread.
    void WakeUp();

private:
    void Woken();

    QObject m_receiver;
    QEventLoop *m_waiting = nullptr;
    bool m_wokenEarly = false;
};

} // namespace kestrane
