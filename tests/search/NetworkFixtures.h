#pragma once
// Small helpers shared by the search tests.
#include "search/NetTree.h"
#include "tests/support/Printers.h"

#include <QString>
#include <QStringList>

namespace kestrane::testing {

// One line per entry: "<level>|<name>|<comment>", plus "|<ip>|found" for found entries.
inline QStringList Lines(const TNetTreeArr &inventory)
{
    QStringList out;
    for (const TNetTree &e : inventory) {
        QString line = QStringLiteral("%1|%2|%3").arg(e.Level).arg(e.Name, e.Comment);
        if (e.Found || !e.IP.isEmpty())
            line += QStringLiteral("|%1|%2").arg(e.IP, e.Found ? QStringLiteral("found") : QStringLiteral("-"));
        out.append(line);
    }
    return out;
}

// Entries in walk order from "<level>|<name>|<comment>" lines.
inline TNetTreeArr Inventory(const QStringList &lines)
{
    TNetTreeArr inventory;
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        TNetTree e;
        e.Level = f.value(0).toInt();
        e.Name = f.value(1);
        e.Comment = f.value(2);
        inventory.push_back(e);
    }
    return inventory;
}

} // namespace kestrane::testing
