#pragma once
// Fills the window with a few items and results and saves a picture of it; started with
// KESTRANE_SCREENSHOT=<png file> together with a fake network (see FakeNetwork.h) and a
// private settings folder.
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrane {

class TfrmKestrane;

// Why a screenshot run may not start in this environment, or an empty text when it may. A
// screenshot run never touches the real network, nor the user's settings:
// - `fakeNetworkPath` (KESTRANE_FAKE_NETWORK) must name a made-up network;
// - `configHome` (XDG_CONFIG_HOME) must be a private folder: an absolute path to an existing
//   folder that belongs to the user running the program and that nobody else may write in,
//   that is neither the user's own config folder (~/.config) nor the home folder, and that
//   holds no settings of this program yet. `mktemp -d` makes such a folder.
QString ScreenshotRunRefusal(const QString &fakeNetworkPath, const QString &configHome);

// Runs once the event loop is going: adds items, pastes the fake network's paste lines (the
// way the paste button does, but from those lines: the clipboard stays as it is), searches,
// and writes the window's picture; then calls `done` with 0 when the picture was written,
// 1 when not.
void StartScreenshotRun(TfrmKestrane *window, const QStringList &pasteLines, const QString &pngPath,
                        std::function<void(int status)> done);

// For trying out a search on a made-up network (its [search] lines, FakeNetwork.h): once the
// event loop is going, pastes `lines` into the search list (as the paste button does, from these
// lines) and presses Search; says so on stderr first. The settings are kept as usual.
void StartFakeSearch(TfrmKestrane *window, const QStringList &lines);

} // namespace kestrane
