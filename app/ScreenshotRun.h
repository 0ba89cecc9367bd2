#pragma once
// Fills the window with a few items and results and saves a picture of it; started with
// KESTRANE_SCREENSHOT=<png file> together with a fake network (see FakeNetwork.h).
#include <QString>
#include <QStringList>

namespace kestrane {

class TfrmKestrane;

// Runs once the event loop is going; quits the application when the picture is written.
void StartScreenshotRun(TfrmKestrane *window, const QStringList &pasteLines, const QString &pngPath);

} // namespace kestrane
