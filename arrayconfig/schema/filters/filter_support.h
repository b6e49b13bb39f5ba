// What the shared availability filters have in common: reading a device's
// attributes as text whether or not the device is there, the downward and
// upward searches by device type, taking over a sub-filter's answer and
// turning a refusal back into availability.
//
// Every helper accepts an empty device pointer and treats it as a device that
// carries nothing and has nothing below or above it, so a filter never needs
// to test for a missing ancestor before reading from it.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_FILTER_SUPPORT_H
#define ARRAYCONFIG_SCHEMA_FILTERS_FILTER_SUPPORT_H

#include <cstdint>

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/device.h"
#include "core/device_operation.h"

namespace FilterSupport {

typedef Common::list<Common::shared_ptr<Core::Device> > DeviceList;

// The attribute's text; "" when the device or the attribute is absent.
Common::string text(const Common::shared_ptr<Core::Device>& device, const char* name);
bool hasAttribute(const Common::shared_ptr<Core::Device>& device, const char* name);
// Present and equal to the text.
bool hasValue(const Common::shared_ptr<Core::Device>& device, const char* name, const char* value);
bool hasPrivateValue(const Common::shared_ptr<Core::Device>& device, const char* name, const char* value);
bool isOfType(const Common::shared_ptr<Core::Device>& device, const char* type);

// Downward searches start at the device itself (direction 2); the upward one
// looks at the device, then each ancestor (direction 1).
DeviceList findAllOfType(const Common::shared_ptr<Core::Device>& start, const char* type);
Common::shared_ptr<Core::Device> findFirstOfType(const Common::shared_ptr<Core::Device>& start, const char* type);
Common::shared_ptr<Core::Device> findFirstAboveOfType(const Common::shared_ptr<Core::Device>& start, const char* type);
// Full-width count of the devices of a type at or below the start.
std::uint64_t countOfType(const Common::shared_ptr<Core::Device>& start, const char* type);

// The owning controller; empty for an empty device.
Common::shared_ptr<Core::Device> owningController(const Common::shared_ptr<Core::Device>& device);
// The array controller a controller-level test reads: the owning controller
// when it is one, else the first array controller below it.
Common::shared_ptr<Core::Device> firstArrayControllerOfOwner(const Common::shared_ptr<Core::Device>& device);

// The sub-filter's answer for the device replaces the result whole: its
// attributes and its available flag.
void adopt(Core::FilterReturn& result, Core::Filter& subFilter, const Common::shared_ptr<Core::Device>& device);
// Available again, with the reason withdrawn.
void makeAvailable(Core::FilterReturn& result);

// A signed decimal number read in 16 bits: leading white space, an optional
// sign, digits up to the first non-digit; wraps on overflow (the controller
// counts are 16-bit); 0 without digits.
short toShort(const Common::string& text);
// The signed 64-bit decimal number of the text taken as unsigned; 0 when the
// text is no number or does not fit.
std::uint64_t toUnsigned64(const Common::string& text);

}  // namespace FilterSupport

#endif
