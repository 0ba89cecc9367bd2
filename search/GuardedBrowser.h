#pragma once
// A browser for the walk of a search run whose every open and read is a blocking call made on
// the worker pool (through a Handoff, see Handoff.h), with a deadline, while the window's
// thread goes on processing events. A call's deadline counts from the moment it starts on a
// worker; a call past its deadline is abandoned: its worker finishes on its own, keeping the
// inner browser alive through its own shared_ptr, and closes the handle it opened or read.
#include "SearchWindow.h"
#include "WorkerPool.h"

#include "platform/NetworkBrowser.h"

#include <atomic>
#include <deque>
#include <memory>
#include <unordered_map>

namespace kestrane {

// A browser whose opens and reads run on workers with a deadline. A late call counts as
// failed (TimedOut), or as Cancelled when `cancel` turned true and the call did not return
// within `cancelGraceMs`. A handle whose read was abandoned is never used again: the worker
// closes it when its read returns, and Close() here leaves it alone.
//
// Read-ahead: ReadAhead() starts opening a container and reading all of it on a worker at
// once; the walk's later Open of that record, its Reads and its Close then take what that
// worker read, in order, each waiting only as long as the call it stands for (the same
// deadline, counted from the moment that call started). The worker makes the calls of one
// enumeration one after another, on one thread, and closes the enumeration itself after its
// last read; the walk never calls the inner browser with such a handle. Containers are read
// ahead only when the inner browser's handles may be used from several threads at once.
//
// Used on the window's thread only; its handles are its own (they map to the inner ones).
class GuardedBrowser : public NetworkBrowser {
public:
    // `cancel` is shared with the workers, which hand it to the inner browser; the `cancel`
    // arguments of Open and Read below are not used. A level whose reads answer Ok without
    // records `maxEmptyReplies` times in a row is taken as ended by a read-ahead.
    GuardedBrowser(std::shared_ptr<WorkerPool> pool, SearchWindow &window, std::shared_ptr<NetworkBrowser> inner,
                   int deadlineMs, std::shared_ptr<const std::atomic<bool>> cancel, int cancelGraceMs,
                   int maxEmptyReplies);
    // Gives up every read-ahead the walk did not finish (their workers close what they
    // opened) and closes the enumerations still open.
    ~GuardedBrowser() override;
    GuardedBrowser(const GuardedBrowser &) = delete;
    GuardedBrowser &operator=(const GuardedBrowser &) = delete;

    // True when ReadAhead() reads containers ahead.
    bool CanReadAhead() const;
    // Starts reading `container` ahead; the walk is to Open it later.
    void ReadAhead(const NetResource &container);

    BrowseStatus Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *cancel) override;
    BrowseStatus Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                      const std::atomic<bool> *cancel) override;
    void Close(EnumHandle handle) override;
    // Its handles are for the window's thread.
    bool ConcurrentHandles() const override { return false; }

private:
    struct Ahead;
    struct Enumeration {
        EnumHandle inner = 0;
        bool givenAway = false;       // a read of it was abandoned: its worker closes it
        std::shared_ptr<Ahead> ahead; // set when it was read ahead
    };

    BrowseStatus Abandoned() const;
    // Waits (processing events) until `ready` holds for the read-ahead. False when the call it
    // waits for ran past its deadline or Cancel's grace ran out: the read-ahead is then given up.
    template<class Ready>
    bool AwaitAhead(Ahead &ahead, Ready ready);

    std::shared_ptr<WorkerPool> m_pool;
    SearchWindow &m_window;
    std::shared_ptr<NetworkBrowser> m_inner;
    int m_deadlineMs;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
    int m_cancelGraceMs;
    int m_maxEmptyReplies;
    std::deque<std::shared_ptr<Ahead>> m_readAhead; // started, not opened by the walk yet
    std::unordered_map<EnumHandle, Enumeration> m_open;
    EnumHandle m_nextHandle = 1;
};

} // namespace kestrane
