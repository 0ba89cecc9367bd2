// The main window asked from outside to end.
#include "MainWindowFixture.h"

#include "app/EndRequests.h"

#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>
#include <csignal>
#include <functional>

namespace kestrane {
namespace {

// Asked to end from outside (a signal, the session manager at logout), the window closes as
// Exit closes it and the settings are saved; a message box that is open is answered as Esc
// would answer it, so that it does not hold the program.
TEST_F(MainWindowTest, EndRequestsCloseTheWindowAndSaveTheSettings)
{
    struct Case {
        const char *name;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"SIGTERM", [] { std::raise(SIGTERM); }},
        {"SIGHUP", [] { std::raise(SIGHUP); }},
        {"SIGINT", [] { std::raise(SIGINT); }},
        {"session manager",
         [] {
             auto *session = qApp->findChild<QSessionManager *>();
             ASSERT_NE(session, nullptr);
             emit qApp->commitDataRequest(*session);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsPath());
        OpenWindow();
        QTest::mouseClick(ui->rbIP, Qt::LeftButton);
        EndRequests ends([this](int) { window->EndOnRequest(); });
        ASSERT_TRUE(ends.Installed());
        // The request comes while a box of the program is open and waiting.
        QMessageBox box(QMessageBox::Question, "confirm delete ...", "are you sure you want to delete all list?",
                        QMessageBox::Yes | QMessageBox::No, window.get());
        QTimer::singleShot(0, window.get(), c.request);
        const int answer = box.exec();
        EXPECT_EQ(answer, QMessageBox::No) << "answered as Esc answers it";
        QApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(StoredSetting("rbIP_Checked"), "True");
        EXPECT_EQ(StoredSetting("Visible"), "0") << "saved by the close";
    }
}

} // namespace
} // namespace kestrane
