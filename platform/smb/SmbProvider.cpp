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

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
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
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { Reset(); }
    int Get() const { return m_fd; }
    void Reset()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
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
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
}

// A helper process of ours: its answer comes on `answer`; a helper started ahead of its
// request waits for the request's URL on `request` (one line), else that is closed.
struct Child {
    pid_t pid = -1;
    Fd answer;
    Fd request;
    std::chrono::steady_clock::time_point started;

    Child() = default;
    Child(Child &&other) noexcept
        : pid(other.Release()), answer(std::move(other.answer)), request(std::move(other.request)),
          started(other.started)
    {
    }
    Child &operator=(Child &&other) noexcept
    {
        if (this != &other) {
            if (pid > 0)
                EndChild(pid);
            pid = other.Release();
            answer = std::move(other.answer);
            request = std::move(other.request);
            started = other.started;
        }
        return *this;
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    // A helper still running when its Child goes is ended.
    ~Child()
    {
        if (pid > 0)
            EndChild(pid);
    }
    pid_t Release()
    {
        const pid_t p = pid;
        pid = -1;
        return p;
    }
};

std::optional<Child> StartHelper(const QString &path, const std::vector<std::string> &args, bool withRequest)
{
    if (path.isEmpty())
        return std::nullopt;
    const std::string program = QFile::encodeName(path).toStdString();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);
    // The request goes over a socket pair rather than a pipe: writing to a helper that died
    // must not raise SIGPIPE in the program (send with MSG_NOSIGNAL).
    Fd requestOurs;
    Fd requestTheirs;
    if (withRequest) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return std::nullopt;
        requestOurs = Fd(sv[0]);
        requestTheirs = Fd(sv[1]);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withRequest)
        posix_spawn_file_actions_adddup2(&actions, requestTheirs.Get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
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
    if (rc != 0)
        return std::nullopt;
    Child child;
    child.pid = pid;
    child.answer = std::move(readEnd);
    child.request = std::move(requestOurs);
    child.started = std::chrono::steady_clock::now();
    return child;
}

