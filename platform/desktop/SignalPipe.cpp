#include "SignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kestrane {

namespace {

// The write end of the pipe of the one SignalPipe object, -1 while there is none: a signal
// handler is given nothing but the signal's number, so this is the one way it reaches the
// object. Only that object writes it.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void OnSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds requests enough; the result does not matter.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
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

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, std::function<void(int)> action, QObject *parent)
    : QObject(parent), m_signals(signalNumbers), m_action(std::move(action))
{
    if (g_writeEnd >= 0) {
        std::fprintf(stderr, "kestrane: signals are already handled\n");
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("kestrane: no pipe for signals");
        return;
    }
    m_readEnd = fds[0];
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadPipe(); });
    // SA_RESETHAND: the second signal finds the default handling again.
    for (const int signal : m_signals)
        SetHandler(signal, OnSignal, SA_RESTART | SA_RESETHAND);
}

SignalPipe::~SignalPipe()
{
    if (!m_notifier)
        return;
    for (const int signal : m_signals)
        SetHandler(signal, SIG_DFL, 0);
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_readEnd);
    m_readEnd = -1;
}

void SignalPipe::ReadPipe()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = ::read(m_readEnd, numbers, sizeof numbers);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            if (m_action)
                m_action(numbers[i]);
        }
    }
}

} // namespace kestrane
