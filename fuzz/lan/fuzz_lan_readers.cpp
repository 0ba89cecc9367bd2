// Bytes from the network through every reader of the LAN resolver and the discovery
// providers: the DNS codec in both dialects, the NetBIOS name query and node status readers,
// the neighbourhood's node status reader, the service discovery collector (PTR, SRV and TXT
// answers; an input of "SEQ1" and length-prefixed packets is a whole conversation, each packet
// given the id of the question it asks back), the TXT and instance name checks, and the
// addresses a node status round asks. No crash, no read past the input, and whatever a reader
// accepts keeps the promises the rest of the program relies on: bounded names and counts, names
// handed out pass the checks (no control, path or blank characters, no '.' hidden inside a
// label; names for people without control, format or line separator characters), and a message
// written again reads back the same.
#include "fuzz/FuzzInput.h"

#include "platform/lan/DnsCodec.h"
#include "platform/lan/LanChecks.h"
#include "platform/lan/LanInterfaces.h"
#include "platform/lan/LanLimits.h"
#include "platform/lan/LanQueryNames.h"
#include "platform/lan/MdnsDiscovery.h"
#include "platform/lan/NetbiosCodec.h"
#include "platform/lan/NetbiosDiscovery.h"

#include <algorithm>
#include <set>

using namespace kestrane::lan;
using namespace kestrane::fuzz;

