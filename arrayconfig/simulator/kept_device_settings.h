#pragma once
#include "completion.h"
#include "object_model.h"
#include "scsi_commands.h"

// SCSI settings of devices that a controller keeps in the devices
// themselves, and so between runs, in the state file:
// - a tape drive's OBDR mode, switched by MODE SELECT (6) with the vendor
//   page 0x3E (bit 0 of its first byte), kept as the drive entry's
//   `obdr_enabled`;
//   the program reads it back from the device type the drive reports in
//   its special inquiry (see specialInquiry below);
// - the 32-byte chassis serial block of an enclosure behind a storage system
//   (C5 <box> 00 08/0A .. 93 .. wrapped RECEIVE and SEND), kept in the
//   storage system's `enclosure_serials` by box number, starting from the
//   `chassis_serial` of the scsi members the enclosure answered from before;
// - the configuration mode an enclosure processor saves (see sepRegister
//   below).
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

// The PASS THROUGH SPECIAL INQUIRY (0x92) reply for a drive entry of the
// domain. A tape drive whose driver object (the entry of the domain's
// `tape_drives` whose object number is the drive's index) is `obdr_capable`
// answers "DR-" in the vendor-specific bytes of its standard inquiry data
// and, while its kept `obdr_enabled` holds, the CD/DVD device type (5) in
// place of sequential access (1) in both the standard inquiry data and the
// device information, as a drive in that mode presents itself; every other
// drive answers as before.
std::vector<std::uint8_t> specialInquiry(const Json& domain, const Json& drive);

// The vendor register of an enclosure processor reached by address, behind
// both its configuration mode and its zoning (vendor 27 writes, selector
// 0x10, the mode in CDB byte 2; vendor 26 reads, selector 0x11): byte 0 the
// mode saved by the last write, kept as the addressed entry's
// `sep_saved_mode`, byte 1 the mode in force, 0 until a restart the stand-in
// never makes. Another selector answers CHECK CONDITION 5/24/00, a transfer
// the wrong way round an invalid command.
bool handlesSepRegister(const ScsiCall& call);
Outcome sepRegister(Json& entry, const ScsiCall& call);

}  // namespace StandIn::KeptDeviceSettings
