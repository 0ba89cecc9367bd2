#pragma once
// The Samba test network (tests/net/samba-testnet.sh) as the tests see it. A test program
// linking ClientNamespace.cpp runs inside the network's client namespace: started anywhere
// else (by ctest, as root) it starts itself again through `ip netns exec ksmb-client`, which
// also mounts the client's /etc/hosts and /etc/samba.
#include <QString>
#include <QStringList>

namespace kestrane::testnet {

inline constexpr const char *ClientNamespace = "ksmb-client";
inline constexpr const char *LoneNamespace = "ksmb-lone"; // a LAN without any server

// True when this process runs in the named namespace of the test network.
bool InNamespace(const char *name);
// Moves the calling thread (and the threads and processes it starts from now on) into the
// named network namespace; false when that fails.
bool EnterNamespace(const char *name);

// Runs tests/net/samba-testnet.sh with the given arguments; true on exit status 0.
bool RunNetworkScript(const QStringList &args);

} // namespace kestrane::testnet
