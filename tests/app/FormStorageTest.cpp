// FormStorage1 against plain widgets: what is written and in which order, what is applied
// (placement, show state, the five control states and their click reactions), and failures.
#include "app/FormStorage.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>

using namespace kestrane;

namespace {

// A window with the five controls in their start states; the click reactions are recorded.
struct Form {
    // These are the start states every case compares against: filter "CORP", name mode, range off,
    // full search on and geometry 100,100,742,435. That rectangle is also expected whenever
    // placement is not applied.
    Form()
    {
        filter = new QLineEdit(QStringLiteral("CORP"), &window);
        rbName = new QRadioButton(&window);
        rbIP = new QRadioButton(&window);
        cbIpRange = new QCheckBox(&window);
        cbResolveIpAddr = new QCheckBox(&window);
        rbName->setChecked(true);
        cbResolveIpAddr->setChecked(true);
        window.setGeometry(100, 100, 742, 435);
    }
    FormStorageControls Controls()
    {
        FormStorageControls c;
        c.window = &window;
        c.edFilterDomain = filter;
        c.rbName = rbName;
        c.rbIP = rbIP;
        c.cbIpRange = cbIpRange;
        c.cbResolveIpAddr = cbResolveIpAddr;
        // Each reaction appends its name, so the tests can check which reactions applying ran and
        // in which order.
        c.rbNameClick = [this] { clicks << "rbNameClick"; };
        c.rbIPClick = [this] { clicks << "rbIPClick"; };
        c.cbIpRangeClick = [this] { clicks << "cbIpRangeClick"; };
        c.cbResolveIpAddrClick = [this] { clicks << "cbResolveIpAddrClick"; };
        return c;
    }
    // Gives "filter|name|ip|range|full" with each box as 1 or 0, for example "CORP|1|0|0|1" for
    // the start state.
    QString States() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(filter->text())
            .arg(rbName->isChecked())
            .arg(rbIP->isChecked())
            .arg(cbIpRange->isChecked())
            .arg(cbResolveIpAddr->isChecked());
    }
    QWidget window;
    QLineEdit *filter;
    QRadioButton *rbName, *rbIP;
    QCheckBox *cbIpRange, *cbResolveIpAddr;
    QStringList clicks;
};

// The desktop size as FormStorage measures it, used to form keys like NormPos(1280x1024).
QSize ScreenSize()
{
    return FormStorage::DesktopSize(QGuiApplication::primaryScreen());
}

// Rounded logical dots per inch; a stored PixelsPerInch equal to this value lets the stored
// placement apply.
int Ppi()
{
    return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
}

class FormStorageTest : public ::testing::Test {
protected:
    QString Path() const { return m_dir.filePath("Ravelin Software/Kestrane.conf"); }
    void Store(const QString &lines)
    {
        QDir().mkpath(m_dir.filePath("Ravelin Software"));
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Replaces the whole file with one section holding the given lines, so each case starts
        // from just those values.
        file.write(("[TfrmKestrane]\n" + lines).toUtf8());
    }
    SettingsFile::Values Stored() const
    {
        SettingsFile file(Path());
        file.Load();
        return file.Section("TfrmKestrane");
    }
    QTemporaryDir m_dir;
};

