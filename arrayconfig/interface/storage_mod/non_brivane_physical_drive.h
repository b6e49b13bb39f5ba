// The names of the storage module's Non Brivane Physical Drive class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_NON_BRIVANE_PHYSICAL_DRIVE_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_NON_BRIVANE_PHYSICAL_DRIVE_H

#include "interface/constant.h"

namespace Interface::StorageMod::NonBrivanePhysicalDrive {

INTERFACE_CONSTANT(ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE);

}  // namespace Interface::StorageMod::NonBrivanePhysicalDrive

#endif
