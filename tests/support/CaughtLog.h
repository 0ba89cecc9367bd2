#pragma once
// The log lines of one logging category, caught while a CaughtLog lives (one at a time); lines
// of other categories go to the handler that was there before (none: they are dropped).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace kestrane::test {

class CaughtLog {
public:
    explicit CaughtLog(const char *category) : m_category(category)
    {
        std::lock_guard lock(Mutex());
        Current() = this;
        m_previous = qInstallMessageHandler(&Handler);
    }
    ~CaughtLog()
    {
        std::lock_guard lock(Mutex());
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    CaughtLog(const CaughtLog &) = delete;
    CaughtLog &operator=(const CaughtLog &) = delete;
    QStringList Lines() const
    {
        std::lock_guard lock(Mutex());
        return m_lines;
    }

private:
    static std::mutex &Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static CaughtLog *&Current()
    {
        static CaughtLog *current = nullptr;
        return current;
    }
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard lock(Mutex());
            CaughtLog *current = Current();
            if (current == nullptr)
                return;
            if (context.category != nullptr && current->m_category == context.category) {
                current->m_lines.append(message);
                return;
            }
            previous = current->m_previous;
        }
        if (previous != nullptr)
            previous(type, context, message);
    }

    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace kestrane::test