TEST_F(FormStorageTest, WritesTheValuesInOrder)
{
    Form form;
    FormStorage storage(form.Controls(), Path());
    // Saving writes nothing unless applying ran first.
    storage.ApplyAtFirstShow(); // nothing stored yet
    form.window.setGeometry(30, 40, 700, 400);
    form.filter->setText(QStringLiteral("  \tDOM1, DOM2 \n"));
    storage.SaveAtClose();
    const QString size = QStringLiteral("(%1x%2)").arg(ScreenSize().width()).arg(ScreenSize().height());
    // Positions are left,top,right,bottom with right and bottom exclusive, so 30+700 gives 730 and
    // 40+400 gives 440. Each position is stored under the screen-sized key and under the plain
    // key. The filter text is saved trimmed, and Visible is 0 for this window, which is never
    // shown.
    const SettingsFile::Values expected = {
        {"FormVersion", "0"},
        {"Flags", "0"},
        {"ShowCmd", "1"},
        {"PixelsPerInch", QString::number(Ppi())},
        {"MinMaxPos" + size, "-1,-1,-1,-1"},
        {"MinMaxPos", "-1,-1,-1,-1"},
        {"NormPos" + size, "30,40,730,440"},
        {"NormPos", "30,40,730,440"},
        {"Visible", "0"},
        {"edFilterDomain_Text", "DOM1, DOM2"},
        {"rbName_Checked", "True"},
        {"rbIP_Checked", "False"},
        {"cbIpRange_Checked", "False"},
        {"cbResolveIpAddr_Checked", "True"},
    };
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(FormStorage::ScreenSizeName("MinMaxPos", QSize(1280, 1024)), QStringLiteral("MinMaxPos(1280x1024)"));
}

TEST_F(FormStorageTest, RoundTripRestoresStatesAndRunsTheirClicks)
{
    struct Case {
        const char *name;
        std::function<void(Form &)> set;
        QString states;
        QStringList clicks;
    } cases[] = {
        {"name mode, range checked",
         [](Form &f) { f.cbIpRange->setChecked(true); },
         "CORP|1|0|1|1",
         {"cbIpRangeClick"}},
        {"ip mode, range checked",
         [](Form &f) {
             f.rbIP->setChecked(true);
             f.cbIpRange->setChecked(true);
             f.filter->setText("LAB");
         },
         "LAB|0|1|1|1",
         {"rbIPClick", "cbIpRangeClick"}},
        {"full search off",
         [](Form &f) {
             f.cbResolveIpAddr->setChecked(false);
             f.filter->clear();
         },
         "|1|0|0|0",
         {"cbResolveIpAddrClick"}},
        {"start state", [](Form &) {}, "CORP|1|0|0|1", {}},
    };
    for (const Case &c : cases) {
        // Removing the file makes the first form start from nothing, so only this case's changes
        // are saved.
        QFile::remove(Path());
        {
            Form first;
            FormStorage storage(first.Controls(), Path());
            storage.ApplyAtFirstShow();
            c.set(first);
            storage.SaveAtClose();
            EXPECT_TRUE(storage.Saved()) << c.name;
        }
        Form second;
        FormStorage storage(second.Controls(), Path());
        storage.ApplyAtFirstShow();
        EXPECT_EQ(second.States(), c.states) << c.name;
        // Only controls whose restored state differs from the start state run their reaction; IP
        // mode with range gives rbIPClick then cbIpRangeClick. The filter text has no reaction.
        EXPECT_EQ(second.clicks, c.clicks) << c.name;
    }
}

TEST_F(FormStorageTest, CheckWordsAreTrimmedAndCaseInsensitive)
{
    struct Case {
        QString stored;
        bool rangeAfter;
        bool clicked;
    } cases[] = {
        {"true", true, true},  {" TRUE ", true, true}, {"\tTrUe\r", true, true}, {"False", false, false},
        {"yes", false, false}, {"1", false, false},    {"", false, false},       {"truefalse", false, false},
    };
    // Only a trimmed, case-insensitive "true" or "false" changes a box; any other word keeps the
    // start state. The range box starts unchecked, so only "true" checks it and runs its click.
    // The full-search box starts checked, so only "false" unchecks it. For example, "yes" leaves
    // range off and full search on, with no click.
    for (const Case &c : cases) {
        Store("cbIpRange_Checked=" + c.stored + "\ncbResolveIpAddr_Checked=" + c.stored + "\n");
        Form form;
        FormStorage storage(form.Controls(), Path());
        storage.ApplyAtFirstShow();
        EXPECT_EQ(form.cbIpRange->isChecked(), c.rangeAfter) << c.stored.toStdString();
        // The full-search box starts checked: "true" changes nothing and runs nothing.
        const bool fullAfter = c.stored.trimmed().compare("false", Qt::CaseInsensitive) != 0;
        EXPECT_EQ(form.cbResolveIpAddr->isChecked(), fullAfter) << c.stored.toStdString();
        EXPECT_EQ(form.clicks.contains("cbIpRangeClick"), c.clicked) << c.stored.toStdString();
        EXPECT_EQ(form.clicks.contains("cbResolveIpAddrClick"), !fullAfter) << c.stored.toStdString();
    }
    // "False" for the one checked radio button alone cannot leave both unchecked.
    Store("rbName_Checked=False\n");
    Form form;
    FormStorage(form.Controls(), Path()).ApplyAtFirstShow();
    EXPECT_TRUE(form.rbName->isChecked() != form.rbIP->isChecked());
}

