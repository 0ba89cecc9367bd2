#include "LanChecks.h"

#include "LanLimits.h"

#include <QStringDecoder>

namespace kestrane::lan {
namespace {

bool IsForbiddenNetBiosChar(char c)
{
    const auto u = uint8_t(c);
    if (u < 0x20 || u >= 0x7f)
        return true;
    switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

std::optional<QString> NetBiosText(QByteArrayView raw, bool workgroup)
{
    qsizetype end = raw.size();
    while (end > 0 && raw[end - 1] == ' ')
        --end;
    const QByteArrayView name = raw.first(end);
    if (name.isEmpty() || name.size() > 15 || name.front() == ' ')
        return std::nullopt;
    char previous = 0;
    for (char c : name) {
        if (IsForbiddenNetBiosChar(c))
            return std::nullopt;
        if (c == ' ' && (!workgroup || previous == ' '))
            return std::nullopt;
        if (c == '.' && !workgroup)
            return std::nullopt;
        previous = c;
    }
    return QString::fromLatin1(name);
}

bool IsLabelChar(QChar c)
{
    if (c.unicode() < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
               || c == u'_';
    return c.isLetterOrNumber() && !c.isSurrogate();
}

std::optional<QString> LabelText(const QByteArray &label)
{
    if (label.isEmpty() || label.size() > MaxLabelBytes)
        return std::nullopt;
    // Every byte counts: a leading byte order mark is kept as a character (and then refused),
    // not dropped as fromUtf8 would, which could leave an empty label.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(label);
    if (decoder.hasError() || text.isEmpty() || text.front() == u'-' || text.back() == u'-')
        return std::nullopt;
    for (QChar c : text) {
        if (!IsLabelChar(c))
            return std::nullopt;
    }
    return text;
}

const QString LocalSuffix = QStringLiteral(".local");

} // namespace

std::optional<QString> NetBiosComputerName(QByteArrayView raw)
{
    return NetBiosText(raw, false);
}

std::optional<QString> NetBiosWorkgroupName(QByteArrayView raw)
{
    return NetBiosText(raw, true);
}

std::optional<QByteArray> NetBiosQueryName(const QString &name)
{
    if (name.isEmpty() || name.size() > 15)
        return std::nullopt;
    QByteArray bytes;
    for (QChar c : name) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    if (!NetBiosComputerName(bytes) || bytes.contains(' '))
        return std::nullopt;
    return bytes.toUpper();
}

std::optional<QString> DnsNameText(const DnsName &name)
{
    if (name.isEmpty())
        return std::nullopt;
    QString text;
    for (const QByteArray &label : name) {
        const auto part = LabelText(label);
        if (!part)
            return std::nullopt;
        if (!text.isEmpty())
            text += u'.';
        text += *part;
    }
    if (text.size() > 253)
        return std::nullopt;
    return text;
}

std::optional<DnsName> LlmnrQueryName(const QString &name)
{
    if (name.contains(u'.'))
        return std::nullopt;
    const auto dns = DnsNameFromText(name);
    if (!dns || !DnsNameText(*dns))
        return std::nullopt;
    return dns;
}

bool IsMdnsName(const QString &name)
{
    return name.size() > LocalSuffix.size() && name.endsWith(LocalSuffix, Qt::CaseInsensitive);
}

std::optional<DnsName> MdnsQueryName(const QString &name)
{
    QString full = name;
    if (!IsMdnsName(name)) {
        if (name.contains(u'.'))
            return std::nullopt;
        full += LocalSuffix;
    }
    const auto dns = DnsNameFromText(full);
    if (!dns || !DnsNameText(*dns))
        return std::nullopt;
    return dns;
}

bool IsPlausibleHostAddress(uint32_t address)
{
    const uint32_t first = address >> 24;
    return address != 0 && address != 0xffffffffu && first != 127 && (first & 0xf0) != 0xe0;
}

} // namespace kestrane::lan
