#pragma once
// The in-memory window, but yielding and waiting through the Qt event loop of its thread, as
// the program's window does: for benchmarks of whole runs.
#include "search/EventLoopWait.h"
#include "search/testing/InMemorySearchWindow.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace kestrane {

class EventLoopSearchWindow : public InMemorySearchWindow {
public:
    EventLoopSearchWindow() { LogYields = false; }
    void Yield() override
    {
        InMemorySearchWindow::Yield();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void WaitForEvents(int maxMs) override { m_wait.Wait(maxMs); }
    void WakeUp() override { m_wait.WakeUp(); }

private:
    EventLoopWait m_wait;
};

} // namespace kestrane
