/*
 * Builds a FakeNetwork from its text description. ParseFakeNetwork sorts the lines into sections
 * by their header lines. The browser and resolver lines go to the in-memory browser and the
 * scripted resolver, and the paste and search lines are kept as lists. LoadFakeNetwork reads a
 * file as UTF-8 and parses it, throwing when the file cannot be opened.
 */
#include "FakeNetwork.h"

#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"

#include <QFile>
#include <stdexcept>

namespace kestrane {

FakeNetwork ParseFakeNetwork(const QString &text)
{
    QStringList browser;
    QStringList resolver;
    FakeNetwork network;
    // Lines before any section header count as browser lines.
    QStringList *section = &browser;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Blank and '#' lines are dropped, and the rest trimmed, only in the paste and search
        // sections. Browser and resolver lines pass untrimmed to their own parsers.
        const QString trimmed = line.trimmed();
        if (trimmed == QLatin1String("[browser]"))
            section = &browser;
        else if (trimmed == QLatin1String("[resolver]"))
            section = &resolver;
        else if (trimmed == QLatin1String("[paste]"))
            section = &network.pasteLines;
        else if (trimmed == QLatin1String("[search]"))
            section = &network.searchLines;
        else if (section != &browser && section != &resolver
                 && (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))))
            continue;
        else
            section->append(section == &browser || section == &resolver ? line : trimmed);
    }
    network.browser = std::make_shared<MemoryBrowser>(browser.join(QLatin1Char('\n')));
    auto scripted = ScriptedResolver::FromText(resolver.join(QLatin1Char('\n')));
    for (const QString &line : resolver) {
        const QString trimmed = line.trimmed();
        // Every resolver line also went to FromText; this pass picks out each "hang NAME" line, so
        // that "hang fs1" calls Hang("fs1").
        if (trimmed.startsWith(QLatin1String("hang ")))
            scripted->Hang(trimmed.mid(5).trimmed());
    }
    network.resolver = scripted;
    return network;
}

FakeNetwork LoadFakeNetwork(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read the fake network file " + path.toStdString());
    return ParseFakeNetwork(QString::fromUtf8(file.readAll()));
}

} // namespace kestrane
