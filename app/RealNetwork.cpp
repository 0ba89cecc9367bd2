#include "RealNetwork.h"

#include "platform/DiscoveredAddressBook.h"
#include "platform/ProviderBrowser.h"
#include "platform/SystemResolver.h"
#include "platform/WorkerPool.h"
#include "platform/lan/HardwareAddressBook.h"
#include "platform/lan/LanResolver.h"
#include "platform/lan/MdnsProvider.h"
#include "platform/lan/NetbiosProvider.h"
#include "platform/smb/SmbProvider.h"
#include "platform/wsd/WsdProvider.h"

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace kestrane {

namespace {

// Lookups in flight at once: a whole /24 of IP items, whose silent addresses each wait for the
// LAN deadline, then takes one deadline instead of four, and a /22 two.
constexpr int LookupsInFlight = 512;
// The system resolver's calls at once, beside the lookups that wait for them: a silent DNS
// server holds each for as long as its resolv.conf says (up to a minute), a working one for
// milliseconds.
constexpr int SystemCallsAtOnce = 32;
// Each lookup holds a few sockets (one per LAN protocol, an eventfd), each system call one.
constexpr rlim_t OpenFilesWanted = 8192;

// Desktop sessions start programs with a soft limit of 1,024 open files (for select(), which
// neither Qt nor this program uses) under a far higher hard limit.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= OpenFilesWanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? OpenFilesWanted : std::min(limit.rlim_max, OpenFilesWanted);
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

RealNetwork MakeRealNetwork()
{
    RaiseOpenFileLimit();
    RealNetwork net;
    net.lookAhead.lookups = LookupsInFlight;
    WorkerPoolLimits limits;
    // The lookups, the walk's reads and calls given up on that have not returned yet; beside
    // them the system resolver's calls, which the lookups start.
    limits.maxThreads = LookupsInFlight + 64;
    limits.nestedThreads = SystemCallsAtOnce;
    net.workers = WorkerPool::Create(limits);
    net.discovered = std::make_shared<DiscoveredAddressBook>();
    net.hardware = std::make_shared<lan::HardwareAddressBook>();
    // The system resolver, and beside it the LAN (NetBIOS, LLMNR, multicast DNS) and the
    // addresses the discovery providers found in this run: such computers are often in no DNS
    // and no hosts file. Its reverse lookups' node status answers give hardware addresses too.
    net.resolver = std::make_shared<LanResolver>(LanResolverSettings{}, std::make_shared<SystemResolver>(),
                                                 net.discovered, net.workers, net.hardware);
    // The SMB browse list first, then WS-Discovery, multicast DNS service discovery and the
    // NetBIOS neighbourhood; the last three record the computers they find into the book. The
    // book answers a name from its oldest section first: a Windows name belongs to NetBIOS before
    // any WS-Discovery host that claims it.
    const auto netbiosSection = net.discovered->Section(QString::fromLatin1(NetbiosProviderName));
    const auto wsdSection = net.discovered->Section(QString::fromLatin1(WsdProviderName));
    const auto mdnsSection = net.discovered->Section(QString::fromLatin1(MdnsProviderName));
    net.browser = std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{
        MakeSmbProvider(), MakeWsdProvider(wsdSection), MakeMdnsProvider({}, mdnsSection),
        MakeNetbiosProvider({}, netbiosSection, net.hardware)});
    return net;
}

} // namespace kestrane
