/*
 * Turns SIGINT and SIGTERM into a call of the action on the Qt event loop through a self-pipe. The
 * handler writes one byte to a non-blocking pipe, and a QSocketNotifier watching the read end
 * calls ReadPipe, which drains the pipe.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestrane {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM};

volatile sig_atomic_t g_writeEnd = -1;

extern "C" void OnStopSignal(int)
{
    // errno is saved and restored so the interrupted code never sees an error from the write.
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void SetHandler(int signal, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(std::function<void()> action) : m_action(std::move(action))
{
    int fds[2];
    // A second live object or a failed pipe leaves this one inert: no handlers are installed and
    // the destructor does nothing.
    if (g_writeEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readEnd = fds[0];
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadPipe(); });
    // SA_RESETHAND: the second signal finds the default handling again.
    for (const int signal : Signals)
        SetHandler(signal, OnStopSignal, SA_RESTART | SA_RESETHAND);
}

StopSignals::~StopSignals()
{
    if (m_readEnd < 0)
        return;
    // Default handling comes back before the write end is closed, so no handler writes to a closed
    // descriptor.
    for (const int signal : Signals)
        SetHandler(signal, SIG_DFL, 0);
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    ::close(m_readEnd);
}

void StopSignals::ReadPipe()
{
    unsigned char buffer[16];
    bool any = false;
    // The read end is non-blocking, so the loop stops once the pipe is empty, and several signals
    // give one call.
    while (::read(m_readEnd, buffer, sizeof buffer) > 0)
        any = true;
    if (any && m_action)
        m_action();
}

} // namespace kestrane
