// Steps the flash operations share: reading an image argument pair, and the
// pause and resume of a controller's background activity that bracket every
// transfer to it.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_FLASH_SUPPORT_H

#include <cstdint>
#include <vector>

#include "commands/device_access.h"
#include "common/pointers.h"
#include "core/capability.h"
#include "core/device.h"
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

// The caller's block that receives a reply of exactly `required` bytes:
// ATTR_NAME_BUFFER_SIZE must state that length and ATTR_NAME_BUFFER_ADDRESS
// name a block registered as writable for the call. Null, with the refusal
// in result, otherwise; nothing is sent then.
std::uint8_t* receiveBuffer(const Core::DeviceOperation& operation, Core::OperationReturn& result,
                            std::uint32_t required);

// Plain unsigned decimal text that fits 64 bits.
bool parseUnsigned(const Common::string& text, std::uint64_t& value);

// The drive's device number as discovery published it. False when it is
// absent or no number of 16 bits: a guess would address another drive.
bool deviceNumber(const Core::Device& drive, std::uint16_t& number);

// The first array controller at or below the owner, the owner first; empty
// when there is none.
Common::shared_ptr<Core::Device> firstArrayController(const Common::shared_ptr<Core::Device>& owner);

// The first array controller at or below the drive's owning controller;
// empty when the drive has no owner or the owner no array controller.
Common::shared_ptr<Core::Device> arrayControllerOf(const Core::Device& drive);

// The I2C ids of the controller's NVRAM devices: 4 when bus 0 reports drive
// bays, 5 when bus 1 does. A bus that does not answer offers none.
std::vector<std::uint8_t> nvramDeviceIds(BMICDevice& controller);

// The NVRAM operations' capability tree: the file class given, then the
// I2C-id class with the offered ids; without ids, no class and the reason
// ATTR_VALUE_UNAVAILABLE_REASON_NVRAM_NOT_FOUND on the root.
Common::shared_ptr<Core::Capability> nvramCapabilities(BMICDevice& controller,
                                                       const Common::shared_ptr<Core::Capability>& fileClass);

// A class of one argument, string or file valued, single and absolute.
Common::shared_ptr<Core::Capability> argumentClass(const char* name, const char* instanceType, const char* range);

// An open class whose one instance, the empty text, is the default: the
// file or path a caller must name.
Common::shared_ptr<Core::Capability> openArgumentClass(const char* name, const char* instanceType);

// A root holding only the image file class: the tree of every flash that
// takes an image and nothing else.
Common::shared_ptr<Core::Capability> imageFileCapabilities();

// The hot-plug flag is the commands' parameter: 1 keeps hot-plug events off
// while background activity is paused.
bool pauseBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag);
bool resumeBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag);

}  // namespace FlashSupport
}  // namespace Operations

#endif
