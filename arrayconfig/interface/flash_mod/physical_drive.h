// The names of the flash module's Physical Drive class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_FLASH_MOD_PHYSICAL_DRIVE_H
#define ARRAYCONFIG_INTERFACE_FLASH_MOD_PHYSICAL_DRIVE_H

#include "interface/constant.h"

namespace Interface::FlashMod::PhysicalDrive {

INTERFACE_CONSTANT(OPERATION_SENSE_DEFERRED_UPDATE_STATUS);
INTERFACE_CONSTANT(OPERATION_WRITE_FLASH_PHYSICAL_DRIVE);

}  // namespace Interface::FlashMod::PhysicalDrive

#endif
