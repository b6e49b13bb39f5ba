// The names of the storage module's Event Source Vexmar class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_EVENT_SOURCE_VEXMAR_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_EVENT_SOURCE_VEXMAR_H

#include "interface/constant.h"

namespace Interface::StorageMod::EventSourceVexmar {

INTERFACE_CONSTANT(ATTR_NAME_DELAY_TOLERANCE);
INTERFACE_CONSTANT(EVENT_SOURCE_VEXMAR);

}  // namespace Interface::StorageMod::EventSourceVexmar

#endif
