// The names of the flash module's Operation Return class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_FLASH_MOD_OPERATION_RETURN_H
#define ARRAYCONFIG_INTERFACE_FLASH_MOD_OPERATION_RETURN_H

#include "interface/constant.h"

namespace Interface::FlashMod::OperationReturn {

INTERFACE_CONSTANT(ATTR_NAME_ADDITIONAL_STATUS);
INTERFACE_CONSTANT(ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR);

}  // namespace Interface::FlashMod::OperationReturn

#endif
