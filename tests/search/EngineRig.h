#pragma once
// A whole search engine on an in-memory window, resolver and network, with a pool of its own.
#include "NetworkFixtures.h"

#include "platform/HardwareAddresses.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "search/testing/PoolCallResolver.h"
#include "searchlist/SearchList.h"

#include <chrono>

namespace kestrane::testing {

// How the engine reaches the scripted resolver: directly from its lookups, or through calls that
// the resolver makes as jobs of the pool (PoolCallResolver).
enum class ResolverCalls { Direct, OnThePool };

template<class Window = InMemorySearchWindow>
struct Rig {
    SearchList list;
    Window window;
    std::shared_ptr<ScriptedResolver> resolver;
    std::shared_ptr<MemoryBrowser> browser;
    std::shared_ptr<WorkerPool> workers = WorkerPool::Create();
    SearchEngine engine;

    explicit Rig(const QString &names, const QString &network = {}, SearchDeadlines deadlines = {},
                 SearchLookAhead lookAhead = {}, ResolverCalls calls = ResolverCalls::Direct,
                 std::shared_ptr<HardwareAddresses> hardware = {})
        : resolver(ScriptedResolver::FromText(names)), browser(std::make_shared<MemoryBrowser>(network)),
          engine(list, window, Asked(calls, resolver, workers), browser, deadlines, lookAhead, workers, {},
                 std::move(hardware))
    {
    }

    void Add(const QString &text, int32_t tag, bool checked = true) { list.AddItem(text, tag, checked); }

    // "text=tag" for every item, tags in hexadecimal.
    QStringList Tags() const
    {
        QStringList out;
        for (int i = 0; i < list.ItemCount(); ++i)
            out.append(QStringLiteral("%1=%2").arg(list.ItemText(i)).arg(list.KindTag(i), 0, 16));
        return out;
    }

    void Run(bool fullMode, const QString &filter = {})
    {
        SearchRequest request;
        request.fullMode = fullMode;
        request.domainFilterText = filter;
        engine.Search(request);
    }

    QString Counters() const { return window.StatusPanel(3) + QLatin1Char('|') + window.StatusPanel(4); }

    static std::shared_ptr<Resolver> Asked(ResolverCalls calls, const std::shared_ptr<ScriptedResolver> &scripted,
                                           const std::shared_ptr<WorkerPool> &pool)
    {
        if (calls == ResolverCalls::OnThePool)
            return std::make_shared<PoolCallResolver>(scripted, pool);
        return scripted;
    }

    // Everything a run leaves to see, as one text: the rows, the items' marks, the counters
    // and the frame's log.
    QString Outcome() const
    {
        return QStringLiteral("rows:\n%1marks: %2\ncounters: %3\nlog: %4\n")
            .arg(window.Dump(), Tags().join(QLatin1Char(' ')), Counters(), window.Log().join(QStringLiteral(", ")));
    }
};

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace kestrane::testing
