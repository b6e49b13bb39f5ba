/*
 * Offers and applies a controller's advanced settings. The filter decides whether the operation is
 * available, buildCapabilities describes the permitted values with their defaults and current
 * state, and both visit methods lead to execute. There the queue depth, elevator and delay texts
 * are checked first, then the parameter block is altered in one rewrite, and the delay goes out
 * last in a command of its own. The queue depth table serves both the offer and the parsing, so a
 * depth added there is offered and accepted alike.
 */
#include "operations/settings/write_manage_advanced_controller_parameters.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/creation_support.h"
#include "operations/settings_support.h"
#include "schema/owning_controller.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using Settings::CapabilityPtr;

// Serves as the upper limit in the capability tree and as the bound for parsing the argument, so
// the offered and the accepted range stay equal.
constexpr std::uint64_t MNP_DELAY_MAXIMUM = 1440;  // one day in minutes
constexpr std::uint16_t MNP_DEFAULT = 60;
// A marker rather than a count: the same 16-bit field carries either a real depth, 2 to 32 in the
// table below, or this value.
constexpr std::uint16_t QUEUE_DEPTH_AUTOMATIC = 0xFFFF;

// One flag bit of the parameter block and the argument value that sets it.
struct FlagSetting {
    const char* argument;
    const char* enabling;
    const char* disabling;
    // Counted in bytes from the start of CONTROLLER_PARAMETERS. The block is indexed with it
    // directly, so it has to be smaller than the size of that structure.
    std::size_t offset;
    // A mask, not a bit index: 0x40 stands for bit 6.
    std::uint8_t bit;
    bool setWhenEnabled;  // coalescing: a set bit turns it off
};

// Five of the rows share byte 5 with the masks 0x80, 0x40, 0x10, 0x08 and 0x04. They do not
// overlap, so each setting can change without disturbing the others, and the remaining bits of
// that byte (0x20, 0x02 and 0x01) go back as they were read. A new row for this byte must keep its
// mask apart from these.
const FlagSetting FLAG_SETTINGS[] = {
    {StorageArrayController::ATTR_NAME_RAID1_WRITE_BUFFERING,
     StorageArrayController::ATTR_VALUE_RAID1_WRITE_BUFFERING_TRUE,
     StorageArrayController::ATTR_VALUE_RAID1_WRITE_BUFFERING_FALSE, 5, 0x40, true},
    {StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION,
     StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION_TRUE,
     StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION_FALSE, 5,
     0x10, true},
    {StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
     StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED,
     StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED, 5, 0x08, true},
    {StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
     StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED,
     StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED, 5, 0x04, true},
    {StorageArrayController::ATTR_NAME_FIRMWARE_REQUEST_COALESCING,
     StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_TRUE,
     StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_FALSE, 5, 0x80, false},
    {StorageArrayController::ATTR_NAME_FAIL_DRIVES_WITH_SMART_ERRORS,
     StorageArrayController::ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_ENABLED,
     StorageArrayController::ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_DISABLED, 125, 0x40, true},
};

// Pairs the argument text with the number stored in the block.
struct QueueDepth {
    const char* value;
    std::uint16_t depth;
};

// In the order the argument tree offers them.
const QueueDepth QUEUE_DEPTHS[] = {
    {StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC, QUEUE_DEPTH_AUTOMATIC},
    {StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_32, 32},
    {StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_16, 16},
    {StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_8, 8},
    {StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_4, 4},
    {StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_2, 2},
};

// Looks the text up by exact comparison; no number is parsed. On a match depth gets the row's
// number, for example 16 for the text of ATTR_VALUE_QUEUE_DEPTH_16. Otherwise the result is false
// and depth keeps the value the caller gave it.
bool queueDepthOf(const Common::string& text, std::uint16_t& depth)
{
    for (const QueueDepth& row : QUEUE_DEPTHS)
        if (text == row.value) {
            depth = row.depth;
            return true;
        }
    return false;
}

