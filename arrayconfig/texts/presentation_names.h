// The attribute and operation names of the presentation module: display
// names and labels that the presentation operations publish on devices.
#pragma once
#include "core/attributes.h"

namespace Interface::PresentationMod::ArrayController {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_MARKETING_NAME);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION);
}  // namespace Interface::PresentationMod::ArrayController

namespace Interface::PresentationMod::FailedArrayController {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_MARKETING_NAME);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_FAILED_ARRAY_CONTROLLER_PRESENTATION);
}  // namespace Interface::PresentationMod::FailedArrayController

namespace Interface::PresentationMod::HostBusAdapter {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_MARKETING_NAME);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION);
}  // namespace Interface::PresentationMod::HostBusAdapter

namespace Interface::PresentationMod::SEP {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_MARKETING_NAME);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_SEP_PRESENTATION);
}  // namespace Interface::PresentationMod::SEP

namespace Interface::PresentationMod::StorageEnclosure {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_MARKETING_NAME);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_STORAGE_ENCLOSURE_PRESENTATION);
}  // namespace Interface::PresentationMod::StorageEnclosure

namespace Interface::PresentationMod::StorageSystem {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_MARKETING_NAME);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_STORAGE_SYSTEM_PRESENTATION);
}  // namespace Interface::PresentationMod::StorageSystem

namespace Interface::PresentationMod::Array {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_ARRAY_LABEL);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_ARRAY_PRESENTATION);
}  // namespace Interface::PresentationMod::Array

namespace Interface::PresentationMod::PhysicalDrive {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_MARKETING_BLOCKS);
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_LOCATION_HINT);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_LOCATION_HINT_NONE);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_LOCATION_HINT_CLOSEST_TO_MEMORY);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_LOCATION_HINT_FARTHEST_FROM_MEMORY);
CORE_ATTRIBUTE_CONSTANT(OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION);
}  // namespace Interface::PresentationMod::PhysicalDrive
