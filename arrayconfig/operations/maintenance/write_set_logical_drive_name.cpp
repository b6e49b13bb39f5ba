#include "operations/maintenance/write_set_logical_drive_name.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/logical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

class WriteSetLogicalDriveNameFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterControllerStatus().apply(device);
        if (!result.isAvailable())
            return result;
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
};

}  // namespace

WriteSetLogicalDriveName::WriteSetLogicalDriveName() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetLogicalDriveName::~WriteSetLogicalDriveName() = default;

Common::string WriteSetLogicalDriveName::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME);
}

int WriteSetLogicalDriveName::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetLogicalDriveName::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetLogicalDriveNameFilter());
}

Common::shared_ptr<Core::Capability> WriteSetLogicalDriveName::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Settings::CapabilityPtr name =
        Settings::argumentClass(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, false);
    Settings::publishLimits(*name, 0, MAX_LABEL_LENGTH);
    const Common::string current =
        device ? device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME)
               : Common::string();
    Settings::addInstance(*name, current, true, true);
    root->publishCapability(name);
    return root;
}

bool WriteSetLogicalDriveName::isValidLabel(const Common::string& label)
{
    if (label.length() > MAX_LABEL_LENGTH)
        return false;
    for (std::size_t i = 0; i < label.length(); ++i) {
        const auto byte = static_cast<unsigned char>(label[i]);
        if (byte < 0x20 || byte > 0x7E)
            return false;
    }
    return true;
}

Core::OperationReturn WriteSetLogicalDriveName::visit(Schema::LogicalDrive& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME, result);
        return result;
    }
    // Refused rather than cut or altered: the drive would otherwise carry a
    // name other than the one asked for while the result says success.
    const Common::string label = getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME);
    if (!isValidLabel(label)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME, result);
        return result;
    }
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(device);
    BMICDevice& access = device;
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(number);
    if (!sendCommandPublishStatus(identify, access, result))
        return result;
    LABEL_LOGICAL_DRIVE block{};
    block.dwLogicalDriveIdentifier = identify.payload()->dwVolumeIdentifier;
    std::memcpy(block.pbLogicalDriveLabel, label.c_str(), label.length());
    SetLogicalDriveCommand<LabelLogicalDriveTrait> write(block, number);
    sendCommandPublishStatus(write, access, result);
    return result;
}

}  // namespace Operations
