#pragma once
// FormStorage1: keeps the window's placement and five control states per user from one run to
// the next. Applied once at the window's first showing, saved when it closes (and once more as
// it is destroyed when no save completed).
#include "platform/desktop/SettingsFile.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QScreen;
class QWidget;

namespace kestrane {

// The window and the controls whose states are kept.
struct FormStorageControls {
    QWidget *window = nullptr;
    QLineEdit *edFilterDomain = nullptr;
    QAbstractButton *rbName = nullptr;
    QAbstractButton *rbIP = nullptr;
    QAbstractButton *cbIpRange = nullptr;
    QAbstractButton *cbResolveIpAddr = nullptr;
    // The click reactions run when applying a stored state changes a control, as a user's click
    // would. Leave one empty when the control's own state signal already runs it.
    std::function<void()> rbNameClick;
    std::function<void()> rbIPClick;
    std::function<void()> cbIpRangeClick;
    std::function<void()> cbResolveIpAddrClick;
};

class FormStorage {
public:
    static constexpr const char *Section = "TfrmKestrane";

    // `path`: the settings file (KestraneServices::settingsPath).
    explicit FormStorage(FormStorageControls controls, QString path);

    // Where a failure to read or save the settings is reported (the window: the general error
    // box); by default the log.
    void SetErrorBox(std::function<void(const QString &message)> errorBox);

    // At the first showing, before the window becomes visible. Returns true when the stored
    // placement was applied; otherwise the window centres itself. A settings file that
    // cannot be read is reported to the error box; the window then keeps its start state and
    // nothing is saved when it closes.
    bool ApplyAtFirstShow();
    bool Applied() const { return m_applied; }
    bool PlacementApplied() const { return m_placementApplied; }
    // The stored show state asked for a minimised start.
    bool StartsMinimized() const { return m_startMinimized; }

    // When the window is asked to close; only the first call saves (a close that waits for a
    // search to return comes twice).
    void SaveAtClose();
    // As the window is destroyed: saves once more unless a save has completed.
    void SaveAtDestroy();
    bool Saved() const { return m_saved; }
    // A read-only storage applies the stored settings but never writes them.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // A value name with the screen size appended: "MinMaxPos(1280x1024)".
    static QString ScreenSizeName(const QString &name, const QSize &screen);
    // The screen size in those names, for reading and saving alike: the size of the whole
    // desktop (all screens side by side) the window is on.
    static QSize DesktopSize(const QScreen *screen);
    // The values written, in their order.
    SettingsFile::Values ValuesToSave(bool destroying) const;

private:
    bool Save(bool destroying);
    QScreen *Screen() const;
    void ApplyPlacement(const SettingsFile &file);
    void ApplyProperties(const SettingsFile &file);

    FormStorageControls m_c;
    QString m_path;
    std::function<void(const QString &)> m_errorBox;
    bool m_applied = false;
    bool m_placementApplied = false;
    bool m_startMinimized = false;
    bool m_saved = false;
    bool m_closeSaveTried = false;
    bool m_readOnly = false;
};

} // namespace kestrane
