/*
 * Holds the one process-wide error reporter and turns errors into the text shown for them;
 * KestraneApplication::notify runs each event through RunGuarded, so an escaping error reaches
 * ReportError.
 */
#include "GeneralErrorBox.h"

#include "rules/KestraneError.h"

#include <QDebug>

namespace kestrane {

namespace {

ErrorReporter &Reporter()
{
    static ErrorReporter reporter;
    return reporter;
}

} // namespace

QString GeneralErrorText(const QString &message)
{
    // Compares by character code: "failed]" becomes "failed].", "code 5" becomes "code 5.", while
    // "done." and "(none)" stay as they are; an empty message stays empty.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString ErrorMessage(const std::exception &error)
{
    if (const auto *general = dynamic_cast<const GeneralError *>(&error))
        return general->message();
    return QString::fromLocal8Bit(error.what());
}

void SetErrorReporter(ErrorReporter reporter)
{
    Reporter() = std::move(reporter);
}

void ReportError(const QString &message)
{
    if (Reporter())
        Reporter()(message);
    else
        qWarning().noquote() << "unhandled error:" << GeneralErrorText(message);
}

KestraneApplication::KestraneApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KestraneApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    RunGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace kestrane
