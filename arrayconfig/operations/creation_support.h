// Small routines the creation and deletion operations share: result
// construction, device searches, private attribute texts and bounded
// decimal reading of argument texts.
#ifndef ARRAYCONFIG_OPERATIONS_CREATION_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_CREATION_SUPPORT_H

#include <cstdint>

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "core/operation_return.h"

namespace Operations::Creation {

typedef Common::shared_ptr<Core::Device> DevicePtr;
typedef Common::list<DevicePtr> DeviceList;

// A fresh result of the status, with the reason when one is given.
Core::OperationReturn failureResult(const char* reason = nullptr);
// ATTR_VALUE_STATUS_ARGUMENT_INVALID naming the argument.
Core::OperationReturn argumentInvalid(const char* argumentName);

// Devices of the type at or below start, depth first.
DeviceList findAllOfType(const DevicePtr& start, const char* type);
DevicePtr findFirstOfType(const DevicePtr& start, const char* type);
// The first array controller at or below the owning controller of device.
DevicePtr arrayControllerOf(const DevicePtr& owner);

// The first direct child of a capability that is the class of the
// attribute; empty when there is none (or no capability).
Common::shared_ptr<Core::Capability> firstChildNamed(const Common::shared_ptr<Core::Capability>& node,
                                                     const char* attributeName);

// The text of a private value; empty when absent.
Common::string privateText(const Core::Device& device, const char* name);
// A private value held as an unsigned 16-bit number; fallback otherwise.
std::uint16_t privateUnsignedShort(const Core::Device& device, const char* name, std::uint16_t fallback);

// A private value held as an unsigned 64-bit number (of either width the
// reads publish); fallback when absent or of another type.
std::uint64_t privateUnsigned64(const Core::Device& device, const char* name, std::uint64_t fallback);

// Decimal digits only (one leading '+' allowed), at most `maximum`. False for
// an empty text, any other character, or a value above maximum: a text that
// would wrap in a narrower parse never turns into a small number.
bool parseBoundedDecimal(const Common::string& text, std::uint64_t maximum, std::uint64_t& value);

// Sets the argument as every caller of an operation by name does (tag 8).
void setApplyArgument(const Common::shared_ptr<Core::DeviceOperation>& operation, const char* name,
                      const Common::string& value);

// The device read again after a change, whole, every step successful. On a
// controller staged as a clear would leave it, the stage's tree is listed
// again instead, a new array's own reads first: a read of the controller
// would bring back what the clear is to take.
bool readAgain(const DevicePtr& device);

// "%u" of the value.
Common::string unsignedText(std::uint64_t value);

}  // namespace Operations::Creation

#endif
