// Attribute values the shared filters compare against that no device class
// header declares, because no device class publishes them itself: the read
// operations do. The names the filters read are the device classes' own, so
// this header brings in those class headers rather than repeating them.
// Included by the filters' sources only.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_FILTER_ATTRIBUTES_H
#define ARRAYCONFIG_SCHEMA_FILTERS_FILTER_ATTRIBUTES_H

#include "core/attributes.h"
#include "schema/array_controller.h"
#include "schema/physical_drive.h"
#include "schema/storage_system.h"

// The storage-system model whose controllers all keep host modes.
namespace Core {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON);
}  // namespace Core

// Controller-name values of the models with second-generation selective
// storage presentation.
namespace Core {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_ORVANTE);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_SELKIRN);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_MAREVOLT);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_TAVISHEN);
}  // namespace Core

// The two storage-system controller models with host modes: one always, one
// from a firmware version on.
namespace Core {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_MORROWAY);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CONTROLLER_NAME_LINDQUAY);
}  // namespace Core

#endif
