/*
 * Supplies the steps that settings operations have in common. One group builds argument trees: a
 * class names the argument, and its instances or limits say which values it takes. Another decides
 * whether a controller may be offered a setting at all. The two rewrite functions sense a whole
 * parameter block, let the caller's callback edit it in memory and send it back, stopping at the
 * first step that fails or declines. Command outcomes travel through the caller's OperationReturn,
 * since these functions return nothing.
 */
#include "operations/settings_support.h"

#include <cstdio>

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/logical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;

namespace Operations::Settings {

namespace {

Common::string decimal(std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so 24 bytes hold it with its terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return Common::string(text);
}

}  // namespace

CapabilityPtr argumentClass(const char* attributeName, const char* instanceType, bool closed)
{
    return CapabilityPtr(new CapabilityClass(
        Core::AttributeValue(attributeName), Core::AttributeValue(instanceType),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
        Core::AttributeValue(closed ? QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED
                                    : QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN)));
}

// The instance handed back is the one just published, so a caller can go on to work with it
// without searching the parent.
CapabilityPtr addInstance(Core::Capability& parent, const Common::string& value, bool isDefault, bool isCurrent)
{
    CapabilityPtr instance(new CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent));
    parent.publishCapability(instance);
    return instance;
}

void publishLimits(Core::Capability& argumentClass, std::uint64_t minimum, std::uint64_t maximum)
{
    argumentClass.publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MAXIMUM_VALUE,
                                                       Core::AttributeValue(decimal(maximum))));
    argumentClass.publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MINIMUM_VALUE,
                                                       Core::AttributeValue(decimal(minimum))));
}

CapabilityPtr enumerationClass(const char* attributeName, const char* const* values, std::size_t count,
                               const char* defaultValue, const Common::string& current)
{
    CapabilityPtr result = argumentClass(attributeName, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    for (std::size_t i = 0; i < count; ++i) {
        // Default and current are matched by text and independently of each other, so one entry
        // may carry both flags. The null test has to come before the comparison. A current text
        // that equals no entry leaves every instance without the current flag.
        const Common::string value(values[i]);
        addInstance(*result, value, defaultValue != nullptr && value == defaultValue, value == current);
    }
    return result;
}

void addCurrentAndDefault(Core::Capability& argumentClass, const Common::string& current,
                          const Common::string& defaultValue)
{
    // Equality is that of the texts: "10" and "10" give one instance with both flags, while "5"
    // and "10" give two, the current one first. Numbers must therefore be formatted the same way
    // on both sides.
    if (current == defaultValue) {
        addInstance(argumentClass, current, true, true);
        return;
    }
    addInstance(argumentClass, current, false, true);
    addInstance(argumentClass, defaultValue, true, false);
}

Core::FilterReturn controllerSettingsFilter(const DevicePtr& device, bool refuseRemote)
{
    Core::FilterReturn result;
    if (refuseRemote &&
        device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                      Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE))
        return result.setUnavailableReason(
            Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    // The status is judged before the configuration, so a controller that fails both reports the
    // status reason. The last filter's answer can be returned alone because the earlier checks
    // have passed by then.
    result = FilterControllerStatus().apply(device);
    if (!result.isAvailable())
        return result;
    return FilterConfiguredController().apply(device);
}

void rewriteControllerParameters(BMICDevice& access, Core::OperationReturn& result,
                                 const std::function<bool(CONTROLLER_PARAMETERS&)>& change)
{
    SenseControllerCommand<SenseControllerParametersTrait> sense;
    if (!sendCommandPublishStatus(sense, access, result))
        return;
    CONTROLLER_PARAMETERS block;
    // The edit is made on a local copy of the whole block, so the fields that the callback leaves
    // alone go back with the values just read.
    std::memcpy(&block, sense.payload(), sizeof block);
    // When the callback declines, the result keeps what the sense command published and no set
    // command is sent.
    if (!change(block))
        return;
    SetControllerCommand<SetControllerParametersTrait> set(block);
    sendCommandPublishStatus(set, access, result);
}

void rewriteRedundantParameters(BMICDevice& access, Core::OperationReturn& result,
                                const std::function<bool(std::uint8_t*, std::size_t)>& change)
{
    SenseControllerCommand<SenseRedundantParameterTrait> sense;
    if (!sendCommandPublishStatus(sense, access, result))
        return;
    Common::copy_ptr<REDUNDANT_CONTROLLER_PARAMETERS> block = sense.m_payload;
    // The stated length bounds every offset the block holds, and the buffer
    // bounds the stated length.
    const std::size_t stated = block.get()->dwTotalStructureLength;
    // With a 1024-byte buffer, a stated length of 512 is used as it is, while 0 or 2000 falls back
    // to 1024. The callback must check its offsets against this length, because older or shorter
    // blocks may lack later fields.
    const std::size_t length = stated != 0 && stated < block.size() ? stated : block.size();
    if (!change(reinterpret_cast<std::uint8_t*>(block.get()), length))
        return;
    // The whole block goes to the set command; the computed length limits just what the callback
    // may touch.
    SetControllerCommand<SetRedundantParameterTrait> set(block);
    sendCommandPublishStatus(set, access, result);
}

DevicePtr arrayControllerAtOrBelow(const DevicePtr& device)
{
    // An empty pointer is handed straight back, so callers can pass on the result of a failed
    // lookup and test once at the end.
    if (!device)
        return device;
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

Core::OperationReturn failedWithReason(const char* reason)
{
    Core::OperationReturn result(Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED);
    result.publishAttribute(Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
                                                Core::AttributeValue(reason)));
    return result;
}

}  // namespace Operations::Settings
