// The program's browser over network providers, alone and under the walk.
#include "platform/ProviderBrowser.h"
#include "search/EnumNetwork.h"

#include <gtest/gtest.h>

#include <QMap>
#include <stdexcept>

using namespace kestrane;

namespace {

class FakeProvider : public NetworkProvider {
public:
    FakeProvider(QString name, QString comment) : m_name(std::move(name)), m_comment(std::move(comment)) {}

    QString Name() const override { return m_name; }
    QString Comment() const override { return m_comment; }
    void BeginWalk() override { ++walks; }

    // Throwing comes before any other step; with cancelOnList the caller's flag is set during the
    // call, so the browser sees the cancel only after this returns. Domains come in QMap key
    // order, sorted: A, B, C.
    ProviderListing ListDomains(const std::atomic<bool> *cancel) override
    {
        if (throwOnList)
            throw std::runtime_error("broken provider");
        if (cancel != nullptr && cancelOnList)
            const_cast<std::atomic<bool> *>(cancel)->store(true);
        ProviderListing listing;
        listing.ok = domainsOk;
        for (const QString &d : domains.keys()) {
            NetResource r;
            r.remoteName = d;
            r.comment = d.toLower();
            r.opaque = "own:" + d.toUtf8();
            listing.records.push_back(r);
        }
        return listing;
    }

    // The opaque bytes are kept so a test can check the browser hands the provider the data of its
    // own record. An unknown domain name gives ok false; a known one with no computers gives an
    // ok, empty listing.
    ProviderListing ListComputers(const NetResource &domain, const std::atomic<bool> *) override
    {
        seenOpaque.append(QString::fromUtf8(domain.opaque));
        ProviderListing listing;
        listing.ok = domains.contains(domain.remoteName);
        for (const QString &c : domains.value(domain.remoteName)) {
            NetResource r;
            r.remoteName = QStringLiteral("\\\\") + c;
            listing.records.push_back(r);
        }
        return listing;
    }

    QMap<QString, QStringList> domains;
    bool domainsOk = true;
    bool throwOnList = false;
    bool cancelOnList = false;
    int walks = 0;
    QStringList seenOpaque;

private:
    QString m_name, m_comment;
};

// Each record becomes "name/comment/level", e.g. "A/a/1" for domain A at level 1, so a whole reply
// compares as one list.
QStringList Names(const std::vector<NetResource> &records)
{
    QStringList out;
    for (const auto &r : records)
        out.append(QStringLiteral("%1/%2/%3").arg(r.remoteName, r.comment).arg(r.level));
    return out;
}

} // namespace

TEST(ProviderBrowser, RootDomainsAndComputersInRepliesOfTheRequestedSize)
{
    auto smb = std::make_shared<FakeProvider>(QStringLiteral("SMB"), QStringLiteral("browse list"));
    smb->domains = {{"A", {"PC1", "PC2", "PC3"}}, {"B", {}}, {"C", {}}};
    auto wsd = std::make_shared<FakeProvider>(QStringLiteral("WSD"), QString());
    ProviderBrowser browser({smb, wsd});

    EnumHandle root = 0;
    ASSERT_EQ(browser.Open(nullptr, root, nullptr), BrowseStatus::Ok);
    // Opening the root starts a walk on each provider once.
    EXPECT_EQ(smb->walks, 1);
    EXPECT_EQ(wsd->walks, 1);
    std::vector<NetResource> providers;
    ASSERT_EQ(browser.Read(root, 512, providers, nullptr), BrowseStatus::Ok);
    EXPECT_EQ(Names(providers), (QStringList{"SMB/browse list/0", "WSD//0"}));
    std::vector<NetResource> none;
    EXPECT_EQ(browser.Read(root, 512, none, nullptr), BrowseStatus::NoMoreItems);

    EnumHandle domains = 0;
    ASSERT_EQ(browser.Open(&providers[0], domains, nullptr), BrowseStatus::Ok);
    std::vector<NetResource> d1, d2, d3;
    // With three domains and replies of two, the first read gives A and B, the second C alone, the
    // third NoMoreItems.
    EXPECT_EQ(browser.Read(domains, 2, d1, nullptr), BrowseStatus::Ok);
    EXPECT_EQ(browser.Read(domains, 2, d2, nullptr), BrowseStatus::Ok);
    EXPECT_EQ(browser.Read(domains, 2, d3, nullptr), BrowseStatus::NoMoreItems);
    EXPECT_EQ(Names(d1), (QStringList{"A/a/1", "B/b/1"}));
    EXPECT_EQ(Names(d2), (QStringList{"C/c/1"}));

    EnumHandle computers = 0;
    ASSERT_EQ(browser.Open(&d1[0], computers, nullptr), BrowseStatus::Ok);
    EXPECT_EQ(smb->seenOpaque, QStringList{"own:A"}) << "the provider gets its own record data back";
    std::vector<NetResource> c;
    EXPECT_EQ(browser.Read(computers, 512, c, nullptr), BrowseStatus::Ok);
    EXPECT_EQ(Names(c), (QStringList{"\\\\PC1//2", "\\\\PC2//2", "\\\\PC3//2"}));

    // A computer is no container here; a closed handle reads nothing.
    EnumHandle shares = 0;
    // A level-2 record cannot be opened, and Read on a closed handle fails rather than returning
    // stale records.
    EXPECT_EQ(browser.Open(&c[0], shares, nullptr), BrowseStatus::Failed);
    browser.Close(computers);
    EXPECT_EQ(browser.Read(computers, 512, c, nullptr), BrowseStatus::Failed);
    browser.Close(domains);
    browser.Close(root);
}

