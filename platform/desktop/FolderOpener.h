#pragma once
// Opening a computer's network folder with the desktop's opener. Computer names come from other
// machines, so a name is checked before it reaches any program and percent-encoded into the URL.
#include <QString>
#include <QStringList>

namespace kestrane {

class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    // Opens the network folder of the computer `name`; false when the request failed.
    virtual bool OpenNetworkFolder(const QString &name) = 0;
};

// False for a name that must not reach an opener: empty, starting with "-", or holding "/",
// "\", "@", "?", "#", ":", blanks or control characters.
bool IsValidFolderHostName(const QString &name);

// "smb://NAME/" with the name percent-encoded; empty for a name IsValidFolderHostName refuses.
QString NetworkFolderUrl(const QString &name);

// The desktop's opener: `gio open URL`, or `xdg-open URL` when gio is missing, started with an
// argument list (no shell) and waited for. A request fails for a refused name, when no opener
// exists, when it cannot start, or when it exits with an error.
class DesktopFolderOpener : public FolderOpener {
public:
    // An opener that has not answered after `answerTimeoutMs` is left running and counts as
    // a request that did not fail.
    explicit DesktopFolderOpener(int answerTimeoutMs = 20000);
    bool OpenNetworkFolder(const QString &name) override;

    // The program (an absolute path) followed by its arguments for `url`; empty when neither
    // opener is found on PATH.
    static QStringList OpenerCommand(const QString &url);

private:
    int m_answerTimeoutMs;
};

} // namespace kestrane
