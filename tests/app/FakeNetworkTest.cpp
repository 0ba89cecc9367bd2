// The made-up network of the screenshots and of trying the program out.
#include "app/FakeNetwork.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrane {
namespace {

TEST(FakeNetwork, ReadsTheFourSections)
{
    const FakeNetwork net =
        ParseFakeNetwork(QStringLiteral("[browser]\nWindows Network (SMB)\n  WORKGROUP\n    \\\\PC01 | file server\n"
                                        "[resolver]\npc01=10.0.0.5\n10.0.0.5>pc01\n[paste]\npc01\n\n10.0.0.5\n"
                                        "[search]\n# searched at start\n 10.0.0.5 \n\npc*\n"));
    // The resolver answers the upper-case name even though the text wrote it in lower case.
    EXPECT_EQ(net.resolver->GetIPFromHostName(QStringLiteral("PC01")), "10.0.0.5");
    EXPECT_EQ(net.resolver->GetHostNameFromIP(QStringLiteral("10.0.0.5")), "pc01");
    // Blank lines in the paste section are dropped.
    EXPECT_EQ(net.pasteLines, (QStringList{"pc01", "10.0.0.5"}));
    EXPECT_EQ(net.searchLines, (QStringList{"10.0.0.5", "pc*"}));
    EnumHandle handle = 0;
    ASSERT_EQ(net.browser->Open(nullptr, handle, nullptr), BrowseStatus::Ok);
    std::vector<NetResource> records;
    ASSERT_EQ(net.browser->Read(handle, 10, records, nullptr), BrowseStatus::Ok);
    // Only the one top-level record comes back; the indented lines below it are not part of this
    // read.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].remoteName, "Windows Network (SMB)");
    net.browser->Close(handle);
}

} // namespace
} // namespace kestrane
