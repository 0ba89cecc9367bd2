// kestrane-search: the window's search from a terminal or a script.
//
// Parses the command line and checks every item before anything starts (--help and --version
// need no more than that), then builds the real network's services as the window does
// (MakeRealNetwork), runs one search and writes its result to standard output. A progress line
// goes to standard error while it runs, when that is a terminal.
#include "CommandLine.h"
#include "SearchCommand.h"

#include "app/RealNetwork.h"
#include "platform/desktop/SignalPipe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

void Write(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void Complain(const QString &message)
{
    Write(stderr, QStringLiteral("kestrane-search: %1\n").arg(message).toUtf8());
}

QString ReadStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

// The progress line on a terminal: rewritten in place, at most ten times a second.
class ProgressLine {
public:
    void Show(const QString &text)
    {
        if (m_shown && m_timer.elapsed() < 100)
            return;
        m_timer.start();
        m_shown = true;
        // Cut to what fits a usual terminal line, so that it never wraps.
        Write(stderr, (QLatin1String("\r\033[K") + text.left(78)).toUtf8());
        std::fflush(stderr);
    }
    void Clear()
    {
        if (!m_shown)
            return;
        Write(stderr, QByteArrayLiteral("\r\033[K"));
        std::fflush(stderr);
    }

private:
    QElapsedTimer m_timer;
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    using namespace kestrane;
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    const CommandOptions &options = parsed.options;
    if (options.help) {
        Write(stdout, HelpText().toUtf8());
        return 0;
    }
    if (options.version) {
        Write(stdout, QByteArrayLiteral("kestrane-search " KESTRANE_VERSION "\n"));
        return 0;
    }
    if (!parsed.usageError.isEmpty()) {
        Complain(parsed.usageError);
        Write(stderr, QByteArrayLiteral("Try 'kestrane-search --help' for more information.\n"));
        return 2;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrane-search"));
    SearchList list;
    const QStringList errors = BuildItems(options.items, ReadStandardInput, list);
    if (!errors.isEmpty()) {
        for (const QString &error : errors)
            Complain(error);
        return 2;
    }

    const OutputFormat format = ChosenFormat(options, ::isatty(STDOUT_FILENO));
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO);

    SearchCommand command(list, MakeRealNetwork());
    // Ctrl+C or SIGTERM stops the run as Cancel does; the same signal again ends the process.
    const SignalPipe stop({SIGINT, SIGTERM}, [&command](int) { command.Cancel(); });
    ProgressLine progress;
    CommandResult result;
    if (showProgress)
        result = command.Run(options, [&progress](const QString &text) { progress.Show(text); });
    else
        result = command.Run(options);
    progress.Clear();
    if (!options.quiet)
        Write(stdout, FormatResult(result, format, options.explain));
    // Nothing is left to save: the process ends here, without waiting for a name lookup or
    // browse call still stuck on a worker thread, and without taking the hundreds of idle
    // worker threads and the LAN resolver's sockets down one by one.
    std::fflush(nullptr);
    std::_Exit(ExitStatus(result));
}
