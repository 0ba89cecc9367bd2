#pragma once
// The domain filter of a run, built from the text of the filter field: comma-separated names,
// double quotes around a name that holds commas or blanks.
#include <QString>
#include <QStringList>

namespace kestrane {

// The entries as the splitting finds them, empty ones included, not yet trimmed. The text
// ends at its first NUL character.
QStringList SplitFilterText(const QString &text);

// The filter list: the split entries without the empty ones, then each one trimmed. An empty
// list means no filtering.
QStringList BuildDomainFilter(const QString &text);

// True when the name equals an entry without regard to case under the user's locale.
bool DomainFilterContains(const QStringList &filter, const QString &name);

} // namespace kestrane
