// The names of the storage module's Tape Drive class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_TAPE_DRIVE_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_TAPE_DRIVE_H

#include "interface/constant.h"

namespace Interface::StorageMod::TapeDrive {

INTERFACE_CONSTANT(ATTR_NAME_DEVICE_NUMBER);
INTERFACE_CONSTANT(ATTR_NAME_KORRIN_PRODUCT_ID);
INTERFACE_CONSTANT(ATTR_NAME_KORRIN_REVISION_LEVEL);
INTERFACE_CONSTANT(ATTR_NAME_KORRIN_VENDOR_ID);
INTERFACE_CONSTANT(ATTR_NAME_REVISION_LEVEL);
INTERFACE_CONSTANT(ATTR_VALUE_STATUS_OK_OBDR_MODE);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_TAPE_DRIVE);

}  // namespace Interface::StorageMod::TapeDrive

#endif
