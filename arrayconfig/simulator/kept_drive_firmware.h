#pragma once
#include "completion.h"
#include "json_values.h"
#include "kept_firmware_download.h"
#include "object_model.h"
#include "scsi_commands.h"

// Firmware of physical drives whose fixture entry holds a `firmware` member
// ({"board_id": n}): the images they take through WRITE BUFFER (modes 05,
// 07, 0E, 0F) and ATA DOWNLOAD MICROCODE are of the stand-in's test format
// with magic KVPDIMG1, and the version of a taken image becomes the drive's
// INQUIRY revision, kept in the state file like the download in progress.
namespace StandIn::KeptDriveFirmware {

inline constexpr char DRIVE_MAGIC[] = "KVPDIMG1";

bool handles(const Json& document, const SimObject& target, const ScsiCall& call);

using Outcome = KeptFirmwareDownload::Outcome;

// An image the drive refuses (see docs/drive-firmware.md) answers the flash
// error and drops the download; a step out of place answers 5/24/00.
Outcome execute(Json& document, const SimObject& target, const ScsiCall& call);

}  // namespace StandIn::KeptDriveFirmware
