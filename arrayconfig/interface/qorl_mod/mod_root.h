// The names of the device-model module's Mod Root class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_QORL_MOD_MOD_ROOT_H
#define ARRAYCONFIG_INTERFACE_QORL_MOD_MOD_ROOT_H

#include "interface/constant.h"

namespace Interface::QORLMod::ModRoot {

INTERFACE_CONSTANT(ATTR_NAME_QORLMOD_VERSION);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_MOD_ROOT);

}  // namespace Interface::QORLMod::ModRoot

#endif
