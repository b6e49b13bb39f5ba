// The names of the flash module's FBWC class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_FLASH_MOD_FBWC_H
#define ARRAYCONFIG_INTERFACE_FLASH_MOD_FBWC_H

#include "interface/constant.h"

namespace Interface::FlashMod::FBWC {

INTERFACE_CONSTANT(OPERATION_WRITE_FLASH_FBWC);

}  // namespace Interface::FlashMod::FBWC

#endif
