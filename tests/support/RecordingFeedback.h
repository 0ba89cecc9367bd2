#pragma once
// Stands in for every sound and message box of the program: records what would have been
// shown and answers questions as scripted, without waiting.
#include "views/SearchListFeedback.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kestrane::testing {

class RecordingFeedback : public UserFeedback {
public:
    void WarningBeep() override { ++beeps; }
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

    int beeps = 0;               // warning beeps
    QList<bool> busyCalls;       // every SetBusyCursor, in order
    bool confirmAnswer = false;  // the answer to ConfirmBox
    QStringList errorBoxes;
    QStringList confirmations;   // "caption|text"
    QStringList informationBoxes;
    QStringList stopBoxes;       // "title|text"
    std::function<void()> onInformation;   // runs while the information box would be open
};

} // namespace kestrane::testing
