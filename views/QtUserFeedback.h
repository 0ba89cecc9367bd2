/*
 * Declares the Qt-backed UserFeedback, which overrides each of the interface's sound, box and
 * cursor methods listed below.
 */
#pragma once
// The real sounds, message boxes and busy cursor of UserFeedback.
#include "UserFeedback.h"

namespace kestrane {

class QtUserFeedback : public UserFeedback {
public:
    void WarningBeep() override;
    void ErrorBeep() override;
    void ErrorBox(const QString &text) override;
    void SetBusyCursor(bool busy) override;
    bool ConfirmBox(QWidget *owner, const QString &caption, const QString &text) override;
    void InformationBox(QWidget *owner, const QString &text) override;
    void StopBox(QWidget *owner, const QString &title, const QString &text) override;
    bool ConfirmOpenMany(QWidget *owner, const QString &text) override;
    void ShowOpenFailures(QWidget *owner, const QString &text) override;

private:
    // Number of wait cursors pushed by SetBusyCursor(true) and not yet restored; it never goes
    // below zero.
    int m_busyDepth = 0;
};

} // namespace kestrane
