#pragma once
#include <cstdint>

#include "completion.h"
#include "json_values.h"
#include "kept_firmware_download.h"
#include "scsi_commands.h"

// Firmware of enclosure processors (SEPs) reached by address through a
// controller, for an `addressed_devices` entry that holds a `firmware`
// member ({"board_id": n}): the images they take through WRITE BUFFER (modes
// 05, 07, 0E, 0F) are of the stand-in's test format with magic KVSPIMG1, and
// the version of a taken image becomes the processor's INQUIRY revision. The
// download in progress and the version are kept in the state file.
namespace StandIn::KeptSepFirmware {

inline constexpr char SEP_MAGIC[] = "KVSPIMG1";

// The addressed device at the address in the domain, or null.
Json* addressedEntry(Json& domain, std::uint64_t address);

// The stand-in's clock in seconds: KRNVXM_CLOCK when set (tests move it by
// hand), else the real time.
std::uint64_t clockNow();

// True while the processor is away after a reset: it answers nothing and is
// listed nowhere.
bool away(const Json& entry, std::uint64_t now);

// The number by which BMIC commands (IDENTIFY PHYSICAL DRIVE) address the
// device at this address: bus (low six bits of byte 7, counted from 1)
// times 256 plus the target (byte 6), modulo 65536.
std::uint16_t deviceNumber(std::uint64_t address);

// True for a processor whose firmware this file keeps that is away now, and
// for the physical-drive entry through which BMIC commands reach it (its
// index is the processor's device number): both are left out of the lists
// the controller reports.
bool awayFromLists(const Json& domain, const Json& entry, std::uint64_t now);

// The processor's firmware version wherever the stand-in reports one: its
// kept INQUIRY revision. For the physical-drive entry of a kept processor, a
// copy whose IDENTIFY PHYSICAL DRIVE revision is that version; any other
// entry as it is.
Json identifiedDrive(const Json& domain, const Json& drive);
// For a kept processor's SCSI view: the enclosure revision of the diagnostic
// pages and the processor's own entry (type 0) of the version buffer.
void reportKeptVersion(const Json& entry, ScsiDevice& device);

// True for the downloads this file keeps, and for any command while the
// processor is away after a reset.
bool handles(const Json& entry, const ScsiCall& call, std::uint64_t now);

using SepOutcome = KeptFirmwareDownload::Outcome;

// An image the processor refuses (see docs/enclosure-processor-firmware.md)
// answers the flash error and drops the download; a step out of place answers 5/24/00. Mode 0F with
// nothing deferred is a reset on the firmware it has. After a reset the
// processor is away for the entry's `firmware.reset_seconds` (0 when not
// given): every command then answers like one to an address no device
// holds.
SepOutcome execute(Json& entry, const ScsiCall& call, std::uint64_t now);

}  // namespace StandIn::KeptSepFirmware
