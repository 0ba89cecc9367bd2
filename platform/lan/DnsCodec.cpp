/*
 * Decodes and encodes DNS messages in wire format. A Reader walks the datagram as a
 * bounds-checked, big-endian cursor and follows compression pointers only backwards.
 * ParseDnsMessage checks the header counts against the limits before reading anything else. It
 * then reads questions and records in section order and, in the Dns dialect, decodes PTR, CNAME
 * and SRV data. BuildDnsMessage writes the same layout without compression, and MakeDnsQuery pairs
 * one built query with a check that accepts only a plain reply to that exact question.
 */
#include "DnsCodec.h"

#include "LanLimits.h"

namespace kestrane::lan {
namespace {

// Each read checks the remaining length first and fails instead of reading past the end; callers
// drop the whole message on any failure.
class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    qsizetype Pos() const { return m_pos; }
    // False for a negative count too, so a length taken from the data can never move the position
    // backwards.
    bool Has(qsizetype n) const { return n >= 0 && m_pos <= m_data.size() && m_data.size() - m_pos >= n; }

    bool U8(uint8_t &out)
    {
        if (!Has(1))
            return false;
        out = uint8_t(m_data[m_pos++]);
        return true;
    }
    bool U16(uint16_t &out)
    {
        if (!Has(2))
            return false;
        out = uint16_t((uint8_t(m_data[m_pos]) << 8) | uint8_t(m_data[m_pos + 1]));
        m_pos += 2;
        return true;
    }
    bool U32(uint32_t &out)
    {
        uint16_t hi = 0;
        uint16_t lo = 0;
        if (!U16(hi) || !U16(lo))
            return false;
        out = (uint32_t(hi) << 16) | lo;
        return true;
    }
    bool Bytes(qsizetype n, QByteArray &out)
    {
        if (!Has(n))
            return false;
        out = m_data.sliced(m_pos, n).toByteArray();
        m_pos += n;
        return true;
    }

    // A name at the current position; the position moves past it (past the first pointer when
    // it is compressed). Pointers may only lead backwards, to before where they stand.
    bool Name(DnsName &out) { return NameAt(m_pos, &m_pos, out); }

    // A name that starts at `start` and ends at or before `limit` (for record data).
    bool NameWithin(qsizetype start, qsizetype limit, DnsName &out, qsizetype *end) const
    {
        qsizetype after = 0;
        // Reads against the whole message, so a pointer inside record data can reach names earlier
        // in the message; the reader's own position does not move.
        if (!NameAt(start, &after, out) || after > limit)
            return false;
        *end = after;
        return true;
    }

private:
    // `after` is set once: at the closing zero when no pointer was followed, otherwise just past
    // the first pointer. For 01 'a' 01 'b' 00 at `at`, the labels are "a" and "b", wireBytes ends
    // at 5, and `after` is at+5.
    bool NameAt(qsizetype at, qsizetype *after, DnsName &out) const
    {
        out.clear();
        qsizetype wireBytes = 1; // the closing zero
        qsizetype pos = at;
        bool jumped = false;
        // Each jump goes strictly backwards and each label moves forwards, and the step cap bounds
        // both, so no input keeps this loop going.
        for (int steps = 0; steps < 256; ++steps) {
            if (pos < 0 || pos >= m_data.size())
                return false;
            const uint8_t len = uint8_t(m_data[pos]);
            if (len == 0) {
                if (!jumped)
                    *after = pos + 1;
                return true;
            }
            // Top bits 11 mark a pointer. Its 14-bit offset is the low six bits of this byte
            // followed by the next byte, so C0 0C points to offset 12.
            if ((len & 0xc0) == 0xc0) {
                if (pos + 1 >= m_data.size())
                    return false;
                const qsizetype target = ((len & 0x3f) << 8) | uint8_t(m_data[pos + 1]);
                if (target >= pos)
                    return false; // forwards or onto itself: could loop
                if (!jumped)
                    *after = pos + 2;
                jumped = true;
                pos = target;
                continue;
            }
            if ((len & 0xc0) != 0 || len > MaxLabelBytes)
                return false; // extended label types are not used here
            if (pos + 1 + len > m_data.size())
                return false;
            // Counted across jumps as well, so a name assembled from pointers is held to the same
            // length as one written out.
            wireBytes += 1 + len;
            if (wireBytes > MaxNameWireBytes)
                return false;
            out.append(m_data.sliced(pos + 1, len).toByteArray());
            pos += 1 + len;
        }
        return false;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

void PutU16(QByteArray &out, uint16_t v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xff));
}

void PutU32(QByteArray &out, uint32_t v)
{
    PutU16(out, uint16_t(v >> 16));
    PutU16(out, uint16_t(v & 0xffff));
}

bool PutName(QByteArray &out, const DnsName &name)
{
    // All labels are checked before anything is appended, so a refused name leaves `out`
    // unchanged. An empty label is refused because its zero length byte would end the name early.
    // An empty name writes only the root's zero.
    qsizetype wireBytes = 1;
    for (const QByteArray &label : name) {
        if (label.isEmpty() || label.size() > MaxLabelBytes)
            return false;
        wireBytes += 1 + label.size();
    }
    if (wireBytes > MaxNameWireBytes)
        return false;
    for (const QByteArray &label : name) {
        out.append(char(label.size()));
        out.append(label);
    }
    out.append('\0');
    return true;
}

bool ReadRecordData(const Reader &reader, qsizetype start, DnsRecord &record)
{
    // `record.rdata` was read from `start` on, so `limit` is where the record's data ends within
    // the message.
    const qsizetype limit = start + record.rdata.size();
    qsizetype end = 0;
    switch (record.type) {
    case rr::PTR:
    case rr::CNAME:
        // The name must fill the data exactly; leftover bytes make the message invalid.
        return reader.NameWithin(start, limit, record.target, &end) && end == limit;
    case rr::SRV: {
        // Six bytes of priority, weight and port, plus at least the single zero byte of a name.
        if (record.rdata.size() < 7)
            return false;
        const auto u16 = [&](int i) {
            return uint16_t((uint8_t(record.rdata[i]) << 8) | uint8_t(record.rdata[i + 1]));
        };
        record.srvPriority = u16(0);
        record.srvWeight = u16(2);
        record.srvPort = u16(4);
        return reader.NameWithin(start + 6, limit, record.target, &end) && end == limit;
    }
    default:
        return true;
    }
}

} // namespace

