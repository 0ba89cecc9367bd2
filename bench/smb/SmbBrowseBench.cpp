// One full browse of the Samba test network (every workgroup, then every workgroup's servers)
// through the SMB provider, against smbtree doing the same on the same network. Runs inside
// the test network's client namespace (it starts itself again there, see ClientNamespace.h).
// - BM_ProviderFullBrowse: the provider's requests one after another;
// - BM_WalkFullBrowse/8: the walk of a full search (no items), reading up to 8 workgroups at
//   once, as the program does; /1: one workgroup at a time.
#include "tests/support/ClientNamespace.h"

#include "platform/ProviderBrowser.h"
#include "platform/smb/SmbProvider.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

extern char **environ;

namespace {

using namespace kestrane;

// The provider's browse; the number of servers seen becomes a counter, and a browse that
// sees fewer than the network holds is an error (a benchmark of a broken browse is no
// benchmark).
void BM_ProviderFullBrowse(benchmark::State &state)
{
    auto smb = MakeSmbProvider();
    size_t servers = 0;
    for (auto _ : state) {
        servers = 0;
        const ProviderListing groups = smb->ListDomains(nullptr);
        for (const NetResource &g : groups.records) {
            NetResource domain = g;
            domain.level = 1;
            servers += smb->ListComputers(domain, nullptr).records.size();
        }
        if (!groups.ok || groups.records.size() < 2 || servers < 3) {
            state.SkipWithError("the browse did not see the whole test network");
            break;
        }
    }
    state.counters["servers"] = double(servers);
}

void BM_WalkFullBrowse(benchmark::State &state)
{
    auto browser = std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{MakeSmbProvider()});
    SearchLookAhead lookAhead;
    lookAhead.domains = int(state.range(0));
    int servers = 0;
    for (auto _ : state) {
        SearchList list;
        list.AddItem(QStringLiteral("*"), KindHostName, true);
        InMemorySearchWindow window;
        window.LogYields = false;
        SearchEngine engine(list, window, nullptr, browser, {}, lookAhead, WorkerPool::Create());
        SearchRequest request;
        request.fullMode = true;
        engine.Search(request);
        // Rows: the provider, the workgroups, and the servers with their comments.
        servers = int(window.Dump().count(QStringLiteral(" server\n")));
        if (servers < 3) {
            state.SkipWithError("the walk did not see the whole test network");
            break;
        }
    }
    state.counters["servers"] = servers;
}

int Run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    std::vector<std::string> store = args;
    for (std::string &a : store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// smbtree lists the shares of every server too; -S stops at the servers, as our browse does.
void BM_Smbtree(benchmark::State &state, std::vector<std::string> args)
{
    for (auto _ : state) {
        if (Run(args) != 0) {
            state.SkipWithError("smbtree failed");
            break;
        }
    }
}

BENCHMARK(BM_ProviderFullBrowse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_WalkFullBrowse)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Smbtree, with_shares, std::vector<std::string>{"smbtree", "-U", "guest%"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_Smbtree, servers_only, std::vector<std::string>{"smbtree", "-S", "-U", "guest%"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (!testnet::InNamespace(testnet::ClientNamespace)) {
        std::fprintf(stderr, "the Samba test network is not running: tests/net/samba-testnet.sh up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
