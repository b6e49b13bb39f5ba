// The names of the flash module's NVRAM class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_FLASH_MOD_NVRAM_H
#define ARRAYCONFIG_INTERFACE_FLASH_MOD_NVRAM_H

#include "interface/constant.h"

namespace Interface::FlashMod::NVRAM {

INTERFACE_CONSTANT(OPERATION_READ_NVRAM);
INTERFACE_CONSTANT(OPERATION_WRITE_FLASH_NVRAM);

}  // namespace Interface::FlashMod::NVRAM

#endif