// Hands a helper started ahead its URL; false when it is gone.
bool SendRequest(Child &child, const std::string &url)
{
    const std::string line = url + '\n';
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = send(child.request.Get(), line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    child.request.Reset();
    return true;
}

// Reads the helper's answer to its end and reaps it. `onWhile` runs once, `onWhileAfterMs`
// after the start, while the helper still works.
HelperRun Collect(Child &child, const std::atomic<bool> *cancel, int hardLimitMs,
                  const std::function<void()> &onWhile = {}, int onWhileAfterMs = 0)
{
    HelperRun run;
    bool onWhileDone = !onWhile;
    char buffer[16384];
    for (;;) {
        if (cancel != nullptr && cancel->load())
            return run; // ~Child ends it
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - child.started)
                .count();
        if (elapsed >= hardLimitMs)
            return run;
        int sliceMs = PollSliceMs;
        if (!onWhileDone) {
            if (elapsed >= onWhileAfterMs) {
                onWhileDone = true;
                onWhile();
            } else {
                sliceMs = std::min<int>(sliceMs, int(onWhileAfterMs - elapsed));
            }
        }
        pollfd p{child.answer.Get(), POLLIN, 0};
        const int ready = poll(&p, 1, sliceMs);
        if (ready < 0 && errno != EINTR)
            return run;
        if (ready <= 0)
            continue;
        const ssize_t n = read(child.answer.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return run;
        }
        if (n == 0)
            break;
        run.output.append(buffer, n);
        if (run.output.size() > smb::MaxStreamBytes) {
            run.output.clear();
            return run;
        }
    }
    // The helper closed its output; it exits right after. Reap it without waiting forever.
    int status = 0;
    for (int i = 0;; ++i) {
        const pid_t r = waitpid(child.pid, &status, WNOHANG);
        if (r == child.pid)
            break;
        if (r < 0 && errno != EINTR) {
            child.Release();
            return run;
        }
        if (i >= 1000 || (cancel != nullptr && cancel->load()))
            return run; // ~Child ends it
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    child.Release();
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

class SmbProvider final : public NetworkProvider {
public:
    explicit SmbProvider(SmbOptions options) : m_options(std::move(options))
    {
        if (m_options.helperPath.isEmpty())
            m_options.helperPath = DefaultSmbHelperPath();
    }

    QString Name() const override { return ProviderName; }

    // Helpers started ahead for the last walk and not used are ended.
    void BeginWalk() override { EndSpares(); }

    ProviderListing ListDomains(const std::atomic<bool> *cancel) override
    {
        // While the workgroups are asked for (most of that time goes into waiting for the
        // master browsers' answers), helpers for the workgroups' server lists start: they
        // load the library and set up their context, then wait for their URL. When the list
        // comes at once, they start with it, as many as it has workgroups.
        bool started = false;
        ProviderListing listing = Request(
            smb::WorkgroupListUrl(), smb::Level::Workgroups, cancel,
            [&] {
                started = true;
                StartSpares(m_options.helpersAhead);
            },
            SparesAfterMs);
        if (!started && !(cancel != nullptr && cancel->load()))
            StartSpares(std::min(m_options.helpersAhead, int(listing.records.size())));
        return listing;
    }

    ProviderListing ListComputers(const NetResource &domain, const std::atomic<bool> *cancel) override
    {
        // smb:// with an empty name would list the workgroups again.
        if (domain.remoteName.isEmpty())
            return {};
        return Request(smb::ServerListUrl(domain.remoteName), smb::Level::Servers, cancel);
    }

    ~SmbProvider() override { EndSpares(); }

private:
    // A spare starts this long after the workgroup request, once that helper is past its own
    // start (both compete for the processor otherwise).
    static constexpr int SparesAfterMs = 30;

    std::vector<std::string> BaseArgs() const
    {
        std::vector<std::string> args{"--timeout", std::to_string(m_options.timeoutMs)};
        if (!m_options.configFile.isEmpty()) {
            args.emplace_back("--config");
            args.push_back(QFile::encodeName(m_options.configFile).toStdString());
        }
        return args;
    }

    void StartSpares(int count)
    {
        std::vector<std::string> args = BaseArgs();
        args.emplace_back("--url-from-stdin");
        for (int i = 0; i < count; ++i) {
            std::optional<Child> child = StartHelper(m_options.helperPath, args, true);
            if (!child)
                return;
            std::lock_guard lock(m_mutex);
            m_spares.push_back(std::move(*child));
        }
    }

    // A spare that is still waiting for its URL, if there is one.
    std::optional<Child> TakeSpare()
    {
        for (;;) {
            std::optional<Child> spare;
            {
                std::lock_guard lock(m_mutex);
                if (m_spares.empty())
                    return std::nullopt;
                spare = std::move(m_spares.front());
                m_spares.pop_front();
            }
            // One that is gone already (it waits only so long) is of no use.
            if (waitpid(spare->pid, nullptr, WNOHANG) == 0)
                return spare;
            spare->Release();
        }
    }

    void EndSpares()
    {
        std::deque<Child> ending;
        {
            std::lock_guard lock(m_mutex);
            ending.swap(m_spares);
        }
        // ~Child ends each one.
    }

    ProviderListing Request(const QByteArray &url, smb::Level level, const std::atomic<bool> *cancel,
                            const std::function<void()> &onWhile = {}, int onWhileAfterMs = 0)
    {
        std::optional<Child> child = TakeSpare();
        if (child && !SendRequest(*child, url.toStdString()))
            child.reset();
        if (child) {
            // Its hard limit counts from the request.
            child->started = std::chrono::steady_clock::now();
        } else {
            std::vector<std::string> args = BaseArgs();
            args.push_back(url.toStdString());
            child = StartHelper(m_options.helperPath, args, false);
        }
        if (!child)
            return {};
        const HelperRun run = Collect(*child, cancel, m_options.hardLimitMs, onWhile, onWhileAfterMs);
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

    SmbOptions m_options;
    std::mutex m_mutex;
    std::deque<Child> m_spares; // helpers started ahead, waiting for their URL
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
        candidates << programDir + name
                   << QDir::cleanPath(programDir + QStringLiteral(KESTRANE_SMB_HELPER_RELATIVE_PATH));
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
