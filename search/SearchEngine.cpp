#include "SearchEngine.h"

#include "DomainFilter.h"
#include "EnumNetwork.h"
#include "LookupBatch.h"
#include "MatchInventory.h"
#include "NetTree.h"
#include "GuardedBrowser.h"
#include "Handoff.h"
#include "WorkerPool.h"

#include "platform/DiscoveredAddressBook.h"
#include "platform/HardwareAddresses.h"
#include "platform/NetworkBrowser.h"
#include "platform/Resolver.h"
#include "rules/TextRules.h"
#include "searchlist/SearchList.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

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
    SearchLookAhead lookAhead;
    std::shared_ptr<WorkerPool> workers;
    std::shared_ptr<DiscoveredAddressBook> discovered;
    std::shared_ptr<HardwareAddresses> hardware;
    bool accountsOn = true; // SetAccounts
    bool accounts = true;   // the current run's: SetAccounts during a run counts from the next
    // The Cancel flag of the current (or last) run; a fresh one per run, shared with its browse
    // workers, which may outlive the run and the engine.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    bool running = false;
    // End was asked for during the current run: every lookup it still needs is given up.
    bool ending = false;
    // The current run's lookups, while it has them (Cancel gives them up).
    LookupBatch *runLookups = nullptr;

    // The two counters of one run.
    qint64 found = 0;
    qint64 notFound = 0;

    class RunLookups;
    bool LooksAhead() const { return lookAhead.lookups > 0; }
    // Cancel, and with `forGood` End.
    void Stop(bool forGood);

    void Frame(const SearchRequest &request);
    void RunSearch(const SearchRequest &request);
    void QuickMode();
    void FullMode(const QStringList &domainFilter, TNetTreeArr &inventory);
    void Walk(const QStringList &domainFilter, TNetTreeArr &inventory);
    // Clears the item's mark before its lookup; returns its kind.
    int32_t BeginItem(int index);
    // Tells the resolver the checked IP items' addresses, when their lookups start at once.
    void AnnounceAddresses();
    void ItemNotFound(int index, int32_t kind);

    // Accounts.
    HardwareAccount HardwareOf(const QString &address) const
    {
        return hardware && !address.isEmpty() ? hardware->Of(address) : HardwareAccount{};
    }
    // The window gets the account of item `index`, which the run is done with.
    void ItemDone(int index, bool itemFound, int rows, LookupAccount lookup, HardwareAccount itemHardware);
};

// The run's lookups, which Cancel reaches while they exist. Without look-ahead none starts
// before its item's turn: the batch then makes one lookup at a time, each when the run asks for
// its answer.
class SearchEngine::Impl::RunLookups : public LookupBatch {
public:
    explicit RunLookups(Impl &run)
        : LookupBatch(run.window, run.workers, run.resolver, run.deadlines.lookupMs, run.lookAhead.lookups,
                      run.accounts),
          m_run(run)
    {
        m_run.runLookups = this;
        if (m_run.ending)
            Close();
    }
    ~RunLookups() { m_run.runLookups = nullptr; }
    RunLookups(const RunLookups &) = delete;
    RunLookups &operator=(const RunLookups &) = delete;

private:
    Impl &m_run;
};

void SearchEngine::Impl::Stop(bool forGood)
{
    cancelled->store(true);
    if (!running)
        return;
    ending = ending || forGood;
    if (runLookups != nullptr) {
        if (ending)
            runLookups->Close();
        else
            runLookups->GiveUp();
    }
    // A wait for a lookup's answer or a browse call ends now, not at the end of its slice.
    window.WakeUp();
}

