// Bytes from a peer as the reply to a metadata fetch, through the fetch's HTTP reply reader, fed
// whole and cut into pieces at points the input chooses. No crash, the same outcome however the
// bytes are cut, and what it gives stays within its bounds: a body only for a 200 reply, never
// more than the limit, and a reply refused once its head or its framing passes MaxHeadBytes.
#include "fuzz/FuzzInput.h"

#include "platform/wsd/WsdFetch.h"

#include <vector>

using namespace kestrane::wsd;
using namespace kestrane::fuzz;

namespace {

constexpr qsizetype Limit = 4096;

struct Result {
    HttpReplyReader::State state;
    QByteArray body;
};

Result Read(QByteArrayView bytes, const std::vector<qsizetype> &cuts, bool closed)
{
    HttpReplyReader reader(Limit);
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        if (cut <= at || cut >= bytes.size())
            continue;
        reader.Feed(bytes.sliced(at, cut - at));
        at = cut;
        if (reader.Now() != HttpReplyReader::State::More)
            break;
    }
    if (reader.Now() == HttpReplyReader::State::More && at < bytes.size())
        reader.Feed(bytes.sliced(at));
    if (closed)
        reader.End();
    QByteArray body = reader.TakeBody();
    // What a reply still being read has gathered is no body yet; a refused one keeps nothing.
    Require(reader.Now() != HttpReplyReader::State::Failed || body.isEmpty(), "a refused reply keeps no body");
    if (reader.Now() == HttpReplyReader::State::More)
        body.clear();
    return {reader.Now(), body};
}

void Check(QByteArrayView bytes, const std::vector<qsizetype> &cuts)
{
    for (const bool closed : {false, true}) {
        const Result whole = Read(bytes, {}, closed);
        const Result pieces = Read(bytes, cuts, closed);
        Require(whole.state == pieces.state && whole.body == pieces.body, "the outcome does not depend on the cuts");
        if (whole.state == HttpReplyReader::State::Done) {
            Require(bytes.startsWith("HTTP/1."), "a body comes only with a status line");
            Require(whole.body.size() <= Limit, "a body stays within the limit");
            Require(bytes.size() >= whole.body.size(), "a body is made of bytes that came");
        }
        Require(closed ? whole.state != HttpReplyReader::State::More : true, "a closed connection ends the reply");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool bigInputs = [] {
        // Endless headers, an endless header line, endless tiny chunks: refused within bounds.
        for (const QByteArray &flood :
             {"HTTP/1.1 200 OK\r\n" + MegabyteOf("X-Pad: x\r\n"), "HTTP/1.1 200 OK\r\nX: " + MegabyteOf("x"),
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + MegabyteOf("1\r\nx\r\n"),
              MegabyteOf("HTTP/1.1 100 Continue\r\n\r\n")}) {
            HttpReplyReader reader(Limit);
            Require(reader.Feed(flood) == HttpReplyReader::State::Failed, "a flood is refused");
        }
        return true;
    }();
    (void)bigInputs;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first bytes choose where the rest is cut.
    std::vector<qsizetype> cuts;
    qsizetype at = 0;
    for (size_t i = 0; i < std::min<size_t>(size, 8); ++i) {
        at += 1 + data[i];
        cuts.push_back(at);
    }
    Check(bytes, cuts);
    return 0;
}
