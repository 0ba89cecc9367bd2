#pragma once
// The general error box: what the user sees of an error that no handler dealt with.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace kestrane {

// The application title: the taskbar entry's name and the title of the general error box.
inline constexpr const char *ApplicationTitle = "Kestrane v1.2";

// The message of an error as the box shows it: "." appended when the last character sorts
// after "." (so after "]" and letters, not after ")").
QString GeneralErrorText(const QString &message);

// The message an error carries.
QString ErrorMessage(const std::exception &error);

// Where errors that escape an event handler go. The main window installs its box; with no
// reporter set they are written to the log.
using ErrorReporter = std::function<void(const QString &message)>;
void SetErrorReporter(ErrorReporter reporter);
void ReportError(const QString &message);

// Runs `action`; an error that escapes it is reported and the program goes on.
template <typename F>
void RunGuarded(F &&action)
{
    try {
        action();
    } catch (const std::exception &error) {
        ReportError(ErrorMessage(error));
    } catch (...) {
        ReportError(QStringLiteral("Unknown error"));
    }
}

// The program's application object: an error that escapes any event handler ends up in the
// general error box instead of ending the program.
class KestraneApplication : public QApplication {
    Q_OBJECT
public:
    KestraneApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace kestrane