std::optional<DnsMessage> ParseDnsMessage(QByteArrayView data, Dialect dialect)
{
    if (data.size() > MaxDatagramBytes)
        return std::nullopt;
    Reader reader(data);
    DnsMessage message;
    uint16_t counts[4] = {};
    if (!reader.U16(message.id) || !reader.U16(message.flags))
        return std::nullopt;
    for (uint16_t &count : counts) {
        if (!reader.U16(count))
            return std::nullopt;
    }
    // The counts are checked before any question or record is read, so a header that claims huge
    // counts fails at once. The sum is taken in int, so three 16-bit counts cannot wrap.
    if (counts[0] > MaxQuestions || int(counts[1]) + counts[2] + counts[3] > MaxRecords)
        return std::nullopt;

    for (int i = 0; i < counts[0]; ++i) {
        DnsQuestion question;
        if (!reader.Name(question.name) || !reader.U16(question.type) || !reader.U16(question.cls))
            return std::nullopt;
        message.questions.push_back(std::move(question));
    }
    const DnsRecord::Section sections[3] = {DnsRecord::Section::Answer, DnsRecord::Section::Authority,
                                            DnsRecord::Section::Additional};
    // counts[1], counts[2] and counts[3] are the answer, authority and additional counts, in
    // header order after the question count.
    for (int s = 0; s < 3; ++s) {
        for (int i = 0; i < counts[s + 1]; ++i) {
            DnsRecord record;
            record.section = sections[s];
            uint16_t length = 0;
            if (!reader.Name(record.name) || !reader.U16(record.type) || !reader.U16(record.cls)
                || !reader.U32(record.ttl) || !reader.U16(length))
                return std::nullopt;
            const qsizetype start = reader.Pos();
            if (!reader.Bytes(length, record.rdata))
                return std::nullopt;
            // Other dialects keep only each record's raw `rdata`.
            if (dialect == Dialect::Dns && !ReadRecordData(reader, start, record))
                return std::nullopt;
            message.records.push_back(std::move(record));
        }
    }
    return message;
}

bool IsPlainResponse(const DnsMessage &message, uint16_t id)
{
    return message.id == id && message.IsResponse() && message.Opcode() == 0 && message.Rcode() == 0
        && !message.IsTruncated();
}

