/*
 * Turns an error that escapes any event handler into a message for the reporter given at
 * construction.
 */
#include "KestraneApplication.h"

#include "views/RunHandler.h"

namespace kestrane {

KestraneApplication::KestraneApplication(int &argc, char **argv, std::function<void(const QString &)> reportError)
    : QApplication(argc, argv), m_reportError(std::move(reportError))
{
}

bool KestraneApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        Report(ErrorMessage(error));
    } catch (...) {
        Report(QStringLiteral("Unknown error"));
    }
    // After a caught error the event counts as not handled; with no reporter set, the message is
    // dropped.
    return false;
}

void KestraneApplication::Report(const QString &message)
{
    if (m_reportError)
        m_reportError(message);
}

} // namespace kestrane
