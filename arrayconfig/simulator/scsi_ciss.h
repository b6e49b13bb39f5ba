#pragma once
#include <optional>

#include "scsi_commands.h"
#include "scsi_state.h"

namespace StandIn {

// CISS scan (02), the extended physical-LUN report (C3 02), the vendor
// buffer READ BUFFER mode 05, ATA PASS-THROUGH (16) READ LOG EXT (2F) and
// IDENTIFY DEVICE (EC), and LOG SENSE pages 00, 2F and 36.
std::optional<Completion> executeCiss(const ScsiDevice& device, ScsiState& state, const ScsiCall& call);

}  // namespace StandIn
