// The names of the storage module's Host Bus Adapter class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_HOST_BUS_ADAPTER_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_HOST_BUS_ADAPTER_H

#include "interface/constant.h"

namespace Interface::StorageMod::HostBusAdapter {

INTERFACE_CONSTANT(ATTR_NAME_ACCESS_ID);
INTERFACE_CONSTANT(ATTR_NAME_PCI_DOMAIN);
INTERFACE_CONSTANT(ATTR_NAME_SAS_ADDRESS);
INTERFACE_CONSTANT(ATTR_NAME_SLOT);
INTERFACE_CONSTANT(ATTR_NAME_SUBSYSTEM_ID);
INTERFACE_CONSTANT(ATTR_NAME_WWN_PORT);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_HBA);
INTERFACE_CONSTANT(ATTR_VALUE_TYPE_HOST_BUS_ADAPTER);

}  // namespace Interface::StorageMod::HostBusAdapter

#endif
