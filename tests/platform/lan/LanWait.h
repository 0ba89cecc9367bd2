#pragma once
// How a LAN standing in for the queries waits while it hears nothing: until the deadline, or
// until the interrupt (the system resolver's answer) says to stop, as the queries do. True when
// the interrupt ended the wait.
#include "platform/lan/LanRound.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace kestrane::test {

inline bool WaitLikeTheQueries(lan::Clock::time_point deadline, const lan::Interrupt &interrupt)
{
    for (;;) {
        if (interrupt.stop && interrupt.stop())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - lan::Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wake{interrupt.fd, POLLIN, 0};
        if (poll(&wake, interrupt.fd >= 0 ? 1 : 0, int(left) + 1) > 0) {
            uint64_t count = 0;
            if (read(interrupt.fd, &count, sizeof count) < 0) {
                // Read or not, the loop looks at the stop test again.
            }
        }
    }
}

} // namespace kestrane::test
