// The names of the storage module's Operation Return class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_STORAGE_MOD_OPERATION_RETURN_H
#define ARRAYCONFIG_INTERFACE_STORAGE_MOD_OPERATION_RETURN_H

#include "interface/constant.h"

namespace Interface::StorageMod::OperationReturn {

INTERFACE_CONSTANT(ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB);
INTERFACE_CONSTANT(ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST);
INTERFACE_CONSTANT(ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN);
INTERFACE_CONSTANT(ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN);

}  // namespace Interface::StorageMod::OperationReturn

#endif
