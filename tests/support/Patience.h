#pragma once
// How long a test waits for an outcome. A test asserts what happens, never how fast: it waits
// for the outcome up to a bound far above any sane run, and only a run that never gets there
// fails. Bounds are given for the plain build and stretched here for slower builds (the
// sanitizers run the same code several times slower), so a loaded machine only makes the
// tests take longer.
//
// KESTRANE_TEST_SLOWDOWN=N (a whole number from 1 to 100) sets the stretch for one run;
// otherwise it is 5 in a sanitizer build and 1 else.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

namespace kestrane::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int BuildSlowdown = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int BuildSlowdown = 5;
#else
inline constexpr int BuildSlowdown = 1;
#endif
#else
inline constexpr int BuildSlowdown = 1;
#endif

// The factor every bound is stretched by in this run.
inline int Slowdown()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("KESTRANE_TEST_SLOWDOWN", &ok);
    return ok && fromEnvironment >= 1 && fromEnvironment <= 100 ? fromEnvironment : BuildSlowdown;
}

// `ms` of the plain build, stretched for this run.
inline int Bound(int ms)
{
    return ms * Slowdown();
}

// Time a test allows on top of a duration it expects (a deadline, a quiet period) before it
// calls the thing late: a plain build on a busy machine, far above any sane run, stretched.
inline int Slack()
{
    return Bound(5000);
}

// Runs this thread's event loop until `done()` holds or `boundMs` (plain build, stretched)
// passed; true when `done()` held. For outcomes that come from the event loop (deferred
// deletes included), another thread or another process.
template<typename Done>
bool WaitUntil(Done done, int boundMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 bound = Bound(boundMs);
    while (!done()) {
        if (clock.elapsed() >= bound)
            return done();
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace kestrane::test
