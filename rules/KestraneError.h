#pragma once
// The two kinds of error the program raises. The user sees their messages unchanged.
#include <QByteArray>
#include <QString>
#include <exception>

namespace kestrane {

// A general error: carries only its message (bad input).
class GeneralError : public std::exception {
public:
    explicit GeneralError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An assertion error: a broken precondition. Its message is
// "<check message> (<unit>, line <line>)".
class AssertionError : public GeneralError {
public:
    AssertionError(const QString &checkMessage, const QString &unit, int line)
        // One arg() call: the check message may hold user text with "%1" and the like, which a
        // second, chained arg() would substitute into.
        : GeneralError(QStringLiteral("%1 (%2, line %3)").arg(checkMessage, unit, QString::number(line)))
    {
    }
};

} // namespace kestrane
