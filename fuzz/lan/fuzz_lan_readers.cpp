// Bytes from the network through every reader of the LAN resolver: the DNS codec in both
// dialects, the NetBIOS name query and node status readers, and the name checks. No crash, no
// read past the input, and whatever a reader accepts keeps the promises the rest of the program
// relies on: bounded names and counts, names handed out pass the checks (no control, path or
// blank characters, no '.' hidden inside a label), and a message written again reads back the
// same.
#include "fuzz/FuzzInput.h"

#include "platform/lan/DnsCodec.h"
#include "platform/lan/LanChecks.h"
#include "platform/lan/LanLimits.h"
#include "platform/lan/NetBios.h"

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

void CheckNetBiosText(const QString &text, bool workgroup)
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
    if (dialect == Dialect::NetBios) {
        // Raw data: written again, the message reads back the same.
        const QByteArray again = BuildDnsMessage(m);
        if (!again.isEmpty() && again.size() <= MaxDatagramBytes) {
            const auto back = ParseDnsMessage(again, Dialect::NetBios);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Dialect dialect : {Dialect::Dns, Dialect::NetBios}) {
        if (const auto m = ParseDnsMessage(bytes, dialect))
            CheckMessage(*m, dialect);
    }
    const uint16_t id = size >= 2 ? uint16_t((data[0] << 8) | data[1]) : 0;
    if (const auto status = ReadNodeStatusResponse(bytes, id)) {
        Require(status->names.size() <= size_t(MaxNodeNames), "node names bounded");
        if (!status->computer.isEmpty())
            CheckNetBiosText(status->computer, false);
        if (!status->workgroup.isEmpty())
            CheckNetBiosText(status->workgroup, true);
    }
    // A name query reply for the name the packet itself carries at the usual place.
    if (size >= 45) {
        const QByteArray name(reinterpret_cast<const char *>(data) + 13, 32);
        if (const auto address = ReadNameQueryResponse(bytes, id, name))
            Require(IsPlausibleHostAddress(*address), "a host address");
    }
    // The bytes as names: from a node status entry, and as a name typed by the user.
    const auto nb = NetBiosComputerName(bytes.first(std::min<qsizetype>(bytes.size(), 15)));
    if (nb)
        CheckNetBiosText(*nb, false);
    for (const QString &text : Decodings(data, size)) {
        if (const auto query = NetBiosQueryName(text))
            CheckNetBiosText(QString::fromLatin1(*query), false);
        if (const auto q = LlmnrQueryName(text))
            CheckName(*q);
        if (const auto q = MdnsQueryName(text))
            CheckName(*q);
    }
    return 0;
}
