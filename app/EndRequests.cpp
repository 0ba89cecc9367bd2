#include "EndRequests.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <csignal>

namespace kestrane {

EndRequests::EndRequests(std::function<void(int)> action, QObject *parent)
    : QObject(parent), m_action(std::move(action)), m_signals({SIGTERM, SIGHUP, SIGINT}, [this](int signal) {
          if (m_action)
              m_action(signal);
      })
{
    // Logging out: the session manager asks every program to store its data; this one
    // stores its settings by closing as Exit does.
    if (!m_signals.Installed())
        return;
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(
            gui, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) {
                if (m_action)
                    m_action(SessionEnd);
            },
            Qt::DirectConnection);
    }
}

} // namespace kestrane
