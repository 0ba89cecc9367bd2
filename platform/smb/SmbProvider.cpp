#include "SmbProvider.h"

#include "SmbListing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace kestrane {

namespace {

const QString ProviderName = QStringLiteral("Windows Network (SMB)");
constexpr int PollSliceMs = 50;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { Reset(); }
    int get() const { return fd_; }
    void Reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The helper's whole answer; `finished` is false when it could not be started, was ended
// (Cancel, the hard limit, too much output) or did not exit normally.
struct HelperRun {
    bool finished = false;
    QByteArray output;
};

void EndChild(pid_t pid)
{
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

HelperRun RunHelper(const QString &path, const std::vector<std::string> &args, const std::atomic<bool> *cancel,
                    int hardLimitMs)
{
    HelperRun run;
    if (path.isEmpty())
        return run;
    const std::string program = QFile::encodeName(path).toStdString();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return run;
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<std::string> argvStore;
    argvStore.reserve(args.size() + 1);
    argvStore.push_back(program);
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argvStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Reset();
    if (rc != 0)
        return run;

    const auto start = std::chrono::steady_clock::now();
    char buffer[16384];
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            EndChild(pid);
            return run;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        if (elapsed >= hardLimitMs) {
            EndChild(pid);
            return run;
        }
        pollfd p{readEnd.get(), POLLIN, 0};
        const int ready = poll(&p, 1, PollSliceMs);
        if (ready < 0 && errno != EINTR) {
            EndChild(pid);
            return run;
        }
        if (ready <= 0)
            continue;
        const ssize_t n = read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            EndChild(pid);
            return run;
        }
        if (n == 0)
            break;
        run.output.append(buffer, n);
        if (run.output.size() > smb::MaxStreamBytes) {
            EndChild(pid);
            run.output.clear();
            return run;
        }
    }
    // The helper closed its output; it exits right after. Reap it without waiting forever.
    int status = 0;
    for (int i = 0;; ++i) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            return run;
        if (i >= 100 || (cancel != nullptr && cancel->load())) {
            EndChild(pid);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

class SmbProvider final : public NetworkProvider {
public:
    explicit SmbProvider(SmbOptions options) : options_(std::move(options))
    {
        if (options_.helperPath.isEmpty())
            options_.helperPath = DefaultSmbHelperPath();
    }

    QString Name() const override { return ProviderName; }

    ProviderListing ListDomains(const std::atomic<bool> *cancel) override
    {
        return Request(smb::WorkgroupListUrl(), smb::Level::Workgroups, cancel);
    }

    ProviderListing ListComputers(const NetResource &domain, const std::atomic<bool> *cancel) override
    {
        // smb:// with an empty name would list the workgroups again.
        if (domain.remoteName.isEmpty())
            return {};
        return Request(smb::ServerListUrl(domain.remoteName), smb::Level::Servers, cancel);
    }

private:
    ProviderListing Request(const QByteArray &url, smb::Level level, const std::atomic<bool> *cancel) const
    {
        std::vector<std::string> args{"--timeout", std::to_string(options_.timeoutMs)};
        if (!options_.configFile.isEmpty()) {
            args.emplace_back("--config");
            args.push_back(QFile::encodeName(options_.configFile).toStdString());
        }
        args.push_back(url.toStdString());

        const HelperRun run = RunHelper(options_.helperPath, args, cancel, options_.hardLimitMs);
        if (!run.finished)
            return {};
        const smb::RawListing raw = smb::ParseStream(run.output);
        if (!raw.complete)
            return {};

        const uint32_t wanted = level == smb::Level::Workgroups ? smb::TypeWorkgroup : smb::TypeServer;
        ProviderListing listing;
        for (const smb::RawEntry &e : raw.entries) {
            if (e.type != wanted)
                continue;
            NetResource r;
            const QString name = QString::fromUtf8(e.name);
            r.remoteName = level == smb::Level::Servers ? QStringLiteral("\\\\") + name : name;
            r.comment = QString::fromUtf8(e.comment);
            r.opaque = e.name;
            listing.records.push_back(std::move(r));
        }
        // Records read before a failed read still count; a failure with nothing read is the
        // failure itself.
        if (raw.error != 0 && listing.records.empty()) {
            switch (smb::MapBrowseError(raw.error, level)) {
            case smb::Outcome::Listed:
            case smb::Outcome::Empty:
                listing.ok = true;
                return listing;
            case smb::Outcome::Unreachable:
                return {};
            }
        }
        listing.ok = true;
        return listing;
    }

    SmbOptions options_;
};

bool IsExecutable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString DefaultSmbHelperPath()
{
    const QString name = QStringLiteral("kestrane-smb-browse");
    QStringList candidates;
    if (QCoreApplication::instance() != nullptr) {
        const QString programDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        // Beside the program (a build tree), then where an install puts it relative to the program.
        candidates << programDir + name << QDir::cleanPath(programDir + QStringLiteral(KESTRANE_SMB_HELPER_RELATIVE_PATH));
    }
    // An installed program takes the installed helper before one in a build tree.
    candidates << QStringLiteral(KESTRANE_SMB_HELPER_INSTALL_PATH) << QStringLiteral(KESTRANE_SMB_HELPER_BUILD_PATH);
    for (const QString &c : candidates) {
        if (IsExecutable(c))
            return c;
    }
    return {};
}

std::shared_ptr<NetworkProvider> MakeSmbProvider(SmbOptions options)
{
    return std::make_shared<SmbProvider>(std::move(options));
}

} // namespace kestrane
