#pragma once
// Runs the command's search in this process on a made-up network (the in-memory browser and a
// scripted resolver), from its command line as a user would type it.
#include "cli/CommandLine.h"
#include "cli/SearchCommand.h"
#include "platform/DiscoveredAddressBook.h"
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "search/WorkerPool.h"

#include <gtest/gtest.h>

namespace kestrane::testing {

struct CommandOutcome {
    QStringList errors; // usage or item errors; the run did not start when there are any
    CommandResult result;
    int status = -1;
    QByteArray output; // in the format asked for (as into a pipe when none was: TSV, or the table for --explain)
};

inline RealNetwork MemoryNetwork(const QString &network, const QString &resolverScript)
{
    RealNetwork net;
    net.resolver = ScriptedResolver::FromText(resolverScript);
    net.browser = std::make_shared<MemoryBrowser>(network);
    net.discovered = std::make_shared<DiscoveredAddressBook>();
    net.workers = WorkerPool::Create();
    return net;
}

inline CommandOutcome RunCommand(const QStringList &arguments, const QString &network, const QString &resolverScript,
                                 const QString &input = {})
{
    CommandOutcome outcome;
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.usageError.isEmpty()) {
        outcome.errors = QStringList{parsed.usageError};
        outcome.status = 2;
        return outcome;
    }
    SearchList list;
    outcome.errors = BuildItems(
        parsed.options.items, [&input] { return input; }, list);
    if (!outcome.errors.isEmpty()) {
        outcome.status = 2;
        return outcome;
    }
    SearchCommand command(list, MemoryNetwork(network, resolverScript));
    outcome.result = command.Run(parsed.options);
    outcome.status = ExitStatus(outcome.result);
    outcome.output = FormatResult(outcome.result, ChosenFormat(parsed.options, false), parsed.options.explain);
    return outcome;
}

} // namespace kestrane::testing
