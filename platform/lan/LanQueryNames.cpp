/*
 * Turns a typed host name into the wire names each protocol is queried with. ShapesOf derives the
 * raw forms a name can take for the allowed protocols. PlanForward then keeps only the forms that
 * pass the DNS text check or the NetBIOS computer-name check. Each single-protocol helper runs the
 * same plan with just one protocol enabled.
 */
#include "LanQueryNames.h"

#include "LanChecks.h"
#include "LanLimits.h"

namespace kestrane::lan {
namespace {

const QString LocalSuffix = QStringLiteral(".local");

// A name's shapes on the wire that `may` asks for, before the checks: the NetBIOS bytes
// (ASCII, 1 to 15, no blank), the single label, the name in the ".local" domain.
struct Shapes {
    std::optional<QByteArray> netbios;
    std::optional<DnsName> label;
    std::optional<DnsName> mdns;
};

Shapes ShapesOf(const QString &name, ForwardProtocols may)
{
    Shapes shapes;
    // A name ending in ".local" goes to multicast DNS as given and to no other protocol.
    if (IsMdnsName(name)) {
        if (may.mdns)
            shapes.mdns = DnsNameFromText(name);
        return shapes;
    }
    // Any other name containing a dot gets no shape at all.
    if (name.contains(u'.'))
        return shapes;
    if (may.llmnr)
        shapes.label = DnsNameFromText(name);
    // A single label is also asked as "<name>.local" on multicast DNS.
    if (may.mdns)
        shapes.mdns = DnsNameFromText(name + LocalSuffix);
    if (!may.netbios || name.isEmpty() || name.size() > 15)
        return shapes;
    QByteArray bytes;
    for (QChar c : name) {
        if (c.unicode() >= 0x80 || c == u' ')
            return shapes; // trailing blanks would be cut from a name in a reply, not here
        bytes.append(char(c.unicode()));
    }
    shapes.netbios = bytes;
    return shapes;
}

} // namespace

ForwardPlan PlanForward(const QString &name, ForwardProtocols may)
{
    const Shapes shapes = ShapesOf(name, may);
    ForwardPlan plan;
    if (shapes.mdns && DnsNameText(*shapes.mdns))
        plan.mdns = shapes.mdns;
    if (shapes.netbios && NetbiosComputerName(*shapes.netbios))
        plan.netbios = shapes.netbios->toUpper();
    if (shapes.label && DnsNameText(*shapes.label))
        plan.llmnr = shapes.label;
    return plan;
}

std::optional<QByteArray> NetbiosQueryName(const QString &name)
{
    return PlanForward(name, {true, false, false}).netbios;
}

std::optional<DnsName> LlmnrQueryName(const QString &name)
{
    return PlanForward(name, {false, true, false}).llmnr;
}

std::optional<DnsName> MdnsQueryName(const QString &name)
{
    return PlanForward(name, {false, false, true}).mdns;
}

bool IsMdnsName(const QString &name)
{
    // ".local" by itself is not a multicast DNS name; something must come before the suffix.
    return name.size() > LocalSuffix.size() && name.endsWith(LocalSuffix, Qt::CaseInsensitive);
}

std::optional<DnsName> DnsNameFromText(const QString &dotted)
{
    DnsName name;
    // Counting starts at 1 for the closing root byte, and each label adds its length byte, so
    // "host.local" counts 1+5+6 = 12.
    qsizetype wireBytes = 1;
    for (const QString &part : dotted.split(u'.')) {
        const QByteArray label = part.toUtf8();
        // An empty label, from a leading, trailing or doubled dot, rejects the name; empty text
        // splits into one empty part, so it is rejected too.
        if (label.isEmpty() || label.size() > MaxLabelBytes)
            return std::nullopt;
        wireBytes += 1 + label.size();
        name.append(label);
    }
    if (wireBytes > MaxNameWireBytes)
        return std::nullopt;
    return name;
}

} // namespace kestrane::lan
