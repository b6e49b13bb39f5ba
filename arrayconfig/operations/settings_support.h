// What the controller and storage-system settings operations share: their
// argument trees (classes, instances, limits), the common filter of the
// controller-wide settings, strict decimal reading of argument texts, and the
// read-modify-write of a whole controller block.
#ifndef ARRAYCONFIG_OPERATIONS_SETTINGS_SUPPORT_H
#define ARRAYCONFIG_OPERATIONS_SETTINGS_SUPPORT_H

#include <cstdint>

#include "common/pointers.h"
#include "common/string.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "core/operation_return.h"
#include "commands/device_access.h"
#include "commands/payloads/controller_payloads.h"

#include <functional>

namespace Operations::Settings {

typedef Common::shared_ptr<Core::Capability> CapabilityPtr;
typedef Common::shared_ptr<Core::Device> DevicePtr;

// A single-valued absolute argument class; `closed` lists every value.
CapabilityPtr argumentClass(const char* attributeName, const char* instanceType, bool closed);
// Appends one value to the parent and answers it.
CapabilityPtr addInstance(Core::Capability& parent, const Common::string& value, bool isDefault, bool isCurrent);
// An open class's bounds, as decimal text.
void publishLimits(Core::Capability& argumentClass, std::uint64_t minimum, std::uint64_t maximum);
// A closed class of the given values in order: `defaultValue` (may be null)
// is the default, the device's current attribute marks the current one.
CapabilityPtr enumerationClass(const char* attributeName, const char* const* values, std::size_t count,
                               const char* defaultValue, const Common::string& current);
// The current value (current, not default) then the default value (default,
// not current); one instance, both flags, when they are equal.
void addCurrentAndDefault(Core::Capability& argumentClass, const Common::string& current,
                          const Common::string& defaultValue);

// The filter of the controller-wide settings: a remote controller is not
// offered them when `refuseRemote`, then the controller must be in a state
// that takes commands and hold a configuration.
Core::FilterReturn controllerSettingsFilter(const DevicePtr& device, bool refuseRemote);

// Reads the controller's 512-byte parameter block, lets `change` alter it
// and writes the whole block back, every byte it did not touch as read. A
// change that answers false leaves the block unwritten (already as asked).
// Failed commands leave their status on the result.
void rewriteControllerParameters(BMICDevice& access, Core::OperationReturn& result,
                                 const std::function<bool(CONTROLLER_PARAMETERS&)>& change);

// The same for the redundant-controller parameter block, at the length the
// controller states: `change` gets the block's bytes and the count that is
// really there (at most what was received).
void rewriteRedundantParameters(BMICDevice& access, Core::OperationReturn& result,
                                const std::function<bool(std::uint8_t* bytes, std::size_t length)>& change);

// The first array controller at or below the device (the device itself
// when it is one); empty when there is none.
DevicePtr arrayControllerAtOrBelow(const DevicePtr& device);

// Publishes a failure the operation found itself: ATTR_VALUE_STATUS_FAILED
// with the reason.
Core::OperationReturn failedWithReason(const char* reason);

}  // namespace Operations::Settings

#endif
