#pragma once
// Ctrl+C (SIGINT) and SIGTERM for the command: the first one reaches the given action on the
// thread's event loop (a signal handler may do next to nothing safely, so it only writes to a
// pipe that a socket notifier watches); the same signal a second time ends the process at
// once, as without a handler. One object at a time; its destruction restores the default
// handling.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kestrane {

class StopSignals : public QObject {
public:
    explicit StopSignals(std::function<void()> action);
    ~StopSignals() override;
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    void ReadPipe();

    std::function<void()> m_action;
    int m_readEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kestrane
