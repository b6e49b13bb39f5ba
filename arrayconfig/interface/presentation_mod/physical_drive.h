// The names of the presentation module's Physical Drive class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_PHYSICAL_DRIVE_H
#define ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_PHYSICAL_DRIVE_H

#include "interface/constant.h"

namespace Interface::PresentationMod::PhysicalDrive {

INTERFACE_CONSTANT(ATTR_NAME_LOCATION_HINT);
INTERFACE_CONSTANT(ATTR_NAME_MARKETING_BLOCKS);
INTERFACE_CONSTANT(ATTR_VALUE_LOCATION_HINT_CLOSEST_TO_MEMORY);
INTERFACE_CONSTANT(ATTR_VALUE_LOCATION_HINT_FARTHEST_FROM_MEMORY);
INTERFACE_CONSTANT(ATTR_VALUE_LOCATION_HINT_NONE);
INTERFACE_CONSTANT(OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION);

}  // namespace Interface::PresentationMod::PhysicalDrive

#endif
