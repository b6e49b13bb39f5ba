// Attribute names and values the shared filters compare against that no
// device class header declares, because no device class publishes them
// itself: the read operations do. Included by the filters' sources only, and
// never beside the header of the class whose namespace it extends.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_FILTER_ATTRIBUTES_H
#define ARRAYCONFIG_SCHEMA_FILTERS_FILTER_ATTRIBUTES_H

#include "core/attributes.h"

namespace Interface::StorageMod::PhysicalDrive {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_DRIVE_TYPE);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_STATUS);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_STATUS_OK);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_STATUS_PREDICTIVE_FAILURE);
}  // namespace Interface::StorageMod::PhysicalDrive

// The same text as the array controller's attribute of that name.
namespace Interface::StorageMod::StorageSystem {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_LOGICAL_DRIVE_COUNT);
}  // namespace Interface::StorageMod::StorageSystem

// The storage-system model whose controllers all keep host modes.
namespace Interface::StorageMod::StorageSystem {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON);
}  // namespace Interface::StorageMod::StorageSystem

// Controller-name values of the models with second-generation selective
// storage presentation.
namespace Interface::StorageMod::ArrayController {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_ORVANTE);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_SELKIRN);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_MAREVOLT);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_TAVISHEN);
}  // namespace Interface::StorageMod::ArrayController

// The firmware version as the controller read publishes it, and the two
// storage-system controller models with host modes: one always, one from a
// firmware version on.
namespace Interface::StorageMod::ArrayController {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_FIRMWARE_VERSION);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_MORROWAY);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_LINDQUAY);
}  // namespace Interface::StorageMod::ArrayController

#endif
