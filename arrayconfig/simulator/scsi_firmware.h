#pragma once
#include <optional>

#include "scsi_commands.h"
#include "scsi_state.h"

namespace StandIn {

// Firmware downloads: WRITE BUFFER modes 05, 07, 0E and 0F, and ATA DOWNLOAD
// MICROCODE (92) inside ATA PASS-THROUGH (16). What arrived can be read back
// with READ BUFFER mode 02 (the image's bytes from the CDB's offset) and mode
// 01 buffer F0 (16 bytes: image size, steps, last mode, activated; see
// docs/scsi-targets.md).
std::optional<Completion> executeFirmware(const ScsiDevice& device, ScsiState& state, const ScsiCall& call);

}  // namespace StandIn
