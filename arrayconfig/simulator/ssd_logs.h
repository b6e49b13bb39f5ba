#pragma once
#include <optional>

#include "scsi_commands.h"
#include "scsi_state.h"

// The wear reports of a solid-state drive, from the "ssd" member of its
// "scsi" fixture entry:
//   "power_on_hours", "wear_used" (hundredths of a percent of the drive's
//   write endurance), "log_full" (true: the wear log is full),
//   "smart_asc" and "smart_ascq" (the informational exception),
//   "power_cycles", and "ata_logs" (hexadecimal log addresses that the ATA
//   log directory lists; default "00 B6").
// Only drives with that member answer here; every other target keeps the
// generic replies of scsi_ciss.h.
namespace StandIn {

// LOG SENSE page 2F from parameter 0000 or 0004 and page 36 (the wear
// record; page 00 stays with "log_pages"), and READ LOG EXT of the directory
// (00) and the wear log (B6) inside ATA PASS-THROUGH (16). A log the
// directory does not list answers ILLEGAL REQUEST.
std::optional<Completion> executeSsd(const ScsiDevice& device, ScsiState& state, const ScsiCall& call);

// READ LOG EXT sent as a 16-byte ATA register block, to a SATA drive behind
// a controller outside the RAID family; nullopt for any other block.
std::optional<Completion> executeSsdRegisterBlock(const ScsiDevice& device, const ScsiCall& call);

}  // namespace StandIn
