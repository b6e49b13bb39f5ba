#pragma once
#include <cstdint>

#include "completion.h"
#include "json_values.h"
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

bool handles(const Json& entry, const ScsiCall& call);

struct SepOutcome {
    Completion completion;
    bool changed = false;  // the entry changed and must be kept
};

// An image the processor refuses (see README.md) answers the flash error and
// drops the download; a step out of place answers 5/24/00. Mode 0F with
// nothing deferred is a reset and changes nothing.
SepOutcome execute(Json& entry, const ScsiCall& call);

}  // namespace StandIn::KeptSepFirmware
