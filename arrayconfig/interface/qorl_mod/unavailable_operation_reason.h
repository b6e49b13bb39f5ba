// The names of the device-model module's Unavailable Operation Reason class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_QORL_MOD_UNAVAILABLE_OPERATION_REASON_H
#define ARRAYCONFIG_INTERFACE_QORL_MOD_UNAVAILABLE_OPERATION_REASON_H

#include "interface/constant.h"

namespace Interface::QORLMod::UnavailableOperationReason {

INTERFACE_CONSTANT(ATTR_NAME_UNAVAILABLE_REASON);
INTERFACE_CONSTANT(ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
INTERFACE_CONSTANT(ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);

}  // namespace Interface::QORLMod::UnavailableOperationReason

#endif
