#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bmic_commands.h"
#include "json_values.h"
#include "object_model.h"

namespace StandIn::WrittenBlocks {

// The byte offsets a data-out BMIC command changes, for the log's changed=
// field: the payload compared with what the matching sense command answers
// before the write (controller parameters, cache configuration, redundant
// parameters, surface status, a logical drive's configuration), or with a
// zeroed record for commands that have no sense counterpart. Ranges are
// written first-last, separated by commas; "none" when nothing differs.
std::string changedOffsets(const Json& document, const SimObject& target, const BmicCall& call);

// After an accepted write of a controller page, keeps the whole block as
// written (unnamed bytes included) beside the page's named members, so the
// next sense answers every byte the program wrote. A logical drive's
// configuration record (0x51, 0x54) is kept the same way in the drive's
// entry, under the extent and maps the stand-in derives.
void keep(Json& document, const SimObject& target, const BmicCall& call);

// The key under which a page's whole written block is kept.
std::string bytesKey(const char* pageKey);
// The member of a logical drive's entry that holds its record's fields.
extern const char* const LOGICAL_DRIVE_RECORD;

// Starts a reply from the whole block last written for the page, if any; the
// named members are laid over it afterwards.
void startFromWritten(std::vector<std::uint8_t>& payload, const Json& domain, const char* pageKey);

}  // namespace StandIn::WrittenBlocks