TEST_F(FormStorageTest, PlacementRules)
{
    // The sized key names this screen's pixel size, as the save writes it.
    const QString size = QStringLiteral("(%1x%2)").arg(ScreenSize().width()).arg(ScreenSize().height());
    const QString ppi = QString::number(Ppi());
    struct Case {
        const char *name;
        QString stored;
        bool applied;
        QRect rect;
    } cases[] = {
        {"this screen size wins", "PixelsPerInch=" + ppi + "\nNormPos" + size + "=10,20,510,320\nNormPos=1,2,401,302\n",
         true, QRect(10, 20, 500, 300)},
        {"unknown size: the plain value",
         "PixelsPerInch=" + ppi + "\nNormPos(9999x9999)=10,20,510,320\nNormPos=1,2,401,302\n", true,
         QRect(1, 2, 400, 300)},
        {"empty sized value: the plain value", "NormPos" + size + "=\nNormPos=5,6,405,306\n", true,
         QRect(5, 6, 400, 300)},
        {"blanks and commas", "NormPos=  7 ,8,,407  308\n", true, QRect(7, 8, 400, 300)},
        {"other pixels per inch",
         "PixelsPerInch=" + QString::number(Ppi() + 48) + "\nNormPos=1,2,401,302\n",
         false,
         {}},
        {"left not less than right", "NormPos=400,2,400,302\n", false, {}},
        {"no position values", "PixelsPerInch=" + ppi + "\n", false, {}},
        {"only the min/max position: current rectangle", "MinMaxPos=-1,-1,-1,-1\n", true, QRect(100, 100, 742, 435)},
        {"bad word: current value", "NormPos=x,2,600,y\n", true, QRect(100, 2, 500, 533)},
        {"version below 0", "FormVersion=-1\nNormPos=1,2,401,302\nrbIP_Checked=True\n", false, {}},
    };
    // Rectangles come from right-left and bottom-top. "  7 ,8,,407  308" reads as 7,8,407,308 and
    // gives 400x300. In the bad-word case, x keeps the current left 100 and y keeps the current
    // bottom 100+435 = 535, giving width 600-100 = 500 and height 535-2 = 533.
    for (const Case &c : cases) {
        Store(c.stored);
        Form form;
        FormStorage storage(form.Controls(), Path());
        EXPECT_EQ(storage.ApplyAtFirstShow(), c.applied) << c.name;
        // When placement is not applied, the geometry set in the Form constructor stays.
        EXPECT_EQ(form.window.geometry(), c.applied ? c.rect : QRect(100, 100, 742, 435)) << c.name;
    }
    // Below version 0 nothing else is read either.
    Form form;
    FormStorage(form.Controls(), Path()).ApplyAtFirstShow();
    EXPECT_FALSE(form.rbIP->isChecked());
}

