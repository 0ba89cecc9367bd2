/*
 * Writes and reads the byte stream that carries one browse listing from the helper to the program,
 * builds browse URLs, turns errno values into outcomes and cuts library texts at their NUL.
 * StreamWriter puts the magic first in its constructor, then Entry appends records and a single
 * End closes the stream. ParseStream walks a whole stream with Reader; any fault, from a short
 * stream to a bad tag or a limit, yields an empty RawListing with complete false.
 */
#include "SmbListing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrane::smb {

namespace {

constexpr char Magic[] = "KSB1";
// Only these four bytes are written and compared; the literal's terminating NUL is not part of the
// stream.
constexpr int MagicLen = 4;

class Reader {
public:
    explicit Reader(const QByteArray &b) : m_bytes(b) {}
    bool U32(uint32_t &v)
    {
        // Subtracting m_pos from the size rather than adding 4 to m_pos keeps the check from
        // overflowing.
        if (m_bytes.size() - m_pos < 4)
            return false;
        const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.constData() + m_pos);
        // Little-endian: the bytes 01 00 00 00 give 1.
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool Byte(char &c)
    {
        if (m_pos >= m_bytes.size())
            return false;
        c = m_bytes[m_pos++];
        return true;
    }
    bool Field(QByteArray &out)
    {
        uint32_t len = 0;
        // The length is checked against both MaxFieldBytes and the bytes still unread before mid
        // is called.
        if (!U32(len) || len > uint32_t(MaxFieldBytes) || qsizetype(len) > m_bytes.size() - m_pos)
            return false;
        out = m_bytes.mid(m_pos, qsizetype(len));
        m_pos += qsizetype(len);
        return true;
    }
    bool Magic()
    {
        if (m_bytes.size() < MagicLen || std::memcmp(m_bytes.constData(), kestrane::smb::Magic, MagicLen) != 0)
            return false;
        m_pos = MagicLen;
        return true;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    // A reference only: the QByteArray must outlive the Reader, as ParseStream's argument does.
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

StreamWriter::StreamWriter()
{
    m_bytes.append(Magic, MagicLen);
}

void StreamWriter::U32(uint32_t v)
{
    const char b[4] = {char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24 & 0xff)};
    m_bytes.append(b, 4);
}

void StreamWriter::Entry(uint32_t type, const char *name, size_t nameLen, const char *comment, size_t commentLen)
{
    // The writer clamps to the reader's limit, so a 5000-byte name goes out as its first 4096
    // bytes.
    nameLen = std::min(nameLen, size_t(MaxFieldBytes));
    commentLen = std::min(commentLen, size_t(MaxFieldBytes));
    m_bytes.push_back('R');
    U32(type);
    U32(uint32_t(nameLen));
    m_bytes.append(name, nameLen);
    U32(uint32_t(commentLen));
    m_bytes.append(comment, commentLen);
}

void StreamWriter::End(int error)
{
    m_bytes.push_back('E');
    // End must come last: the parser rejects any byte after the error.
    U32(uint32_t(error));
}

RawListing ParseStream(const QByteArray &bytes)
{
    RawListing out;
    if (bytes.size() > MaxStreamBytes)
        return out;
    Reader r(bytes);
    if (!r.Magic())
        return out;
    for (;;) {
        char tag = 0;
        // A stream cut short before 'E' discards even the entries already read.
        if (!r.Byte(tag))
            return RawListing{};
        if (tag == 'E') {
            uint32_t error = 0;
            // A negative errno cast to uint32_t, such as -1 giving 0xffffffff, fails this range
            // check.
            if (!r.U32(error) || !r.AtEnd() || error > 0xffff)
                return RawListing{};
            out.complete = true;
            out.error = int(error);
            return out;
        }
        // The 65537th 'R' record makes the whole stream fail.
        if (tag != 'R' || out.entries.size() >= size_t(MaxEntries))
            return RawListing{};
        RawEntry e;
        if (!r.U32(e.type) || !r.Field(e.name) || !r.Field(e.comment))
            return RawListing{};
        out.entries.push_back(std::move(e));
    }
}

QByteArray WorkgroupListUrl()
{
    return QByteArrayLiteral("smb://");
}

QByteArray ServerListUrl(const QString &workgroup)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray url = QByteArrayLiteral("smb://");
    for (const char ch : workgroup.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        if (plain) {
            url.append(ch);
        } else {
            url.append('%');
            url.append(hex[c >> 4]);
            url.append(hex[c & 0xf]);
        }
    }
    return url;
}

Outcome MapBrowseError(int error, Level level)
{
    if (error == 0)
        return Outcome::Listed;
    // ENOENT on smb:// means that no master browser answered: this network has no browse list,
    // which is an empty neighbourhood rather than a provider that cannot be reached. For a
    // workgroup every failure (no master found, refused, timed out, denied) means that its
    // computers cannot be listed.
    if (level == Level::Workgroups && error == ENOENT)
        return Outcome::Empty;
    return Outcome::Unreachable;
}

QByteArray TextToNul(const char *comment, size_t limit)
{
    if (comment == nullptr)
        return {};
    // strnlen stops at the limit, so a text without a NUL gives at most limit bytes.
    const size_t n = strnlen(comment, limit);
    return QByteArray(comment, qsizetype(n));
}

} // namespace kestrane::smb
