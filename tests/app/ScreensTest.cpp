// The stored placement on a desktop of two screens of different sizes (the offscreen platform
// configured with fixtures/two-screens.json): the placement saved is the one read back, also
// when the window was moved to the other screen before it closed.
#include "app/FormStorage.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kestrane;

namespace {

// A window that starts on the left (primary) screen, as the program's window starts centred
// on the primary screen before the stored placement applies.
struct ProgramRun {
    explicit ProgramRun(const QString &path)
    {
        rbName->setChecked(true);
        window.setGeometry(100, 100, 500, 300);
        FormStorageControls c;
        c.window = &window;
        c.edFilterDomain = filter;
        c.rbName = rbName;
        c.rbIP = rbIP;
        c.cbIpRange = cbIpRange;
        c.cbResolveIpAddr = cbResolveIpAddr;
        storage = std::make_unique<FormStorage>(c, path);
        storage->ApplyAtFirstShow();
    }
    QWidget window;
    QLineEdit *filter = new QLineEdit(&window);
    QRadioButton *rbName = new QRadioButton(&window);
    QRadioButton *rbIP = new QRadioButton(&window);
    QCheckBox *cbIpRange = new QCheckBox(&window);
    QCheckBox *cbResolveIpAddr = new QCheckBox(&window);
    std::unique_ptr<FormStorage> storage;
};

TEST(TwoScreens, APlacementSavedOnEitherScreenIsTheOneReadBack)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "run with QT_QPA_PLATFORM=offscreen:configfile=fixtures/two-screens.json";
    ASSERT_NE(screens.at(0)->size(), screens.at(1)->size());
    QTemporaryDir dir;
    const QString path = dir.filePath("Kestrane.conf");

    struct Step {
        const char *name;
        QRect closedAt;
    } steps[] = {
        {"closed on the left screen", QRect(50, 60, 400, 300)},
        {"moved to the right screen", QRect(1100, 40, 420, 310)},
        {"moved back to the left screen", QRect(200, 210, 430, 320)},
        {"on the right screen again", QRect(1200, 50, 400, 300)},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        {
            ProgramRun run(path);
            run.window.setGeometry(s.closedAt);
            ASSERT_EQ(run.window.screen(), QGuiApplication::screenAt(s.closedAt.center()));
            run.storage->SaveAtClose();
            ASSERT_TRUE(run.storage->Saved());
        }
        ProgramRun next(path);
        EXPECT_TRUE(next.storage->PlacementApplied());
        EXPECT_EQ(next.window.geometry(), s.closedAt);
    }
}

} // namespace
