#pragma once
// How the window and its views run the handlers of their controls: an error that escapes a
// handler ends in the general error box, and the program goes on.
#include "UserFeedback.h"

#include <QString>
#include <exception>

namespace kestrane {

// The message an error carries.
QString ErrorMessage(const std::exception &error);

// Runs `handler`; an error that escapes it goes to the general error box over `owner`.
template<typename F>
void RunHandler(UserFeedback &feedback, QWidget *owner, F &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        feedback.GeneralErrorBox(owner, ErrorMessage(error));
    } catch (...) {
        feedback.GeneralErrorBox(owner, QStringLiteral("Unknown error"));
    }
}

} // namespace kestrane
