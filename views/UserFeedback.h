#pragma once
// Everything the window and its views tell the user through sounds and message boxes, and the
// busy cursor of a long add. The program hands the window one QtUserFeedback
// (QtUserFeedback.h); tests hand it a recording one, so that no box waits.
#include "searchlist/AddItems.h"

#include <QString>

class QWidget;

namespace kestrane {

// The application's title: the title of the general error box.
inline constexpr const char *ApplicationTitle = "Kestrane v1.2";

// The message of an error as the general error box shows it: "." appended when the last
// character sorts after "." (so after "]" and letters, not after ")").
QString GeneralErrorText(const QString &message);

class UserFeedback : public AddFeedback {
public:
    // From AddFeedback: WarningBeep (the system's exclamation sound), ErrorBox (error icon,
    // title "Error", one OK button, over the active window) and SetBusyCursor.

    // The system's stop sound.
    virtual void ErrorBeep() = 0;
    // Question icon, buttons Yes and No, No the default. True for Yes.
    virtual bool ConfirmBox(QWidget *owner, const QString &caption, const QString &text) = 0;
    // Information icon, title "Information", one OK button.
    virtual void InformationBox(QWidget *owner, const QString &text) = 0;
    // Stop icon, the given title, one OK button.
    virtual void StopBox(QWidget *owner, const QString &title, const QString &text) = 0;
    // The question before opening many network folders: error icon, title "Error", Yes (the
    // default) and No (the answer to Esc). False only when No was pressed; closing the box any
    // other way goes on.
    virtual bool ConfirmOpenMany(QWidget *owner, const QString &text) = 0;
    // The box that lists the network folders that could not be opened: error icon, title
    // "Error", one OK button.
    virtual void ShowOpenFailures(QWidget *owner, const QString &text) = 0;

    // The general error box, for an error that no handler dealt with: StopBox titled with the
    // application's title, showing GeneralErrorText(message).
    void GeneralErrorBox(QWidget *owner, const QString &message);
};

} // namespace kestrane
