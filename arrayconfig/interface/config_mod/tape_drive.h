// The names of the configuration module's Tape Drive class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_CONFIG_MOD_TAPE_DRIVE_H
#define ARRAYCONFIG_INTERFACE_CONFIG_MOD_TAPE_DRIVE_H

#include "interface/constant.h"

namespace Interface::ConfigMod::TapeDrive {

INTERFACE_CONSTANT(OPERATION_WRITE_DISABLE_OBDR_MODE);
INTERFACE_CONSTANT(OPERATION_WRITE_ENABLE_OBDR_MODE);

}  // namespace Interface::ConfigMod::TapeDrive

#endif