// A two-valued class: `first` then `second`, the default and the current
// one marked.
CapabilityPtr twoValueClass(const char* name, const char* first, const char* second, const char* defaultValue,
                            const Common::string& current)
{
    // The order of this array is the order in which the values are handed to the capability class.
    const char* values[] = {first, second};
    // Exactly one value is current: anything but the first reads as the second.
    return Settings::enumerationClass(name, values, 2, defaultValue, current == first ? first : second);
}

// Adds one condition to the common controller settings check: the array controller found for the
// device must be marked as supporting VOD.
class WriteManageAdvancedControllerParametersFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = Settings::controllerSettingsFilter(device, true);
        // Returning here keeps the more general reason; going on could replace it with the VOD
        // one.
        if (!result.isAvailable())
            return result;
        // The attribute is read from the array controller, not from the device passed in, because
        // the operation can also be applied to a storage system.
        const Settings::DevicePtr controller = Settings::arrayControllerAtOrBelow(findOwningController(device));
        // The null test has to come first, as the lookup may give no controller. That case is
        // reported with the same reason as a controller without VOD support.
        if (!controller || !controller->hasPrivateAttributeWithValue(
                               StorageArrayController::ATTR_NAME_VOD_SUPPORTED,
                               StorageArrayController::ATTR_VALUE_VOD_SUPPORTED_TRUE))
            result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_VOD_NOT_SUPPORTED);
        return result;
    }
};

}  // namespace

WriteManageAdvancedControllerParameters::WriteManageAdvancedControllerParameters()
    : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageAdvancedControllerParameters::~WriteManageAdvancedControllerParameters() = default;

Common::string WriteManageAdvancedControllerParameters::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS);
}

int WriteManageAdvancedControllerParameters::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageAdvancedControllerParameters::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageAdvancedControllerParametersFilter());
}

