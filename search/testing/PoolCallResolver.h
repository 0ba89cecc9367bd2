#pragma once
// A resolver that makes each call of another one as a job of the program's worker pool and
// waits for it, as a resolver does that hands its system-resolver calls to the pool: a call
// that never returns then holds two threads of the pool (the lookup's and its own), for
// good. For tests and benchmarks of runs whose lookups are stuck in the pool.
//
// Link kestrane_search_testing and include "search/testing/PoolCallResolver.h".
#include "platform/Resolver.h"
#include "search/WorkerPool.h"

#include <functional>
#include <future>
#include <memory>

namespace kestrane {

class PoolCallResolver : public Resolver {
public:
    PoolCallResolver(std::shared_ptr<Resolver> inner, std::shared_ptr<WorkerPool> pool)
        : m_inner(std::move(inner)), m_pool(std::move(pool))
    {
    }

    QString GetIPFromHostName(const QString &hostName) override
    {
        return OnPool([inner = m_inner, hostName] { return inner->GetIPFromHostName(hostName); });
    }
    QString GetHostNameFromIP(const QString &ipAddress) override
    {
        return OnPool([inner = m_inner, ipAddress] { return inner->GetHostNameFromIP(ipAddress); });
    }

private:
    QString OnPool(std::function<QString()> call)
    {
        auto answer = std::make_shared<std::promise<QString>>();
        std::future<QString> later = answer->get_future();
        m_pool->Submit([answer, call = std::move(call)] {
            try {
                answer->set_value(call());
            } catch (...) {
                answer->set_value(QString());
            }
        });
        return later.get();
    }

    std::shared_ptr<Resolver> m_inner;
    std::shared_ptr<WorkerPool> m_pool;
};

} // namespace kestrane
