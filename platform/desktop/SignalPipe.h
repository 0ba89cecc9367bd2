#pragma once
// POSIX signals brought to the event loop. A signal handler may do next to nothing safely: it
// writes the signal's number into a pipe, and a socket notifier on the pipe's other end hands
// each number to the action on the thread that made the object. Each handler serves its signal
// once; the same signal a second time (a second Ctrl+C while the first is being handled) ends
// the process at once, as without a handler.
//
// One object at a time in a process; its destruction restores the default handling of its
// signals. Widget-free: the window's end requests and the command's stop both build on it.
#include <QObject>
#include <functional>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace kestrane {

class SignalPipe : public QObject {
public:
    // Installs the handlers of `signalNumbers`. When another object already serves signals, or no
    // pipe can be made, nothing is installed (Installed() is false) and a line says why on
    // standard error.
    SignalPipe(std::initializer_list<int> signalNumbers, std::function<void(int signal)> action,
               QObject *parent = nullptr);
    ~SignalPipe() override;
    SignalPipe(const SignalPipe &) = delete;
    SignalPipe &operator=(const SignalPipe &) = delete;

    bool Installed() const { return m_notifier != nullptr; }

private:
    void ReadPipe();

    std::vector<int> m_signals;
    std::function<void(int)> m_action;
    int m_readEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kestrane
