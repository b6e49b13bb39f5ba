#include "operations/settings/write_manage_logical_drive_acceleration.h"

#include <cstdint>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/creation_support.h"
#include "operations/settings/write_manage_array_accelerator.h"
#include "operations/settings_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"

namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReason = Interface::QORLMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using Settings::CapabilityPtr;
using Settings::DevicePtr;

// bMoreUnitFlags: the logical drive runs on the accelerated I/O path.
constexpr std::uint8_t ACCELERATED_PATH_BIT = 0x08;
// A block of this configuration version is prepared with its alignment kept.
constexpr std::uint8_t ACCELERATION_ALIGNED_CONFIGURATION_VERSION = 15;

bool isAccelerated(const DevicePtr& array)
{
    return array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE,
                                        Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH);
}

DevicePtr nearestAbove(const DevicePtr& device, const char* type)
{
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_UP);
}

class WriteManageLogicalDriveAccelerationFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                           Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
            return result.setUnavailableReason(
                QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        result = FilterIsNotCaching().apply(device);
        if (!result.isAvailable())
            return result;
        result = FilterIsDataLogicalDevice().apply(device);
        if (!result.isAvailable())
            return result;
        // Without an array controller nothing could carry the commands.
        const DevicePtr controller = findAccessController(device);
        if (!controller || !controller->hasPrivateAttributeWithValue(
                               Interface::StorageMod::ArrayController::ATTR_NAME_IO_BYPASS_SUPPORTED,
                               Interface::StorageMod::ArrayController::ATTR_VALUE_IO_BYPASS_SUPPORTED_TRUE))
            return result.setUnavailableReason(
                QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        if (!device->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE,
                                           Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD) &&
            !device->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE,
                                           Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD))
            return result.setUnavailableReason(
                QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        if (device->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS) &&
            !device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                           Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) &&
            !device->hasAttributeWithValue(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE))
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        return result;
    }
};

// A failure of the controller's accelerator step becomes the operation's,
// unless the operation has failed already.
void mergeFailure(Core::OperationReturn& result, const Core::OperationReturn& step)
{
    if (result.isSuccess() && !step.isSuccess())
        result = step;
}

}  // namespace

DevicePtr findAccessController(const DevicePtr& device)
{
    if (!device)
        return DevicePtr();
    if (device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        return device;
    DevicePtr found;
    for (const char* type : {Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                             Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA}) {
        found = nearestAbove(device, type);
        if (found)
            break;
    }
    if (found &&
        !found->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        found =
            Creation::findFirstOfType(found, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    return found;
}

WriteManageLogicalDriveAcceleration::WriteManageLogicalDriveAcceleration()
    : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageLogicalDriveAcceleration::~WriteManageLogicalDriveAcceleration() = default;

Common::string WriteManageLogicalDriveAcceleration::getName() const
{
    return Common::string(Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION);
}

int WriteManageLogicalDriveAcceleration::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageLogicalDriveAcceleration::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageLogicalDriveAccelerationFilter());
}

Common::shared_ptr<Core::Capability> WriteManageLogicalDriveAcceleration::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    CapabilityPtr root(new Core::Capability());
    if (!device)
        return root;
    const bool accelerated = isAccelerated(device);
    CapabilityPtr mode = Settings::argumentClass(Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE,
                                                 Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    Settings::addInstance(
        *mode, Common::string(Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH),
        accelerated, accelerated);
    Settings::addInstance(*mode, Common::string(Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT),
                          !accelerated, !accelerated);
    root->publishCapability(mode);
    return root;
}

Core::OperationReturn WriteManageLogicalDriveAcceleration::visit(Schema::Array& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = device.getSharedThis();
    if (!hasArgument(Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE, result);
        return result;
    }
    const Common::string wanted = getArgumentString(Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE);
    const bool accelerated = isAccelerated(self);
    bool enter = false;
    if (wanted == Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH) {
        enter = true;
    } else if (wanted != Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_INDEPENDENT) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE, result);
        return result;
    }
    if (enter == accelerated)
        return result;
    auto* controller = dynamic_cast<Schema::ArrayController*>(findAccessController(self).get());
    if (controller == nullptr)
        return Settings::failedWithReason(
            QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);

    std::vector<std::uint16_t> numbers;
    for (const DevicePtr& drive :
         Creation::findAllOfType(self, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        numbers.push_back(static_cast<std::uint16_t>(Common::toNumber<short>(
            drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER))));

    // The cache is turned off before any drive bypasses it; when that fails,
    // no drive is moved, so no drive bypasses a cache still holding its data.
    Core::OperationReturn step(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (enter) {
        setArrayAcceleratorForDrives(step, *controller, false, numbers);
        mergeFailure(result, step);
    }
    for (const std::uint16_t number : numbers) {
        if (!result.isSuccess())
            break;
        // A drive whose block cannot be read would stay in the old mode
        // unseen: its failure is the operation's, and later drives wait.
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
        if (!sendCommandPublishStatus(sense, *controller, result))
            break;
        LOGICAL_DRIVE_CONFIG config = *sense.payload();
        if (enter)
            config.bMoreUnitFlags |= ACCELERATED_PATH_BIT;
        else
            config.bMoreUnitFlags &= static_cast<std::uint8_t>(~ACCELERATED_PATH_BIT);
        Schema::LogicalDrive::prepareConfiguration(*controller, config,
                                                   config.bConfigModMajorVer == ACCELERATION_ALIGNED_CONFIGURATION_VERSION);
        SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(config, number);
        if (!sendCommandPublishStatus(set, *controller, result))
            break;
    }
    if (!enter) {
        setArrayAcceleratorForDrives(step, *controller, true, numbers);
        mergeFailure(result, step);
    }
    return result;
}

}  // namespace Operations
