// The names of the presentation module's Host Bus Adapter class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_HOST_BUS_ADAPTER_H
#define ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_HOST_BUS_ADAPTER_H

#include "interface/constant.h"

namespace Interface::PresentationMod::HostBusAdapter {

INTERFACE_CONSTANT(ATTR_NAME_MARKETING_NAME);
INTERFACE_CONSTANT(OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION);

}  // namespace Interface::PresentationMod::HostBusAdapter

#endif
