// The general error box: its text, and handlers whose errors end in it.
#include "rules/KestraneError.h"
#include "tests/support/Printers.h"
#include "tests/support/RecordingFeedback.h"
#include "views/RunHandler.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kestrane {
namespace {

// A raw message paired with the text the error box should show for it.
struct ErrorTextCase {
    const char *message;
    const char *shown;
};

// GeneralErrorText appends "." only when the last character sorts after ".". For example "]", "7"
// and "?" get one, while ")", "!" and "." do not, and an empty message stays empty.
TEST(GeneralErrorText, AppendsAPeriodAfterCharactersThatSortAfterIt)
{
    const ErrorTextCase cases[] = {
        {"Leading zero not allowed. IPAddressString[010.0.0.1]",
         "Leading zero not allowed. IPAddressString[010.0.0.1]."},
        {"Bad IP address string given to component (UEditIPAddr, line 185)",
         "Bad IP address string given to component (UEditIPAddr, line 185)"},
        {"done.", "done."},
        {"count 7", "count 7."},
        {"what?", "what?."},
        {"quoted!", "quoted!"},
        {"", ""},
    };
    for (const ErrorTextCase &c : cases)
        EXPECT_EQ(GeneralErrorText(QString::fromLatin1(c.message)), c.shown) << c.message;
}

// RunHandler runs the handler and catches a GeneralError, a std::exception or any other thrown
// value. Each caught error ends as one stop box with the title "Kestrane v1.2" and the period rule
// applied. A thrown int shows "Unknown error.".
TEST(RunHandler, AnErrorThatEscapesAHandlerEndsInTheGeneralErrorBox)
{
    testing::RecordingFeedback feedback;
    bool ranOn = false;
    RunHandler(feedback, nullptr, [&] { ranOn = true; });
    EXPECT_TRUE(ranOn);
    // A handler that returns normally shows no box.
    EXPECT_TRUE(feedback.stopBoxes.isEmpty());

    RunHandler(feedback, nullptr,
               [] { throw GeneralError(QStringLiteral("Leading zero not allowed. IPAddressString[01.2.3.4]")); });
    RunHandler(feedback, nullptr, [] { throw std::runtime_error("no such thing"); });
    RunHandler(feedback, nullptr, [] { throw 7; });
    EXPECT_EQ(feedback.stopBoxes,
              (QStringList{"Kestrane v1.2|Leading zero not allowed. IPAddressString[01.2.3.4].",
                           "Kestrane v1.2|no such thing.", "Kestrane v1.2|Unknown error."}));
}

} // namespace
} // namespace kestrane
