/*
 * Builds the general error box's text and shows it through StopBox, and turns an exception into
 * its message, preferring a GeneralError's own message over what().
 */
#include "RunHandler.h"
#include "UserFeedback.h"

#include "rules/KestraneError.h"

namespace kestrane {

QString GeneralErrorText(const QString &message)
{
    // Example: "Not found" ends in 'd', which sorts after '.', so it becomes "Not found."; an
    // empty message is returned unchanged.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void UserFeedback::GeneralErrorBox(QWidget *owner, const QString &message)
{
    StopBox(owner, QString::fromLatin1(ApplicationTitle), GeneralErrorText(message));
}

QString ErrorMessage(const std::exception &error)
{
    if (const auto *general = dynamic_cast<const GeneralError *>(&error))
        return general->message();
    // Other exceptions give their what() bytes, read in the local 8-bit encoding.
    return QString::fromLocal8Bit(error.what());
}

} // namespace kestrane
