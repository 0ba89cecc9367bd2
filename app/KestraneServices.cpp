/*
 * Completes and checks the window's set of services: BuildServices fills in the address book and
 * worker pool when absent, then RequireComplete rejects a set that lacks any required part.
 */
#include "KestraneServices.h"

#include "platform/DiscoveredAddressBook.h"
#include "platform/WorkerPool.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace kestrane {

KestraneServices BuildServices(KestraneServices parts)
{
    if (!parts.discovered)
        parts.discovered = std::make_shared<DiscoveredAddressBook>();
    if (!parts.workers)
        parts.workers = WorkerPool::Create();
    RequireComplete(parts);
    return parts;
}

void RequireComplete(const KestraneServices &services)
{
    // The order here decides which part is named: with both browser and feedback missing, the
    // error reads "the window needs a browser". The hardware addresses are not checked.
    const std::pair<bool, const char *> given[] = {
        {services.resolver != nullptr, "resolver"},
        {services.browser != nullptr, "browser"},
        {services.feedback != nullptr, "feedback"},
        {services.folderOpener != nullptr, "folder opener"},
        {services.workers != nullptr, "worker pool"},
        {services.discovered != nullptr, "discovered-address book"},
        {!services.settingsPath.isEmpty(), "settings path"},
    };
    for (const auto &[there, name] : given) {
        if (!there)
            throw std::invalid_argument(std::string("the window needs a ") + name);
    }
}

} // namespace kestrane
