// The attribute, operation and association names that the commands layer is
// the lowest to use and that none of its own headers declares. Every
// text is its own name.
#ifndef ARRAYCONFIG_COMMANDS_COMMAND_NAMES_H
#define ARRAYCONFIG_COMMANDS_COMMAND_NAMES_H

#include "core/attributes.h"

namespace Core {

CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_DRIVE_NUMBER);
CORE_ATTRIBUTE_CONSTANT(ATTR_NAME_USEABLE_BLOCKS);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_HOST_BUS_ADAPTER);
CORE_ATTRIBUTE_CONSTANT(ATTR_VALUE_TYPE_STORAGE_SYSTEM);

}  // namespace Core

#endif  // ARRAYCONFIG_COMMANDS_COMMAND_NAMES_H
