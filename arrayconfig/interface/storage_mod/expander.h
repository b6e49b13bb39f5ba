// The names of the storage module's Expander class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_EXPANDER_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_EXPANDER_H

#include "interface/constant.h"

namespace Interface::StorageMod::Expander {

INTERFACE_CONSTANT(ATTR_NAME_ACTIVE_PATH_BOX);
INTERFACE_CONSTANT(ATTR_NAME_ACTIVE_PATH_PORT);
INTERFACE_CONSTANT(ATTR_NAME_DEVICE_NUMBER);
INTERFACE_CONSTANT(ATTR_NAME_FIRMWARE_REVISION);
INTERFACE_CONSTANT(ATTR_NAME_PORT);
INTERFACE_CONSTANT(ATTR_NAME_WWID);
INTERFACE_CONSTANT(ATTR_VALUE_PORT_UNKNOWN);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_EXPANDER);

}  // namespace Interface::StorageMod::Expander

#endif
