#pragma once
// Stands in for sounds and message boxes: records what would have been shown and answers
// questions as scripted, without waiting.
#include "views/SearchListFeedback.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kestrane::testing {

class RecordingFeedback : public UserFeedback {
public:
    void WarningBeep() override { ++beeps; }
    void ErrorBox(const QString &text) override { errorBoxes << text; }
    void SetBusyCursor(bool busy) override { busy ? ++busyOn : ++busyOff; }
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

    int beeps = 0;
    int busyOn = 0;
    int busyOff = 0;
    bool confirmAnswer = false;
    QStringList errorBoxes;
    QStringList confirmations;
    QStringList informationBoxes;
    QStringList stopBoxes;
    std::function<void()> onInformation;   // runs while the information box would be open
};

} // namespace kestrane::testing
