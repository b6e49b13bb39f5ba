// The names of the storage module's Mirror Group class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_MIRROR_GROUP_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_MIRROR_GROUP_H

#include "interface/constant.h"

namespace Interface::StorageMod::MirrorGroup {

INTERFACE_CONSTANT(ASSOCIATION_DATA_DRIVE);
INTERFACE_CONSTANT(ATTR_NAME_MIRROR_GROUP_NUMBER);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_MIRROR_GROUP);
INTERFACE_CONSTANT(OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE);

}  // namespace Interface::StorageMod::MirrorGroup

#endif
