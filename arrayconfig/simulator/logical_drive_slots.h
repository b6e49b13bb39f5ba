#pragma once
#include <cstdint>
#include <vector>

#include "json_values.h"

// What a controller keeps about its logical-drive units beyond their extent:
// the template a free unit answers SENSE LOGICAL DRIVE CONFIGURATION with,
// the cache-drive property of a written record, and the SSD cache pairs, which
// mark the cache drive's unit and its primary's.
namespace StandIn::LogicalDriveSlots {

// Where the extended drive maps of a free unit's template start: behind every
// named field of the 512-byte record.
constexpr std::uint16_t EXTENDED_MAPS_START = 300;

// The controller's physical-drive limit, from its IDENTIFY_CONTROLLER members
// (128 when the fixture gives none).
std::uint64_t maxPhysicalDrives(const Json& domain);

// The members a controller of more than 128 physical drives gives every
// logical-drive record: its limits and the offsets of the three extended
// maps, behind the named fields; empty for a controller of 128 or fewer.
Json extendedMapMembers(const Json& domain);

// Writes the data and spare drives into the extended maps at the offsets the
// record holds, on a controller of more than 128 physical drives; a map whose
// offset lies outside the record (a fixture may place it there) is left out.
void writeExtendedMaps(std::vector<std::uint8_t>& record, const Json& domain, const std::vector<std::uint64_t>& drives,
                       const std::vector<std::uint64_t>& spares);

// The drives of a written record's extended data (or spare) map, read at the
// record's own offset; none on a controller of 128 drives or fewer, or when
// the map lies outside the record.
std::vector<std::uint64_t> extendedMapDrives(const std::vector<std::uint8_t>& record, const Json& domain, bool spares);

// The record of a unit without a logical drive: the structure lengths, the
// controller's drive limits and the offsets of its three extended maps, all
// inside the record; everything else zero, so no drive is assigned.
std::vector<std::uint8_t> freeSlotTemplate(const Json& domain);

// Keeps what a written record says beyond the extent: the mark that makes
// the drive an SSD cache drive, and, for a drive the record creates, its
// disk geometry (heads, sectors, cylinders), so later reads of the unit
// report them as written.
void keepRecordMarks(Json& entry, const Json& fields, bool created);

// Makes the cache drive `cache` the cache of the primary the settings name;
// both units are marked. False, changing nothing, when either unit holds no
// logical drive, is the other, or already takes part in a pair.
bool linkPair(Json& domain, std::uint64_t cache, const Json& settings);
// Takes the pair of cache drive `cache` apart; both marks go. False when the
// unit is in no pair.
bool unlinkPair(Json& domain, std::uint64_t cache);

}  // namespace StandIn::LogicalDriveSlots
