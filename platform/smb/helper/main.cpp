// kestrane-smb-browse: lists one SMB browse URL (smb:// or smb://WORKGROUP) through
// libsmbclient and writes the entries to stdout in the stream format of SmbListing.h.
// The program starts one per request, so a request that hangs can be ended at any moment and
// nothing of the library's process-wide state outlives it.
//
// Usage: kestrane-smb-browse [--timeout MS] [--config FILE] [--debug LEVEL] URL
#include "SmbContext.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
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
    std::fputs("usage: kestrane-smb-browse [--timeout MS] [--config FILE] [--debug LEVEL] URL\n", stderr);
    return 2;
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
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--timeout" || arg == "--config" || arg == "--debug") && i + 1 < argc) {
            const char *value = argv[++i];
            if (arg == "--timeout")
                settings.timeoutMs = std::atoi(value);
            else if (arg == "--config")
                settings.configFile = value;
            else
                settings.debugLevel = std::atoi(value);
        } else if (url == nullptr && arg.rfind("smb://", 0) == 0) {
            url = argv[i];
        } else {
            return Usage();
        }
    }
    if (url == nullptr)
        return Usage();

    kestrane::smb::StreamWriter out;
    {
        kestrane::smb::SmbContext ctx(settings);
        ctx.List(url, out);
    }
    // _exit: nothing is left to clean up, and no exit-time hook may change the status.
    _exit(WriteAll(answer, out.Bytes()) ? 0 : 1);
}
