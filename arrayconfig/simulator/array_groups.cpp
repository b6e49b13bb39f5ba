#include "array_groups.h"

#include <algorithm>
#include <set>

namespace StandIn::ArrayGroups {

namespace {

using DriveSet = std::set<std::uint64_t>;

DriveSet numbersIn(const Json& object, const char* key) {
    DriveSet drives;
    if (object.is_object() && object.contains(key) && object[key].is_array())
        for (const auto& drive : object[key]) drives.insert(jsonNumber(drive, "drive"));
    return drives;
}

DriveSet drivesOf(const Json& object) {
    return numbersIn(object, "drives");
}

bool meet(const DriveSet& left, const DriveSet& right) {
    for (const auto drive : left)
        if (right.count(drive)) return true;
    return false;
}

// One logical drive while the arrays are grouped again.
struct Member {
    Json entry;
    DriveSet drives;
    std::size_t array;  // index of its former array; the placed drive: none
};

constexpr std::size_t PLACED = ~std::size_t{0};

}  // namespace

bool place(Json& domain, const Json& entry, const std::vector<std::uint64_t>& drives,
           const std::vector<std::uint64_t>& spares) {
    if (!domain.contains("arrays")) domain["arrays"] = Json::array();
    const Json& arrays = domain["arrays"];
    const DriveSet own(drives.begin(), drives.end());
    std::size_t reached = 0;
    std::size_t former = PLACED;
    for (std::size_t a = 0; a < arrays.size(); ++a)
        if (meet(drivesOf(arrays[a]), own)) {
            ++reached;
            former = a;
        }
    if (reached > 1) return false;

    std::vector<Member> members;
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        if (!arrays[a].contains("logical_drives")) continue;
        const DriveSet shared = drivesOf(arrays[a]);
        for (const auto& logicalDrive : arrays[a]["logical_drives"]) {
            const DriveSet kept = logicalDrive.contains("drives") ? drivesOf(logicalDrive) : shared;
            members.push_back({logicalDrive, kept, a});
        }
    }
    members.push_back({entry, own, PLACED});

    // Logical drives that share a drive, directly or through others, form
    // one array; a group takes its first former array's other members.
    std::vector<std::size_t> group(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) group[i] = i;
    const auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i];
        return i;
    };
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (meet(members[i].drives, members[j].drives)) group[root(j)] = root(i);

    Json grouped = Json::array();
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::size_t r = root(i);
        if (std::find(roots.begin(), roots.end(), r) != roots.end()) continue;
        roots.push_back(r);
        Json array = Json::object();
        DriveSet all;
        DriveSet spareSet;
        bool placedHere = false;
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (root(k) != r) continue;
            all.insert(members[k].drives.begin(), members[k].drives.end());
            if (members[k].array == PLACED) {
                placedHere = true;
            } else {
                if (array.empty()) array = arrays[members[k].array];
                for (const auto spare : numbersIn(arrays[members[k].array], "spares")) spareSet.insert(spare);
            }
        }
        // The array the drive was written onto keeps what the fixture said
        // of it, even when it holds no other logical drive.
        if (array.empty() && former != PLACED) array = arrays[former];
        if (placedHere) spareSet = DriveSet(spares.begin(), spares.end());
        for (const auto drive : all) spareSet.erase(drive);
        array["drives"] = std::vector<std::uint64_t>(all.begin(), all.end());
        array["spares"] = std::vector<std::uint64_t>(spareSet.begin(), spareSet.end());
        array["logical_drives"] = Json::array();
        for (std::size_t k = 0; k < members.size(); ++k) {
            if (root(k) != r) continue;
            Json logicalDrive = members[k].entry;
            if (members[k].drives == all)
                logicalDrive.erase("drives");
            else
                logicalDrive["drives"] = std::vector<std::uint64_t>(members[k].drives.begin(), members[k].drives.end());
            array["logical_drives"].push_back(logicalDrive);
        }
        grouped.push_back(array);
    }
    domain["arrays"] = grouped;
    return true;
}

}  // namespace StandIn::ArrayGroups
