/*
 * Lets the creating thread wait in a nested Qt event loop until WakeUp or a timeout; a WakeUp with
 * no loop running is remembered for the next Wait.
 */
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace kestrane {

void EventLoopWait::Wait(int maxMs)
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
    // Restored afterwards so that, once a nested Wait returns, later wake-ups quit the outer loop
    // again.
    QEventLoop *outer = m_waiting;
    m_waiting = &loop;
    loop.exec();
    m_waiting = outer;
    m_wokenEarly = false;
}

void EventLoopWait::WakeUp()
{
    // Posted to the waiting thread.
    QMetaObject::invokeMethod(
        &m_receiver, [this] { Woken(); }, Qt::QueuedConnection);
}

void EventLoopWait::Woken()
{
    if (m_waiting != nullptr)
        m_waiting->quit();
    else
        m_wokenEarly = true;
}

} // namespace kestrane
