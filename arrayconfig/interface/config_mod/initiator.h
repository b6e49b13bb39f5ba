// The names of the configuration module's Initiator class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_CONFIG_MOD_INITIATOR_H
#define ARRAYCONFIG_INTERFACE_CONFIG_MOD_INITIATOR_H

#include "interface/constant.h"

namespace Interface::ConfigMod::Initiator {

INTERFACE_CONSTANT(OPERATION_WRITE_MANAGE_CONNECTION_NAME);
INTERFACE_CONSTANT(OPERATION_WRITE_MANAGE_HOST_MODE);

}  // namespace Interface::ConfigMod::Initiator

#endif