Query MakeDnsQuery(uint16_t id, const DnsName &name, uint16_t type, std::function<bool(const DnsRecord &)> take)
{
    Query query;
    // Returns true only when `take` accepts the first answer record for the asked name, type and
    // class; a reply that is not a plain response to exactly this one question is refused. Classes
    // are compared with the top bit masked, the bit multicast DNS uses as a flag.
    query.answered = [id, name, type, take = std::move(take)](QByteArrayView reply) {
        const auto message = ParseDnsMessage(reply);
        if (!message || !IsPlainResponse(*message, id) || message->questions.size() != 1
            || !SameName(message->questions[0].name, name) || message->questions[0].type != type
            || (message->questions[0].cls & 0x7fff) != rr::ClassIN)
            return false;
        for (const DnsRecord &record : message->records) {
            if (record.section == DnsRecord::Section::Answer && record.type == type
                && (record.cls & 0x7fff) == rr::ClassIN && SameName(record.name, name))
                return take(record); // another responder may still answer well: a bad answer ends nothing
        }
        return false;
    };
    const QByteArray packet = BuildDnsQuery(id, 0, name, type, rr::ClassIN);
    // A name that cannot be encoded gives an empty packet, and `packets` then stays empty.
    if (!packet.isEmpty())
        query.packets = {packet};
    return query;
}

QByteArray BuildDnsQuery(uint16_t id, uint16_t flags, const DnsName &name, uint16_t type, uint16_t cls)
{
    DnsMessage message;
    message.id = id;
    message.flags = flags;
    message.questions.push_back({name, type, cls});
    return BuildDnsMessage(message);
}

QByteArray BuildDnsMessage(const DnsMessage &message)
{
    QByteArray out;
    PutU16(out, message.id);
    PutU16(out, message.flags);
    uint16_t counts[3] = {};
    for (const DnsRecord &record : message.records)
        ++counts[int(record.section)];
    PutU16(out, uint16_t(message.questions.size()));
    for (uint16_t count : counts)
        PutU16(out, count);
    for (const DnsQuestion &question : message.questions) {
        if (!PutName(out, question.name))
            return {};
        PutU16(out, question.type);
        PutU16(out, question.cls);
    }
    // Records are written grouped by section, whatever their order in `message.records`, so the
    // layout matches the header counts.
    for (const DnsRecord::Section section :
         {DnsRecord::Section::Answer, DnsRecord::Section::Authority, DnsRecord::Section::Additional}) {
        for (const DnsRecord &record : message.records) {
            if (record.section != section)
                continue;
            if (!PutName(out, record.name))
                return {};
            PutU16(out, record.type);
            PutU16(out, record.cls);
            PutU32(out, record.ttl);
            // The data length is a 16-bit field; longer data makes the whole result empty.
            if (record.rdata.size() > 0xffff)
                return {};
            PutU16(out, uint16_t(record.rdata.size()));
            out.append(record.rdata);
        }
    }
    return out;
}

bool SameCaseless(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // Only ASCII letters are folded; every other byte must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool SameName(const DnsName &a, const DnsName &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!SameCaseless(a[i], b[i]))
            return false;
    }
    return true;
}

// TXT data is a run of strings, each led by its length byte. For the key "path", the entry
// "path=/x" gives "/x" and "PATH=" gives an empty value. A length byte that runs past the data
// gives nothing.
std::optional<QByteArray> TxtString(QByteArrayView rdata, QByteArrayView key)
{
    qsizetype pos = 0;
    while (pos < rdata.size()) {
        const qsizetype length = uint8_t(rdata[pos]);
        if (pos + 1 + length > rdata.size())
            return std::nullopt;
        const QByteArrayView entry = rdata.sliced(pos + 1, length);
        pos += 1 + length;
        const qsizetype equals = entry.indexOf('=');
        // The first string with the key counts; later ones are ignored (RFC 6763, 6.4).
        if (equals == key.size() && SameCaseless(entry.first(equals), key))
            return entry.sliced(equals + 1).toByteArray();
        if (equals < 0 && SameCaseless(entry, key))
            return std::nullopt; // the key without a value
    }
    return std::nullopt;
}

DnsName ReverseName(uint32_t ipv4)
{
    DnsName name;
    for (int shift = 0; shift < 32; shift += 8)
        name.append(QByteArray::number((ipv4 >> shift) & 0xff));
    name.append(QByteArrayLiteral("in-addr"));
    name.append(QByteArrayLiteral("arpa"));
    return name;
}

} // namespace kestrane::lan
