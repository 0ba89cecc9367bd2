// The one check on peers' text: which names are left out (and why), how comments are made fit
// for a row, and what one listing logs.
#include "platform/PeerText.h"
#include "platform/ProviderBrowser.h"
#include "search/EnumNetwork.h"
#include "tests/support/CaughtLog.h"

#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kestrane;
using peer::NameVerdict;

namespace {

QString Chars(std::initializer_list<char32_t> codes)
{
    QString out;
    for (const char32_t c : codes)
        out += QString::fromUcs4(&c, 1);
    return out;
}

struct NameCase {
    const char *what;
    QString name;
    NameVerdict verdict;
};

} // namespace

// Names as Windows, Samba and the LAN's name services send them stay; names holding a character
// that could break a row, hide itself or turn the text around are refused; names mixing scripts
// so that they pass for another name are look-alikes; names in one script of their own stay.
TEST(PeerText, NamesAreTakenAsTheyAreOrNotAtAll)
{
    const NameCase cases[] = {
        {"plain NetBIOS name", "KFILE", NameVerdict::Accepted},
        {"hyphen, digits, underscore", "file-server_01", NameVerdict::Accepted},
        {"DNS domain", "corp.example", NameVerdict::Accepted},
        {"workgroup with a blank", "OFFICE GROUP", NameVerdict::Accepted},
        {"Latin with diacritics", QStringLiteral("Büro-PC"), NameVerdict::Accepted},
        {"all Cyrillic", QStringLiteral("ФАЙЛСЕРВЕР"), NameVerdict::Accepted},
        {"all Cyrillic with digits and hyphen", QStringLiteral("офис-01"), NameVerdict::Accepted},
        {"all Greek", QStringLiteral("ΑΘΗΝΑ"), NameVerdict::Accepted},
        {"Japanese with Latin", QStringLiteral("東京のPC"), NameVerdict::Accepted},
        {"Arabic with Latin", QStringLiteral("PC-مكتب"), NameVerdict::Accepted},
        {"longest name", QString(peer::MaxNameChars, u'A'), NameVerdict::Accepted},

        {"empty", QString(), NameVerdict::Refused},
        {"too long", QString(peer::MaxNameChars + 1, u'A'), NameVerdict::Refused},
        {"field separator", "FS;10.0.0.1", NameVerdict::Refused},
        {"TAB", "EVIL\tPC", NameVerdict::Refused},
        {"CR LF", "KPRINT\r\nX", NameVerdict::Refused},
        {"NUL", QString::fromLatin1("A\0B", 3), NameVerdict::Refused},
        {"escape", "A\x1b[2JB", NameVerdict::Refused},
        {"DEL", "A\x7f", NameVerdict::Refused},
        {"C1 control", Chars({'A', 0x85, 'B'}), NameVerdict::Refused},
        {"right-to-left override", Chars({'K', 'F', 0x202E, 'e', 'x', 'e'}), NameVerdict::Refused},
        {"left-to-right embedding", Chars({0x202A, 'A'}), NameVerdict::Refused},
        {"right-to-left embedding", Chars({0x202B, 'A'}), NameVerdict::Refused},
        {"pop directional formatting", Chars({'A', 0x202C}), NameVerdict::Refused},
        {"left-to-right override", Chars({0x202D, 'A'}), NameVerdict::Refused},
        {"left-to-right isolate", Chars({0x2066, 'A'}), NameVerdict::Refused},
        {"right-to-left isolate", Chars({0x2067, 'A'}), NameVerdict::Refused},
        {"first strong isolate", Chars({0x2068, 'A'}), NameVerdict::Refused},
        {"pop directional isolate", Chars({'A', 0x2069}), NameVerdict::Refused},
        {"left-to-right mark", Chars({'A', 0x200E}), NameVerdict::Refused},
        {"right-to-left mark", Chars({0x200F, 'A'}), NameVerdict::Refused},
        {"Arabic letter mark", Chars({'A', 0x061C}), NameVerdict::Refused},
        {"zero-width space", Chars({'K', 0x200B, 'F', 'I', 'L', 'E'}), NameVerdict::Refused},
        {"line separator", Chars({'A', 0x2028, 'B'}), NameVerdict::Refused},
        {"replacement character (bytes that were not text)", Chars({'A', 0xFFFD}), NameVerdict::Refused},
        {"lone surrogate", QString(QChar(0xD800)) + u'A', NameVerdict::Refused},
        {"unassigned code point", Chars({'A', 0x0378}), NameVerdict::Refused},

        {"Latin with one Cyrillic letter", QStringLiteral("pаypal"), NameVerdict::LookAlike},
        {"Cyrillic I among Latin", QStringLiteral("KFІLE"), NameVerdict::LookAlike},
        {"Greek Kappa among Latin", QStringLiteral("ΚFILE"), NameVerdict::LookAlike},
        {"Cyrillic word with Latin", QStringLiteral("ФАЙЛ-PC"), NameVerdict::LookAlike},
        {"digits of two systems", QStringLiteral("PC1٣"), NameVerdict::LookAlike},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(peer::CheckName(c.name), c.verdict);
        EXPECT_EQ(peer::IsAcceptedName(c.name), c.verdict == NameVerdict::Accepted);
        EXPECT_EQ(peer::AcceptedNameOrEmpty(c.name), c.verdict == NameVerdict::Accepted ? c.name : QString());
    }
}