// Builds one capability class for each setting that applies and hangs them under a common root, in
// the order they are published here. Some classes depend on a public attribute of the device, some
// on a private firmware support attribute, and others are published without such a test. A null
// device gives an empty root rather than a null pointer.
Common::shared_ptr<Core::Capability> WriteManageAdvancedControllerParameters::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    CapabilityPtr root(new Core::Capability());
    if (!device)
        return root;
    // Captures the shared pointer by reference, which is fine as long as the lambda is used only
    // inside this call.
    const auto text = [&device](const char* name) { return device->getValueString(name); };
    if (device->hasAttribute(StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION))
        root->publishCapability(
            twoValueClass(StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
                          StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED,
                          StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED,
                          StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED,
                          text(StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION)));
    // Published without asking whether the device has the attribute. By the rule of twoValueClass,
    // a current text other than the enabled value marks disabled as current, while the default is
    // enabled.
    root->publishCapability(twoValueClass(StorageArrayController::ATTR_NAME_ELEVATOR_SORT,
                                          StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_ENABLED,
                                          StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_DISABLED,
                                          StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_ENABLED,
                                          text(StorageArrayController::ATTR_NAME_ELEVATOR_SORT)));
    if (device->hasAttribute(StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY))
        root->publishCapability(
            twoValueClass(StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
                          StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED,
                          StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED,
                          StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED,
                          text(StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY)));
    // The value list is taken from QUEUE_DEPTHS row by row, so that whatever is offered here is
    // also found by queueDepthOf when execute receives it.
    if (device->hasAttribute(StorageArrayController::ATTR_NAME_QUEUE_DEPTH)) {
        const char* values[std::size(QUEUE_DEPTHS)];
        for (std::size_t i = 0; i < std::size(QUEUE_DEPTHS); ++i)
            values[i] = QUEUE_DEPTHS[i].value;
        root->publishCapability(Settings::enumerationClass(
            StorageArrayController::ATTR_NAME_QUEUE_DEPTH, values, std::size(values),
            StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC,
            text(StorageArrayController::ATTR_NAME_QUEUE_DEPTH)));
    }
    // The delay is a number within limits, not a choice from a list: 0 to 1440 with 60 as the
    // default.
    if (device->hasAttribute(StorageArrayController::ATTR_NAME_MNP_DELAY)) {
        CapabilityPtr delay =
            Settings::argumentClass(StorageArrayController::ATTR_NAME_MNP_DELAY,
                                    Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_TIME, false);
        Settings::publishLimits(*delay, 0, MNP_DELAY_MAXIMUM);
        Settings::addCurrentAndDefault(*delay, text(StorageArrayController::ATTR_NAME_MNP_DELAY),
                                       Creation::unsignedText(MNP_DEFAULT));
        root->publishCapability(delay);
    }
    // With this switch on, the tree ends here, and the classes for RAID 1 write buffering,
    // inconsistency notification, SMART failures and request coalescing are left out. A class that
    // should appear regardless of the switch must be published above this line.
    if (Interface::StorageMod::CapabilityMaskSwitches::m_EnableZRQMasking)
        return root;
    // Support is read from a private attribute of the firmware, separate from the attribute that
    // holds the current setting.
    if (device->hasPrivateAttributeWithValue(
            StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_CONFIGURING_RAID1_WRITE_BUFFERING,

                StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_CONFIGURING_RAID1_WRITE_BUFFERING_TRUE))
        root->publishCapability(
            twoValueClass(StorageArrayController::ATTR_NAME_RAID1_WRITE_BUFFERING,
                          StorageArrayController::ATTR_VALUE_RAID1_WRITE_BUFFERING_TRUE,
                          StorageArrayController::ATTR_VALUE_RAID1_WRITE_BUFFERING_FALSE,
                          StorageArrayController::ATTR_VALUE_RAID1_WRITE_BUFFERING_FALSE,
                          text(StorageArrayController::ATTR_NAME_RAID1_WRITE_BUFFERING)));
    if (device->hasPrivateAttributeWithValue(

                StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_INCONSISTENCY_EVENT_NOTIFICATION_CONTROL,

                StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_INCONSISTENCY_EVENT_NOTIFICATION_CONTROL_TRUE))
        root->publishCapability(twoValueClass(
            StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION,
            StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION_TRUE,
            StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION_FALSE,
            StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION_FALSE,
            text(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION)));
    root->publishCapability(
        twoValueClass(StorageArrayController::ATTR_NAME_FAIL_DRIVES_WITH_SMART_ERRORS,
                      StorageArrayController::ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_ENABLED,
                      StorageArrayController::ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_DISABLED,
                      StorageArrayController::ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_DISABLED,
                      text(StorageArrayController::ATTR_NAME_FAIL_DRIVES_WITH_SMART_ERRORS)));
    // Of the classes behind the masking switch, this is the one whose default is its first value;
    // the other three default to off.
    root->publishCapability(
        twoValueClass(StorageArrayController::ATTR_NAME_FIRMWARE_REQUEST_COALESCING,
                      StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_TRUE,
                      StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_FALSE,
                      StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_TRUE,
                      text(StorageArrayController::ATTR_NAME_FIRMWARE_REQUEST_COALESCING)));
    return root;
}

// Both visit methods hand over the device as a BMICDevice, the interface execute needs for sending
// commands, so the two device types share one implementation.
Core::OperationReturn WriteManageAdvancedControllerParameters::visit(Schema::StorageSystem& device)
{
    return execute(device);
}

Core::OperationReturn WriteManageAdvancedControllerParameters::visit(Schema::ArrayController& device)
{
    return execute(device);
}

