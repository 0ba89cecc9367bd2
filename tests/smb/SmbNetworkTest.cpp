// The SMB provider against real Samba servers (tests/net/samba-testnet.sh): TESTGRP with
// KFILE ("file server", master browser) and KPRINT ("print server"), OTHERGRP with KOTHER
// ("other server", master browser).
#include "ClientNamespace.h"

#include "platform/smb/SmbProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

namespace kestrane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every test first asserts that the process runs in the client namespace. The restart in
// ClientNamespace.cpp puts it there, so a failure here means the test network is down or the
// program is not running as root.
class SambaNet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testnet::InNamespace(testnet::ClientNamespace))
            << "run as root with the test network up: tests/net/samba-testnet.sh up";
    }
};

// Makes OTHERGRP's master silent for the client while it lives.
class Silence {
public:
    // on_ holds whether "silence on" exited with 0. The destructor runs "silence off" either way.
    Silence() : on_(testnet::RunNetworkScript({QStringLiteral("silence"), QStringLiteral("on")})) {}
    ~Silence() { testnet::RunNetworkScript({QStringLiteral("silence"), QStringLiteral("off")}); }
    Silence(const Silence &) = delete;
    Silence &operator=(const Silence &) = delete;
    bool on() const { return on_; }

private:
    bool on_;
};

// Level 1 is the value ListComputers is given in every test here for a workgroup.
NetResource Domain(const QString &name)
{
    NetResource r;
    r.remoteName = name;
    r.level = 1;
    return r;
}

// A later record with the same name overwrites the earlier one, so duplicate names count once in
// the size.
std::map<QString, QString> ByName(const ProviderListing &l)
{
    std::map<QString, QString> m;
    for (const NetResource &r : l.records)
        m[r.remoteName] = r.comment;
    return m;
}

TEST_F(SambaNet, ListsBothWorkgroupsWithTheirMastersAndTheirServers)
{
    auto smb = MakeSmbProvider();
    const ProviderListing groups = smb->ListDomains(nullptr);
    ASSERT_TRUE(groups.ok);
    // For a domain the comment field carries its master browser, e.g. TESTGRP gives KFILE.
    const auto g = ByName(groups);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g.at("TESTGRP"), "KFILE");
    EXPECT_EQ(g.at("OTHERGRP"), "KOTHER");

    const ProviderListing test = smb->ListComputers(Domain("TESTGRP"), nullptr);
    ASSERT_TRUE(test.ok);
    // Computers come back as \\NAME with the server's own comment.
    EXPECT_EQ(ByName(test), (std::map<QString, QString>{{"\\\\KFILE", "file server"},
                                                        {"\\\\KPRINT", "print server"}}));
    const ProviderListing other = smb->ListComputers(Domain("OTHERGRP"), nullptr);
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(ByName(other), (std::map<QString, QString>{{"\\\\KOTHER", "other server"}}));
}

TEST_F(SambaNet, UnknownAndForgedWorkgroupNamesReachNothing)
{
    auto smb = MakeSmbProvider();
    // Sent unencoded, the forged names would log on to OTHERGRP's master as a user, or
    // open a share.
    for (const char *name : {"NOSUCHGRP", "guest@OTHERGRP", "OTHERGRP/public", "OTHERGRP?debug=10"}) {
        // Each name must fail with no records and within 5 s, so a refused name may not wait on a
        // network timeout.
        const auto start = Clock::now();
        const ProviderListing l = smb->ListComputers(Domain(QString::fromLatin1(name)), nullptr);
        EXPECT_FALSE(l.ok) << name;
        EXPECT_TRUE(l.records.empty()) << name;
        EXPECT_LT(Clock::now() - start, 5s) << name;
    }
}

TEST_F(SambaNet, ALanWithoutServersIsAnEmptyNeighbourhoodQuickly)
{
    auto smb = MakeSmbProvider();
    // setns moves only the calling thread, so the lone namespace is entered on a thread of its
    // own; the main thread stays in the client namespace for the tests after this one.
    auto result = std::async(std::launch::async, [&] {
        if (!testnet::EnterNamespace(testnet::LoneNamespace))
            return std::make_pair(false, ProviderListing{});
        const auto start = Clock::now();
        ProviderListing l = smb->ListDomains(nullptr);
        // The clock starts after the namespace switch, so only the browse is timed.
        return std::make_pair(Clock::now() - start < 3s, std::move(l));
    }).get();
    EXPECT_TRUE(result.first) << "entering the lone namespace failed, or the browse took 3 s or more";
    EXPECT_TRUE(result.second.ok);
    EXPECT_TRUE(result.second.records.empty());
}

TEST_F(SambaNet, CancelEndsARequestStuckOnASilentMaster)
{
    // Declared first, silence is destroyed last, after the future has been waited on, so the
    // master answers again for later tests.
    Silence silence;
    ASSERT_TRUE(silence.on());
    auto smb = MakeSmbProvider();
    // The only way the stuck call learns that it should stop.
    std::atomic<bool> cancel{false};
    auto stuck = std::async(std::launch::async, [&] { return smb->ListComputers(Domain("OTHERGRP"), &cancel); });
    // The silent master holds the request ...
    EXPECT_EQ(stuck.wait_for(2s), std::future_status::timeout);
    // ... while another workgroup is listed meanwhile, in full.
    const ProviderListing test = smb->ListComputers(Domain("TESTGRP"), nullptr);
    EXPECT_TRUE(test.ok);
    EXPECT_EQ(test.records.size(), 2u);
    // The TESTGRP listing has already shown that a held request does not block another one. Once
    // cancelled, the stuck call must return within 1 s, and not as a success.
    cancel = true;
    ASSERT_EQ(stuck.wait_for(1s), std::future_status::ready);
    EXPECT_FALSE(stuck.get().ok);
}

} // namespace
} // namespace kestrane
