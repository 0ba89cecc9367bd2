#pragma once
// The SMB browse list (workgroups and domains, then their servers) through libsmbclient.
//
// Every request runs libsmbclient in a short-lived helper process (kestrane-smb-browse):
// the library keeps process-wide state and is not safe to use from several threads, a
// request that a deadline abandoned can be ended at once, Cancel ends the request in flight,
// and no name cache outlives a request. Requests may run side by side.
//
// While the workgroup list is asked for, a few helpers are started ahead for the workgroups'
// server lists: they load the library and set up their context, then wait for their URL, so
// that a server list costs no process start. Each still serves one request only; those not
// used are ended when the next walk begins (or end themselves after a while).
#include "platform/NetworkProvider.h"

#include <QString>
#include <memory>

namespace kestrane {

struct SmbOptions {
    int timeoutMs = 5000;     // handed to the library; our own deadline is the caller's
    QString configFile;       // smb.conf for the client; empty: the library's default
    QString helperPath;       // the browse helper; empty: DefaultSmbHelperPath()
    int hardLimitMs = 120000; // a request still running after this long is ended
    int helpersAhead = 2;     // helpers started ahead for the server lists of one walk
};

std::shared_ptr<NetworkProvider> MakeSmbProvider(SmbOptions options = {});

// Where the browse helper is looked for: beside the program (a build tree), where an install
// puts it relative to the program (../libexec/kestrane), at the configured install path, then in
// the build tree. Empty when none of them holds it.
QString DefaultSmbHelperPath();

} // namespace kestrane
