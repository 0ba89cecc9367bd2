/*
 * Turns bytes from LAN replies into text only when every rule passes, and otherwise gives nullopt.
 * NetBIOS names go through one scanner, told whether it reads a workgroup. DNS names are checked
 * label by label through a strict UTF-8 decoder. People text uses the same decoder plus the
 * peer-text filter.
 */
#include "LanChecks.h"

#include "LanLimits.h"

#include "platform/PeerText.h"

#include <QStringDecoder>

namespace kestrane::lan {
namespace {

bool IsForbiddenNetbiosChar(char c)
{
    const auto u = uint8_t(c);
    // This refuses control bytes, DEL and every byte beyond ASCII.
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

std::optional<QString> NetbiosText(QByteArrayView raw, bool workgroup)
{
    qsizetype end = raw.size();
    // Trailing blanks are padding: "PC1" followed by twelve blanks gives "PC1", and all blanks
    // gives empty, which is refused.
    while (end > 0 && raw[end - 1] == ' ')
        --end;
    const QByteArrayView name = raw.first(end);
    if (name.isEmpty() || name.size() > 15 || name.front() == ' ')
        return std::nullopt;
    char previous = 0;
    for (char c : name) {
        if (IsForbiddenNetbiosChar(c))
            return std::nullopt;
        // With trailing blanks gone, any blank here is inner. "MY GROUP" passes as a workgroup,
        // "MY  GROUP" fails at its second blank, and a computer name fails at any blank.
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
    // Beyond ASCII, only letters and digits of any script pass.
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
    // An invalid UTF-8 sequence sets hasError. A hyphen at either end fails the label.
    if (decoder.hasError() || text.isEmpty() || text.front() == u'-' || text.back() == u'-')
        return std::nullopt;
    for (QChar c : text) {
        if (!IsLabelChar(c))
            return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<QString> NetbiosComputerName(QByteArrayView raw)
{
    return NetbiosText(raw, false);
}

std::optional<QString> NetbiosWorkgroupName(QByteArrayView raw)
{
    return NetbiosText(raw, true);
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
    // Four labels of 63 characters plus three dots make 255, which is refused.
    if (text.size() > 253)
        return std::nullopt;
    return text;
}

bool IsServiceType(const DnsName &name)
{
    // The name needs exactly three labels, compared without regard to case.
    if (name.size() != 3 || !SameCaseless(name[2], "local")
        || !(SameCaseless(name[1], "_tcp") || SameCaseless(name[1], "_udp")))
        return false;
    const QByteArray &service = name[0];
    // A lone "_" is refused, since a name character must follow it.
    if (service.size() < 2 || service[0] != '_')
        return false;
    for (qsizetype i = 1; i < service.size(); ++i) {
        const char c = service[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    }
    return true;
}

std::optional<QString> PeopleText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // This runs before trimming, so a control character even at either end fails the whole text.
    for (const char32_t c : text.toUcs4()) {
        if (peer::IsControlOrInvisible(c))
            return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> ServiceInstanceText(QByteArrayView label)
{
    if (label.isEmpty() || label.size() > MaxLabelBytes)
        return std::nullopt;
    return PeopleText(label);
}

bool IsPlausibleHostAddress(uint32_t address)
{
    const uint32_t first = address >> 24;
    return address != 0 && address != 0xffffffffu && first != 127 && (first & 0xf0) != 0xe0;
}

} // namespace kestrane::lan
