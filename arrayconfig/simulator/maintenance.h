#pragma once
#include <cstdint>
#include <vector>

#include "bmic_commands.h"
#include "json_values.h"

// Device-maintenance commands of a controller that change what its logical
// drives are called: the renumbering of every unit at once (REORDER LOGICAL
// DRIVES, 0x56) and the label of one (LABEL LOGICAL DRIVE, 0x57).
namespace StandIn::Maintenance {

// Where the extended reorder table's offset and entry count stand.
constexpr std::size_t REORDER_EXTENDED_OFFSET_FIELD = 32;
constexpr std::size_t REORDER_EXTENDED_COUNT_FIELD = 34;
constexpr std::size_t REORDER_STANDARD_ENTRIES = 32;

// The new number of each unit below `limit` as the 512-byte reorder record
// gives it: one byte per unit at 0 (units from 32 on keep theirs), or, when
// the word at 32 holds an offset, `limit` little-endian words there, the
// word at 34 stating `limit`. Empty when the record places its table outside
// itself, states another count, or is no permutation of 0 to limit - 1.
std::vector<std::uint64_t> reorderPermutation(const std::vector<std::uint8_t>& payload, std::uint64_t limit);

// Gives every per-unit record of the domain its new number: the logical
// drives, the SSD cache pairs' partner units and cache records, the cache
// disabled map and both ownership maps. A record that is no permutation
// is refused (invalid command) and changes nothing.
BmicResult reorderLogicalDrives(Json& domain, const std::vector<std::uint8_t>& payload, std::uint64_t limit);

// LABEL LOGICAL DRIVE: the record names the drive by the volume identifier
// its IDENTIFY LOGICAL DRIVE answers (bytes 26-29), in its first four bytes;
// the 64-byte label from byte 4 (up to its first zero byte) becomes the
// drive's `label`. A record for a unit without a logical drive, or with
// another identifier, answers command status 4 and changes nothing.
BmicResult labelLogicalDrive(Json& domain, std::uint16_t unit, const std::vector<std::uint8_t>& payload);

}  // namespace StandIn::Maintenance
