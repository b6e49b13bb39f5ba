/*
 * Rebuilds a domain's arrays from the drives its logical drives lie on. The nested JSON is
 * flattened into one member per logical drive, members with common drives are linked into groups,
 * and each group is written back as one array. Placing a drive first counts the arrays it touches,
 * then appends it to the flattened list and regroups. A member refers to its former array by
 * index, so the list must be used on the domain it was read from, before those arrays change.
 */
#include "array_groups.h"

#include <algorithm>
#include <set>

namespace StandIn::ArrayGroups {

namespace {

using DriveSet = std::set<std::uint64_t>;

// A missing key or a value that is not an array gives an empty list. Sorting and removing
// duplicates is what lets callers binary-search the lists and compare them with ==.
DriveList numbersIn(const Json& object, const char* key) {
    DriveList drives;
    if (object.is_object() && object.contains(key) && object[key].is_array())
        for (const auto& drive : object[key]) drives.push_back(jsonNumber(drive, "drive"));
    std::sort(drives.begin(), drives.end());
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

// Only `right` has to be ascending. An empty list on either side meets nothing.
bool meet(const DriveList& left, const DriveList& right) {
    for (const auto drive : left)
        if (std::binary_search(right.begin(), right.end(), drive)) return true;
    return false;
}

}  // namespace

std::vector<Member> membersOf(const Json& domain) {
    std::vector<Member> members;
    if (!domain.contains("arrays") || !domain["arrays"].is_array()) return members;
    const Json& arrays = domain["arrays"];
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        // A skipped array still uses up its index, so `a` stays valid for the domain's own list.
        if (!arrays[a].contains("logical_drives")) continue;
        const DriveList shared = numbersIn(arrays[a], "drives");
        const DriveList spares = numbersIn(arrays[a], "spares");
        for (const auto& entry : arrays[a]["logical_drives"])
            members.push_back({entry, entry.contains("drives") ? numbersIn(entry, "drives") : shared, spares, a, false});
    }
    return members;
}

void regroup(Json& domain, const std::vector<Member>& members) {
    const Json former = domain.contains("arrays") && domain["arrays"].is_array() ? domain["arrays"] : Json::array();

    // Logical drives that share a drive, directly or through others, form
    // one array.
    std::vector<std::size_t> group(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) group[i] = i;
    const auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i];
        return i;
    };
    // With drives {0,1}, {2,3} and {1,2}, the third member links to the first, then the second
    // takes over that root, so all three end under root 1.
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (meet(members[i].drives, members[j].drives)) group[root(j)] = root(i);

    Json grouped = Json::array();
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t r = root(i);
        // A root need not be its group's first member, so finished roots are remembered and output
        // follows member order.
        if (std::find(roots.begin(), roots.end(), r) != roots.end()) continue;
        roots.push_back(r);
        Json array = Json::object();
        bool based = false;
        bool written = false;
        DriveSet all, writtenSpares, mergedSpares;
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (root(k) != r) continue;
            const Member& member = members[k];
            all.insert(member.drives.begin(), member.drives.end());
            // NO_ARRAY is the largest index and fails this test, leaving the base to another
            // member or an empty object.
            if (!based && member.array < former.size()) {
                array = former[member.array];
                based = true;
            }
            written = written || member.sparesWritten;
            (member.sparesWritten ? writtenSpares : mergedSpares).insert(member.spares.begin(), member.spares.end());
        }
        // A written map wins even when empty, which clears the old spares.
        DriveSet spares = written ? writtenSpares : mergedSpares;
        for (const auto drive : all) spares.erase(drive);
        const DriveList allDrives(all.begin(), all.end());
        array["drives"] = allDrives;
        array["spares"] = DriveList(spares.begin(), spares.end());
        array["logical_drives"] = Json::array();
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (root(k) != r) continue;
            Json entry = members[k].entry;
            // Both lists are ascending without duplicates, so equality means the same set. In an
            // array over 0 to 3, a member on {0,1} keeps its own list.
            if (members[k].drives == allDrives)
                entry.erase("drives");
            else
                entry["drives"] = members[k].drives;
            array["logical_drives"].push_back(entry);
        }
        grouped.push_back(array);
    }
    domain["arrays"] = grouped;
}

bool place(Json& domain, const Json& entry, const DriveList& drives, const DriveList& spares) {
    if (!domain.contains("arrays")) domain["arrays"] = Json::array();
    const Json& arrays = domain["arrays"];
    DriveList own = drives;
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    std::size_t reached = 0;
    // The array the drive was written onto keeps what the fixture said of
    // it, even when it holds no other logical drive.
    std::size_t onto = NO_ARRAY;
    for (std::size_t a = 0; a < arrays.size(); ++a)
        if (meet(numbersIn(arrays[a], "drives"), own)) {
            ++reached;
            onto = a;
        }
    // Arrays {0,1} and {2,3} with new drives {1,2} give 2 and are refused before anything is
    // regrouped.
    if (reached > 1) return false;
    std::vector<Member> members = membersOf(domain);
    members.push_back({entry, own, spares, onto, true});
    regroup(domain, members);
    return true;
}

}  // namespace StandIn::ArrayGroups
