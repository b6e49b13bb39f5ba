// Steps the flash operations share: reading an image argument pair, and the
// pause and resume of a controller's background activity that bracket every
// transfer to it.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_FLASH_SUPPORT_H

#include <cstdint>

#include "commands/device_access.h"
#include "core/device_operation.h"
#include "core/operation_return.h"

namespace Operations {
namespace FlashSupport {

// Result ATTR_VALUE_STATUS_ARGUMENT_INVALID (or _MISSING) naming the argument.
Core::OperationReturn argumentResult(const char* status, const char* argumentName);

// The image that ATTR_NAME_BUFFER_ADDRESS and ATTR_NAME_BUFFER_SIZE name,
// checked before anything is sent: both must be plain unsigned decimal text,
// the size neither 0 nor above the family's cap, and the address that of a
// block registered for the call holding the whole size. Null, with the
// refusal in result, otherwise.
const std::uint8_t* imageArgument(const Core::DeviceOperation& operation, Core::OperationReturn& result,
                                  std::uint32_t& size);

// The hot-plug flag is the commands' parameter: 1 keeps hot-plug events off
// while background activity is paused.
bool pauseBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag);
bool resumeBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag);

}  // namespace FlashSupport
}  // namespace Operations

#endif
