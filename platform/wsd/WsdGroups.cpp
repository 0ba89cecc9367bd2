/*
 * Folds the computers of a round into named groups: not-joined computers go under the fixed
 * not-joined name, the others under their workgroup or domain. Group names and computer names are
 * matched without regard to case, so the first spelling seen stays. Each group's computers, and
 * then the groups, are sorted by byName, with the not-joined group put last.
 */
#include "WsdGroups.h"

#include "WsdProvider.h"

#include <algorithm>

namespace kestrane::wsd {

std::vector<Group> GroupComputers(const std::vector<ComputerInfo> &computers)
{
    const QString notJoined = QString::fromLatin1(WsdNotJoinedName);
    std::vector<Group> groups;
    for (const ComputerInfo &info : computers) {
        // Only the name counts, so a workgroup and a domain whose names differ only in case share
        // one group.
        const QString groupName = info.membership == Membership::NotJoined ? notJoined : info.group;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group &g) { return g.name.compare(groupName, Qt::CaseInsensitive) == 0; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{groupName, {}});
        const bool known = std::any_of(group->computers.begin(), group->computers.end(), [&](const QString &c) {
            return c.compare(info.name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            group->computers.push_back(info.name);
    }
    const auto byName = [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    for (Group &g : groups)
        std::sort(g.computers.begin(), g.computers.end(), byName);
    std::sort(groups.begin(), groups.end(), [&](const Group &a, const Group &b) {
        const bool aLast = a.name == notJoined;
        const bool bLast = b.name == notJoined;
        if (aLast != bLast)
            return bLast;
        return byName(a.name, b.name);
    });
    return groups;
}

} // namespace kestrane::wsd
