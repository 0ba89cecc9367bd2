#pragma once
// The reverse lookups of many addresses asked of the LAN at once, for a run that will ask the
// names of a range: one node status request and one multicast DNS PTR query per address, all
// from one NetBIOS socket and one multicast DNS socket, sent again every retransmitMs (`sends`
// times in all) to each address not decided yet. Each address's lookup then waits for its
// address's outcome (Await) instead of asking on sockets of its own: a range of silent addresses
// costs one deadline counted from the sweep's start, however late the threads of its lookups
// start, and the LAN sees each question once per round.
//
// An address's outcome is what ReverseOnLan (LanQueries.h) would give it: the first answer that
// passes the same checks and comes from the address itself (a node status reply with a computer
// name, or a PTR answer to our query), with the unit ID of a node status answer; a node status
// reply without a computer name is NetBIOS refusing, a "no such name" reply to our PTR query
// multicast DNS refusing. An address is decided at its answer, once every protocol asked has
// refused, or when the sweep ends (its deadline, Stop(), or no socket to ask on): the protocols
// that heard nothing are then Silent. Its askedAt is the sweep's start, which an account counts
// the answer's time from.
//
// Addresses that ReverseGoesToLan does not take are not covered; each address is asked once.
// Run() runs on one thread (a worker's); Await() on any number of others, before, during or after
// it. Thread-safe.
#include "LanQueries.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrane::lan {

class ReverseSweep {
public:
    ReverseSweep(const std::vector<uint32_t> &addresses, LanQueryOptions options, int deadlineMs);
    ~ReverseSweep();
    ReverseSweep(const ReverseSweep &) = delete;
    ReverseSweep &operator=(const ReverseSweep &) = delete;

    // True when `address` (host order) is one of the sweep's.
    bool Covers(uint32_t address) const;
    int Size() const;

    // Asks the LAN; returns when every address is decided, at the deadline (counted from the
    // call), or within a tick of Stop(). Once.
    void Run();
    void Stop();

    // The outcome of `address` once it is decided; at `deadline` or when `interrupt` says to
    // stop (the answer then says interrupted), what was heard of it so far. An address not
    // covered has the empty answer.
    LanAnswer Await(uint32_t address, Clock::time_point deadline, const Interrupt &interrupt = {});

private:
    struct State;
    class Protocol;
    const std::shared_ptr<State> d;
};

} // namespace kestrane::lan
