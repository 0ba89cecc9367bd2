#pragma once
// A folder opener for tests: records every name it is asked to open and fails for the names
// it was told to fail.
#include "platform/desktop/FolderOpener.h"

#include <QSet>
#include <QStringList>

namespace kestrane {

class FakeFolderOpener : public FolderOpener {
public:
    bool OpenNetworkFolder(const QString &name) override
    {
        requests.append(name);
        return !failing.contains(name);
    }

    QStringList requests;
    QSet<QString> failing;
};

// Puts an opener in place of the window's for one scope.
class ScopedFolderOpener {
public:
    explicit ScopedFolderOpener(FolderOpener *opener) { SetDefaultFolderOpener(opener); }
    ~ScopedFolderOpener() { SetDefaultFolderOpener(nullptr); }
    ScopedFolderOpener(const ScopedFolderOpener &) = delete;
    ScopedFolderOpener &operator=(const ScopedFolderOpener &) = delete;
};

} // namespace kestrane
