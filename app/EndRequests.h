#pragma once
// Requests from outside to end the program: the termination signals SIGTERM, SIGHUP and SIGINT
// (a `kill`, the terminal going away, Ctrl+C) and the session manager's request when the user
// logs out. Each reaches the given action on the event loop, which ends the program through
// its normal close path, so that the settings are saved.
//
// A signal handler may do next to nothing safely: it writes the signal's number into a pipe,
// and a socket notifier on the pipe's other end runs the action. Each handler serves its
// signal once; the same signal a second time (say a second Ctrl+C while the first is being
// handled) ends the program at once, as without a handler.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kestrane {

class EndRequests : public QObject {
public:
    // Installs the handlers. One object at a time; its destruction restores the default
    // handling of the three signals.
    explicit EndRequests(std::function<void(int signal)> action, QObject *parent = nullptr);
    ~EndRequests() override;
    EndRequests(const EndRequests &) = delete;
    EndRequests &operator=(const EndRequests &) = delete;

    // Whether the handlers could be installed (a pipe was available).
    bool Installed() const { return m_notifier != nullptr; }

    // The signal number passed for the session manager's request.
    static constexpr int SessionEnd = 0;

private:
    void ReadPipe();

    std::function<void(int)> m_action;
    int m_readEnd = -1; // the pipe the signal handler writes to
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kestrane