void SearchEngine::Impl::Frame(const SearchRequest &request)
{
    cancelled = std::make_shared<std::atomic<bool>>(false);
    ending = false;
    accounts = accountsOn;
    if (discovered)
        discovered->Clear();
    if (hardware)
        hardware->Clear();
    window.ClearItemAccounts();
    if (resolver)
        resolver->BeginRun();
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

    auto cleanUp = [&] {
        TNetTreeArr().swap(inventory);
        domainFilter.clear();
        window.SetStatusPanel(FoundPanel, QStringLiteral("found # : ") + QString::number(found));
        window.SetStatusPanel(NotFoundPanel, QStringLiteral("not found # : ") + QString::number(notFound));
        window.RepaintSearchList();
    };
    try {
        if (request.fullMode)
            FullMode(domainFilter, inventory);
        else
            QuickMode();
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

void SearchEngine::Impl::ItemDone(int index, bool itemFound, int rows, LookupAccount lookup,
                                  HardwareAccount itemHardware)
{
    ItemAccount account;
    account.visited = true;
    account.found = itemFound;
    account.rows = rows;
    account.lookup = std::move(lookup);
    account.hardware = std::move(itemHardware);
    if (!itemFound && resolver)
        account.facts = resolver->Facts();
    window.SetItemAccount(index, account);
}

void SearchEngine::Impl::AnnounceAddresses()
{
    if (!LooksAhead() || ending)
        return;
    QStringList addresses;
    for (int i = 0; i < list.ItemCount(); ++i) {
        if (list.Checked(i) && (list.KindTag(i) & 0xFF) == KindIPAddress)
            addresses.append(list.ItemText(i));
    }
    if (!addresses.isEmpty())
        resolver->ExpectNamesOf(addresses);
}

void SearchEngine::Impl::QuickMode()
{
    const int count = list.ItemCount();
    // Every checked item's lookup is queued now, in list order, and starts as far ahead as the
    // look-ahead allows; the loop below then takes the answers in that order.
    RunLookups lookups(*this);
    std::vector<int> lookupOf(size_t(count), -1);
    AnnounceAddresses();
    for (int i = 0; i < count; ++i) {
        if (!list.Checked(i))
            continue;
        const int32_t kind = list.KindTag(i) & 0xFF;
        if (kind == KindHostName)
            lookupOf[size_t(i)] = lookups.Add(LookupBatch::Kind::Forward, list.ItemText(i));
        else if (kind == KindIPAddress)
            lookupOf[size_t(i)] = lookups.Add(LookupBatch::Kind::Reverse, list.ItemText(i));
    }

    int i = 0;
    for (; i < count && i < list.ItemCount(); ++i) {
        if (!list.Checked(i))
            continue;
        window.Yield();
        // Cancel ends the run here: the items not visited yet keep their marks and are not
        // counted. A lookup it gave up while the run waited for it has missed its deadline.
        if (cancelled->load())
            break;
        const int32_t kind = BeginItem(i);
        const QString text = list.ItemText(i);
        QString name;
        QString address;
        bool itemFound = false;
        if (kind == KindHostName) {
            name = text;
            address = lookups.Await(lookupOf[size_t(i)]);
            itemFound = !address.isEmpty();
        } else if (kind == KindIPAddress) {
            address = text;
            name = CutAtFirstDot(lookups.Await(lookupOf[size_t(i)]));
            itemFound = !name.isEmpty();
        }
        LookupAccount lookup;
        HardwareAccount itemHardware;
        if (accounts) {
            if (lookupOf[size_t(i)] >= 0)
                lookup = lookups.Account(lookupOf[size_t(i)]);
            itemHardware = HardwareOf(address);
        }
        if (itemFound) {
            ++found;
            const RowHandle row = window.AddRootRow(LocaleUpper(name) + QLatin1Char(';') + address);
            if (accounts) {
                RowAccount account;
                account.address = address;
                account.lookup = lookup;
                account.hardware = itemHardware;
                window.SetRowAccount(row, account);
            }
        } else {
            ItemNotFound(i, kind);
        }
        if (accounts)
            ItemDone(i, itemFound, 0, std::move(lookup), std::move(itemHardware));
    }
    // The items a Cancel left: their accounts say so.
    if (accounts) {
        for (; i < count && i < list.ItemCount(); ++i) {
            if (list.Checked(i))
                window.SetItemAccount(i, ItemAccount{});
        }
    }
}

void SearchEngine::Impl::Walk(const QStringList &domainFilter, TNetTreeArr &inventory)
{
    WalkHooks hooks;
    hooks.yield = [this] { window.Yield(); };
    hooks.cancelled = cancelled.get();
    if (!browser) {
        hooks.yield(); // no browser: a root that cannot be opened
        return;
    }
    GuardedBrowser guarded(workers, window, browser, deadlines.browseMs, cancelled, deadlines.cancelGraceMs,
                           MaxEmptyReplies);
    if (lookAhead.domains > 1 && guarded.CanReadAhead()) {
        hooks.readAhead = [&guarded](const NetResource &container) { guarded.ReadAhead(container); };
        hooks.readAheadCount = lookAhead.domains;
    }
    EnumNetwork(guarded, domainFilter, inventory, hooks);
}

void SearchEngine::Impl::FullMode(const QStringList &domainFilter, TNetTreeArr &inventory)
{
    const int count = list.ItemCount();
    // The IP items' reverse lookups run while the network is walked (when the run looks ahead).
    RunLookups lookups(*this);
    std::vector<int> lookupOf(size_t(count), -1);
    AnnounceAddresses();
    for (int i = 0; i < count; ++i) {
        if (list.Checked(i) && (list.KindTag(i) & 0xFF) == KindIPAddress)
            lookupOf[size_t(i)] = lookups.Add(LookupBatch::Kind::Reverse, list.ItemText(i));
    }

    Walk(domainFilter, inventory);

    // Cancel (also one pressed before these lookups were queued) gives up those not answered
    // by then: their items are matched as if the lookups had missed their deadlines. The
    // forward lookups of the matches, queued below, are made all the same, unless Cancel
    // comes again; each may take as long as a browse call may after Cancel, no longer.
    if (cancelled->load()) {
        lookups.GiveUp();
        lookups.SetDeadline(std::min(deadlines.lookupMs, deadlines.cancelGraceMs));
    } else if (discovered) {
        // A reverse lookup started before the walk ended could not use what the walk
        // discovered: an IP item whose address a provider found in this run is looked up
        // again, as a run that makes one call at a time looks it up after the walk.
        for (int i = 0; i < count; ++i) {
            if (lookups.Started(lookupOf[size_t(i)]) && !discovered->NameOf(list.ItemText(i)).isEmpty())
                lookupOf[size_t(i)] = lookups.Add(LookupBatch::Kind::Reverse, list.ItemText(i));
        }
    }

    // The host-name items' matches first (they depend on names and comments only; computed on
    // a worker, as they can take a while on a large network), then the forward lookups of the
    // matched names, in the order in which the loop below needs them: looking ahead each
    // distinct name once per run, else one per match, made when its item's turn comes.
    std::vector<QString> patterns(static_cast<size_t>(count));
    std::vector<bool> isPattern(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        if (list.Checked(i) && (list.KindTag(i) & 0xFF) == KindHostName) {
            patterns[size_t(i)] = list.ItemText(i);
            isPattern[size_t(i)] = true;
        }
    }
    using Matches = std::vector<std::vector<size_t>>;
    // The worker holds the inventory while it matches (it fills the entries' match caches).
    auto lent = std::make_shared<TNetTreeArr>(std::move(inventory));
    const Matches matchesOf = ComputeOnWorker<Matches>(*workers, window, [lent, patterns, isPattern] {
        Matches out(patterns.size());
        for (size_t i = 0; i < patterns.size(); ++i) {
            if (isPattern[i])
                out[i] = HostNameMatches(patterns[i], *lent);
        }
        return out;
    });
    inventory = std::move(*lent);
    std::vector<std::vector<int>> forwardOf(matchesOf.size());
    QHash<QString, int> onceOf;
    for (size_t i = 0; i < matchesOf.size(); ++i) {
        for (const size_t e : matchesOf[i]) {
            const QString &name = inventory[e].Name;
            auto once = onceOf.find(name);
            if (!inventory[e].ProviderIP.isEmpty())
                forwardOf[i].push_back(-1); // its row shows where its provider saw it: no lookup
            else if (!LooksAhead())
                forwardOf[i].push_back(lookups.Add(LookupBatch::Kind::Forward, name));
            else if (once != onceOf.end())
                forwardOf[i].push_back(*once);
            else
                forwardOf[i].push_back(*onceOf.insert(name, lookups.Add(LookupBatch::Kind::Forward, name)));
        }
    }

    // With accounts, where each entry's address came from: the lookup that gave it, or its
    // provider; the last item to match an entry sets both its address and this.
    constexpr int FromProvider = -1;
    constexpr int NoAddress = -2;
    std::vector<int> addressOf;
    if (accounts)
        addressOf.assign(inventory.size(), NoAddress);

    for (int i = 0; i < count && i < list.ItemCount(); ++i) {
        if (!list.Checked(i))
            continue;
        window.Yield();
        const int32_t kind = BeginItem(i);
        int matches = 0;
        if (kind == KindHostName) {
            const std::vector<size_t> &entries = matchesOf[size_t(i)];
            for (size_t m = 0; m < entries.size(); ++m) {
                const int lookup = forwardOf[size_t(i)][m];
                inventory[entries[m]].IP = lookup < 0 ? inventory[entries[m]].ProviderIP : lookups.Await(lookup);
                inventory[entries[m]].Found = true;
                if (accounts)
                    addressOf[entries[m]] = lookup < 0 ? FromProvider : lookup;
            }
            matches = int(entries.size());
        } else if (kind == KindIPAddress) {
            size_t marked = 0;
            matches = MatchIPAddressName(list.ItemText(i), lookups.Await(lookupOf[size_t(i)]), inventory, &marked);
            if (accounts && matches > 0)
                addressOf[marked] = lookupOf[size_t(i)];
        }
        found += matches;
        if (matches == 0)
            ItemNotFound(i, kind);
        if (accounts) {
            const bool ip = kind == KindIPAddress;
            ItemDone(i, matches > 0, matches, ip ? lookups.Account(lookupOf[size_t(i)]) : LookupAccount{},
                     ip ? HardwareOf(list.ItemText(i)) : HardwareAccount{});
        }
    }

    ComputerRowAdded rowAdded;
    if (accounts) {
        rowAdded = [&](RowHandle row, size_t e, const QString &provider, const QString &domain) {
            RowAccount account;
            account.provider = provider;
            account.domain = domain;
            account.address = inventory[e].IP;
            if (addressOf[e] == FromProvider)
                account.fromProvider = true;
            else if (addressOf[e] >= 0)
                account.lookup = lookups.Account(addressOf[e]);
            account.hardware = HardwareOf(inventory[e].IP);
            window.SetRowAccount(row, account);
        };
    }
    BuildDomainTree(window, inventory, rowAdded);
}

SearchEngine::SearchEngine(SearchList &list, SearchWindow &window, std::shared_ptr<Resolver> resolver,
                           std::shared_ptr<NetworkBrowser> browser, SearchDeadlines deadlines,
                           SearchLookAhead lookAhead, std::shared_ptr<WorkerPool> workers,
                           std::shared_ptr<DiscoveredAddressBook> discovered,
                           std::shared_ptr<HardwareAddresses> hardware)
    : d(std::make_unique<Impl>(Impl{list, window, std::move(resolver), std::move(browser), deadlines, lookAhead,
                                    std::move(workers), std::move(discovered), std::move(hardware)}))
{
    if (!d->workers)
        throw std::invalid_argument("SearchEngine: no worker pool");
}

SearchEngine::~SearchEngine() = default;

void SearchEngine::Search(const SearchRequest &request)
{
    if (d->running)
        return; // the window disables Search during a run; never nest runs
    d->running = true;
    struct Running {
        bool &flag;
        ~Running() { flag = false; }
    } running{d->running};
    d->Frame(request);
}

void SearchEngine::SetAccounts(bool on)
{
    d->accountsOn = on;
}

void SearchEngine::Cancel()
{
    d->Stop(false);
}

void SearchEngine::End()
{
    d->Stop(true);
}

bool SearchEngine::SearchCancelled() const
{
    return d->cancelled->load();
}

bool SearchEngine::IsRunning() const
{
    return d->running;
}

const std::shared_ptr<WorkerPool> &SearchEngine::Workers() const
{
    return d->workers;
}

} // namespace kestrane
