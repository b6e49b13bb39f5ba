// The names of the storage module's Parity Group class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_PARITY_GROUP_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_PARITY_GROUP_H

#include "interface/constant.h"

namespace Interface::StorageMod::ParityGroup {

INTERFACE_CONSTANT(ASSOCIATION_DATA_DRIVE);
INTERFACE_CONSTANT(ATTR_NAME_PARITY_GROUP_NUMBER);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_PARITY_GROUP);
INTERFACE_CONSTANT(OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE);

}  // namespace Interface::StorageMod::ParityGroup

#endif
