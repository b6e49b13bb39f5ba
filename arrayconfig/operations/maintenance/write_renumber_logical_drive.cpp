#include "operations/maintenance/write_renumber_logical_drive.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "operations/settings_support.h"
#include "operations/transformation_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace Operations {

namespace {

constexpr std::uint16_t STANDARD_ENTRIES = 32;
constexpr std::uint16_t EXTENDED_TABLE_OFFSET = 44;

class WriteRenumberLogicalDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        for (Core::Filter* shared : std::initializer_list<Core::Filter*>{
                 &m_dataDevice, &m_notCaching, &m_cacheEmpty, &m_controllerStatus, &m_configured}) {
            result = shared->apply(device);
            if (!result.isAvailable())
                return result;
        }
        const Settings::DevicePtr controller = Settings::arrayControllerAtOrBelow(findOwningController(device));
        // Without a controller to ask, the firmware cannot be shown to take
        // the command.
        if (!controller ||
            !controller->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND,
                Interface::StorageMod::ArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_TRUE))
            return result.setUnavailableReason(
                StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_REQUIRE_CONTROLLER_FIRMWARE_UPGRADE);
        if (device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_CONFIGURED);
        if (device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_INITIALIZING);
        return result;
    }

private:
    FilterIsDataLogicalDevice m_dataDevice;
    FilterIsNotCaching m_notCaching;
    FilterIsVirtualStateCacheEmpty m_cacheEmpty;
    FilterControllerStatus m_controllerStatus;
    FilterConfiguredController m_configured;
};

void putWord(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

WriteRenumberLogicalDrive::WriteRenumberLogicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteRenumberLogicalDrive::~WriteRenumberLogicalDrive() = default;

Common::string WriteRenumberLogicalDrive::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE);
}

int WriteRenumberLogicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteRenumberLogicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteRenumberLogicalDriveFilter());
}

Common::shared_ptr<Core::Capability> WriteRenumberLogicalDrive::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    auto* logicalDrive = dynamic_cast<Schema::LogicalDrive*>(device.get());
    if (logicalDrive == nullptr || !device->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER))
        return root;
    const Common::string current = device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER);
    Settings::CapabilityPtr number =
        Settings::argumentClass(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_NUMERIC, true);
    const std::uint16_t maximum = static_cast<BMICDevice&>(*logicalDrive).maxLogicalDrives();
    for (std::uint16_t n = 0; n < maximum; ++n) {
        const Common::string text = Transformation::unsignedText(n);
        Settings::addInstance(*number, text, text == current, text == current);
    }
    root->publishCapability(number);
    return root;
}

bool WriteRenumberLogicalDrive::buildReorderTable(std::uint16_t maxLogicalDrives, std::uint16_t current,
                                                  std::uint16_t target, REORDER_LOGICAL_DRIVES& block)
{
    if (maxLogicalDrives > MAX_TABLE_ENTRIES || current >= maxLogicalDrives || target >= maxLogicalDrives)
        return false;
    REORDER_LOGICAL_DRIVES built{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(&built);
    const bool extended = maxLogicalDrives > STANDARD_ENTRIES;
    if (extended) {
        built.wOffsetToExtendedUnitNumber = EXTENDED_TABLE_OFFSET;
        built.wMaximumLogicalDevicesSupported = maxLogicalDrives;
        built.dwTotalStructureLength = EXTENDED_TABLE_OFFSET + 2u * maxLogicalDrives;
        built.dwFixedStructureLength = EXTENDED_TABLE_OFFSET;
    }
    auto setEntry = [&](std::uint16_t entry, std::uint16_t value) {
        if (extended)
            putWord(bytes + EXTENDED_TABLE_OFFSET + 2u * entry, value);
        else
            built.pbUnitNumber[entry] = static_cast<std::uint8_t>(value);
    };
    for (std::uint16_t i = 0; i < maxLogicalDrives; ++i)
        setEntry(i, i);
    setEntry(current, target);
    setEntry(target, current);
    block = built;
    return true;
}

Core::OperationReturn WriteRenumberLogicalDrive::visit(Schema::LogicalDrive& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // A missing or unreadable target would otherwise read as 0 and silently
    // exchange the drive with logical drive 0.
    if (!hasArgument(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, result);
        return result;
    }
    BMICDevice& access = device;
    const std::uint16_t maximum = access.maxLogicalDrives();
    std::uint64_t target = 0;
    if (!Transformation::parseDecimal(getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER),
                                      maximum, target) ||
        target >= maximum) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, result);
        return result;
    }
    REORDER_LOGICAL_DRIVES block;
    // A controller of more drives than the transfer holds, or a drive number
    // of its own outside the table, gets no table rather than a cut one.
    if (!buildReorderTable(maximum, Schema::LogicalDrive::getDriveNumber(device), static_cast<std::uint16_t>(target),
                           block))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    SetControllerCommand<ReorderLogicalDriveTrait> command(block);
    sendCommandPublishStatus(command, access, result);
    return result;
}

}  // namespace Operations
