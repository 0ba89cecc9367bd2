#pragma once
// The SMB browse list (workgroups and domains, then their servers) through libsmbclient.
#include "platform/NetworkProvider.h"

#include <QString>
#include <memory>

namespace kestrane {

struct SmbOptions {
    int timeoutMs = 5000;     // handed to the library; our own deadline is the caller's
    QString configFile;       // smb.conf for the client; empty: the library's default
};

std::shared_ptr<NetworkProvider> MakeSmbProvider(SmbOptions options = {});

} // namespace kestrane
