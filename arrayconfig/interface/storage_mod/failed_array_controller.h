// The names of the storage module's Failed Array Controller class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_FAILED_ARRAY_CONTROLLER_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_FAILED_ARRAY_CONTROLLER_H

#include "interface/constant.h"

namespace Interface::StorageMod::FailedArrayController {

INTERFACE_CONSTANT(ATTR_NAME_FAILED_ARRAY_CONTROLLER_LOCKUP_CODE);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER);

}  // namespace Interface::StorageMod::FailedArrayController

#endif
