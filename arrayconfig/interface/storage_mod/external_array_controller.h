// The names of the storage module's External Array Controller class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_EXTERNAL_ARRAY_CONTROLLER_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_EXTERNAL_ARRAY_CONTROLLER_H

#include "interface/constant.h"

namespace Interface::StorageMod::ExternalArrayController {

INTERFACE_CONSTANT(ATTR_VALUE_TYPE_EXTERNAL_ARRAY_CONTROLLER);

}  // namespace Interface::StorageMod::ExternalArrayController

#endif
