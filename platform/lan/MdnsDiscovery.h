#pragma once
// Multicast DNS service discovery: which hosts on the LAN announce which services.
//
// One round asks "_services._dns-sd._udp.local" PTR (the service types on the link), then each
// type's PTR (its instances), then SRV for the instances whose answer did not carry it (the
// host), and TXT for the device description "_device-info._tcp" (its model): for the
// descriptions announced as instances, and for each host the one named after its first service
// (hosts may publish the description alone, without announcing it). Every question is
// a one-shot "legacy unicast" query from one ephemeral port to 224.0.0.251:5353 on each
// multicast interface, so the answers come straight back to that port. Nothing is registered
// and nothing is announced.
//
// Checks on every answer: it comes from port 5353 and from an address on one of the
// interfaces' subnets, within MaxDatagramBytes; it is a plain response (opcode 0, no error)
// with the id of one of our questions and that question asked back. Only the records that
// answer what was asked are read: the types of the enumeration, the instances of a type we
// asked about, the SRV and TXT records of instances we know, from the host that announced them.
// The host's address is the one its answers came from; A records (which may name any address)
// are not read. Names with control characters, format characters or invalid UTF-8 are
// dropped, host names are checked as DNS names (see LanChecks.h), and the limits of
// LanLimits.h hold. No answer leads to a packet to an address it names: every question goes
// to the multicast group.
//
// The round runs on the calling thread with its own socket and poll(), on the round engine of
// LanRound.h (this file keeps the policy: what to ask, when to ask again, what an answer
// teaches): any thread, no event loop. It ends once nothing new came and nothing was asked for
// `quietMs`, at `overallMs`, or within a tick (10 ms) of `cancel` turning true.
#include "DnsCodec.h"
#include "LanInterfaces.h"
#include "LanRound.h"
#include "LanSockets.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kestrane::lan {

struct MdnsRoundOptions : DiscoveryOptions {
    // A question is asked a second time after this long: the enumeration and every type's PTR
    // always (several hosts answer them, and multicast may be lost), SRV and TXT when no
    // answer came.
    int retransmitMs = 120;
};

// The value of `key` in TXT record data (see TxtString) as PeopleText (see LanChecks.h); nullopt
// when the key is absent or has no value, when the value fails the check, or when the data is
// malformed.
std::optional<QString> TxtValue(QByteArrayView rdata, QByteArrayView key);

struct MdnsHost {
    QString name;          // the SRV target without ".local", spelt as the host spells it
    uint32_t address = 0;  // where its answers came from (host order)
    QStringList instances; // its services' names that differ from `name`, distinct, first seen first
    QString model;         // from its "_device-info._tcp" TXT record; empty when none
    qint64 seenMs = 0;     // when it was first seen, from the start of the round

    // "Office NAS, Backup (NAS-4200)": the instance names, then the model in parentheses.
    QString Comment() const;
};

// The reading of answers, apart from the sockets: what the round has learnt and what it is to
// ask next. Used by the round, and by the tests and the fuzzer with recorded answers.
class MdnsCollector {
public:
    struct Question {
        uint16_t id = 0;
        DnsName name;
        uint16_t type = 0;
        QByteArray packet;   // the query as it goes on the wire
        bool repeat = false; // asked again after the retransmit time even when answered
    };

    MdnsCollector();

    // The questions not handed out yet, in the order they came up; the first call gives the
    // enumeration of service types.
    std::vector<Question> TakeQuestions();
    // One answer from `from` (already checked for port, subnet and size), received `nowMs`
    // after the start. True when it brought anything new.
    bool Take(QByteArrayView packet, uint32_t from, qint64 nowMs = 0);
    // True once an answer to the question `id` passed the checks.
    bool Answered(uint16_t id) const;
    // The id of a question asked for `name` and `type` (for tests and the fuzzer).
    std::optional<uint16_t> IdOf(const DnsName &name, uint16_t type) const;

    // The hosts an SRV record named (for a service or the device description), in the order
    // they were first seen.
    std::vector<MdnsHost> Hosts() const;

private:
    struct Asked {
        DnsName name;
        uint16_t type = 0;
        bool answered = false;
    };
    struct Instance {
        DnsName name;            // instance label, then the type's labels
        QString text;            // the instance label as text
        bool deviceInfo = false; // of type "_device-info._tcp"
        uint32_t from = 0;       // who announced it
        int host = -1;           // index into m_hosts once its SRV was read
        bool srvRead = false;    // an SRV record for it came (usable or not)
        QString model;           // device-info: from its TXT record
    };
    struct Host {
        MdnsHost info;
        int services = 0;
        QStringList listed; // instance names already in info.instances, upper-cased
        bool askedDeviceInfo = false;
    };

    void Ask(const DnsName &name, uint16_t type, bool repeat);
    bool TakeType(const DnsRecord &record, uint32_t from);
    bool TakeInstance(const DnsRecord &record, const DnsName &type, uint32_t from, std::vector<QByteArray> &fresh);
    bool TakeSrv(const DnsRecord &record, uint32_t from, qint64 nowMs);
    bool TakeTxt(const DnsRecord &record, uint32_t from);
    int HostFor(const DnsName &target, uint32_t from, qint64 nowMs);

    TransactionIds m_ids;
    std::map<uint16_t, Asked> m_asked;
    std::map<QByteArray, uint16_t> m_askedByKey; // name key and type -> id
    std::vector<Question> m_outbox;
    std::set<QByteArray> m_types; // type keys
    std::map<uint32_t, int> m_typesFrom;
    std::map<QByteArray, Instance> m_instances; // instance key -> instance
    std::map<uint32_t, int> m_instancesFrom;
    std::map<QByteArray, int> m_deviceInfoAsked; // device-info name key -> host index
    std::vector<Host> m_hosts;
    std::map<QByteArray, int> m_hostByKey;
};

struct MdnsRoundResult : DiscoveryResult {
    int questions = 0; // questions asked (each once, however often it went out)
    std::vector<MdnsHost> hosts;
};

MdnsRoundResult RunMdnsRound(const MdnsRoundOptions &options, const std::atomic<bool> *cancel);

} // namespace kestrane::lan
