#pragma once
// The main window on real widgets, shown, with a scripted resolver, a recording feedback and a
// settings file of the test's own; the helpers that work it as a user does.
#include "WindowControls.h"
#include "WindowServices.h"
#include "tests/support/Patience.h"
#include "tests/support/Printers.h"

#include "app/StatusPanels.h"
#include "app/UnitMain.h"
#include "ipaddredit/UEditIPAddr.h"
#include "platform/ScriptedResolver.h"
#include "platform/desktop/SettingsFile.h"
#include "views/SearchListView.h"
#include "views/TreeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace kestrane {

using testing::RecordingFeedback;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every window starts from no stored settings and keeps what it saves to itself.
        ASSERT_TRUE(settingsDir.isValid());
        resolver = ScriptedResolver::FromText(
            QStringLiteral("pc01=10.0.0.5\n10.0.0.9>lab-pc.example.org\n10.0.0.5>pc01.example.org"));
        OpenWindow();
    }

    void OpenWindow()
    {
        window.reset();
        window = std::make_unique<TfrmKestrane>(testing::WindowServices(resolver, network, feedback, SettingsPath()));
        ui = std::make_unique<testing::WindowControls>(*window);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The windows' settings file, in a folder of the test's own that does not exist yet.
    QString SettingsPath() const { return SettingsFile::PathIn(settingsDir.path()); }

    // A value of the window's section in the stored settings, "<none>" when missing.
    QString StoredSetting(const char *name) const
    {
        SettingsFile file(SettingsPath());
        file.Load();
        return file.Value(QStringLiteral("TfrmKestrane"), QLatin1String(name)).value_or(QStringLiteral("<none>"));
    }

    void TearDown() override
    {
        resolver->Release();
        window.reset();
        QApplication::processEvents();
    }

    // Types into whichever control has the focus, key by key, as a user would.
    static void TypeIntoFocus(const QString &text)
    {
        for (QChar c : text) {
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c.toLatin1());
        }
    }

    static void PressEnterInFocus()
    {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key_Return);
    }

    QStringList RootTexts() const
    {
        QStringList texts;
        for (int i = 0; i < ui->TreeList->topLevelItemCount(); ++i)
            texts << TreeList::RowText(ui->TreeList->topLevelItem(i));
        return texts;
    }

    QString Panel(int i) const { return ui->StatusBar1->PanelText(i); }

    // The hint that showed as `timer` started stays for ten seconds, then goes. (A look that a
    // busy machine makes only after ten seconds tells nothing of the first part.)
    static void ExpectHintShownForTenSeconds(const QElapsedTimer &timer)
    {
        while (timer.elapsed() < 8500)
            QTest::qWait(50);
        const bool visible = QToolTip::isVisible();
        if (timer.elapsed() < 9500) {
            EXPECT_TRUE(visible) << "shown for ten seconds";
        }
        ASSERT_TRUE(test::WaitUntil([] { return !QToolTip::isVisible(); }, 20000));
        EXPECT_LT(timer.elapsed(), 10000 + test::Slack()) << "hidden after ten seconds";
    }

    // Controls whose width (and for the range box, left edge) follows the window's font.
    bool GrowsWithTheFont(const QWidget *w) const
    {
        return w == ui->Label1 || w == ui->rbName || w == ui->rbIP || w == ui->cbIpRange || w == ui->IPEdit1
            || w == ui->IPEdit2;
    }

    // A point of `w`, in the coordinates of the window's own window handle.
    QPoint InWindow(const QWidget *w, QPoint at) const { return w->mapTo(window.get(), at); }

    // A click and a double click as the window system delivers them to the window.
    void Click(const QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(window->windowHandle(), button, modifiers, InWindow(w, at));
    }

    QTemporaryDir settingsDir;
    QString network; // the made-up network's outline (MemoryBrowser); none by default
    std::shared_ptr<ScriptedResolver> resolver;
    std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
    std::unique_ptr<TfrmKestrane> window;
    std::unique_ptr<testing::WindowControls> ui;
};

} // namespace kestrane
