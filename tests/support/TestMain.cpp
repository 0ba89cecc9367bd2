// GoogleTest main that provides a QApplication, so Qt Test's event helpers, the clipboard
// and widgets work inside gtest cases. Listing tests needs no display and makes none.
#include <QApplication>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

// Leaks inside system libraries that are not ours to fix (seen under Xvfb and fontconfig).
// LeakSanitizer asks for this before main(); without the sanitizer it is never called.
extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}

namespace {

// The window keeps per-user settings under XDG_CONFIG_HOME. Every test gets an empty folder of
// its own, so no test reads what another one stored and the user's own file is left alone.
class FreshConfigHome : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (m_dir->isValid())
            qputenv("XDG_CONFIG_HOME", m_dir->path().toLocal8Bit());
    }
    void OnTestEnd(const ::testing::TestInfo &) override { m_dir.reset(); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

int main(int argc, char **argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            listing = true;
    }
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    if (!listing)
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshConfigHome);
    if (!listing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
