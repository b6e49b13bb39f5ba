// The names of the flash module's SEP class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_FLASH_MOD_SEP_H
#define ARRAYCONFIG_INTERFACE_FLASH_MOD_SEP_H

#include "interface/constant.h"

namespace Interface::FlashMod::SEP {

INTERFACE_CONSTANT(ATTR_NAME_FIRMWARE_FILE_NAME);
INTERFACE_CONSTANT(ATTR_NAME_FLASH_TYPE);
INTERFACE_CONSTANT(ATTR_NAME_MAX_SEPS_PARALLEL_FLASHABLE);
INTERFACE_CONSTANT(ATTR_NAME_RESET_SEP);
INTERFACE_CONSTANT(OPERATION_WRITE_FLASH_SEP_FIRMWARE);
INTERFACE_CONSTANT(OPERATION_WRITE_RESET_SEP);

}  // namespace Interface::FlashMod::SEP

#endif