TEST_F(FormStorageTest, ShowStateAndMinimisedClose)
{
    {
        Form form;
        FormStorage storage(form.Controls(), Path());
        storage.ApplyAtFirstShow();
        form.window.setWindowState(Qt::WindowMinimized);
        storage.SaveAtClose();
    }
    // A window minimised at close is stored as ShowCmd 2; applying it both reports StartsMinimized
    // and minimises the window.
    EXPECT_TRUE(Stored().contains({"ShowCmd", "2"}));
    Form form;
    FormStorage storage(form.Controls(), Path());
    storage.ApplyAtFirstShow();
    EXPECT_TRUE(storage.StartsMinimized());
    EXPECT_TRUE(form.window.windowState().testFlag(Qt::WindowMinimized));

    struct Case {
        int showCmd;
        Qt::WindowState state;
    } cases[] = {{1, Qt::WindowNoState},   {3, Qt::WindowMaximized}, {6, Qt::WindowMinimized},
                 {7, Qt::WindowMinimized}, {9, Qt::WindowNoState},   {0, Qt::WindowNoState}};
    for (const Case &c : cases) {
        Store(QStringLiteral("ShowCmd=%1\n").arg(c.showCmd));
        Form f;
        FormStorage(f.Controls(), Path()).ApplyAtFirstShow();
        EXPECT_EQ(f.window.windowState(), Qt::WindowStates(c.state)) << c.showCmd;
    }
}

TEST_F(FormStorageTest, FailedSaveShowsTheErrorAndIsTriedOnceMoreAtDestruction)
{
    QDir().mkpath(m_dir.path());
    // A plain file where the settings folder must go makes creating the folder fail, and with it
    // the save.
    QFile blocker(m_dir.filePath("Ravelin Software")); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Form form;
    FormStorage storage(form.Controls(), Path());
    QStringList boxes;
    storage.SetErrorBox([&](const QString &message) { boxes << message; });
    storage.ApplyAtFirstShow();
    storage.SaveAtClose();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.at(0).startsWith("Failed to save settings to '")) << boxes.at(0).toStdString();
    // The failed save is not marked done, so destruction tries again and shows a second box.
    storage.SaveAtDestroy();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_FALSE(storage.Saved());

    // Once the place is free, the retry at destruction stores "Visible" as 1.
    QFile::remove(m_dir.filePath("Ravelin Software"));
    FormStorage retry(form.Controls(), Path());
    retry.ApplyAtFirstShow();
    retry.SaveAtDestroy();
    EXPECT_TRUE(Stored().contains({"Visible", "1"}));
}

TEST_F(FormStorageTest, SavesOnceAndOnlyAfterApplying)
{
    Form form;
    FormStorage notShown(form.Controls(), Path());
    // Without ApplyAtFirstShow neither save writes a file.
    notShown.SaveAtClose();
    notShown.SaveAtDestroy();
    EXPECT_FALSE(QFile::exists(Path()));

    FormStorage storage(form.Controls(), Path());
    storage.ApplyAtFirstShow();
    storage.SaveAtClose();
    ASSERT_TRUE(QFile::remove(Path()));
    storage.SaveAtDestroy(); // a completed save is not repeated
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(FormStorageTest, GarbageFileLeavesTheStartStates)
{
    QDir().mkpath(m_dir.filePath("Ravelin Software"));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray junk;
    for (int i = 0; i < 2048; ++i)
        junk.append(static_cast<char>((i * 7919) % 256));
    file.write(junk);
    file.close();
    Form form;
    FormStorage storage(form.Controls(), Path());
    // A file that yields no usable values makes applying return false, leaving every control in
    // its start state with no reactions run.
    EXPECT_FALSE(storage.ApplyAtFirstShow());
    EXPECT_EQ(form.States(), QStringLiteral("CORP|1|0|0|1"));
    EXPECT_TRUE(form.clicks.isEmpty());
    storage.SaveAtClose(); // and the next save replaces the junk
    // 14 is the full set of values a save writes, as listed in WritesTheValuesInOrder.
    EXPECT_EQ(Stored().size(), 14);
}

} // namespace
