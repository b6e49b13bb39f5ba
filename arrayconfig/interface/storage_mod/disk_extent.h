// The names of the storage module's Disk Extent class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_DISK_EXTENT_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_DISK_EXTENT_H

#include "interface/constant.h"

namespace Interface::StorageMod::DiskExtent {

INTERFACE_CONSTANT(ATTR_NAME_DISK_EXTENT_MOUNT_POINT);
INTERFACE_CONSTANT(ATTR_NAME_DISK_EXTENT_NUMBER);
INTERFACE_CONSTANT(ATTR_NAME_DISK_EXTENT_OFFSET);
INTERFACE_CONSTANT(ATTR_NAME_DISK_EXTENT_SIZE);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_DISK_EXTENT);

}  // namespace Interface::StorageMod::DiskExtent

#endif
