#pragma once
// The program binary run as a child process by tests and benchmarks (Linux): how many threads
// it holds, and waiting until the search that its made-up network starts ([search],
// app/FakeNetwork.h) holds its stuck calls.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <thread>

namespace kestrane::test {

// The threads of process `pid` now (/proc/PID/status), 0 when that cannot be read.
inline int ProcessThreads(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return 0;
}

// Reads the program's output (into `output`) until it says that its made-up search started,
// then waits until it holds at least `stuck` threads more than it did then, for `boundMs` in
// all at most. Returns how many threads more it holds; 0 when the search did not start.
inline int AwaitStuckSearch(QProcess &program, int stuck, int boundMs, QByteArray &output)
{
    const qint64 pid = program.processId();
    int before = 0;
    QElapsedTimer timer;
    timer.start();
    while (before == 0 && timer.elapsed() < boundMs && program.state() == QProcess::Running) {
        program.waitForReadyRead(20);
        output += program.readAll();
        if (output.contains("kestrane: searching the made-up network"))
            before = ProcessThreads(pid);
    }
    if (before == 0)
        return 0;
    while (ProcessThreads(pid) < before + stuck && timer.elapsed() < boundMs && program.state() == QProcess::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ProcessThreads(pid) - before;
}

} // namespace kestrane::test
