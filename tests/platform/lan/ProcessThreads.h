#pragma once
// The threads of this process now (the kernel's count, /proc/self/status), to show that a run
// adds none beyond its worker pool's.
#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace kestrane::test {

inline int ProcessThreads()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression threads(QStringLiteral("^Threads:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    return threads.match(QString::fromLatin1(status.readAll())).captured(1).toInt();
}

} // namespace kestrane::test
