#pragma once
#include <optional>

#include "bmic_commands.h"

namespace StandIn {

// BMIC 0x20 READ LOGICAL DRIVE and 0x30 WRITE LOGICAL DRIVE: raw blocks of
// the logical drive named by the unit, from the block in the parameter, for
// whole 512-byte blocks. A logical drive keeps the blocks written to it (or
// given by its fixture) in its `block_data` member, block number to
// hexadecimal bytes; every other block reads as zeros. Nullopt for any other
// opcode, which the other BMIC answers take.
std::optional<BmicResult> executeLogicalDriveBlocks(Json& document, const SimObject& target, const BmicCall& call);

}  // namespace StandIn
