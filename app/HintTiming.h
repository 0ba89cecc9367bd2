#pragma once
// Application-wide hint timing: a hint appears once the pointer has rested on a control for
// HintShowDelayMs and goes again after HintHideDelayMs.
#include <QObject>

class QApplication;

namespace kestrane {

inline constexpr int HintShowDelayMs = 1000;
inline constexpr int HintHideDelayMs = 10000;

// Installs the timing on `app` (once; later calls do nothing).
void InstallHintTiming(QApplication &app);

// Shows the hints of the widgets it watches (the whole application) for HintHideDelayMs.
class HintTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kestrane
