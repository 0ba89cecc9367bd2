#pragma once
// Turns the computers a discovery round found into the provider's two levels.
#include "WsdSoap.h"

#include <QString>
#include <vector>

namespace kestrane::wsd {

struct Group {
    QString name; // the workgroup or domain, or the not-joined name
    std::vector<QString> computers;
};

// Groups sorted by name, the not-joined group last; computers sorted by name within a group.
// Names equal without regard to case collapse into one (the first spelling seen stays).
std::vector<Group> GroupComputers(const std::vector<ComputerInfo> &computers);

} // namespace kestrane::wsd
