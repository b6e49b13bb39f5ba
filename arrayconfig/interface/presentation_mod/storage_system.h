// The names of the presentation module's Storage System class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_STORAGE_SYSTEM_H
#define ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_STORAGE_SYSTEM_H

#include "interface/constant.h"

namespace Interface::PresentationMod::StorageSystem {

INTERFACE_CONSTANT(ATTR_NAME_BLADE_SLOT);
INTERFACE_CONSTANT(ATTR_NAME_MARKETING_NAME);
INTERFACE_CONSTANT(OPERATION_READ_STORAGE_SYSTEM_PRESENTATION);

}  // namespace Interface::PresentationMod::StorageSystem

#endif
