#include "SearchEngine.h"

#include "DomainFilter.h"
#include "EnumNetwork.h"
#include "MatchInventory.h"
#include "NetTree.h"
#include "WorkerCalls.h"

#include "platform/NetworkBrowser.h"
#include "platform/Resolver.h"
#include "rules/TextRules.h"
#include "searchlist/SearchList.h"

#include <atomic>

namespace kestrane {

namespace {

constexpr int FoundPanel = 3;
constexpr int NotFoundPanel = 4;

QString CutAtFirstDot(QString name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

} // namespace

struct SearchEngine::Impl {
    SearchList &list;
    SearchWindow &window;
    std::shared_ptr<Resolver> resolver;
    std::shared_ptr<NetworkBrowser> browser;
    SearchDeadlines deadlines;
    // Shared with browse workers, which may outlive the engine.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    bool running = false;

    // The two counters of one run.
    qint64 found = 0;
    qint64 notFound = 0;

    void Frame(const SearchRequest &request);
    void RunSearch(const SearchRequest &request);
    void QuickMode(Resolver &lookups);
    void FullMode(const QStringList &domainFilter, TNetTreeArr &inventory, Resolver &lookups);
    // Clears the item's mark before its lookup; returns its kind.
    int32_t BeginItem(int index);
    void ItemNotFound(int index, int32_t kind);
};

void SearchEngine::Impl::Frame(const SearchRequest &request)
{
    cancelled->store(false);
    window.SetSearchGroupEnabled(false);
    window.SetSearchButtonEnabled(false);
    window.SetCancelButtonEnabled(true);

    auto cleanUp = [this] {
        window.SetSearchGroupEnabled(true);
        window.RequestFinalSort();
        window.SetSearchButtonEnabled(true);
        window.SetCancelButtonEnabled(false);
        window.SetWaitCursor(false);
    };
    try {
        window.SetWaitCursor(true);
        window.ClearRows();
        window.Yield();
        window.SetStatusPanel(FoundPanel, QStringLiteral("found # :"));
        window.SetStatusPanel(NotFoundPanel, QStringLiteral("not found # :"));
        RunSearch(request);
        window.FocusAndExpandTree();
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void SearchEngine::Impl::RunSearch(const SearchRequest &request)
{
    QStringList domainFilter = BuildDomainFilter(request.domainFilterText);
    found = 0;
    notFound = 0;
    TNetTreeArr inventory;
    GuardedResolver lookups(window, resolver, deadlines.lookupMs);

    auto cleanUp = [&] {
        TNetTreeArr().swap(inventory);
        domainFilter.clear();
        window.SetStatusPanel(FoundPanel, QStringLiteral("found # : ") + QString::number(found));
        window.SetStatusPanel(NotFoundPanel, QStringLiteral("not found # : ") + QString::number(notFound));
        window.RepaintSearchList();
    };
    try {
        if (request.fullMode)
            FullMode(domainFilter, inventory, lookups);
        else
            QuickMode(lookups);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

int32_t SearchEngine::Impl::BeginItem(int index)
{
    const int32_t kind = list.KindTag(index) & 0xFF;
    list.SetKindTag(index, kind);
    return kind;
}

void SearchEngine::Impl::ItemNotFound(int index, int32_t kind)
{
    ++notFound;
    list.SetKindTag(index, kind | NotFoundMark);
}

void SearchEngine::Impl::QuickMode(Resolver &lookups)
{
    const int count = list.ItemCount();
    for (int i = 0; i < count && i < list.ItemCount(); ++i) {
        if (!list.Checked(i))
            continue;
        window.Yield();
        const int32_t kind = BeginItem(i);
        const QString text = list.ItemText(i);
        QString name;
        QString address;
        bool itemFound = false;
        if (kind == KindHostName) {
            name = text;
            address = lookups.GetIPFromHostName(name);
            itemFound = !address.isEmpty();
        } else if (kind == KindIPAddress) {
            address = text;
            name = CutAtFirstDot(lookups.GetHostNameFromIP(address));
            itemFound = !name.isEmpty();
        }
        if (itemFound) {
            ++found;
            window.AddRootRow(LocaleUpper(name) + QLatin1Char(';') + address);
        } else {
            ItemNotFound(i, kind);
        }
    }
}

void SearchEngine::Impl::FullMode(const QStringList &domainFilter, TNetTreeArr &inventory, Resolver &lookups)
{
    {
        WalkHooks hooks;
        hooks.yield = [this] { window.Yield(); };
        hooks.cancelled = cancelled.get();
        if (browser) {
            GuardedBrowser guarded(window, browser, deadlines.browseMs, cancelled, deadlines.cancelGraceMs);
            EnumNetwork(guarded, domainFilter, inventory, hooks);
        } else {
            hooks.yield();   // no browser: a root that cannot be opened
        }
    }

    const int count = list.ItemCount();
    for (int i = 0; i < count && i < list.ItemCount(); ++i) {
        if (!list.Checked(i))
            continue;
        window.Yield();
        const int32_t kind = BeginItem(i);
        const int matches = MatchInventory(list.ItemText(i), kind, inventory, lookups);
        found += matches;
        if (matches == 0)
            ItemNotFound(i, kind);
    }

    BuildDomainTree(window, inventory);
}

SearchEngine::SearchEngine(SearchList &list, SearchWindow &window, std::shared_ptr<Resolver> resolver,
                           std::shared_ptr<NetworkBrowser> browser, SearchDeadlines deadlines)
    : d(std::make_unique<Impl>(Impl{list, window, std::move(resolver), std::move(browser), deadlines}))
{
}

SearchEngine::~SearchEngine() = default;

void SearchEngine::Search(const SearchRequest &request)
{
    if (d->running)
        return;   // the window disables Search during a run; never nest runs
    d->running = true;
    struct Running {
        bool &flag;
        ~Running() { flag = false; }
    } running{d->running};
    d->Frame(request);
}

void SearchEngine::Cancel()
{
    d->cancelled->store(true);
}

bool SearchEngine::SearchCancelled() const
{
    return d->cancelled->load();
}

bool SearchEngine::IsRunning() const
{
    return d->running;
}

int SearchEngine::RunningWorkers()
{
    return RunningSearchWorkers();
}

} // namespace kestrane
