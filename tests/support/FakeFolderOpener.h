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

} // namespace kestrane
