// The names of the storage module's Non Brivane Controller class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_NON_BRIVANE_CONTROLLER_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_NON_BRIVANE_CONTROLLER_H

#include "interface/constant.h"

namespace Interface::StorageMod::NonBrivaneController {

INTERFACE_CONSTANT(ATTR_NAME_CONTROLLER_DESCRIPTION);
INTERFACE_CONSTANT(ATTR_NAME_CONTROLLER_DEVICE_NAME);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER);
INTERFACE_CONSTANT(OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES);

}  // namespace Interface::StorageMod::NonBrivaneController

#endif
