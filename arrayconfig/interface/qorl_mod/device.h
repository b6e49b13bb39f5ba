// The names of the device-model module's Device class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_QORL_MOD_DEVICE_H
#define ARRAYCONFIG_INTERFACE_QORL_MOD_DEVICE_H

#include "interface/constant.h"

namespace Interface::QORLMod::Device {

INTERFACE_CONSTANT(ATTR_NAME_TYPE);
INTERFACE_CONSTANT(ATTR_NAME_UNIQUE_ID);
INTERFACE_CONSTANT(OPERATION_DEVICE_INTERFACE);
INTERFACE_CONSTANT(OPERATION_WRITE_REENUMERATE);

}  // namespace Interface::QORLMod::Device

#endif
