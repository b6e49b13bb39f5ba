#pragma once
#include <cstdint>
#include <vector>

#include "bmic_commands.h"
#include "json_values.h"

// Split mirrors: the mirror pairs a controller reports for a logical drive
// (BMIC 0x5D) and the join-split command (0x5E), which splits a mirrored
// logical drive into two halves or joins two halves again. Every change is
// checked whole before the state changes: a refused command (status 4)
// leaves the document as it was.
//
// A half-split array stays one array: its logical drives that are already
// split carry their own drive sets (member `drives` of the logical drive)
// until every logical drive of the array is split, when the halves become
// arrays of their own. Arrays are always the logical drives that share
// drives (array_groups.h).
namespace StandIn::SplitMirror {

// The pair table of a logical drive, derived from its layout: on a two-way
// mirror of n drives (in index order) the drive at position j is mirrored by
// the one at j + n / 2; on a three-way mirror the drive at position j belongs
// to group j mod (n / 3). A fixture's `mirror_drive_pair_info` is laid over
// it. Other levels answer an empty table. A controller whose
// `identify_controller` claims more than 128 drive indexes appends one 16-bit
// entry per index behind the 1,024-byte record and names it
// (`wOffsetToExtendedPairedDrive`, `wMaximumPhysicalDrivesPerLogicalUnit`,
// `dwTotalStructureLength`).
std::vector<std::uint8_t> mirrorDrivePairInfo(const Json& domain, std::uint16_t unit);

// BMIC 0x5E for the unit. `bBreakUpFlags` 1 splits: the unit keeps the
// drives the record assigns, one mirror level lower; the logical drive
// `wOtherVolumeDriveNumber` is made of the other drives, with the record's
// `dwOtherVolumeSignature` as its signature and hidden when the record sets
// bit 1 of `bBIOSDisableFlag`; each half names the other's signature.
// Refused: no logical drive at the unit, not a mirror, a drive set other than
// one drive of each pair (two of each three-way group), a fault tolerance
// other than one level lower, an other-half number in use or at or beyond the
// controller's logical-drive limit. `bBreakUpFlags` 2 or 0x0E joins: the unit
// takes the drives of both halves and the level the record names, and the
// logical drive `wOtherVolumeDriveNumber` goes. Refused: the two do not name
// each other's signatures, or the record's drives are not both halves'.
// A join (2) of a unit that is no split half is a re-mirror: the other is
// a copy made for it, a hidden RAID 0 logical drive that is no split half,
// on as many other drives, as many blocks at the same data offset. The unit
// becomes a two-way mirror over both drive sets, keeps its data and extent,
// and recovers until the next library start. Refused: any other partner, a
// unit that is not RAID 0, a level other than a two-way mirror.
BmicResult joinSplit(Json& domain, std::uint16_t unit, const std::vector<std::uint8_t>& payload,
                     std::uint64_t logicalDriveLimit);

// What a written configuration record says of split mirrors, kept with the
// logical drive so later reads answer it: the hidden bit, the backup mark and
// time stamp, the other half's signature and number.
void keepSplitMarks(Json& entry, const Json& fields);

}  // namespace StandIn::SplitMirror
