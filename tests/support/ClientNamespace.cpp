/*
 * Puts the test program inside the Samba test network's client namespace and gives the tests
 * helpers to check or change namespaces and to run the network script. A static object's
 * constructor runs before main(). It reads the command line from /proc and does nothing when tests
 * are only being listed, when the process was already started again, or when it already runs
 * inside. Otherwise it runs the same binary again under `ip netns exec`. InNamespace compares the
 * device and inode of /proc/self/ns/net with the named file under /run/netns.
 */
#include "ClientNamespace.h"

#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrane::testnet {

namespace {

std::string NamespacePath(const char *name)
{
    return std::string("/run/netns/") + name;
}

// A failed stat on either path gives false, so a namespace that does not exist never counts as the
// current one.
bool SameFile(const char *a, const std::string &b)
{
    struct stat sa {};
    struct stat sb {};
    return stat(a, &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Before main(): restart inside the client namespace unless only listing the tests.
struct RestartInClientNamespace {
    RestartInClientNamespace()
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        // /proc/self/cmdline separates arguments with NUL and ends with one: "prog\0--x\0" gives
        // "prog" and "--x", and the loop stops when start reaches the size. Without a final NUL,
        // find gives npos, substr takes the rest and the break ends the loop.
        for (size_t start = 0; start < raw.size();) {
            const size_t end = raw.find('\0', start);
            args.push_back(raw.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        for (const std::string &a : args) {
            if (a == "--gtest_list_tests")
                return;
        }
        // The variable set before exec stops the restarted child from starting itself yet again.
        if (std::getenv("KESTRANE_TESTNET_REEXEC") != nullptr || InNamespace(ClientNamespace))
            return;
        if (access(NamespacePath(ClientNamespace).c_str(), F_OK) != 0) {
            // Going on here would browse this machine's own network.
            std::fprintf(stderr, "error: the test network is not running (tests/net/samba-testnet.sh up)\n");
            std::_Exit(1);
        }
        char self[4096];
        // readlink writes no terminating NUL, hence the room kept for one and the NUL written
        // after the last byte.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            std::perror("readlink /proc/self/exe");
            std::_Exit(1);
        }
        self[n] = '\0';
        setenv("KESTRANE_TESTNET_REEXEC", "1", 1);
        std::vector<std::string> cmd{"ip", "netns", "exec", ClientNamespace, self};
        // args[0] is dropped because the absolute path read above takes its place; every other
        // argument is passed on unchanged.
        cmd.insert(cmd.end(), args.begin() + (args.empty() ? 0 : 1), args.end());
        std::vector<char *> argv;
        for (std::string &c : cmd)
            argv.push_back(c.data());
        argv.push_back(nullptr);
        // exec discards stdio buffers, so pending output is flushed first.
        std::fflush(nullptr);
        execvp("ip", argv.data());
        // Reached only when execvp fails.
        std::perror("ip netns exec");
        std::_Exit(1);
    }
} restart;

} // namespace

bool InNamespace(const char *name)
{
    return SameFile("/proc/self/ns/net", NamespacePath(name));
}

bool EnterNamespace(const char *name)
{
    // O_CLOEXEC keeps the descriptor out of child processes; it is closed whether or not setns
    // succeeds.
    const int fd = open(NamespacePath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return ok;
}

bool RunNetworkScript(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(KESTRANE_TESTNET_SCRIPT), args);
    // The script's output goes to this process's own stdout and stderr; a run longer than 120 s, a
    // crash or a nonzero exit gives false.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace kestrane::testnet
