#include "operations/maintenance/write_set_volume_visibility.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/settings_support.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

constexpr std::uint8_t SET_VOLUME_VISIBILITY_VOLUME_HIDDEN = 0x02;
constexpr std::uint8_t SET_VOLUME_VISIBILITY_ALIGNED_CONFIGURATION_FORMAT = 15;

typedef Common::list<Common::shared_ptr<Core::Device>> DeviceList;

DeviceList setVolumeVisibilityLogicalDrivesOf(const Common::shared_ptr<Core::Device>& array)
{
    DeviceList drives;
    Core::DeviceFinder finder(array);
    finder.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    return drives;
}

bool isHidden(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN,
                                       Interface::StorageMod::LogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE);
}

class VolumeVisibilityFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        for (Core::Filter* shared : std::initializer_list<Core::Filter*>{&m_dataDevice, &m_notCaching, &m_status}) {
            result = shared->apply(device);
            if (!result.isAvailable())
                return result;
        }
        if (device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
            if (device->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                              Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED))
                result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
            else if (device->hasAttributeWithValue(
                         QorlReturn::ATTR_NAME_STATUS,
                         Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS))
                result.setUnavailableReason(
                    ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_INITIALIZING);
            return result;
        }
        if (!device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                           Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
            return result;
        bool seen = false;
        bool allHidden = true;
        bool anyHidden = false;
        const DeviceList drives = setVolumeVisibilityLogicalDrivesOf(device);
        for (auto it = drives.begin(); it != drives.end() && result.isAvailable(); ++it) {
            seen = true;
            if ((*it)->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                             Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED)) {
                result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
            } else if ((*it)->hasAttributeWithValue(
                           QorlReturn::ATTR_NAME_STATUS,
                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS)) {
                result.setUnavailableReason(
                    ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
            } else {
                allHidden = allHidden && isHidden(**it);
                anyHidden = anyHidden || isHidden(**it);
            }
        }
        if (!result.isAvailable())
            return result;
        if (!seen)
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED);
        if (!allHidden && anyHidden)
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_VOLUME_VISIBILITY_NOT_CONSISTENT);
        return result;
    }

private:
    FilterIsDataLogicalDevice m_dataDevice{false};
    FilterIsNotCaching m_notCaching;
    FilterControllerStatus m_status;
};

}  // namespace

WriteSetVolumeVisibility::WriteSetVolumeVisibility() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetVolumeVisibility::~WriteSetVolumeVisibility() = default;

Common::string WriteSetVolumeVisibility::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_VOLUME_VISIBILITY);
}

int WriteSetVolumeVisibility::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetVolumeVisibility::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new VolumeVisibilityFilter());
}

Common::shared_ptr<Core::Capability> WriteSetVolumeVisibility::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Device> tested = device;
    if (device && device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                                Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        const DeviceList drives = setVolumeVisibilityLogicalDrivesOf(device);
        tested = drives.empty() ? Common::shared_ptr<Core::Device>() : *drives.begin();
    }
    const bool hidden = tested && isHidden(*tested);
    static const char* const VALUES[] = {Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE,
                                         Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(
        Settings::enumerationClass(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE, VALUES, 2,
                                   Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE,
                                   hidden ? Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE
                                          : Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE));
    return root;
}

bool WriteSetVolumeVisibility::checkArgument(Core::OperationReturn& result) const
{
    if (!hasArgument(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE, result);
        return false;
    }
    const Common::string value = getArgumentString(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE);
    if (value != Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE &&
        value != Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE, result);
        return false;
    }
    return true;
}

void WriteSetVolumeVisibility::setVisibility(Schema::LogicalDrive& device, Core::OperationReturn& result)
{
    const bool hide = getArgumentString(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE) ==
                      Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE;
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(device);
    BMICDevice& access = device;
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
    if (!sendCommandPublishStatus(sense, access, result))
        return;
    Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block = sense.m_payload;
    const bool aligned = block->bConfigModMajorVer == SET_VOLUME_VISIBILITY_ALIGNED_CONFIGURATION_FORMAT;
    block->bBIOSDisableFlag = static_cast<std::uint8_t>(hide ? block->bBIOSDisableFlag | SET_VOLUME_VISIBILITY_VOLUME_HIDDEN
                                                             : block->bBIOSDisableFlag & ~SET_VOLUME_VISIBILITY_VOLUME_HIDDEN);
    Schema::LogicalDrive::prepareConfiguration(access, *block, aligned);
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(block, number);
    sendCommandPublishStatus(set, access, result);
}

Core::OperationReturn WriteSetVolumeVisibility::visit(Schema::LogicalDrive& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (checkArgument(result))
        setVisibility(device, result);
    return result;
}

Core::OperationReturn WriteSetVolumeVisibility::visit(Schema::Array& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // A value that no drive can take is refused before any drive is touched.
    if (!checkArgument(result))
        return result;
    // Every drive is tried; the first failure is the array's, so a run that
    // leaves some drives unchanged never reports success.
    const DeviceList drives = setVolumeVisibilityLogicalDrivesOf(device.getSharedThis());
    for (const Common::shared_ptr<Core::Device>& drive : drives) {
        auto* logicalDrive = dynamic_cast<Schema::LogicalDrive*>(drive.get());
        if (logicalDrive == nullptr)
            continue;
        Core::OperationReturn driveResult(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
        setVisibility(*logicalDrive, driveResult);
        if (!driveResult.isSuccess() && result.isSuccess())
            result = driveResult;
    }
    return result;
}

}  // namespace Operations
