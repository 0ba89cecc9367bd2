// kestrane-smb-browse: lists one SMB browse URL (smb:// or smb://WORKGROUP) through
// libsmbclient and writes the entries to stdout in the stream format of SmbListing.h.
// The program starts one per request, so a request that hangs can be ended at any moment and
// nothing of the library's process-wide state outlives it.
//
// Usage: kestrane-smb-browse [--timeout MS] [--config FILE] [--debug LEVEL] URL
//        kestrane-smb-browse [--timeout MS] [--config FILE] [--debug LEVEL] --url-from-stdin
// The second form is started ahead of its request: it sets up the library, then reads the URL
// as one line from its standard input (waiting at most a minute; without a URL it ends).
#include "SmbContext.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool WriteAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

int Usage()
{
    std::fputs("usage: kestrane-smb-browse [--timeout MS] [--config FILE] [--debug LEVEL] URL|--url-from-stdin\n",
               stderr);
    return 2;
}

constexpr int WaitForUrlMs = 60000;
constexpr size_t MaxUrlBytes = 4096;

// A URL as the program builds it: smb:// and then only unreserved characters, percent signs
// and slashes (names are percent-encoded).
bool PlainUrl(const std::string &url)
{
    if (url.rfind("smb://", 0) != 0)
        return false;
    for (size_t i = 6; i < url.size(); ++i) {
        const char c = url[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == '%' || c == '/';
        if (!plain)
            return false;
    }
    return true;
}

// The URL line from standard input; empty when none comes in time or it is not a plain URL.
std::string ReadUrl()
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitForUrlMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char buffer[512];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        line.append(buffer, size_t(n));
        const size_t end = line.find('\n');
        if (end != std::string::npos) {
            line.resize(end);
            return PlainUrl(line) ? line : std::string();
        }
        if (line.size() > MaxUrlBytes)
            return {};
    }
}

} // namespace

int main(int argc, char **argv)
{
    // End with the program that asked.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 1;
    std::signal(SIGPIPE, SIG_IGN);
    // The library prints some messages to stdout: keep the answer on a descriptor of its own
    // and send stdout to stderr.
    const int answer = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answer < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;

    kestrane::smb::ContextSettings settings;
    const char *url = nullptr;
    bool urlFromStdin = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--url-from-stdin" && url == nullptr) {
            urlFromStdin = true;
        } else if ((arg == "--timeout" || arg == "--config" || arg == "--debug") && i + 1 < argc) {
            const char *value = argv[++i];
            if (arg == "--timeout")
                settings.timeoutMs = std::atoi(value);
            else if (arg == "--config")
                settings.configFile = value;
            else
                settings.debugLevel = std::atoi(value);
        } else if (url == nullptr && !urlFromStdin && arg.rfind("smb://", 0) == 0) {
            url = argv[i];
        } else {
            return Usage();
        }
    }
    if (url == nullptr && !urlFromStdin)
        return Usage();

    kestrane::smb::StreamWriter out;
    {
        kestrane::smb::SmbContext ctx(settings);
        std::string fromStdin;
        if (urlFromStdin) {
            fromStdin = ReadUrl();
            if (fromStdin.empty())
                _exit(1);
            url = fromStdin.c_str();
        }
        ctx.List(url, out);
    }
    // _exit: nothing is left to clean up, and no exit-time hook may change the status.
    _exit(WriteAll(answer, out.Bytes()) ? 0 : 1);
}
