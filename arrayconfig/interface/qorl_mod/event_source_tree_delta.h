// The names of the device-model module's Event Source Tree Delta class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_QORL_MOD_EVENT_SOURCE_TREE_DELTA_H
#define ARRAYCONFIG_INTERFACE_QORL_MOD_EVENT_SOURCE_TREE_DELTA_H

#include "interface/constant.h"

namespace Interface::QORLMod::EventSourceTreeDelta {

INTERFACE_CONSTANT(ATTR_NAME_POLL_INTERVAL_DELAY);
INTERFACE_CONSTANT(EVENT_SOURCE_QORLMOD_TREE_DELTA);

}  // namespace Interface::QORLMod::EventSourceTreeDelta

#endif
