// Whose LAN answers a lookup believes: a forward answer that its sender gives about itself ends
// the lookup; one that names another address waits for the named machine and counts only if it
// never answers; a reverse answer counts only from the address asked about.
#include "platform/lan/LanQueries.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using namespace kestrane::lan;

namespace {

constexpr uint32_t NbOne = 0x0ad50b0b;     // 10.213.11.11
constexpr uint32_t Impostor = 0x0ad50b23;  // 10.213.11.35
constexpr uint32_t Relay = 0x0ad50b28;     // 10.213.11.40
constexpr uint32_t Elsewhere = 0x0ad50b4d; // 10.213.11.77

using Heard = ForwardAnswers::Heard;

QString Text(const std::optional<Heard> &heard)
{
    if (!heard)
        return QStringLiteral("-");
    const char *protocol = heard->protocol == LanProtocol::Netbios ? "netbios"
        : heard->protocol == LanProtocol::Llmnr                    ? "llmnr"
        : heard->protocol == LanProtocol::Mdns                     ? "mdns"
                                                                   : "none";
    return QStringLiteral("%1 %2 from %3")
        .arg(QLatin1String(protocol), DottedText(heard->address), DottedText(heard->from));
}

} // namespace

// Each case: the answers in the order they arrive; after which one the lookup ends (-1: it runs
// to its end), and what it hands back.
TEST(LanBelief, AForwardAnswerAboutAnotherAddressCountsOnlyWhenTheMachineItselfIsSilent)
{
    const struct {
        const char *why;
        std::vector<Heard> answers;
        int endsAfter;
        const char *taken;
    } cases[] = {
        {"nobody answers", {}, -1, "-"},
        {"the machine itself", {{LanProtocol::Netbios, NbOne, NbOne}}, 0, "netbios 10.213.11.11 from 10.213.11.11"},
        {"a relay alone counts at the end",
         {{LanProtocol::Llmnr, Elsewhere, Relay}},
         -1,
         "llmnr 10.213.11.77 from 10.213.11.40"},
        {"the machine itself after a relay",
         {{LanProtocol::Mdns, Elsewhere, Relay}, {LanProtocol::Netbios, NbOne, NbOne}},
         1,
         "netbios 10.213.11.11 from 10.213.11.11"},
        {"of two relays the first",
         {{LanProtocol::Mdns, Elsewhere, Relay}, {LanProtocol::Llmnr, NbOne, Impostor}},
         -1,
         "mdns 10.213.11.77 from 10.213.11.40"},
        {"a machine that claims the name for itself speaks for itself",
         {{LanProtocol::Mdns, Impostor, Impostor}, {LanProtocol::Netbios, NbOne, NbOne}},
         0,
         "mdns 10.213.11.35 from 10.213.11.35"},
        {"what comes after the end changes nothing",
         {{LanProtocol::Netbios, NbOne, NbOne}, {LanProtocol::Mdns, Impostor, Impostor}},
         0,
         "netbios 10.213.11.11 from 10.213.11.11"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ForwardAnswers answers;
        int endedAfter = -1;
        for (size_t i = 0; i < c.answers.size() && endedAfter < 0; ++i) {
            if (answers.Offer(c.answers[i]))
                endedAfter = int(i);
        }
        // A lookup stops reading at its end; offering the rest anyway must not change the pick.
        for (size_t i = size_t(endedAfter + 1); endedAfter >= 0 && i < c.answers.size(); ++i)
            EXPECT_TRUE(answers.Offer(c.answers[i]));
        EXPECT_EQ(endedAfter, c.endsAfter);
        EXPECT_EQ(Text(answers.Taken()), QString::fromLatin1(c.taken));
    }
}

TEST(LanBelief, AReverseAnswerCountsOnlyFromTheAddressAsked)
{
    const struct {
        uint32_t asked, from;
        bool believed;
    } cases[] = {
        {NbOne, NbOne, true},
        {NbOne, Impostor, false},      // a neighbour naming the address
        {0x0ad50b42, Impostor, false}, // a silent address named by someone else
        {Impostor, Impostor, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(DottedText(c.asked).toStdString() + " from " + DottedText(c.from).toStdString());
        EXPECT_EQ(ReverseAnswerBelieved(c.asked, c.from), c.believed);
    }
}
