#pragma once
// Stands in for every sound and message box of the program: records what would have been
// shown and answers questions as scripted, without waiting.
#include "views/UserFeedback.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrane::testing {

class RecordingFeedback : public UserFeedback {
public:
    void WarningBeep() override
    {
        ++beeps;
        events << QStringLiteral("warning-beep");
    }
    void ErrorBeep() override { events << QStringLiteral("error-beep"); }
    void ErrorBox(const QString &text) override { errorBoxes << text; }
    void SetBusyCursor(bool busy) override { busyCalls << busy; }
    bool ConfirmBox(QWidget *, const QString &caption, const QString &text) override
    {
        confirmations << caption + QLatin1Char('|') + text;
        return confirmAnswer;
    }
    void InformationBox(QWidget *, const QString &text) override
    {
        informationBoxes << text;
        if (onInformation)
            onInformation();
    }
    void StopBox(QWidget *, const QString &title, const QString &text) override
    {
        stopBoxes << title + QLatin1Char('|') + text;
    }
    bool ConfirmOpenMany(QWidget *, const QString &text) override
    {
        events << QStringLiteral("question");
        questions << text;
        return openManyAnswer;
    }
    void ShowOpenFailures(QWidget *, const QString &text) override
    {
        events << QStringLiteral("failures");
        failureTexts << text;
    }

    int beeps = 0;              // warning beeps
    QStringList events;         // beeps and the results' boxes, in order
    QList<bool> busyCalls;      // every SetBusyCursor, in order
    bool confirmAnswer = false; // the answer to ConfirmBox
    bool openManyAnswer = true; // the answer to ConfirmOpenMany
    QStringList errorBoxes;
    QStringList confirmations; // "caption|text"
    QStringList informationBoxes;
    QStringList stopBoxes;               // "title|text"
    QStringList questions;               // ConfirmOpenMany's texts
    QStringList failureTexts;            // ShowOpenFailures' texts
    std::function<void()> onInformation; // runs while the information box would be open
};

} // namespace kestrane::testing
