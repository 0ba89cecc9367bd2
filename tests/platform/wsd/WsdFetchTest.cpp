// The metadata fetch against small HTTP peers on loopback, each playing one reply: what it
// sends, which replies give a document, and that every hostile reply ends bounded in size and
// time without the fetch going anywhere else.
#include "platform/wsd/WsdFetch.h"
#include "platform/wsd/WsdSoap.h"
#include "tests/support/MetadataReplies.h"
#include "tests/support/Patience.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kestrane::wsd;
using namespace kestrane::test;

namespace {

// A peer of the table's kind that the test checks is listening.
class LocalPeer : public Peer {
public:
    explicit LocalPeer(Script script) : Peer(std::move(script)) { EXPECT_TRUE(Listening()); }
};

struct Outcome {
    bool called = false;
    std::optional<QByteArray> body;
    qint64 ms = 0; // from the start of the fetch to the call back
};

constexpr qsizetype Limit = ReplyLimit;
// The fetch timeout where the reply's content ends the fetch: far above any sane run, so a
// call back before it says the reply was refused by what it held, not cut off by the clock.
const int Timeout = Bound(30000);

// Runs one fetch to its call back in an event loop of this thread, waiting past any timeout
// the tests give a fetcher.
Outcome Fetch(MetadataFetcher &fetcher, const QUrl &url, const QByteArray &body = "<Get/>")
{
    Outcome outcome;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    const bool started = fetcher.Post(url, body, [&](std::optional<QByteArray> result) {
        outcome.called = true;
        outcome.body = std::move(result);
        outcome.ms = clock.elapsed();
        loop.quit();
    });
    EXPECT_TRUE(started) << url.toString().toStdString();
    if (!started)
        return outcome;
    QTimer::singleShot(Timeout + Bound(10000), &loop, &QEventLoop::quit);
    loop.exec();
    return outcome;
}

// Lets the event loop run for a while (peers finish what they were doing).
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the event loop run until the peer has no connection open (or a bound far above any
// sane run: the peer learns of the close only once it tries to write again).
void WaitUntilClosed(const Peer &peer)
{
    kestrane::test::WaitUntil([&] { return peer.Open() == 0; });
}

QByteArray Header(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.first(request.indexOf("\r\n\r\n")).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

// Each host's captured reply, as its own HTTP server sent it, gives its metadata document.
TEST(WsdFetch, CapturedRepliesGiveTheDocument)
{
    for (const char *host : {"WIN01", "WIN02", "WIN03"}) {
        SCOPED_TRACE(host);
        const auto sample = [&](const char *suffix) {
            QFile file(QStringLiteral(KWSD_SAMPLES "/%1.%2").arg(QLatin1String(host), QLatin1String(suffix)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            return file.readAll();
        };
        const QByteArray document = sample("get-response.xml");
        LocalPeer peer(Script(sample("get-response.http-headers.txt") + document));
        MetadataFetcher fetcher(MaxMetadataBytes, Timeout);
        const Outcome outcome = Fetch(fetcher, peer.Url(), sample("get-request.xml"));
        ASSERT_TRUE(outcome.called);
        EXPECT_EQ(outcome.body, document);
        ASSERT_EQ(peer.Requests().size(), 1);
        EXPECT_TRUE(peer.Requests()[0].endsWith(sample("get-request.xml")));
    }
}

// One plain HTTP/1.1 POST of the body as given: our own headers, nothing a peer could later
// recognise us by (cookies) or use against us (credentials), the bytes as sent (no coding).
TEST(WsdFetch, TheRequestIsAPlainPost)
{
    LocalPeer peer({"HTTP/1.1 200 OK\r\nSet-Cookie: session=42\r\nContent-Length: 4\r\n\r\n<a/>"});
    MetadataFetcher fetcher(Limit, Timeout);
    const QByteArray body = "<soap:Envelope>x</soap:Envelope>";
    const QUrl url = peer.Url(QStringLiteral("/5e1b0a11-0000?x=1"));
    ASSERT_EQ(Fetch(fetcher, url, body).body, QByteArray("<a/>"));
    ASSERT_EQ(Fetch(fetcher, url, body).body, QByteArray("<a/>"));

    ASSERT_EQ(peer.Requests().size(), 2);
    for (const QByteArray &request : peer.Requests()) {
        EXPECT_TRUE(request.startsWith("POST /5e1b0a11-0000?x=1 HTTP/1.1\r\n")) << request.constData();
        EXPECT_TRUE(request.endsWith("\r\n\r\n" + body));
        EXPECT_EQ(Header(request, "Host"), "127.0.0.1:" + QByteArray::number(peer.Port()));
        EXPECT_EQ(Header(request, "Content-Type"), "application/soap+xml");
        EXPECT_EQ(Header(request, "Content-Length"), QByteArray::number(body.size()));
        EXPECT_EQ(Header(request, "Accept-Encoding"), "identity");
        EXPECT_EQ(Header(request, "Connection"), "close");
        EXPECT_EQ(Header(request, "User-Agent"), "Kestrane");
        for (const char *absent : {"Cookie", "Authorization", "Proxy-Authorization", "Upgrade", "HTTP2-Settings"})
            EXPECT_TRUE(Header(request, absent).isEmpty()) << absent;
    }
}

// The framings a 200 reply may have, and every way a reply fails or grows too large. Whatever
// the peer keeps sending, the fetch ends as soon as the limit is passed, well before its timeout.
TEST(WsdFetch, RepliesGiveTheirBodyOrNothing)
{
    for (const ReplyCase &c : ReplyCases()) {
        SCOPED_TRACE(c.what);
        LocalPeer peer(c.script);
        MetadataFetcher fetcher(Limit, Timeout);
        const Outcome outcome = Fetch(fetcher, peer.Url());
        ASSERT_TRUE(outcome.called);
        EXPECT_EQ(outcome.body, c.body);
        EXPECT_LT(outcome.ms, Timeout) << "ended by the timeout, not by the reply";
        EXPECT_EQ(fetcher.Running(), 0);
        if (!c.body) {
            WaitUntilClosed(peer);
            EXPECT_EQ(peer.Open(), 0) << "a refused reply's connection is closed";
        }
    }
}

// A chunked reply cut short inside a chunk never gives a document (the reader refuses it: the
// connection closed before the chunks ended).
TEST(WsdFetch, ADocumentCutShortGivesNoComputer)
{
    QFile file(QStringLiteral(KWSD_SAMPLES "/WIN01.get-response.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    for (const qsizetype cut : {qsizetype(1), document.size() / 2, document.size() - 1}) {
        SCOPED_TRACE(cut);
        LocalPeer peer(Script(Chunked(QByteArray::number(document.size(), 16) + "\r\n" + document.first(cut))));
        MetadataFetcher fetcher(MaxMetadataBytes, Timeout);
        const Outcome outcome = Fetch(fetcher, peer.Url());
        ASSERT_TRUE(outcome.called);
        EXPECT_LT(outcome.ms, Timeout) << "ended by the timeout, not by the reply";
        EXPECT_FALSE(outcome.body && ParseMetadataComputer(*outcome.body));
    }
}

// A reply that takes too long, however it trickles, ends at the fetch timeout with nothing.
TEST(WsdFetch, SlowRepliesHitTheTimeout)
{
    constexpr int Short = 400;
    const struct {
        const char *what;
        Script script;
    } cases[] = {
        {"silent peer", {"", {}, 0, false}},
        {"headers held back", {"HTTP/1.1 200 OK\r\n", "X", 50}},
        {"body one byte at a time", {"HTTP/1.0 200 OK\r\n\r\n<?xml version=\"1.0\"?>", " ", 50}},
        {"chunked, one small chunk at a time", {Chunked(""), "1\r\n \r\n", 50}},
        {"length announced, body held back", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<a/>", {}, 0, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LocalPeer peer(c.script);
        MetadataFetcher fetcher(Limit, Short);
        const Outcome outcome = Fetch(fetcher, peer.Url());
        ASSERT_TRUE(outcome.called);
        EXPECT_FALSE(outcome.body);
        EXPECT_GE(outcome.ms, Short - 20);
        EXPECT_LT(outcome.ms, Short + kestrane::test::Slack());
        WaitUntilClosed(peer);
        EXPECT_EQ(peer.Open(), 0) << "the connection is closed";
    }
}

// A redirect is an answer, not an address to go to: never followed, to another host or the same.
TEST(WsdFetch, RedirectsAreNotFollowed)
{
    LocalPeer elsewhere({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>"});
    const QByteArray target = elsewhere.Url(QStringLiteral("/moved")).toEncoded();
    for (const QByteArray status :
         {"301 Moved Permanently", "302 Found", "303 See Other", "307 Temporary Redirect", "308 Permanent Redirect"}) {
        for (const QByteArray &location : {target, QByteArray("/moved")}) {
            SCOPED_TRACE(status.toStdString() + " to " + location.toStdString());
            LocalPeer peer(
                Script("HTTP/1.1 " + status + "\r\nLocation: " + location + "\r\nContent-Length: 4\r\n\r\n<a/>"));
            MetadataFetcher fetcher(Limit, Timeout);
            const Outcome outcome = Fetch(fetcher, peer.Url());
            ASSERT_TRUE(outcome.called);
            EXPECT_FALSE(outcome.body);
            WaitUntilClosed(peer);
            EXPECT_EQ(peer.Requests().size(), 1);
        }
    }
    EXPECT_EQ(elsewhere.Connections(), 0);
}

// A peer asking for credentials gets none and its reply gives nothing; the fetch does not ask
// again with any.
TEST(WsdFetch, NoCredentialsAreOffered)
{
    for (const QByteArray challenge : {"Basic realm=\"x\"", "Digest realm=\"x\", nonce=\"abc\"", "NTLM", "Negotiate"}) {
        SCOPED_TRACE(challenge.toStdString());
        LocalPeer peer(Script("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge
                              + "\r\nContent-Length: 4\r\n\r\n<a/>"));
        MetadataFetcher fetcher(Limit, Timeout);
        const Outcome outcome = Fetch(fetcher, peer.Url());
        ASSERT_TRUE(outcome.called);
        EXPECT_FALSE(outcome.body);
        WaitUntilClosed(peer);
        for (const QByteArray &request : peer.Requests())
            EXPECT_TRUE(Header(request, "Authorization").isEmpty());
    }
}

// The fetch goes straight to the address, even where the application has a proxy set.
TEST(WsdFetch, NoProxyIsUsed)
{
    LocalPeer proxy({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<p/>"});
    LocalPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>"});
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.Port()));
    MetadataFetcher fetcher(Limit, Timeout);
    const Outcome outcome = Fetch(fetcher, peer.Url());
    QNetworkProxy::setApplicationProxy(before);
    EXPECT_EQ(outcome.body, QByteArray("<a/>"));
    EXPECT_EQ(peer.Requests().size(), 1);
    EXPECT_EQ(proxy.Connections(), 0);
}

// Only plain http to an IPv4 address is fetched at all; nothing is looked up or connected else.
TEST(WsdFetch, OnlyPlainHttpToAnIPv4Address)
{
    LocalPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>"});
    const QString port = QString::number(peer.Port());
    MetadataFetcher fetcher(Limit, Timeout);
    for (const QString &url : {"https://127.0.0.1:" + port + "/x", "http://localhost:" + port + "/x",
                               "http://user:pw@127.0.0.1:" + port + "/x", "ftp://127.0.0.1:" + port + "/x",
                               "http://[::1]:" + port + "/x", QString()}) {
        EXPECT_FALSE(fetcher.Post(QUrl(url), "<Get/>", [](std::optional<QByteArray>) { ADD_FAILURE(); }))
            << url.toStdString();
    }
    EXPECT_EQ(fetcher.Running(), 0);
    Spin(50);
    EXPECT_EQ(peer.Connections(), 0);
}

// Ending the fetches (the round's deadline or Cancel) closes their connections and calls nobody
// back; so does the fetcher's end.
TEST(WsdFetch, AbortEndsEverythingWithoutCallingBack)
{
    LocalPeer peer({"HTTP/1.0 200 OK\r\n\r\n", " ", 20});
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "aborted");
        auto fetcher = std::make_unique<MetadataFetcher>(Limit, Timeout);
        int calls = 0;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(fetcher->Post(peer.Url(), "<Get/>", [&](std::optional<QByteArray>) { ++calls; }));
        EXPECT_EQ(fetcher->Running(), 3);
        const int connections = peer.Connections();
        kestrane::test::WaitUntil([&] { return peer.Connections() >= connections + 3; });
        const int connected = peer.Connections() - connections;
        if (destroy) {
            fetcher.reset();
        } else {
            fetcher->AbortAll();
            EXPECT_EQ(fetcher->Running(), 0);
        }
        WaitUntilClosed(peer);
        EXPECT_EQ(peer.Open(), 0) << connected << " of 3 connections were open before the end, "
                                  << peer.Connections() - connections << " after it";
        EXPECT_EQ(calls, 0);
    }
}

// The reply reader alone, on each reply of the table: the same outcome whether the bytes come at
// once or one by one (a peer chooses how its bytes are cut), and what keeps coming is fed until
// far past every bound.
TEST(WsdHttpReply, EachReplyGivesTheSameOutcomeHoweverItsBytesCome)
{
    for (const ReplyCase &c : ReplyCases()) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.script.reply;
        while (!c.script.more.isEmpty() && bytes.size() < 256 * 1024)
            bytes += c.script.more;
        // A peer that writes everything and closes ends its reply by closing.
        const bool closes = c.script.more.isEmpty() && c.script.close;
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(bytewise ? "byte by byte" : "at once");
            HttpReplyReader reader(Limit);
            if (bytewise) {
                for (qsizetype i = 0; i < bytes.size() && reader.Now() == HttpReplyReader::State::More; ++i)
                    reader.Feed(QByteArrayView(bytes).sliced(i, 1));
            } else {
                reader.Feed(bytes);
            }
            if (closes)
                reader.End();
            if (c.body) {
                ASSERT_EQ(reader.Now(), HttpReplyReader::State::Done);
                EXPECT_EQ(reader.TakeBody(), *c.body);
            } else {
                EXPECT_EQ(reader.Now(), HttpReplyReader::State::Failed);
            }
        }
    }
}

// Headers are bounded on their own, whatever the body limit: a reply whose headers (interim
// replies' included) stay within MaxHeadBytes gives its body, one that passes them gives
// nothing, refused at the bytes that pass.
TEST(WsdHttpReply, HeadersPastTheirBoundAreRefused)
{
    const QByteArray status = "HTTP/1.1 200 OK\r\n";
    const QByteArray end = "Content-Length: 4\r\n\r\n";
    const auto padded = [&](qsizetype headBytes) {
        const qsizetype pad = headBytes - status.size() - end.size() - qsizetype(sizeof "X-Pad: \r\n") + 1;
        return status + "X-Pad: " + QByteArray(pad, 'x') + "\r\n" + end;
    };
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const struct {
        const char *what;
        QByteArray head;
        bool taken;
    } cases[] = {
        {"headers of exactly the bound", padded(MaxHeadBytes), true},
        {"headers one byte past the bound", padded(MaxHeadBytes + 1), false},
        {"interim replies counted with the headers", interim + padded(MaxHeadBytes - interim.size()), true},
        {"interim replies pass the bound", interim + padded(MaxHeadBytes - interim.size() + 1), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HttpReplyReader reader(MaxMetadataBytes);
        reader.Feed(c.head + "<a/>");
        EXPECT_EQ(reader.Now(), c.taken ? HttpReplyReader::State::Done : HttpReplyReader::State::Failed);
        if (c.taken) {
            EXPECT_EQ(reader.TakeBody(), "<a/>");
        }
    }
    // Refused at the byte that passes the bound, before the headers end.
    HttpReplyReader reader(MaxMetadataBytes);
    EXPECT_EQ(reader.Feed(QByteArray(status + "X-Pad: " + QByteArray(MaxHeadBytes, 'x')).first(MaxHeadBytes)),
              HttpReplyReader::State::More);
    EXPECT_EQ(reader.Feed("x"), HttpReplyReader::State::Failed);
}

// Against a peer on loopback that streams headers and never pauses: the fetch is refused long
// before its timeout, and its connection is closed (no thread of ours goes on reading).
TEST(WsdFetch, StreamedHeadersAreRefusedAtTheirBound)
{
    for (const Script &script : {Script("HTTP/1.1 200 OK\r\n", "X-Pad: " + QByteArray(1000, 'x') + "\r\n", 0),
                                 Script("HTTP/1.1 200 OK\r\nX-Pad: ", QByteArray(1024, 'x'), 0)}) {
        LocalPeer peer(script);
        MetadataFetcher fetcher(MaxMetadataBytes, Timeout);
        const Outcome outcome = Fetch(fetcher, peer.Url());
        ASSERT_TRUE(outcome.called);
        EXPECT_FALSE(outcome.body);
        EXPECT_LT(outcome.ms, Timeout) << "ended by the timeout, not by the headers' bound";
        WaitUntilClosed(peer);
        EXPECT_EQ(peer.Open(), 0);
    }
}
