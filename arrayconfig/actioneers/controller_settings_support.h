// Small pieces shared by the controller-setting and reconfigure routines: text
// conversions between the device model's strings and the standard ones, the
// argument class of a capability tree, and the number readings of script values
// and device texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/pointers.h"
#include "common/string.h"
#include "core/attribute_text.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"

class CError;

namespace ActioneerSupport {

typedef Common::shared_ptr<Core::Device> DevicePtr;
typedef Common::shared_ptr<Core::DeviceOperation> OperationPtr;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;

inline std::string toStd(const Common::string& text)
{
    return std::string(text.c_str(), text.length());
}

inline Common::string toCommon(const std::string& text)
{
    return Common::string(text.c_str(), text.size());
}

// The first direct child of node whose ATTR_NAME_ATTRIBUTE_NAME is attributeName;
// empty when node is empty or has none.
CapabilityPtr findArgumentClass(const CapabilityPtr& node, const std::string& attributeName);

// The capability class of one argument of the device's operation, built afresh for
// the device; empty when the device does not offer the operation or the tree lacks
// the class.
CapabilityPtr findOperationArgumentClass(const DevicePtr& device, const std::string& operationName,
                                         const std::string& attributeName);

// The text of an attribute of a capability node; empty when absent.
std::string capabilityText(const CapabilityPtr& node, const std::string& name);

using Core::attributeText;

// The leading signed decimal number of text as the C library reads it (leading white
// space, one sign, digits up to the first other character; 0 without digits), held
// at the limits of 64 bits instead of overflowing.
int64_t leadingSignedNumber(const std::string& text);

// A script number: decimal digits only, within [minimum, maximum]. Sign, blanks,
// other characters and values that overflow are refused.
bool scriptNumberInRange(const std::string& text, int64_t minimum, int64_t maximum, int64_t& value);

// The failure text of a boot volume whose target names no logical drive.
std::string invalidBootVolumeTarget(bool primary, const std::string& value);

// The detail of a preferred path refused for the reason value the logical
// drive (or, ahead of its creation, its controller) gives.
std::string noRedundancySettingsDetail(const std::string& reason);

// Whether the device has a chassis name at all, whether or not it offers to
// set one just now.
bool carriesChassisName(const DevicePtr& device);

// The count of error entries the collector holds (warnings aside): a step that
// reports its own errors is judged by whether it added one.
std::size_t errorCount(const CError& errors);

}  // namespace ActioneerSupport
