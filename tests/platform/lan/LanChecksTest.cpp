// Which names go on the wire, and which names from the wire are handed out.
#include "platform/lan/LanChecks.h"
#include "platform/lan/LanInterfaces.h"
#include "platform/lan/LanQueries.h"
#include "platform/lan/LanQueryNames.h"

#include <gtest/gtest.h>

using namespace kestrane::lan;

// Each case feeds raw reply bytes either as DNS labels to DnsNameText or as one NetBIOS name to
// NetbiosComputerName, then checks the text handed out or the refusal.
TEST(LanChecks, NamesFromRepliesAreRefusedWhenTheyCouldMislead)
{
    struct Case {
        QByteArray raw;
        bool dns;             // a DNS name (labels split at '|'), else NetBIOS computer name
        const char *expected; // nullptr: refused
    } cases[] = {
        {"KFILE          ", false, "KFILE"},
        {"  KFILE", false, nullptr}, // leading blanks
        {"K\x01"
         "FILE",
         false, nullptr},
        {"K\x7f", false, nullptr},
        {"K\\..\\X", false, nullptr},
        {"K:1", false, nullptr},
        {"K*", false, nullptr},
        {"A.B", false, nullptr}, // would be cut by callers at the '.'
        {QByteArrayLiteral("KFILE\0\0\0"), false, nullptr},
        {"PC-07_$", false, "PC-07_$"},
        {"avahost|local", true, "avahost.local"},
        {"evil.name|local", true, nullptr}, // a '.' inside one label
        {"evil\x01|local", true, nullptr},
        {"-opt|local", true, nullptr},
        {"two words|local", true, nullptr},
        {"b\xc3\xbcro|local", true, "b\u00fcro.local"},
        {"bad\xff|local", true, nullptr},      // invalid UTF-8
        {"\xef\xbb\xbf|local", true, nullptr}, // a byte order mark alone
    };
    for (const Case &c : cases) {
        std::optional<QString> got;
        if (c.dns) {
            DnsName name;
            // Each '|'-separated piece becomes one label, so "evil.name|local" puts a '.' inside a
            // single label rather than making a third label.
            for (const QByteArray &label : c.raw.split('|'))
                name.append(label);
            // Labels come back joined by '.', as "avahost" and "local" give "avahost.local".
            got = DnsNameText(name);
        } else {
            // Trailing blanks are trimmed here, as "KFILE          " gives "KFILE", while leading
            // blanks are refused.
            got = NetbiosComputerName(c.raw);
        }
        // On a wrong refusal, value_or shows "<refused>" as text in the failure output instead of
        // reading an empty optional.
        if (c.expected == nullptr)
            EXPECT_FALSE(got) << c.raw.toStdString();
        else
            EXPECT_EQ(got.value_or(QStringLiteral("<refused>")), QString::fromUtf8(c.expected)) << c.raw.toStdString();
    }
    // Workgroup names drop their trailing padding but keep a single inner blank; the next line
    // shows that a double inner blank is refused.
    EXPECT_EQ(NetbiosWorkgroupName("MY GROUP       ").value_or(QString()), QStringLiteral("MY GROUP"));
    EXPECT_FALSE(NetbiosWorkgroupName("MY  GROUP"));
}

// Which protocols a forward lookup uses, on a machine with one broadcast and multicast LAN.
TEST(LanChecks, ForwardLookupsGoOnlyWhereTheNameFits)
{
    LanQueryOptions options;
    LanInterface eth;
    eth.name = QStringLiteral("eth0");
    eth.index = 2;
    eth.address = 0x0ad50b02;
    eth.netmask = 0xffffff00;
    eth.broadcast = true;
    eth.multicast = true;
    options.interfaces = {eth};
    struct Case {
        const char *name;
        bool netbios, llmnr, mdns;
    } cases[] = {
        {"kfile", true, true, true},
        {"a-sixteen-chars!", false, false, false}, // too long for NetBIOS, '!' is no DNS label char
        {"sixteen-chars-xy", false, true, true},
        {"host.example.com", false, false, false}, // the system resolver alone
        {"avahost.local", false, false, true},
        {"AVAHOST.LOCAL", false, false, true},
        {"*", false, false, false},
        {"KFILE?", false, false, false},
        {"two words", false, false, false},
        {"", false, false, false},
        {"b\u00fcro", false, true, true},
    };
    // Each optional field in the plan is present only when that protocol's query would be sent.
    for (const Case &c : cases) {
        const ForwardPlan plan = PlanForward(QString::fromUtf8(c.name), UsableProtocols(options));
        EXPECT_EQ(plan.netbios.has_value(), c.netbios) << c.name;
        EXPECT_EQ(plan.llmnr.has_value(), c.llmnr) << c.name;
        EXPECT_EQ(plan.mdns.has_value(), c.mdns) << c.name;
    }
    // The NetBIOS query name is upper-cased: "kFile" becomes "KFILE".
    EXPECT_EQ(*PlanForward(QStringLiteral("kFile"), UsableProtocols(options)).netbios, QByteArray("KFILE"));

    // Reverse: only host addresses on the subnet.
    for (const auto &[text, lan] : std::vector<std::pair<const char *, bool>>{{"10.213.11.31", true},
                                                                              {"10.213.11.0", false},
                                                                              {"10.213.11.255", false},
                                                                              {"10.213.12.1", false},
                                                                              {"127.0.0.1", false},
                                                                              {"224.0.0.251", false}}) {
        // ParseDotted writes the address through its second argument and returns whether the text
        // parsed.
        uint32_t address = 0;
        ASSERT_TRUE(ParseDotted(QString::fromLatin1(text), address)) << text;
        EXPECT_EQ(ReverseGoesToLan(address, options), lan) << text;
    }
    uint32_t ignored = 0;
    // These are refused: a leading zero, three parts, a trailing space, the empty text, and an
    // octet above 255.
    for (const char *text : {"010.1.1.1", "1.2.3", "1.2.3.4 ", "", "1.2.3.256"})
        EXPECT_FALSE(ParseDotted(QString::fromLatin1(text), ignored)) << text;
}
