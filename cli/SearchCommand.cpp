/*
 * Runs one search for the command: SearchEngine works on the list and a CommandWindow, with the
 * network browser wrapped so progress can name the container the walk opened last. Run installs
 * the progress callback as the window's onYield and drives the engine to completion. It then
 * collects the result and marks it with the flag that Cancel sets.
 */
#include "SearchCommand.h"

#include "CommandWindow.h"

#include "platform/NetworkBrowser.h"
#include "search/SearchEngine.h"

#include <mutex>

namespace kestrane {

namespace {

// The browser of the run, telling which container the walk opened last.
class WatchedBrowser : public NetworkBrowser {
public:
    explicit WatchedBrowser(std::shared_ptr<NetworkBrowser> inner) : m_inner(std::move(inner)) {}

    // Level 0 records the container's name alone. Level 1 records "provider / name" when the
    // provider is known, and the name otherwise. Other levels leave the last place as it was.
    BrowseStatus Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *cancel) override
    {
        if (container != nullptr) {
            const std::lock_guard lock(m_mutex);
            if (container->level == 0)
                m_where = container->remoteName;
            else if (container->level == 1)
                m_where = container->provider.isEmpty()
                    ? container->remoteName
                    : container->provider + QLatin1String(" / ") + container->remoteName;
        }
        return m_inner->Open(container, handle, cancel);
    }
    BrowseStatus Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                      const std::atomic<bool> *cancel) override
    {
        return m_inner->Read(handle, requestedCount, records, cancel);
    }
    void Close(EnumHandle handle) override { m_inner->Close(handle); }
    bool ConcurrentHandles() const override { return m_inner->ConcurrentHandles(); }

    QString Where() const
    {
        // The lock pairs with Open's, so a read never sees a half-written string if Open runs on
        // another thread.
        const std::lock_guard lock(m_mutex);
        return m_where;
    }

private:
    std::shared_ptr<NetworkBrowser> m_inner;
    mutable std::mutex m_mutex;
    QString m_where;
};

} // namespace

struct SearchCommand::Impl {
    SearchList &list;
    RealNetwork services;
    CommandWindow window;
    std::shared_ptr<WatchedBrowser> browser;
    // Declared after the window and browser, the engine is destroyed before them.
    std::unique_ptr<SearchEngine> engine;
    bool cancelled = false;

    Impl(SearchList &list_, RealNetwork services_) : list(list_), services(std::move(services_))
    {
        // Without a browser the engine is given a null one.
        if (services.browser)
            browser = std::make_shared<WatchedBrowser>(services.browser);
        engine = std::make_unique<SearchEngine>(list, window, services.resolver, browser, SearchDeadlines{},
                                                services.lookAhead, services.workers, services.discovered,
                                                services.hardware);
    }
};

SearchCommand::SearchCommand(SearchList &list, RealNetwork services)
    : d(std::make_unique<Impl>(list, std::move(services)))
{
}

SearchCommand::~SearchCommand() = default;

CommandResult SearchCommand::Run(const CommandOptions &options, const std::function<void(const QString &)> &progress)
{
    const int checked = d->list.CheckedCount();
    int yields = 0;
    if (progress) {
        d->window.onYield = [&] {
            ++yields;
            // With checked = 3, the quick report shows 0 of 3 at the first yield and 1 of 3 at the
            // second, then stays at 3 of 3 from the fourth yield on.
            if (options.fullMode) {
                const QString where = d->browser ? d->browser->Where() : QString();
                progress(where.isEmpty() ? QStringLiteral("full search") : QStringLiteral("full search: ") + where);
            } else {
                // One yield as the run begins, then one before each item.
                progress(QStringLiteral("quick search: %1 of %2").arg(std::clamp(yields - 1, 0, checked)).arg(checked));
            }
        };
    }
    SearchRequest request;
    request.fullMode = options.fullMode;
    request.domainFilterText = options.domainFilterText;
    d->engine->Search(request);
    // onYield captures this call's locals by reference, so it must not outlive Run.
    d->window.onYield = nullptr;
    CommandResult result = CollectResult(d->window, d->list, options.fullMode);
    result.cancelled = d->cancelled;
    return result;
}

void SearchCommand::Cancel()
{
    // The result reports this flag, not anything read back from the engine.
    d->cancelled = true;
    d->engine->Cancel();
}

bool SearchCommand::Cancelled() const
{
    return d->cancelled;
}

int ExitStatus(const CommandResult &result)
{
    // Cancellation outranks missing items: a cancelled run returns 130 even when items were not
    // found.
    if (result.cancelled)
        return 130;
    return result.notFound.empty() ? 0 : 1;
}

} // namespace kestrane
