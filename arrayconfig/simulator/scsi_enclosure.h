#pragma once
#include <optional>

#include "scsi_commands.h"
#include "scsi_state.h"

namespace StandIn {

// Enclosure-processor, expander, switch and chassis commands: RECEIVE
// DIAGNOSTIC RESULTS pages 01 and 07, READ BUFFER buffers D0 and 01, WRITE
// BUFFER buffer 01, the vendor SEP mode and zoning commands 26/27, and the
// vendor SEND/RECEIVE selectors 90 (revision table) and 93 (chassis serial).
// nullopt: not one of these.
std::optional<Completion> executeEnclosure(const ScsiDevice& device, ScsiState& state, const ScsiCall& call);

}  // namespace StandIn
