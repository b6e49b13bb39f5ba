// The names of the storage module's Drive Cage class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_DRIVE_CAGE_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_DRIVE_CAGE_H

#include "interface/constant.h"

namespace Interface::StorageMod::DriveCage {

INTERFACE_CONSTANT(ATTR_NAME_PRODUCT_ID);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_DRIVE_CAGE);
INTERFACE_CONSTANT(OPERATION_DISCOVER_PHYSICAL_DRIVES);

}  // namespace Interface::StorageMod::DriveCage

#endif
