#pragma once
// A discovery provider whose rounds give what the test says, and can be held until the test
// lets go: for the tests of the providers' common frame and of what the program does with the
// addresses they record.
#include "platform/RoundProvider.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace kestrane::testing {

class ScriptedRoundProvider final : public RoundProvider {
public:
    explicit ScriptedRoundProvider(std::shared_ptr<DiscoveredAddresses> addresses,
                                   QString name = QStringLiteral("Scripted"), QString hostDomain = {})
        : RoundProvider(std::move(name), std::move(addresses), std::move(hostDomain))
    {
    }

    std::vector<DiscoveredGroup> next;
    bool fail = false;
    std::atomic<int> rounds{0};

    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void WaitUntilRunning()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_running; });
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }

protected:
    std::optional<std::vector<DiscoveredGroup>> Discover(const std::atomic<bool> *) override
    {
        ++rounds;
        std::unique_lock lock(m_mutex);
        m_running = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held; });
        m_running = false;
        if (fail)
            return std::nullopt;
        return next;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_running = false;
};

} // namespace kestrane::testing
