/*
 * Restores and saves the main window's placement and a few control states in one section of a
 * settings file. ApplyAtFirstShow loads the file, then applies the position, size and show state.
 * It also applies the check states and the domain text, calling a control's click reaction when
 * its check changes. Only a successful load permits a later save. Save writes at most one snapshot
 * per instance, so a close put off by a search and the final destroy never both write. Failures go
 * to the error box callback, which logs a warning unless replaced.
 */
#include "FormStorage.h"

#include <QDebug>
#include "rules/TextRules.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace kestrane {

namespace {

// Words of a position text, split at blanks and commas.
QStringList Words(const QString &text)
{
    // Runs of blanks and commas count as one separator, so "10, 20 ,30,40" gives four words.
    static const QRegularExpression separators(QStringLiteral("[ ,]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

std::optional<int> Number(const QStringList &words, int index)
{
    // A missing or non-numeric word gives nullopt, which the caller replaces with the window's
    // current edge.
    if (index >= words.size())
        return std::nullopt;
    bool ok = false;
    const int value = words.at(index).toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int NumberOr(const std::optional<QString> &text, int fallback)
{
    if (!text)
        return fallback;
    bool ok = false;
    // The text passes through TrimControl before parsing; an absent or unparsable value gives the
    // fallback.
    const int value = TrimControl(*text).toInt(&ok, 10);
    return ok ? value : fallback;
}

std::optional<bool> Boolean(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString word = TrimControl(*text);
    // Matched without regard to case, so "true" counts. Any other word is treated as absent, and
    // the control is left alone.
    if (word.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString BoolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QString FourNumbers(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

} // namespace

FormStorage::FormStorage(FormStorageControls controls, QString path)
    : m_c(std::move(controls)), m_path(std::move(path)),
      m_errorBox([](const QString &message) { qWarning().noquote() << message; })
{
}

void FormStorage::SetErrorBox(std::function<void(const QString &)> errorBox)
{
    m_errorBox = std::move(errorBox);
}

QString FormStorage::ScreenSizeName(const QString &name, const QSize &screen)
{
    // Example: NormPos on a 3840x1080 desktop becomes "NormPos(3840x1080)", so each desktop size
    // keeps its own placement.
    return QStringLiteral("%1(%2x%3)").arg(name).arg(screen.width()).arg(screen.height());
}

QScreen *FormStorage::Screen() const
{
    QScreen *screen = m_c.window ? m_c.window->screen() : nullptr;
    // With no window, or a window that has no screen yet, the primary screen is used.
    return screen ? screen : QGuiApplication::primaryScreen();
}

QSize FormStorage::DesktopSize(const QScreen *screen)
{
    // The whole desktop the screen belongs to, the same from each of its screens: reading
    // before the window is placed and saving wherever it ended up use the same names.
    return screen ? screen->virtualSize() : QSize();
}

bool FormStorage::ApplyAtFirstShow()
{
    SettingsFile file(m_path);
    QString error;
    if (!file.Load(&error)) {
        // The window keeps its start state, and nothing is saved over the unread file.
        if (m_errorBox)
            m_errorBox(error);
        return false;
    }
    // Set only after a successful load; a negative FormVersion still permits saving, but nothing
    // is applied.
    m_applied = true;
    if (NumberOr(file.Value(QLatin1String(Section), QStringLiteral("FormVersion")), 0) < 0)
        return false;
    ApplyPlacement(file);
    ApplyProperties(file);
    // True only when a stored position was applied to the window.
    return m_placementApplied;
}

void FormStorage::ApplyPlacement(const SettingsFile &file)
{
    QWidget *window = m_c.window;
    QScreen *screen = Screen();
    if (!window || !screen)
        return;
    const QString section = QLatin1String(Section);
    const QSize screenSize = DesktopSize(screen);
    const int currentPpi = static_cast<int>(std::lround(screen->logicalDotsPerInch()));

    // Prefers the value stored under this desktop size, then the plain name; an empty value counts
    // as missing.
    auto bySize = [&](const QString &name) {
        std::optional<QString> text = file.Value(section, ScreenSizeName(name, screenSize));
        if (!text || text->isEmpty())
            text = file.Value(section, name);
        return (text && !text->isEmpty()) ? text : std::nullopt;
    };
    const std::optional<QString> minMax = bySize(QStringLiteral("MinMaxPos"));
    const std::optional<QString> normal = bySize(QStringLiteral("NormPos"));
    // Without a stored PixelsPerInch the current one is assumed, so the DPI check below passes.
    const int ppi = NumberOr(file.Value(section, QStringLiteral("PixelsPerInch")), currentPpi);

    const QRect current = window->geometry();
    const QStringList words = normal ? Words(*normal) : QStringList();
    // Each missing number keeps the window's current edge; right and bottom are stored as left
    // plus width and top plus height.
    const int left = Number(words, 0).value_or(current.left());
    const int top = Number(words, 1).value_or(current.top());
    const int right = Number(words, 2).value_or(current.left() + current.width());
    const int bottom = Number(words, 3).value_or(current.top() + current.height());

    // Applied only when a placement is stored, it was saved at the same logical DPI, and its width
    // is positive. Example: NormPos "100,50,900,650" gives an 800x600 window at 100,50, and a
    // non-positive height becomes 1.
    if ((minMax || normal) && ppi == currentPpi && left < right) {
        QRect rect(left, top, right - left, std::max(1, bottom - top));
        // A placement left on a screen that is gone is brought back onto this one.
        if (!screen->virtualGeometry().intersects(rect))
            rect.moveTopLeft(screen->availableGeometry().topLeft());
        window->setGeometry(rect);
        m_placementApplied = true;
    }

    // ShowCmd 3 maximises, and 2, 6 and 7 minimise. Any other value, including 1 or a missing one,
    // leaves the state as it is.
    switch (NumberOr(file.Value(section, QStringLiteral("ShowCmd")), 0)) {
    case 3:
        // Minimised is cleared first, so a maximise request never leaves both flags set.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case 2:
    case 6:
    case 7:
        // The window itself stays normal; the program starts minimised to the taskbar.
        m_startMinimized = true;
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        break;
    default:
        break;
    }
}

void FormStorage::ApplyProperties(const SettingsFile &file)
{
    const QString section = QLatin1String(Section);
    if (m_c.edFilterDomain) {
        if (const auto text = file.Value(section, QStringLiteral("edFilterDomain_Text")))
            m_c.edFilterDomain->setText(TrimControl(*text));
    }
    struct Check {
        const char *name;
        QAbstractButton *control;
        // Held by reference to the function in m_c, which outlives this array.
        const std::function<void()> &click;
        bool radio;
    };
    const Check checks[] = {
        {"rbName_Checked", m_c.rbName, m_c.rbNameClick, true},
        {"rbIP_Checked", m_c.rbIP, m_c.rbIPClick, true},
        {"cbIpRange_Checked", m_c.cbIpRange, m_c.cbIpRangeClick, false},
        {"cbResolveIpAddr_Checked", m_c.cbResolveIpAddr, m_c.cbResolveIpAddrClick, false},
    };
    for (const Check &check : checks) {
        if (!check.control)
            continue;
        const std::optional<bool> wanted = Boolean(file.Value(section, QLatin1String(check.name)));
        // A missing or unreadable value, or one equal to the current state, changes nothing and
        // runs no reaction.
        if (!wanted || *wanted == check.control->isChecked())
            continue;
        check.control->setChecked(*wanted);
        // A radio button runs its reaction only when it becomes checked (an exclusive radio
        // button cannot be unchecked on its own; its partner's value checks the partner).
        const bool changed = check.control->isChecked() == *wanted;
        if (changed && (!check.radio || *wanted) && check.click)
            check.click();
    }
}

SettingsFile::Values FormStorage::ValuesToSave(bool destroying) const
{
    QWidget *window = m_c.window;
    QScreen *screen = Screen();
    const QSize screenSize = DesktopSize(screen);
    // Without a screen, 96 is saved as the DPI.
    const int ppi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
    const Qt::WindowStates state = window ? window->windowState() : Qt::WindowNoState;
    // Minimised saves 2, maximised 3, anything else 1, the values ApplyPlacement reads back; Flags
    // is 2 only when both states are set.
    const int showCmd = state.testFlag(Qt::WindowMinimized) ? 2 : (state.testFlag(Qt::WindowMaximized) ? 3 : 1);
    const int flags = (state.testFlag(Qt::WindowMinimized) && state.testFlag(Qt::WindowMaximized)) ? 2 : 0;
    // normalGeometry is the placement outside maximised or minimised; when it is invalid, the
    // current geometry is saved instead.
    QRect normal = window ? window->normalGeometry() : QRect();
    if (window && !normal.isValid())
        normal = window->geometry();
    // MinMaxPos is always saved as four -1s; ApplyPlacement only asks whether it is non-empty.
    const QString minMax = FourNumbers(-1, -1, -1, -1);
    const QString norm =
        FourNumbers(normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height());
    auto checked = [](const QAbstractButton *b) { return BoolText(b && b->isChecked()); };

    SettingsFile::Values values;
    values.append({QStringLiteral("FormVersion"), QStringLiteral("0")});
    values.append({QStringLiteral("Flags"), QString::number(flags)});
    values.append({QStringLiteral("ShowCmd"), QString::number(showCmd)});
    values.append({QStringLiteral("PixelsPerInch"), QString::number(ppi)});
    // Each placement goes under the size-qualified name and the plain name, so a desktop size with
    // no entry of its own falls back on the latest save.
    values.append({ScreenSizeName(QStringLiteral("MinMaxPos"), screenSize), minMax});
    values.append({QStringLiteral("MinMaxPos"), minMax});
    values.append({ScreenSizeName(QStringLiteral("NormPos"), screenSize), norm});
    values.append({QStringLiteral("NormPos"), norm});
    values.append({QStringLiteral("Visible"), destroying ? QStringLiteral("1") : QStringLiteral("0")});
    values.append({QStringLiteral("edFilterDomain_Text"),
                   m_c.edFilterDomain ? TrimControl(m_c.edFilterDomain->text()) : QString()});
    values.append({QStringLiteral("rbName_Checked"), checked(m_c.rbName)});
    values.append({QStringLiteral("rbIP_Checked"), checked(m_c.rbIP)});
    values.append({QStringLiteral("cbIpRange_Checked"), checked(m_c.cbIpRange)});
    values.append({QStringLiteral("cbResolveIpAddr_Checked"), checked(m_c.cbResolveIpAddr)});
    return values;
}

bool FormStorage::Save(bool destroying)
{
    // Counts as success without writing when the file was never loaded, so an unreadable file is
    // not overwritten, or when this instance already saved.
    if (!m_applied || m_saved || m_readOnly)
        return true;
    SettingsFile file(m_path);
    QString error;
    if (file.SaveSection(QLatin1String(Section), ValuesToSave(destroying), &error)) {
        m_saved = true;
        return true;
    }
    if (m_errorBox)
        m_errorBox(error);
    return false;
}

void FormStorage::SaveAtClose()
{
    // Tried once: a close put off until a search returns does not save (or fail) again.
    if (m_closeSaveTried)
        return;
    m_closeSaveTried = true;
    Save(false);
}

void FormStorage::SaveAtDestroy()
{
    // Writes only if no earlier save succeeded, for instance when the close's save failed; this
    // write stores Visible as 1.
    Save(true);
}

} // namespace kestrane
