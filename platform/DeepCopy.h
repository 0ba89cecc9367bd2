#pragma once
#include <QStringList>

namespace kestrane {

// A copy that shares no list storage with the original, which other threads go on growing.
inline QStringList DeepCopy(const QStringList &list)
{
    QStringList copy;
    copy.reserve(list.size());
    for (const QString &s : list)
        copy.append(s);
    return copy;
}

} // namespace kestrane
