#pragma once
// Where an answer came from, and why there was none: the account of a name lookup, of a result
// row and of a search list item, kept for one search run.
//
// A lookup's account lists every source the lookup could ask, in a fixed order (the system
// resolver, the run's address book, NetBIOS, LLMNR, multicast DNS), each with its outcome: what
// it answered and after how many milliseconds (counted from the lookup's start), a refusal, no
// answer by the deadline, or not asked and why. A resolver that knows only the system resolver
// accounts for that one alone.
//
// A row's account says where the computer was listed (provider and domain, empty in quick
// mode), where its address came from (the provider that saw it answer from it, or a lookup,
// with that lookup's account), and the computer's hardware address and maker when known.
//
// An item's account, after a run: how it was found (the rows it matched, or its lookup) or, for
// an item not found, its lookup's account and the conclusion the run's facts support.
//
// Names, comments and answers in an account may come from peers: they passed the checks of the
// place that took them in (PeerText.h, LanChecks.h), and are shown as any peer text is.
// Plain values; bounded by the run that makes them (one per lookup, row and item, at most one
// outcome per source).
#include <QString>
#include <vector>

namespace kestrane {

enum class AccountSource { System, AddressBook, Netbios, Llmnr, Mdns };

enum class AccountOutcome {
    Answered, // `answer` after `ms`
    Refused,  // the source said at once that it does not know the name ("no such name")
    Silent,   // no answer by the deadline
    NotAsked, // `detail` says why (a name with dots, an address off the link, turned off ...)
};

struct SourceAccount {
    AccountSource source = AccountSource::System;
    AccountOutcome outcome = AccountOutcome::NotAsked;
    QString answer; // the address or name answered
    int ms = -1;    // from the lookup's start to the answer or the refusal; -1 unknown
    // The system resolver: its server(s) where the platform says which ("192.168.1.1"), or a
    // hosts file answer ("hosts file"); the address book: the provider that recorded the
    // address; not asked: why.
    QString detail;
    // The host that answered (a LAN answer's sender), when it is not the answer itself.
    QString from;

    friend bool operator==(const SourceAccount &, const SourceAccount &) = default;
};

struct HardwareAccount {
    QString address; // "00:11:22:AA:BB:CC", or empty when unknown
    enum class Kind { Unknown, Universal, LocallyAdministered, AllZero } kind = Kind::Unknown;
    QString maker;  // from the IEEE registry; only for a universal address, empty when unknown
    QString source; // "NetBIOS node status" or "neighbour table"

    friend bool operator==(const HardwareAccount &, const HardwareAccount &) = default;
};

struct LookupAccount {
    bool reverse = false; // address to name; otherwise name to address
    QString key;          // the name or the dotted address asked for
    QString answer;       // the lookup's answer; empty when none
    bool givenUp = false; // the run gave it up (its deadline, Cancel) before an answer
    int ms = -1;          // from the lookup's start to its answer; -1 none
    std::vector<SourceAccount> sources;

    // The source whose answer counted; nullptr when none did.
    const SourceAccount *AnsweredBy() const;

    friend bool operator==(const LookupAccount &, const LookupAccount &) = default;
};

// What a run learnt of the sources as a whole, for the conclusions on an item not found.
struct RunFacts {
    int netbiosAnswers = 0; // answers from any host to the run's queries, per protocol
    int llmnrAnswers = 0;
    int mdnsAnswers = 0;
    bool systemSilent = false; // the run took the system resolver for silent

    friend bool operator==(const RunFacts &, const RunFacts &) = default;
};

struct RowAccount {
    QString provider; // empty in quick mode
    QString domain;
    QString address;
    // Where the address came from: the provider that saw the computer answer from it
    // (`fromProvider`), or a lookup (`lookup`); neither for a row without an address.
    bool fromProvider = false;
    LookupAccount lookup;
    HardwareAccount hardware;

    friend bool operator==(const RowAccount &, const RowAccount &) = default;
};

struct ItemAccount {
    bool visited = false; // the run came to the item (Cancel in quick mode may end it before)
    bool found = false;
    int rows = 0;         // full mode: the rows the item matched
    LookupAccount lookup; // the item's own lookup, when it made one
    HardwareAccount hardware;
    RunFacts facts; // of the whole run, when the item was not found

    friend bool operator==(const ItemAccount &, const ItemAccount &) = default;
};

} // namespace kestrane
