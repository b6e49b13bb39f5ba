#include "configuration.h"

#include <algorithm>
#include <set>

namespace StandIn::Configuration {

namespace {

// Fault-tolerance codes and distribution modes as the program decodes them.
constexpr std::uint8_t FT_RAID0 = 0;
constexpr std::uint8_t FT_RAID4 = 1;
constexpr std::uint8_t FT_MIRROR = 2;       // RAID 1 with one drive consumed, else RAID 10
constexpr std::uint8_t FT_PARITY = 3;       // RAID 5 with distribution 2, else RAID 50
constexpr std::uint8_t FT_DUAL_PARITY = 5;  // RAID 6 with distribution 2, else RAID 60
constexpr std::uint8_t FT_TRIPLE_MIRROR = 6;
constexpr std::uint8_t DISTRIBUTED = 2;
// Parity groups: the mode a controller reports and the program writes for
// RAID 50 and 60, the one mode in which bNumberOfParityGroups is read.
constexpr std::uint8_t STRIPED_GROUPS = 7;

const Json& arrayMember(const Json& object, const char* key) {
    static const Json empty = Json::array();
    if (!object.is_object()) return empty;
    const auto found = object.find(key);
    if (found == object.end()) return empty;
    if (!found->is_array()) throw FixtureError(std::string(key) + ": expected an array");
    return *found;
}

std::vector<std::uint64_t> numbers(const Json& list, const char* what) {
    std::vector<std::uint64_t> values;
    for (const auto& item : list) values.push_back(jsonNumber(item, what));
    return values;
}

}  // namespace

RaidGeometry raidGeometry(const std::string& raid, std::size_t driveCount, std::uint64_t parityGroups) {
    auto need = [&](bool condition, const char* rule) {
        if (!condition) throw FixtureError("RAID " + raid + " with " + std::to_string(driveCount) + " drives: " + rule);
    };
    RaidGeometry geometry;
    geometry.distributionMode = DISTRIBUTED;
    const auto count = static_cast<std::uint16_t>(driveCount);
    if (raid == "0") {
        need(count >= 1, "needs a drive");
        geometry.faultToleranceMode = FT_RAID0;
    } else if (raid == "1") {
        need(count == 2, "needs two drives");
        geometry.faultToleranceMode = FT_MIRROR;
        geometry.drivesConsumed = 1;
    } else if (raid == "10") {
        need(count >= 4 && count % 2 == 0, "needs an even count of at least four");
        geometry.faultToleranceMode = FT_MIRROR;
        geometry.drivesConsumed = count / 2;
    } else if (raid == "4" || raid == "5") {
        need(count >= 3, "needs at least three drives");
        geometry.faultToleranceMode = raid == "4" ? FT_RAID4 : FT_PARITY;
        geometry.drivesConsumed = 1;
    } else if (raid == "6") {
        need(count >= 4, "needs at least four drives");
        geometry.faultToleranceMode = FT_DUAL_PARITY;
        geometry.drivesConsumed = 2;
    } else if (raid == "50" || raid == "60") {
        const std::uint16_t perGroup = raid == "50" ? 1 : 2;
        need(parityGroups >= 2 && count % parityGroups == 0 && count / parityGroups > perGroup + 1u,
             "needs two or more parity groups of equal size");
        geometry.faultToleranceMode = raid == "50" ? FT_PARITY : FT_DUAL_PARITY;
        geometry.distributionMode = STRIPED_GROUPS;
        geometry.parityGroups = static_cast<std::uint8_t>(parityGroups);
        geometry.drivesConsumed = static_cast<std::uint16_t>(perGroup * parityGroups);
    } else if (raid == "1ADM") {
        need(count == 3, "needs three drives");
        geometry.faultToleranceMode = FT_TRIPLE_MIRROR;
        geometry.drivesConsumed = 2;
    } else if (raid == "10ADM") {
        need(count >= 6 && count % 3 == 0, "needs a multiple of three of at least six");
        geometry.faultToleranceMode = FT_TRIPLE_MIRROR;
        geometry.drivesConsumed = static_cast<std::uint16_t>(count / 3 * 2);
    } else {
        throw FixtureError("unknown RAID level \"" + raid + "\"");
    }
    return geometry;
}

std::vector<std::uint64_t> physicalDriveIndexes(const Json& domain) {
    std::vector<std::uint64_t> indexes;
    for (const auto& drive : arrayMember(domain, "physical_drives")) {
        if (!drive.contains("index")) throw FixtureError("a physical drive has no \"index\"");
        indexes.push_back(jsonNumber(drive["index"], "physical drive index"));
    }
    return indexes;
}

std::vector<LogicalDriveView> logicalDrives(const Json& domain) {
    std::vector<LogicalDriveView> views;
    for (const auto& array : arrayMember(domain, "arrays")) {
        const auto drives = numbers(arrayMember(array, "drives"), "array drive");
        const auto spares = numbers(arrayMember(array, "spares"), "array spare");
        std::uint64_t offset = 0;
        for (const auto& logicalDrive : arrayMember(array, "logical_drives")) {
            LogicalDriveView view;
            view.logicalDrive = &logicalDrive;
            view.array = &array;
            if (!logicalDrive.contains("number")) throw FixtureError("a logical drive has no \"number\"");
            const auto number = jsonNumber(logicalDrive["number"], "logical drive number");
            if (number > 0xFFFF) throw FixtureError("logical drive number above 65535");
            view.number = static_cast<std::uint16_t>(number);
            // A logical drive of a half-split array lies on a drive set of its own.
            view.drives = logicalDrive.contains("drives") ? numbers(logicalDrive["drives"], "drive") : drives;
            const auto raid = memberText(logicalDrive, "raid", "0");
            view.geometry = raidGeometry(raid, view.drives.size(), memberNumber(logicalDrive, "parity_groups", 0));
            view.spares = spares;
            view.blocks = memberNumber(logicalDrive, "blocks", 0);
            if (view.blocks == 0) throw FixtureError("logical drive " + std::to_string(number) + " has no \"blocks\"");
            const std::uint64_t dataDrives = view.drives.size() - view.geometry.drivesConsumed;
            // A drive written by the program keeps the extent its record gave;
            // fixture drives follow one another from block 0.
            if (logicalDrive.contains("data_offset")) {
                view.dataOffset = jsonNumber(logicalDrive["data_offset"], "data offset");
                view.blocksPerDrive = memberNumber(logicalDrive, "blocks_per_drive", 0);
                offset = std::max(offset, view.dataOffset + view.blocksPerDrive);
            } else {
                view.blocksPerDrive = (view.blocks + dataDrives - 1) / dataDrives;
                view.dataOffset = offset;
                offset += view.blocksPerDrive;
            }
            views.push_back(view);
        }
    }
    std::stable_sort(views.begin(), views.end(),
                     [](const LogicalDriveView& a, const LogicalDriveView& b) { return a.number < b.number; });
    return views;
}

std::uint64_t blocksPerDrive(std::uint64_t usable, std::uint16_t stripe, std::uint16_t dataDrives) {
    if (stripe == 0 || dataDrives == 0) return 0;
    const std::uint32_t row = static_cast<std::uint32_t>(stripe) * dataDrives;
    if ((usable / stripe) % dataDrives != 0) return stripe * (usable / row + 1);
    return stripe * (usable / row) + usable % stripe;
}

std::optional<LogicalDriveView> findLogicalDrive(const Json& domain, std::uint64_t number) {
    for (const auto& view : logicalDrives(domain))
        if (view.number == number) return view;
    return std::nullopt;
}

void check(const Json& domain, const std::string& where) {
    try {
        std::set<std::uint64_t> present;
        for (const auto index : physicalDriveIndexes(domain)) {
            if (index > MAX_DRIVE_INDEX) throw FixtureError("drive index " + std::to_string(index) + " above 127");
            if (!present.insert(index).second) throw FixtureError("drive index " + std::to_string(index) + " twice");
        }
        std::set<std::uint64_t> used;
        for (const auto& array : arrayMember(domain, "arrays")) {
            const auto drives = numbers(arrayMember(array, "drives"), "array drive");
            if (drives.empty()) throw FixtureError("an array has no drives");
            for (const auto index : drives) {
                if (!present.count(index)) throw FixtureError("array drive " + std::to_string(index) + " does not exist");
                if (!used.insert(index).second)
                    throw FixtureError("drive " + std::to_string(index) + " is a data drive of two arrays");
            }
        }
        for (const auto& array : arrayMember(domain, "arrays"))
            for (const auto index : numbers(arrayMember(array, "spares"), "array spare")) {
                if (!present.count(index)) throw FixtureError("spare drive " + std::to_string(index) + " does not exist");
                if (used.count(index)) throw FixtureError("spare drive " + std::to_string(index) + " is a data drive");
            }
        std::set<std::uint16_t> numbersSeen;
        for (const auto& view : logicalDrives(domain))
            if (!numbersSeen.insert(view.number).second)
                throw FixtureError("logical drive number " + std::to_string(view.number) + " twice");
    } catch (const FixtureError& error) {
        throw FixtureError(where + ": " + error.what());
    }
}

Json* logicalDriveEntry(Json& domain, std::uint64_t number) {
    if (!domain.contains("arrays")) return nullptr;
    for (auto& array : domain["arrays"])
        if (array.contains("logical_drives"))
            for (auto& entry : array["logical_drives"])
                if (memberNumber(entry, "number", ~std::uint64_t{0}) == number) return &entry;
    return nullptr;
}

}  // namespace StandIn::Configuration