// Checks the arguments, rewrites the parameter block and then sends the delay. An argument that is
// not given leaves its setting as the controller has it. The result carries the status of the
// first step that failed, and the steps after it are not run.
Core::OperationReturn WriteManageAdvancedControllerParameters::execute(BMICDevice& access)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // The texts that carry a number or a choice are checked before anything
    // is sent: a misspelt value must not turn into automatic, disabled or a
    // delay of 0 (analysis off).
    std::uint16_t depth = QUEUE_DEPTH_AUTOMATIC;
    // The presence test comes first, so a missing queue depth is not refused as invalid. In that
    // case depth keeps its initial value, but the block is not touched with it, because the write
    // further down has the same presence test.
    if (hasArgument(StorageArrayController::ATTR_NAME_QUEUE_DEPTH) &&
        !queueDepthOf(getArgumentString(StorageArrayController::ATTR_NAME_QUEUE_DEPTH), depth)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          StorageArrayController::ATTR_NAME_QUEUE_DEPTH, result);
        return result;
    }
    // Read once here and used again inside the rewrite below, in both places only when the
    // argument is present.
    const Common::string elevator = getArgumentString(StorageArrayController::ATTR_NAME_ELEVATOR_SORT);
    if (hasArgument(StorageArrayController::ATTR_NAME_ELEVATOR_SORT) &&
        elevator != StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_ENABLED &&
        elevator != StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_DISABLED) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          StorageArrayController::ATTR_NAME_ELEVATOR_SORT, result);
        return result;
    }
    std::uint64_t delay = 0;
    const bool delayGiven = hasArgument(StorageArrayController::ATTR_NAME_MNP_DELAY);
    // The bound given to the parser is 1440, far below the 65535 that fits the 16-bit field, so
    // the narrowing cast further down loses nothing.
    if (delayGiven &&
        !Creation::parseBoundedDecimal(getArgumentString(StorageArrayController::ATTR_NAME_MNP_DELAY),
                                       MNP_DELAY_MAXIMUM, delay)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          StorageArrayController::ATTR_NAME_MNP_DELAY, result);
        return result;
    }

    // The callback alters the block it is handed and returns whether an argument touched it. It
    // captures by reference, so depth and elevator must already have been checked at this point.
    Settings::rewriteControllerParameters(access, result, [&](CONTROLLER_PARAMETERS& block) {
        // The flag table addresses the block by byte offset, hence the byte view; elevator and
        // queue depth are written through their named fields.
        auto* bytes = reinterpret_cast<std::uint8_t*>(&block);
        // Records that an argument was given, not that the new value differs from the old one.
        bool changed = false;
        for (const FlagSetting& flag : FLAG_SETTINGS) {
            if (!hasArgument(flag.argument))
                continue;
            // Two comparisons cover both polarities. Enabling RAID 1 write buffering gives true ==
            // true, so its bit 0x40 is set. Enabling coalescing gives true == false, so 0x80 is
            // cleared, and disabling it gives false == false, so 0x80 is set.
            const bool set = (getArgumentString(flag.argument) == flag.enabling) == flag.setWhenEnabled;
            // Only the masked bit changes. Clearing 0x40 in a byte of 0xDC gives 0x9C; the cast
            // brings the int that ~ and & produce back to eight bits.
            bytes[flag.offset] = static_cast<std::uint8_t>(set ? bytes[flag.offset] | flag.bit
                                                               : bytes[flag.offset] & ~flag.bit);
            changed = true;
        }
        if (hasArgument(StorageArrayController::ATTR_NAME_ELEVATOR_SORT)) {
            // The field has inverted sense: 0 means that sorting is enabled, 1 that it is
            // disabled.
            block.bElevatorState = elevator == StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_ENABLED ? 0 : 1;
            changed = true;
        }
        // Without this test a request that concerns some other setting would also reset the depth
        // to automatic.
        if (hasArgument(StorageArrayController::ATTR_NAME_QUEUE_DEPTH)) {
            block.wQueueDepth = depth;
            changed = true;
        }
        return changed;
    });
    // The delay is not part of the parameter block and needs its own command. It is sent only if
    // the rewrite succeeded; should it then fail, the parameters already written are not rolled
    // back here.
    if (delayGiven && result.isSuccess()) {
        MNP_DELAY record;
        // Clears the whole record so that no indeterminate stack bytes are sent along with wDelay.
        std::memset(&record, 0, sizeof record);
        record.wDelay = static_cast<std::uint16_t>(delay);
        SetControllerCommand<SetMNPDelayTrait> set(record);
        // The returned flag can be ignored because the status is published into result, which is
        // returned next.
        sendCommandPublishStatus(set, access, result);
    }
    return result;
}

}  // namespace Operations
