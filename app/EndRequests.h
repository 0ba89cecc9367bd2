#pragma once
// Requests from outside to end the program: the termination signals SIGTERM, SIGHUP and SIGINT
// (a `kill`, the terminal going away, Ctrl+C) and the session manager's request when the user
// logs out. Each reaches the given action on the event loop, which ends the program through
// its normal close path, so that the settings are saved.
//
// The signals come through a SignalPipe (platform/desktop/SignalPipe.h): each handler serves
// its signal once; the same signal a second time (say a second Ctrl+C while the first is being
// handled) ends the program at once, as without a handler.
#include "platform/desktop/SignalPipe.h"

#include <QObject>
#include <functional>

namespace kestrane {

class EndRequests : public QObject {
public:
    // Installs the handlers. One object at a time; its destruction restores the default
    // handling of the three signals.
    explicit EndRequests(std::function<void(int signal)> action, QObject *parent = nullptr);
    EndRequests(const EndRequests &) = delete;
    EndRequests &operator=(const EndRequests &) = delete;

    // Whether the handlers could be installed (a pipe was available).
    bool Installed() const { return m_signals.Installed(); }

    // The signal number passed for the session manager's request.
    static constexpr int SessionEnd = 0;

private:
    std::function<void(int)> m_action;
    SignalPipe m_signals;
};

} // namespace kestrane
