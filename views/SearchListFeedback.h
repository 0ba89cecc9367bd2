#pragma once
// Everything the window tells the user through sounds, boxes and the busy cursor. The program
// uses QtUserFeedback; tests put a recording implementation in its place, so no box waits.
#include "searchlist/AddItems.h"

#include <QString>

class QWidget;

namespace kestrane {

class UserFeedback : public AddFeedback {
public:
    // Question icon, buttons Yes and No, No the default. True for Yes.
    virtual bool ConfirmBox(QWidget *owner, const QString &caption, const QString &text) = 0;
    // Information icon, title "Information", one OK button.
    virtual void InformationBox(QWidget *owner, const QString &text) = 0;
    // Stop icon, the given title, one OK button: the box of an error nothing else handled.
    virtual void StopBox(QWidget *owner, const QString &title, const QString &text) = 0;
};

class QtUserFeedback : public UserFeedback {
public:
    void WarningBeep() override;
    void ErrorBox(const QString &text) override;
    void SetBusyCursor(bool busy) override;
    bool ConfirmBox(QWidget *owner, const QString &caption, const QString &text) override;
    void InformationBox(QWidget *owner, const QString &text) override;
    void StopBox(QWidget *owner, const QString &title, const QString &text) override;

private:
    int m_busyDepth = 0;
};

} // namespace kestrane