namespace {

void CheckName(const DnsName &name)
{
    qsizetype wire = 1;
    for (const QByteArray &label : name) {
        Require(!label.isEmpty() && label.size() <= MaxLabelBytes, "labels have 1 to 63 bytes");
        wire += 1 + label.size();
    }
    Require(wire <= MaxNameWireBytes, "a name has at most 255 bytes");
    if (const auto text = DnsNameText(name)) {
        Require(text->split(u'.').size() == name.size(), "a handed-out name has one part per label");
        for (const QChar c : *text)
            Require(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.', "a handed-out DNS name is plain");
    }
}

void CheckNetbiosText(const QString &text, bool workgroup)
{
    Require(!text.isEmpty() && text.size() <= 15, "a NetBIOS name has 1 to 15 characters");
    Require(text.back() != u' ' && text.front() != u' ', "no blank at either end");
    for (const QChar c : text) {
        Require(c.unicode() > 0x20 || (workgroup && c == u' '), "no control character, no blank in a computer name");
        Require(c.unicode() < 0x7f, "ASCII only");
        Require(!QStringLiteral("\\/:*?\"<>|").contains(c), "no path character");
    }
}

void CheckMessage(const DnsMessage &m, Dialect dialect)
{
    Require(m.questions.size() <= size_t(MaxQuestions), "question count bounded");
    Require(m.records.size() <= size_t(MaxRecords), "record count bounded");
    for (const DnsQuestion &q : m.questions)
        CheckName(q.name);
    for (const DnsRecord &r : m.records) {
        CheckName(r.name);
        Require(r.rdata.size() <= MaxDatagramBytes, "record data within the datagram");
        if (dialect == Dialect::Dns && (r.type == rr::PTR || r.type == rr::CNAME || r.type == rr::SRV))
            CheckName(r.target);
    }
    if (dialect == Dialect::Netbios) {
        // Raw data: written again, the message reads back the same.
        const QByteArray again = BuildDnsMessage(m);
        if (!again.isEmpty() && again.size() <= MaxDatagramBytes) {
            const auto back = ParseDnsMessage(again, Dialect::Netbios);
            Require(back.has_value(), "a written message reads back");
            Require(back->id == m.id && back->flags == m.flags, "header kept");
            Require(back->questions.size() == m.questions.size() && back->records.size() == m.records.size(),
                    "counts kept");
            for (size_t i = 0; i < m.records.size(); ++i) {
                Require(back->records[i].name == m.records[i].name && back->records[i].rdata == m.records[i].rdata
                            && back->records[i].type == m.records[i].type && back->records[i].ttl == m.records[i].ttl,
                        "records kept");
            }
        }
    }
}

// Text for people (service names, models): trimmed, not empty, no control, format or line
// separator character.
void CheckPeopleText(const QString &text)
{
    Require(!text.isEmpty() && text == text.trimmed(), "people's text trimmed and not empty");
    for (const char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        Require(category != QChar::Other_Control && category != QChar::Other_Format && category != QChar::Separator_Line
                    && category != QChar::Separator_Paragraph && category != QChar::Other_Surrogate
                    && category != QChar::Other_NotAssigned,
                "no control, format or separator character in people's text");
    }
}

std::vector<QByteArray> Packets(QByteArrayView bytes)
{
    if (!bytes.startsWith("SEQ1"))
        return {bytes.toByteArray()};
    std::vector<QByteArray> out;
    qsizetype pos = 4;
    while (pos + 2 <= bytes.size() && out.size() < 64) {
        const qsizetype n = (uint8_t(bytes[pos]) << 8) | uint8_t(bytes[pos + 1]);
        out.push_back(bytes.sliced(pos + 2, std::min(n, bytes.size() - pos - 2)).toByteArray());
        pos += 2 + n;
    }
    return out;
}

void RunCollector(QByteArrayView bytes)
{
    MdnsCollector collector;
    size_t questions = collector.TakeQuestions().size();
    static const DnsName services = *DnsNameFromText(QStringLiteral("_services._dns-sd._udp.local"));
    const auto enumeration = collector.IdOf(services, rr::PTR);
    Require(enumeration.has_value(), "the enumeration is asked first");
    uint32_t from = 0x0a000001;
    for (QByteArray packet : Packets(bytes)) {
        if (packet.size() >= 2) {
            std::optional<uint16_t> id = enumeration;
            if (const auto m = ParseDnsMessage(packet); m && !m->questions.empty())
                id = collector.IdOf(m->questions[0].name, m->questions[0].type).value_or(*enumeration);
            packet[0] = char(*id >> 8);
            packet[1] = char(*id & 0xff);
        }
        collector.Take(packet, from);
        from = packet.size() % 3 == 0 ? from + 1 : from; // now and then another sender
        questions += collector.TakeQuestions().size();
    }
    Require(questions <= size_t(1 + MaxServiceTypes + 2 * MaxServiceInstances + MaxMdnsHosts), "questions bounded");
    const std::vector<MdnsHost> hosts = collector.Hosts();
    Require(hosts.size() <= size_t(MaxMdnsHosts), "hosts bounded");
    std::set<QString> names;
    for (const MdnsHost &host : hosts) {
        Require(names.insert(host.name.toLower()).second, "each host once");
        Require(!host.name.isEmpty() && !host.name.startsWith(u'.') && !host.name.endsWith(u'.'), "a host name");
        for (const QChar c : host.name)
            Require(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.', "a host name is plain");
        Require(host.instances.size() <= MaxServicesPerHost, "services per host bounded");
        for (const QString &instance : host.instances) {
            CheckPeopleText(instance);
            Require(instance.compare(host.name, Qt::CaseInsensitive) != 0, "the host's own name is not repeated");
        }
        if (!host.model.isEmpty())
            CheckPeopleText(host.model);
        Require(IsPlausibleHostAddress(host.address), "a host's address is where it answered from");
    }
}

// Reads five bytes (an interface's address and prefix) and lists up to a thousand addresses for
// them: run on inputs of just those five bytes, which reach every interface there is, so that
// the packets for the readers do not each pay for a thousand addresses.
void RunNodeStatusTargets(const uint8_t *data, size_t size)
{
    if (size != 5)
        return;
    LanInterface iface;
    iface.address = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3];
    const int prefix = data[4] % 33;
    iface.netmask = prefix == 0 ? 0 : ~uint32_t(0) << (32 - prefix);
    iface.broadcast = prefix <= 30;
    const std::vector<uint32_t> targets = NodeStatusTargets({iface, iface});
    Require(targets.size() <= size_t(MaxNodeStatusTargets), "at most 1,024 addresses a subnet");
    std::vector<uint32_t> sorted = targets;
    std::sort(sorted.begin(), sorted.end());
    Require(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "each address once");
    for (const uint32_t target : targets) {
        Require(iface.Contains(target), "on the subnet");
        Require(target != (iface.address & iface.netmask) && target != iface.Broadcast(),
                "neither the subnet's own address nor its broadcast address");
    }
}

} // namespace

// AddressSanitizer keeps 256 MB of freed memory away from reuse by default; with the hundreds of
// small allocations each input makes, the process then spends more time taking fresh pages from
// the system than reading. 16 MB still holds what one input freed many times over, so a use after
// free is still caught. Allocation stacks are kept 8 frames deep, not 30: recording them is a
// good part of each small allocation's cost, and 8 frames still reach the reader that allocated.
// (ASAN_OPTIONS set in the environment come on top.)
extern "C" const char *__asan_default_options();
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:malloc_context_size=8";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Dialect dialect : {Dialect::Dns, Dialect::Netbios}) {
        if (const auto m = ParseDnsMessage(bytes, dialect))
            CheckMessage(*m, dialect);
    }
    const uint16_t id = size >= 2 ? uint16_t((data[0] << 8) | data[1]) : 0;
    if (const auto status = ReadNodeStatusResponse(bytes, id)) {
        Require(status->names.size() <= size_t(MaxNodeNames), "node names bounded");
        Require(status->mac.isEmpty() || status->mac.size() == 6, "a unit ID has six bytes");
        if (!status->computer.isEmpty())
            CheckNetbiosText(status->computer, false);
        if (!status->workgroup.isEmpty())
            CheckNetbiosText(status->workgroup, true);
    }
    if (const auto host = ReadNeighbour(bytes, id, 0x0a000001)) {
        Require(host->unitId.isEmpty() || host->unitId.size() == 6, "a unit ID has six bytes");
        CheckNetbiosText(host->computer, false);
        if (!host->workgroup.isEmpty())
            CheckNetbiosText(host->workgroup, true);
    }
    RunCollector(bytes);
    if (const auto model = TxtValue(bytes, "model"))
        CheckPeopleText(*model);
    if (const auto instance = ServiceInstanceText(bytes.first(std::min<qsizetype>(bytes.size(), MaxLabelBytes))))
        CheckPeopleText(*instance);
    RunNodeStatusTargets(data, size);
    // A name query reply for the name the packet itself carries at the usual place.
    if (size >= 45) {
        const QByteArray name(reinterpret_cast<const char *>(data) + 13, 32);
        if (const auto address = ReadNameQueryResponse(bytes, id, name))
            Require(IsPlausibleHostAddress(*address), "a host address");
    }
    // The bytes as names: from a node status entry, and as a name typed by the user.
    const auto nb = NetbiosComputerName(bytes.first(std::min<qsizetype>(bytes.size(), 15)));
    if (nb)
        CheckNetbiosText(*nb, false);
    // Typed names: 512 bytes reach every refusal of a too long name in each decoding (a name has
    // at most 255 bytes), and longer inputs would only pay for splitting them.
    // One plan asks for every protocol's shape; each input also goes through one of the
    // single-protocol entry points, in turn.
    for (const QString &text : Decodings(data, std::min<size_t>(size, 512))) {
        const ForwardPlan plan = PlanForward(text, {true, true, true});
        if (plan.netbios)
            CheckNetbiosText(QString::fromLatin1(*plan.netbios), false);
        if (plan.llmnr)
            CheckName(*plan.llmnr);
        if (plan.mdns)
            CheckName(*plan.mdns);
        switch (size % 3) {
        case 0:
            Require(NetbiosQueryName(text) == plan.netbios, "the NetBIOS name is the plan's");
            break;
        case 1:
            Require(LlmnrQueryName(text) == plan.llmnr, "the LLMNR name is the plan's");
            break;
        default:
            Require(MdnsQueryName(text) == plan.mdns, "the multicast DNS name is the plan's");
            break;
        }
    }
    return 0;
}
