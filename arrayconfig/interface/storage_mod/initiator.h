// The names of the storage module's Initiator class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_INITIATOR_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_INITIATOR_H

#include "interface/constant.h"

namespace Interface::StorageMod::Initiator {

INTERFACE_CONSTANT(ATTR_NAME_HOST_MODE);
INTERFACE_CONSTANT(ATTR_NAME_HOST_MODE_NUMBER);
INTERFACE_CONSTANT(ATTR_NAME_INITIATOR_ID);
INTERFACE_CONSTANT(ATTR_NAME_STATUS);
INTERFACE_CONSTANT(ATTR_VALUE_STATUS_OFFLINE);
INTERFACE_CONSTANT(ATTR_VALUE_STATUS_ONLINE);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_INITIATOR);

}  // namespace Interface::StorageMod::Initiator

#endif