TEST(ProviderBrowser, FailuresOfAProvider)
{
    auto down = std::make_shared<FakeProvider>(QStringLiteral("DOWN"), QString());
    down->domainsOk = false;
    auto broken = std::make_shared<FakeProvider>(QStringLiteral("BROKEN"), QString());
    broken->throwOnList = true;
    auto cancelled = std::make_shared<FakeProvider>(QStringLiteral("CANCELLED"), QString());
    cancelled->cancelOnList = true;
    ProviderBrowser browser({down, broken, cancelled});

    EnumHandle root = 0;
    ASSERT_EQ(browser.Open(nullptr, root, nullptr), BrowseStatus::Ok);
    std::vector<NetResource> providers;
    ASSERT_EQ(browser.Read(root, 512, providers, nullptr), BrowseStatus::Ok);
    ASSERT_EQ(providers.size(), 3u);
    std::atomic<bool> cancel{false};
    EnumHandle h = 0;
    // DOWN reports ok false and gives Failed; BROKEN throws and also gives Failed, so the
    // exception does not leave Open; CANCELLED sets the flag and gives Cancelled.
    EXPECT_EQ(browser.Open(&providers[0], h, &cancel), BrowseStatus::Failed);
    EXPECT_EQ(browser.Open(&providers[1], h, &cancel), BrowseStatus::Failed);
    EXPECT_EQ(browser.Open(&providers[2], h, &cancel), BrowseStatus::Cancelled);
    browser.Close(root);
}

TEST(ProviderBrowser, UnderTheWalk)
{
    auto smb = std::make_shared<FakeProvider>(QStringLiteral("SMB"), QString());
    smb->domains = {{"HOME", {"NAS"}}, {"WORK", {"PC1", "PC2"}}};
    auto down = std::make_shared<FakeProvider>(QStringLiteral("WSD"), QString());
    down->domainsOk = false;
    ProviderBrowser browser({smb, down});
    TNetTreeArr inventory;
    std::atomic<bool> cancelled{false};
    WalkHooks hooks;
    hooks.yield = [] {};
    hooks.cancelled = &cancelled;
    // With {"work"} only WORK of SMB's two domains is walked, though the case differs; WSD, whose
    // domains are not ok, still gets its level-0 line, with the comment "couldn't be reached!".
    EnumNetwork(browser, {QStringLiteral("work")}, inventory, hooks);
    QStringList lines;
    for (const auto &e : inventory)
        lines.append(QStringLiteral("%1 %2 %3").arg(e.Level).arg(e.Name, e.Comment));
    EXPECT_EQ(lines, (QStringList{"0 SMB ", "1 WORK work", "2 PC1 ", "2 PC2 ", "0 WSD couldn't be reached!"}));
}
