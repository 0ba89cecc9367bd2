#pragma once
// The in-memory window, but yielding and waiting through the Qt event loop of its thread, as
// the program's window does: for benchmarks of whole runs.
#include "search/testing/InMemorySearchWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace kestrane {

class EventLoopSearchWindow : public InMemorySearchWindow {
public:
    EventLoopSearchWindow() { LogYields = false; }
    void Yield() override
    {
        InMemorySearchWindow::Yield();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void WaitForEvents(int maxMs) override
    {
        if (m_wokenEarly) {
            m_wokenEarly = false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(std::max(0, maxMs));
        m_waiting = &loop;
        loop.exec();
        m_waiting = nullptr;
        m_wokenEarly = false;
    }
    void WakeUp() override
    {
        QMetaObject::invokeMethod(
            &m_receiver,
            [this] {
                if (m_waiting != nullptr)
                    m_waiting->quit();
                else
                    m_wokenEarly = true;
            },
            Qt::QueuedConnection);
    }

private:
    QObject m_receiver;
    QEventLoop *m_waiting = nullptr;
    bool m_wokenEarly = false;
};

} // namespace kestrane
