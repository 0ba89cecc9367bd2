// A hostile master's browse list from real Samba servers (tests/net/samba-testnet.sh with
// KSMB_VARIANT=hostile): workgroup HOSTILE with KMASTER ("master browser"), a server named
// "FS;10.0.0.1" ("evil") and KNOTE, whose comment holds ';', a TAB and a control character. A
// full search through the real helper, provider, browser and walk: the name that would shift
// the row's fields never reaches a row, the comment reaches its row whole and safe. Runs inside
// that network's client namespace (ctest starts it there through the script's `exec`).
#include "platform/PeerText.h"
#include "platform/ProviderBrowser.h"
#include "platform/SystemResolver.h"
#include "platform/smb/SmbProvider.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"
#include "views/ResultsRows.h"

#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrane;

namespace {

bool InHostileClientNamespace()
{
    struct stat ours {};
    struct stat client {};
    return stat("/proc/self/ns/net", &ours) == 0 && stat("/run/netns/ksmbh-client", &client) == 0
        && ours.st_ino == client.st_ino && ours.st_dev == client.st_dev;
}

} // namespace

TEST(SmbHostileNetwork, AHostileMastersNamesAndCommentsCannotBreakARow)
{
    ASSERT_TRUE(InHostileClientNamespace())
        << "run as root: KSMB_VARIANT=hostile tests/net/samba-testnet.sh up, then exec this program there";
    SearchList list;
    InMemorySearchWindow window;
    SearchEngine engine(
        list, window, std::make_shared<SystemResolver>(),
        std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{MakeSmbProvider()}),
        SearchDeadlines{}, SearchLookAhead{}, WorkerPool::Create());
    list.AddItem(QStringLiteral("*"), KindHostName, true);
    SearchRequest request;
    request.fullMode = true;
    engine.Search(request);

    const QString dump = window.Dump();
    const QStringList rows = dump.split(u'\n', Qt::SkipEmptyParts);
    const QString note = QStringLiteral("\u037E");
    const QString knote = QStringLiteral("KNOTE;10.213.9.13;a") + note + QStringLiteral("b c\uFFFDd");
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("Windows Network (SMB) (#1)"), QStringLiteral("  HOSTILE (#2)"),
                           QStringLiteral("    KMASTER;10.213.9.11;master browser"), QStringLiteral("    ") + knote}))
        << dump.toStdString();
    // The fields the view shows, sorts by and copies.
    EXPECT_EQ(NameField(knote), QStringLiteral("KNOTE"));
    EXPECT_EQ(IpField(knote), QStringLiteral("10.213.9.13"));
    EXPECT_EQ(LastField(knote), QStringLiteral("a") + note + QStringLiteral("b c\uFFFDd"));
    for (const QString &row : rows) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_FALSE(row.contains(QStringLiteral("10.0.0.1")));
        for (const char32_t c : row.toUcs4())
            EXPECT_FALSE(peer::IsControlOrInvisible(c)) << "U+" << std::hex << uint32_t(c);
    }
}
