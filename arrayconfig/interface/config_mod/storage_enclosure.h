// The names of the configuration module's Storage Enclosure class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_CONFIG_MOD_STORAGE_ENCLOSURE_H
#define ARRAYCONFIG_INTERFACE_CONFIG_MOD_STORAGE_ENCLOSURE_H

#include "interface/constant.h"

namespace Interface::ConfigMod::StorageEnclosure {

INTERFACE_CONSTANT(OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER);

}  // namespace Interface::ConfigMod::StorageEnclosure

#endif
