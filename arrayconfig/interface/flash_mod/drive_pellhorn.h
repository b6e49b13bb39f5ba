// The names of the flash module's Drive Pellhorn class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_FLASH_MOD_DRIVE_PELLHORN_H
#define ARRAYCONFIG_INTERFACE_FLASH_MOD_DRIVE_PELLHORN_H

#include "interface/constant.h"

namespace Interface::FlashMod::DrivePellhorn {

INTERFACE_CONSTANT(OPERATION_WRITE_FLASH_DRIVE_PELLHORN);

}  // namespace Interface::FlashMod::DrivePellhorn

#endif
