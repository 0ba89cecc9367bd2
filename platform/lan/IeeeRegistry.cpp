#include "IeeeRegistry.h"

#include "platform/PeerText.h"

#include <QDir>
#include <QFile>
#include <map>
#include <mutex>

namespace kestrane::lan {
namespace {

constexpr int RegistryFields = 3; // Registry, Assignment, Organization Name

// The maker as shown: on one line, trimmed, without format characters (a few entries carry a
// zero-width space or a direction mark); nullopt for an empty, overlong or otherwise unprintable one.
std::optional<QString> MakerText(const QByteArray &field)
{
    QString text;
    // Line breaks and tabs (a few names hold them) become single blanks.
    for (const char32_t c : QString::fromUtf8(field).simplified().toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format)
            continue;
        if (c == 0xfffd || peer::IsControlOrInvisible(c))
            return std::nullopt;
        text += QString::fromUcs4(&c, 1);
    }
    text = text.trimmed();
    if (text.isEmpty() || text.size() > MaxMakerChars)
        return std::nullopt;
    return text;
}

// The prefix of 6, 7 or 9 hex digits, with its length in bits.
std::optional<std::pair<int, uint64_t>> Assignment(const QByteArray &field)
{
    const int bits = field.size() == 6 ? 24 : field.size() == 7 ? 28 : field.size() == 9 ? 36 : 0;
    if (bits == 0)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : field) {
        const int digit = QChar::fromLatin1(c).isDigit() ? c - '0'
            : (c >= 'A' && c <= 'F')                     ? c - 'A' + 10
            : (c >= 'a' && c <= 'f')                     ? c - 'a' + 10
                                                         : -1;
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | uint64_t(digit);
    }
    return std::make_pair(bits, value);
}

} // namespace

void ForEachCsvRecord(QByteArrayView text, int maxFields,
                      const std::function<void(const std::vector<QByteArray> &fields)> &record)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    std::vector<QByteArray> fields;
    // The end of the unquoted run from `from`: the next comma or line end.
    const auto runEnd = [&](qsizetype from) {
        while (from < n && text[from] != ',' && text[from] != '\n' && text[from] != '\r')
            ++from;
        return from;
    };
    while (i < n) {
        fields.clear();
        bool usable = true;
        for (;;) {
            QByteArray field;
            const auto append = [&](QByteArrayView part) {
                if (field.size() + part.size() <= MaxCsvFieldBytes)
                    field += part;
                else
                    usable = false;
            };
            if (text[i] == '"') {
                ++i;
                for (;;) {
                    const qsizetype quote = text.indexOf('"', i);
                    if (quote < 0)
                        return; // a quote left open runs to the end: nothing after it is a record
                    append(text.sliced(i, quote - i));
                    i = quote + 1;
                    if (i < n && text[i] == '"') { // a doubled quote stands for one
                        append("\"");
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            // Unquoted, or what follows a closing quote up to the next comma or line end.
            const qsizetype end = runEnd(i);
            append(text.sliced(i, end - i));
            i = end;
            if (int(fields.size()) < maxFields)
                fields.push_back(std::move(field));
            if (i < n && text[i] == ',') {
                ++i;
                if (i < n)
                    continue;
                if (int(fields.size()) < maxFields)
                    fields.emplace_back(); // a comma at the very end leaves an empty last field
                break;
            }
            if (i < n && text[i] == '\r')
                ++i;
            if (i < n && text[i] == '\n')
                ++i;
            break;
        }
        if (usable)
            record(fields);
    }
}

int IeeeRegistry::AddCsv(QByteArrayView text)
{
    int taken = 0;
    ForEachCsvRecord(text, RegistryFields, [&](const std::vector<QByteArray> &fields) {
        if (fields.size() < size_t(RegistryFields))
            return;
        const auto assignment = Assignment(fields[1]);
        const auto maker = MakerText(fields[2]);
        if (!assignment || !maker)
            return;
        if (m_makers.emplace(Key(assignment->first, assignment->second), *maker).second)
            ++taken;
    });
    return taken;
}

QString IeeeRegistry::MakerOf(const QByteArray &address) const
{
    if (address.size() != 6 || m_makers.empty())
        return QString();
    uint64_t value = 0;
    for (const char byte : address)
        value = (value << 8) | uint8_t(byte);
    for (const int bits : {36, 28, 24}) {
        const auto found = m_makers.find(Key(bits, value >> (48 - bits)));
        if (found != m_makers.end())
            return found->second;
    }
    return QString();
}

std::shared_ptr<const IeeeRegistry> IeeeRegistry::Shared(const QString &directory)
{
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const IeeeRegistry>> loaded;
    const std::lock_guard lock(mutex);
    auto &slot = loaded[directory];
    if (!slot) {
        auto registry = std::make_shared<IeeeRegistry>();
        const QDir dir(directory);
        for (const char *name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::ReadOnly))
                registry->AddCsv(file.read(MaxRegistryFileBytes));
        }
        slot = std::move(registry);
    }
    return slot;
}

} // namespace kestrane::lan
