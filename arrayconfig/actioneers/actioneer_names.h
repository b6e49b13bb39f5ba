// The attribute, value, association and operation names the actioneers read
// and send. Every such constant's text is its own name, which is all the
// device model compares; they are gathered here so that no step spells one
// by hand.
#pragma once

#include <cstdint>

#include "core/attributes.h"

namespace Core {
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_CAPABILITY_MASK_OFFLINE);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_CAPABILITY_MASK_OFFLINE_ENABLE);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_BATTERY_STATUS_FAILED);
}  // namespace Core