// Comments keep their words; what could break the row, hide itself or turn the text around is
// replaced visibly; ';' stays a semicolon to the eye but no longer splits the row; long ones
// are cut with a mark.
TEST(PeerText, CommentsAreMadeFitForOneCell)
{
    const QString atLimit(peer::MaxCommentChars, u'x');
    const QString emoji = Chars({0x1F5A8}); // two UTF-16 units, one code point
    const struct {
        const char *what;
        QString comment;
        QString shown;
    } cases[] = {
        {"plain", "file server", "file server"},
        {"empty", QString(), QString()},
        {"any script", QStringLiteral("файловый сервер"), QStringLiteral("файловый сервер")},
        {"TAB, CR, LF become blanks", "a\tb\r\nc", "a b  c"},
        {"other breaks become blanks", Chars({'a', 0x0B, 'b', 0x0C, 'c', 0x85, 'd', 0x2028, 'e', 0x2029}),
         "a b c d e "},
        {"controls become U+FFFD", QString::fromLatin1("a\0b\x1b[2J\x7f", 8),
         Chars({'a', 0xFFFD, 'b', 0xFFFD, '[', '2', 'J', 0xFFFD})},
        {"bidi controls become U+FFFD", Chars({'e', 'v', 0x202E, 'l', 0x2066, 'i', 0x200F}),
         Chars({'e', 'v', 0xFFFD, 'l', 0xFFFD, 'i', 0xFFFD})},
        {"field separator becomes its look-alike", "x;10.0.0.1;y",
         Chars({'x', 0x037E, '1', '0', '.', '0', '.', '0', '.', '1', 0x037E, 'y'})},
        {"lone surrogate", QString(QChar(0xDC00)) + u'a', Chars({0xFFFD, 'a'})},
        {"exactly the limit", atLimit, atLimit},
        {"one past the limit", atLimit + u'y', QString(peer::MaxCommentChars - 1, u'x') + QChar(0x2026)},
        {"far past the limit", QString(100000, u'z'), QString(peer::MaxCommentChars - 1, u'z') + QChar(0x2026)},
        {"code points are counted, not units", emoji.repeated(peer::MaxCommentChars),
         emoji.repeated(peer::MaxCommentChars)},
        {"a cut never splits a code point", emoji.repeated(peer::MaxCommentChars + 1),
         emoji.repeated(peer::MaxCommentChars - 1) + QChar(0x2026)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(peer::CleanComment(c.comment), c.shown);
    }
}

// One listing: refused names and look-alikes go, the rest keep their order with clean
// comments, and one log line counts what went.
TEST(PeerText, AListingLosesItsRefusedNamesWithOneLogLine)
{
    const auto record = [](const QString &name, const QString &comment) {
        NetResource r;
        r.remoteName = name;
        r.comment = comment;
        return r;
    };
    std::vector<NetResource> computers{
        record("\\\\KFILE", "file\tserver"),
        record("\\\\FS;10.0.0.1", "evil"),
        record("\\\\KFІLE", "look-alike"),
        record(Chars({'\\', '\\', 'A', 0x202E}), "bidi"),
        record("\\\\ФАЙЛ", "x;y"),
        record("\\\\pаypal", "look-alike"),
        record("\\\\KPRINT", "print server"),
    };
    test::CaughtLog log("kestrane.peer");
    const peer::ListingTally tally = peer::CheckListing("Windows Network (SMB)", "TESTGRP", 2, computers);
    EXPECT_EQ(tally.refused, 2);
    EXPECT_EQ(tally.lookAlikes, 2);
    QStringList kept;
    for (const NetResource &r : computers)
        kept << r.remoteName + u'|' + r.comment;
    EXPECT_EQ(kept,
              (QStringList{"\\\\KFILE|file server", QStringLiteral("\\\\ФАЙЛ|x\u037Ey"), "\\\\KPRINT|print server"}));
    ASSERT_EQ(log.Lines().size(), 1) << log.Lines().join(u'\n').toStdString();
    const QString line = log.Lines().front();
    EXPECT_TRUE(line.contains("left out 4 of the computers of Windows Network (SMB) / TESTGRP")) << line.toStdString();
    EXPECT_TRUE(line.contains(": 2 with")) << line.toStdString();
    EXPECT_TRUE(line.contains(", 2 mixing scripts")) << line.toStdString();

    // A clean listing says nothing; level 1 names are the remote names themselves.
    std::vector<NetResource> domains{record("TESTGRP", "KFILE"), record("\\\\X", "")};
    EXPECT_EQ(peer::CheckListing("Windows Network (SMB)", QString(), 1, domains).Total(), 0);
    EXPECT_EQ(domains.size(), 2u);
    EXPECT_EQ(log.Lines().size(), 1);
}

namespace {

class ListedProvider : public NetworkProvider {
public:
    QString Name() const override { return QStringLiteral("P"); }
    ProviderListing ListDomains(const std::atomic<bool> *) override { return Listing(domains, false); }
    ProviderListing ListComputers(const NetResource &, const std::atomic<bool> *) override
    {
        return Listing(computers, true);
    }
    static ProviderListing Listing(const QStringList &names, bool computer)
    {
        ProviderListing listing;
        listing.ok = true;
        for (const QString &n : names) {
            NetResource r;
            r.remoteName = computer ? QStringLiteral("\\\\") + n : n;
            r.comment = n + QStringLiteral(";c\t");
            listing.records.push_back(r);
        }
        return listing;
    }
    QStringList domains;
    QStringList computers;
};

} // namespace

// Every provider's listings pass the check on their way to the walk: refused domains are not
// walked into, refused computers never reach the inventory, comments arrive clean.
TEST(PeerText, TheBrowserChecksEveryProvidersListings)
{
    auto provider = std::make_shared<ListedProvider>();
    provider->domains = {"GOOD", "EV;GRP", QStringLiteral("GRP\u202E"), QStringLiteral("РАБОТА")};
    provider->computers = {"PC1", "PC;2", QStringLiteral("PC\u200F3"), QStringLiteral("РС4")};
    ProviderBrowser browser({provider});
    TNetTreeArr inventory;
    EnumNetwork(browser, {}, inventory, {});
    QStringList walked;
    for (const TNetTree &e : inventory)
        walked << QString::number(e.Level) + u' ' + e.Name + u'|' + e.Comment;
    // РС4 is all Cyrillic (Er, Es): it stays.
    EXPECT_EQ(walked,
              (QStringList{
                  "0 P|",
                  "1 GOOD|GOOD\u037Ec ",
                  "2 PC1|PC1\u037Ec ",
                  QStringLiteral("2 РС4|РС4\u037Ec "),
                  QStringLiteral("1 РАБОТА|РАБОТА\u037Ec "),
                  "2 PC1|PC1\u037Ec ",
                  QStringLiteral("2 РС4|РС4\u037Ec "),
              }));
}
