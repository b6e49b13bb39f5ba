// How the operation lists of a device learn whether an operation is available
// on it, and what they keep when it is not. Shared by the passes of a
// re-enumeration and the builder of the write lists.
#ifndef ARRAYCONFIG_CORE_OPERATION_AVAILABILITY_H
#define ARRAYCONFIG_CORE_OPERATION_AVAILABILITY_H

#include "common/pointers.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_operation.h"

namespace Core {

// The answer of the operation's own filter for the device; an operation
// without a filter object is available.
FilterReturn applyOperationFilter(const DeviceOperation& operation, const Common::shared_ptr<Device>& device);

// The unavailable-operation record of a refusal: a copy of the filter's
// attributes plus ATTR_NAME_OPERATION_NAME (only when the name is not empty).
Common::shared_ptr<AttributeSource> makeUnavailableRecord(FilterReturn refusal, const Common::string& operationName);

}  // namespace Core

#endif
