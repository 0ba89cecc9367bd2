// The settings file: order kept, awkward values surviving a round trip, tolerant reading,
// atomic replacement, and values of other screen sizes kept across saves.
#include "platform/desktop/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kestrane;

namespace {

// Covers the settings file: SaveSection writes one named section of ordered key/value pairs, Load
// reads the whole file back, and Section and Value answer from what was last loaded. ReadAll and
// WriteAll handle the raw bytes around it, so each test can plant a file, save or load through the
// class, and compare bytes or values. The tests check that escaped values survive a round trip,
// that a save merges with the section's other keys and with other sections, that damaged text
// reads as missing values, and that any read or write failure returns false with an error and
// leaves the old file untouched.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // The "<missing>" marker makes an absent file differ from any expected content, including an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &data)
{
    // Parent folders are created first, so a case can point into a subfolder that does not exist
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE in a void helper only leaves the helper, so the calling test goes on after a
    // failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(SettingsFileTest, DefaultPathFollowsXdgConfigHome)
{
    // A null result means the variable was unset, which is how the end of the test tells "restore"
    // from "remove".
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg-home");
    EXPECT_EQ(SettingsFile::DefaultPath(), QStringLiteral("/tmp/cfg-home/Ravelin Software/Kestrane.conf"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFile::DefaultPath(), QDir::homePath() + "/.config/Ravelin Software/Kestrane.conf");
    qputenv("XDG_CONFIG_HOME", "relative/dir"); // not absolute: ignored
    EXPECT_EQ(SettingsFile::DefaultPath(), QDir::homePath() + "/.config/Ravelin Software/Kestrane.conf");
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

TEST(SettingsFileTest, ValuesKeepTheirOrderAndContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/Kestrane.conf");
    const SettingsFile::Values values = {
        {"FormVersion", "0"},
        {"MinMaxPos(1280x1024)", "-1,-1,-1,-1"},
        {"Zeta", "last"},
        {"Alpha", "  blanks kept  "},
        {"edFilterDomain_Text", "a=b;c\\d\nline two\r\t\x01 é [x]"},
        {"Empty", ""},
    };
    SettingsFile file(path);
    QString error;
    ASSERT_TRUE(file.SaveSection("TfrmKestrane", values, &error)) << error.toStdString();
    const QByteArray text = ReadAll(path);
    // Zeta is written before Alpha, so the file keeps the given order rather than sorting keys.
    EXPECT_TRUE(text.startsWith("[TfrmKestrane]\nFormVersion=0\nMinMaxPos(1280x1024)=-1,-1,-1,-1\nZeta=last\n"))
        << text.toStdString();
    // Seven is the section header plus six value lines; the \n and \r inside the filter text would
    // add lines if they were written raw.
    EXPECT_EQ(text.count('\n'), 7); // one line per value: the line break inside a value is escaped

    SettingsFile again(path);
    again.Load();
    // Comparing the whole list checks order, the leading and trailing blanks and the empty value
    // all at once.
    EXPECT_EQ(again.Section("TfrmKestrane"), values);
    EXPECT_EQ(again.Value("TfrmKestrane", "Alpha"), std::optional<QString>("  blanks kept  "));
    EXPECT_EQ(again.Value("TfrmKestrane", "Missing"), std::nullopt);
    EXPECT_EQ(again.Value("Other", "Alpha"), std::nullopt);
}

TEST(SettingsFileTest, SavingKeepsOtherScreenSizesAndSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Kestrane.conf");
    // The existing section holds a key for another screen size, NormPos(800x600), that the save
    // below does not mention.
    WriteAll(path, "[Other]\nkeep=1\n\n[TfrmKestrane]\nNormPos(800x600)=1,2,3,4\nNormPos=1,2,3,4\nVisible=1\n");
    SettingsFile file(path);
    QString error;
    ASSERT_TRUE(file.SaveSection(
        "TfrmKestrane", {{"NormPos(1920x1080)", "5,6,7,8"}, {"NormPos", "5,6,7,8"}, {"Visible", "0"}}, &error));
    file.Load();
    // Saved keys come first in the order given and replace their old values; the untouched
    // NormPos(800x600) is kept and appended after them.
    EXPECT_EQ(file.Section("TfrmKestrane"),
              (SettingsFile::Values{{"NormPos(1920x1080)", "5,6,7,8"},
                                    {"NormPos", "5,6,7,8"},
                                    {"Visible", "0"},
                                    {"NormPos(800x600)", "1,2,3,4"}}));
    // A save of one section leaves the other sections in place.
    EXPECT_EQ(file.Value("Other", "keep"), std::optional<QString>("1"));
}

TEST(SettingsFileTest, DamagedFilesReadAsMissingValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Kestrane.conf");
    QByteArray garbage(4096, '\0');
    // A fixed seed gives the same garbage on every run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    for (char &c : garbage)
        c = static_cast<char>(rng.bounded(256));
    struct Case {
        const char *name;
        QByteArray data;
        // The cases show the reading rules: a line cut before its '=' is dropped, a last line
        // without a newline still counts, keys before any header belong to no section, ';' and '#'
        // lines and '\r' are skipped, the key is trimmed but the value keeps its leading blank,
        // and a line with no key or no '=' is dropped.
        QString expectVisible; // "<none>": missing
    } cases[] = {
        {"garbage", garbage, "<none>"},
        {"empty", "", "<none>"},
        {"truncated line", "[TfrmKestrane]\nFormVersion=0\nVisi", "<none>"},
        {"truncated value", "[TfrmKestrane]\nVisible=1", "1"},
        {"no section", "Visible=1\n", "<none>"},
        {"crlf and comments", "; note\r\n[TfrmKestrane]\r\n# x\r\nVisible = 1\r\n", " 1"},
        {"no name", "[TfrmKestrane]\n=1\nVisible\n", "<none>"},
        {"garbage around", garbage.left(100) + "\n[TfrmKestrane]\nVisible=0\n" + garbage.left(50), "0"},
    };
    for (const Case &c : cases) {
        WriteAll(path, c.data);
        SettingsFile file(path);
        file.Load();
        EXPECT_EQ(file.Value("TfrmKestrane", "Visible").value_or("<none>"), c.expectVisible) << c.name;
    }
    // A file in a folder that does not exist reads as an empty section.
    SettingsFile missing(dir.filePath("none/Kestrane.conf"));
    missing.Load();
    EXPECT_TRUE(missing.Section("TfrmKestrane").isEmpty());
}

// A file that is there but cannot be read is a failure, not an empty file: it reads as no
// values, says why, and a save never writes over it.
TEST(SettingsFileTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QByteArray stored = "[TfrmKestrane]\nVisible=1\n[Other]\nkeep=1\n";
    // The stored sections come first, then a comment of more than a megabyte, so a reader that
    // read only the start would still find values.
    const QByteArray large = stored + "; " + QByteArray(1024 * 1024, 'x') + "\n[Late]\nkeep=2\n";
    struct Case {
        const char *name;
        QByteArray content; // empty: a folder in the file's place
        bool readable;
    } cases[] = {
        {"larger than any settings file", large, true},
        {"a folder in its place", {}, true},
        {"no read permission", stored, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores the missing read permission, so that case would not fail as expected.
        if (!c.readable && geteuid() == 0)
            continue; // permissions do not bind root
        const QString path = dir.filePath(QString::fromLatin1(c.name) + "/Kestrane.conf");
        // Empty content means a folder is created at the file's own path.
        if (c.content.isEmpty())
            QDir().mkpath(path);
        else
            WriteAll(path, c.content);
        if (!c.readable)
            QFile::setPermissions(path, QFile::WriteOwner);

        SettingsFile file(path);
        QString error;
        EXPECT_FALSE(file.Load(&error));
        EXPECT_TRUE(error.startsWith("Failed to read settings from '" + path + "': ")) << error.toStdString();
        EXPECT_TRUE(file.Section("TfrmKestrane").isEmpty());
        error.clear();
        // The save fails with the read error, so a save loads the existing file first and stops
        // when it cannot.
        EXPECT_FALSE(file.SaveSection("TfrmKestrane", {{"Visible", "0"}}, &error));
        EXPECT_TRUE(error.startsWith("Failed to read settings from '")) << error.toStdString();

        // Permissions are restored so ReadAll can compare the bytes and the temporary folder can
        // be removed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (!c.content.isEmpty()) {
            EXPECT_TRUE(ReadAll(path) == c.content) << "written over";
        }
    }
}

TEST(SettingsFileTest, FailedSaveLeavesTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    // The folder's place is taken by a file: no user, root included, can save there.
    WriteAll(dir.filePath("Ravelin Software"), "not a folder");
    SettingsFile blocked(dir.filePath("Ravelin Software/Kestrane.conf"));
    QString error;
    EXPECT_FALSE(blocked.SaveSection("TfrmKestrane", {{"Visible", "0"}}, &error));
    EXPECT_TRUE(error.startsWith("Failed to save settings to '")) << error.toStdString();

    // The file's place is taken by a folder.
    const QString path = dir.filePath("conf/Kestrane.conf");
    QDir().mkpath(path);
    error.clear();
    EXPECT_FALSE(SettingsFile(path).SaveSection("TfrmKestrane", {{"Visible", "0"}}, &error));
    EXPECT_FALSE(error.isEmpty());

    // A read-only folder (only meaningful for a user that permissions bind).
    if (geteuid() != 0) {
        const QString ro = dir.filePath("ro/Kestrane.conf");
        WriteAll(ro, "[TfrmKestrane]\nVisible=1\n");
        // The folder loses write permission while the file itself stays writable; the save still
        // fails and the old bytes stay, so a save needs to create something in the folder and does
        // not only rewrite the file in place.
        QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
        error.clear();
        EXPECT_FALSE(SettingsFile(ro).SaveSection("TfrmKestrane", {{"Visible", "0"}}, &error));
        EXPECT_EQ(ReadAll(ro), QByteArray("[TfrmKestrane]\nVisible=1\n"));
        // Write permission is given back so the temporary folder can be deleted.
        QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
