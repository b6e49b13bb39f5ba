// The further operation and attribute names of the controller-setting routines
// (controller parameters, cache, boot volumes, chassis name, host modes and
// connection names), beside the names every actioneer step shares.
#pragma once

#include "actioneers/actioneer_names.h"
#include "core/attributes.h"

namespace Core {
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_KRHRAC_256MB);
}  // namespace Core
