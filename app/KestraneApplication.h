#pragma once
// The program's application object: an error that escapes an event handler goes to the
// general error box instead of ending the program.
#include <QApplication>
#include <QString>
#include <functional>

namespace kestrane {

class KestraneApplication : public QApplication {
    Q_OBJECT
public:
    // `reportError` shows the message of an error that escaped an event handler.
    KestraneApplication(int &argc, char **argv, std::function<void(const QString &message)> reportError);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void Report(const QString &message);

    std::function<void(const QString &)> m_reportError;
};

} // namespace kestrane
