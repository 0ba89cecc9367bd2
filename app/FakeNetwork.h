#pragma once
// A made-up network read from a text file, for screenshots and trying the program out without
// touching the real network. Started with KESTRANE_FAKE_NETWORK=<file>.
//
// The file has up to four sections:
//   [browser]   the neighbourhood, in the in-memory browser's description format
//   [resolver]  "name=10.0.0.1" forward and "10.0.0.1>name" reverse answers, one per line;
//               "hang NAME" makes every lookup of NAME block for good (a lookup that never
//               returns, to try out deadlines and closing during a search)
//   [paste]     lines that the screenshot run pastes into the search list
//   [search]    lines that, without a screenshot run, are pasted into the search list as the
//               window shows, after which Search is pressed: a search to try Cancel, Exit or a
//               termination signal on (StartFakeSearch, ScreenshotRun.h)
#include "platform/NetworkBrowser.h"
#include "platform/Resolver.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kestrane {

struct FakeNetwork {
    std::shared_ptr<Resolver> resolver;
    std::shared_ptr<NetworkBrowser> browser;
    QStringList pasteLines;
    QStringList searchLines;
};

// Reads the file; throws std::runtime_error when it cannot be read or parsed.
FakeNetwork LoadFakeNetwork(const QString &path);
FakeNetwork ParseFakeNetwork(const QString &text);

} // namespace kestrane
