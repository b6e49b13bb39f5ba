/*
 * Keeps the parts of a logical drive's record that go beyond its basic fields: bitmaps for
 * controllers with more than 128 drives, the blank record of a free unit, and the marks that tie a
 * cache drive to its primary. The map functions share one size rule, and both reading and writing
 * take a map's place from the offsets inside the record, so these must be filled in first. Pairing
 * lives in the JSON entries of both drives, each naming the other, and is set and cleared on both
 * together.
 */
#include "logical_drive_slots.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "byte_layout.h"
#include "configuration.h"
#include "payload_fields.h"

namespace StandIn::LogicalDriveSlots {

namespace {

// bLUCacheBits of LOGICAL_DRIVE_CONFIG.
constexpr std::uint64_t CACHE_LUN_BIT = 0x01;
constexpr std::uint64_t PRIMARY_LUN_BIT = 0x02;
// bLogicalDriveProperty: the unit is an SSD cache drive.
constexpr std::uint64_t CACHE_DRIVE_PROPERTY = 0x04;
// Serves both as the limit assumed when the controller states none and as the threshold above
// which the extended maps are used.
constexpr std::uint64_t DEFAULT_MAX_PHYSICAL_DRIVES = 128;

// A missing or non-object member is replaced by an empty object, so callers can assign keys
// straight away.
Json& configOf(Json& entry) {
    if (!entry.contains("logical_drive_config") || !entry["logical_drive_config"].is_object())
        entry["logical_drive_config"] = Json::object();
    return entry["logical_drive_config"];
}

// Any nonzero cache bits count, so this holds for either side of a pair.
bool paired(Json& entry) {
    return entry.contains("logical_drive_config") && memberNumber(entry["logical_drive_config"], "bLUCacheBits", 0) != 0;
}

// Settings use other key names than the entry, such as bMaxWriteCommands for bLUMaxWriteCmds, and
// a setting left out is stored as 0. Every key written here must also be in the list that unmark
// erases.
void mark(Json& entry, std::uint64_t bits, std::uint64_t other, const Json& settings) {
    Json& config = configOf(entry);
    config["bLUCacheBits"] = bits;
    config["wLUCacheOtherUnitNumber"] = other;
    config["bLUCacheCachingAlgorithm"] = settings.value("bCachingAlgorithm", Json(0));
    config["bLUCacheWritePolicy"] = settings.value("bWritePolicy", Json(0));
    config["dwCacheLineSizeBlocks"] = settings.value("dwCacheLineSizeBlocks", Json(0));
    config["bLUMaxWriteCmds"] = settings.value("bMaxWriteCommands", Json(0));
    config["bLUMaxReadCmds"] = settings.value("bMaxReadCommands", Json(0));
}

// The controller's limits and where the three extended maps of its records
// lie, one after another from EXTENDED_MAPS_START.
Json mapPlaces(std::uint64_t maxDrives) {
    // One bit per drive, rounded up to whole bytes: 256 drives take 32 bytes, so the maps start 0,
    // 32 and 64 bytes after the start, and 129 drives take 17.
    const std::uint64_t mapBytes = (maxDrives + 7) / 8;
    return {
        {"wOffsetToExtendedDriveAssignmentMap", EXTENDED_MAPS_START},
        {"wOffsetToExtendedSpareAssignmentMap", EXTENDED_MAPS_START + mapBytes},
        {"wOffsetToExtendedPhysicalDriveOrderList", EXTENDED_MAPS_START + 2 * mapBytes},
        {"wMaximumPhysicalDevicesSupported", maxDrives},
        {"wMaximumPhysicalDrivesPerLogicalUnit", maxDrives},
    };
}

// Only the pairing keys go; other members, such as bLogicalDriveProperty and
// logicalDriveParamTable, stay in the entry.
void unmark(Json& entry) {
    if (!entry.contains("logical_drive_config")) return;
    Json& config = entry["logical_drive_config"];
    for (const char* key : {"bLUCacheBits", "wLUCacheOtherUnitNumber", "bLUCacheCachingAlgorithm", "bLUCacheWritePolicy",
                            "dwCacheLineSizeBlocks", "bLUMaxWriteCmds", "bLUMaxReadCmds"})
        config.erase(key);
}

}  // namespace

std::uint64_t maxPhysicalDrives(const Json& domain) {
    const auto identify = domain.find("identify_controller");
    if (identify == domain.end() || !identify->is_object()) return DEFAULT_MAX_PHYSICAL_DRIVES;
    return memberNumber(*identify, "wMaximumPhysicalDevicesSupported", DEFAULT_MAX_PHYSICAL_DRIVES);
}

// Up to 128 drives the result is an empty object, so the record gains no map offsets.
Json extendedMapMembers(const Json& domain) {
    const std::uint64_t maxDrives = maxPhysicalDrives(domain);
    return maxDrives > DEFAULT_MAX_PHYSICAL_DRIVES ? mapPlaces(maxDrives) : Json::object();
}

// The record must already carry the map offsets, since they are read back from it here. At 128
// drives or fewer it is left untouched.
void writeExtendedMaps(std::vector<std::uint8_t>& record, const Json& domain, const std::vector<std::uint64_t>& drives,
                       const std::vector<std::uint64_t>& spares) {
    const std::uint64_t maxDrives = maxPhysicalDrives(domain);
    if (maxDrives <= DEFAULT_MAX_PHYSICAL_DRIVES) return;
    const std::uint64_t mapBytes = (maxDrives + 7) / 8;
    const auto& layout = logicalDriveConfigLayout();
    for (const auto& [field, members] : {std::pair{"wOffsetToExtendedDriveAssignmentMap", &drives},
                                         std::pair{"wOffsetToExtendedSpareAssignmentMap", &spares}}) {
        const auto* offsetField = findField(layout, field);
        const std::uint64_t at = Bytes::getLe(record.data(), offsetField->offset, offsetField->width);
        // Subtracting after the first test avoids the overflow that at + mapBytes could have. A
        // map that does not fit is skipped, and the other is still tried.
        if (at > record.size() || mapBytes > record.size() - at) continue;
        std::fill(record.begin() + static_cast<std::ptrdiff_t>(at),
                  record.begin() + static_cast<std::ptrdiff_t>(at + mapBytes), 0);
        // Bits count from the lowest: drive 10 sets bit 2 of byte 1, value 0x04. An index at or
        // above the limit is dropped, as it would land outside the map.
        for (const auto index : *members)
            if (index < maxDrives) record[at + index / 8] |= static_cast<std::uint8_t>(1u << (index % 8));
    }
}

// Reverses writeExtendedMaps, giving drive numbers in ascending order. The list is empty when the
// controller has no extended maps or the map does not fit the record.
std::vector<std::uint64_t> extendedMapDrives(const std::vector<std::uint8_t>& record, const Json& domain, bool spares) {
    std::vector<std::uint64_t> members;
    const std::uint64_t maxDrives = maxPhysicalDrives(domain);
    if (maxDrives <= DEFAULT_MAX_PHYSICAL_DRIVES) return members;
    const std::uint64_t mapBytes = (maxDrives + 7) / 8;
    const auto* offsetField = findField(logicalDriveConfigLayout(), spares ? "wOffsetToExtendedSpareAssignmentMap"
                                                                           : "wOffsetToExtendedDriveAssignmentMap");
    const std::uint64_t at = Bytes::getLe(record.data(), offsetField->offset, offsetField->width);
    if (at > record.size() || mapBytes > record.size() - at) return members;
    for (std::uint64_t n = 0; n < maxDrives; ++n)
        if (record[at + n / 8] & (1u << (n % 8))) members.push_back(n);
    return members;
}

std::vector<std::uint8_t> freeSlotTemplate(const Json& domain) {
    const auto& layout = logicalDriveConfigLayout();
    // A free unit names the maps' places on any controller.
    Json derived = mapPlaces(maxPhysicalDrives(domain));
    // Both lengths are the bare layout size, as a free unit has no map bytes behind its fixed
    // part.
    derived["dwTotalStructureLength"] = layout.size;
    derived["dwFixedStructureLength"] = layout.size;
    std::vector<std::uint8_t> payload(layout.size, 0);
    writeFields(layout, derived, payload.data());
    return payload;
}

// Of the property only the cache drive bit is kept, so 0x06 is stored as 0x04, and without that
// bit an earlier value stays. The parameter table is taken only at creation, so later changes do
// not replace it. The fields must hold the property, and at creation the table too, because a
// const lookup cannot add them.
void keepRecordMarks(Json& entry, const Json& fields, bool created) {
    const auto property = jsonNumber(fields["bLogicalDriveProperty"], "property");
    if (property & CACHE_DRIVE_PROPERTY) configOf(entry)["bLogicalDriveProperty"] = CACHE_DRIVE_PROPERTY;
    if (created) configOf(entry)["logicalDriveParamTable"] = fields["logicalDriveParamTable"];
}

// Every refusal comes before the first mark, so a pair is never left half made. Linking cache 2 to
// primary 1 gives entry 2 the bits 0x01 and other unit 1, and entry 1 the bits 0x02 and other unit
// 2.
bool linkPair(Json& domain, std::uint64_t cache, const Json& settings) {
    const std::uint64_t primary = jsonNumber(settings["wPrimaryLUN"], "primary");
    Json* cacheDrive = Configuration::logicalDriveEntry(domain, cache);
    Json* primaryDrive = Configuration::logicalDriveEntry(domain, primary);
    if (cacheDrive == nullptr || primaryDrive == nullptr || cache == primary || paired(*cacheDrive) ||
        paired(*primaryDrive))
        return false;
    mark(*cacheDrive, CACHE_LUN_BIT, primary, settings);
    mark(*primaryDrive, PRIMARY_LUN_BIT, cache, settings);
    return true;
}

bool unlinkPair(Json& domain, std::uint64_t cache) {
    Json* cacheDrive = Configuration::logicalDriveEntry(domain, cache);
    if (cacheDrive == nullptr || !paired(*cacheDrive)) return false;
    // Read before unmarking, which erases this number. If the other drive no longer exists, the
    // cache drive is still released.
    const std::uint64_t other = memberNumber((*cacheDrive)["logical_drive_config"], "wLUCacheOtherUnitNumber", 0);
    if (Json* primaryDrive = Configuration::logicalDriveEntry(domain, other)) unmark(*primaryDrive);
    unmark(*cacheDrive);
    return true;
}

}  // namespace StandIn::LogicalDriveSlots
