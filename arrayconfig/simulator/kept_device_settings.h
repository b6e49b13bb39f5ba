#pragma once
#include "completion.h"
#include "object_model.h"
#include "scsi_commands.h"

// SCSI settings of devices that a controller keeps in the devices
// themselves, and so between runs, in the state file:
// - a tape drive's OBDR mode, switched by MODE SELECT (6) with the vendor
//   page 0x3E (bit 0 of its first byte), kept as the drive entry's
//   `obdr_enabled`;
// - the 32-byte chassis serial block of an enclosure behind a storage system
//   (C5 <box> 00 08/0A .. 93 .. wrapped RECEIVE and SEND), kept in the
//   storage system's `enclosure_serials` by box number, starting from the
//   `chassis_serial` of the scsi members the enclosure answered from before.
namespace StandIn::KeptDeviceSettings {

bool handles(const SimObject& target, const ScsiCall& call);

struct Outcome {
    Completion completion;
    bool changed = false;  // the document changed and must be kept
};

// A MODE SELECT (6) whose list carries a page 0x3E of another length than
// 2, or bits other than the switch, and a serial write of another length
// than 32 bytes answer CHECK CONDITION 5/26/00 and change nothing.
Outcome execute(Json& document, const SimObject& target, const ScsiCall& call);

}  // namespace StandIn::KeptDeviceSettings
