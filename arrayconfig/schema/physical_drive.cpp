#include "schema/physical_drive.h"

#include "schema/array_controller.h"

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/filters/controller_feature_filters.h"

namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace Schema {

PhysicalDrive::PhysicalDrive(void* handle, std::uint16_t driveIndex, int driveType)
    : ConcreteSCSIDevice(handle), m_driveIndex(driveIndex)
{
    publishType(*this, StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER, decimalText(driveIndex)));
    const char* typeText = nullptr;
    switch (driveType) {
    case DRIVE_TYPE_DATA:
        typeText = StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA;
        break;
    case DRIVE_TYPE_SPARE:
        typeText = StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE;
        break;
    case DRIVE_TYPE_UNASSIGNED:
        typeText = StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED;
        break;
    default:
        break;
    }
    if (typeText != nullptr)
        publishAttribute(Core::AttributePair(StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE, typeText));
}

PhysicalDrive::PhysicalDrive(const PhysicalDrive& other)
    : DeviceBase<PhysicalDrive, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      ConcreteSCSIDevice(other),
      DeviceOperationRegistry<PhysicalDrive>(other),
      PoolMarker<PhysicalDrive, 129>(other),
      m_driveIndex(other.m_driveIndex)
{
}

PhysicalDrive::~PhysicalDrive() = default;

bool PhysicalDrive::isSameDevice(const Core::Device* other) const
{
    const PhysicalDrive* drive = dynamic_cast<const PhysicalDrive*>(other);
    return drive != nullptr && drive->m_driveIndex == m_driveIndex;
}

void PhysicalDrive::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    (void)twin;
    clearAttributes();
    clearPrivateAttributes();
}

Common::string PhysicalDrive::buildUniqueId() const
{
    // The owner search ranks a storage system above any controller between
    // it and the drive, so a drive of an external box keeps one id whichever
    // path reaches it.
    return owningControllerIdOfParent(*this) +
           ",PD:" + getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER);
}

Core::OperationReturn PhysicalDrive::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorPhysicalDrive>(*this, visitor);
}

Core::OperationReturn PhysicalDrive::identifyPhysicalDrive(Common::shared_ptr<Core::Device> device, BMICDevice& access,
                                                           std::uint16_t driveIndex,
                                                           Common::copy_ptr<PHYSICAL_DRIVE_STATUS>& response)
{
    FilterSASControllerFeatures sasFeatures;
    const bool sas = sasFeatures.apply(device).isAvailable();
    const std::uint16_t driveNumber =
        sas ? driveIndex : static_cast<std::uint16_t>(driveIndex + NON_SAS_DRIVE_NUMBER_BIAS);

    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> command(PHYSICAL_DRIVE_STATUS{}, driveNumber);
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    Operations::sendCommandPublishStatus(command, access, result);
    response = command.m_payload;
    return result;
}

Common::string PhysicalDrive::interfaceCodeText(std::uint8_t code)
{
    static const char* const TEXTS[] = {
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_PARALLEL,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_LOGICAL,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_LOGICAL,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_EXPANDER,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SEP,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_CONTROLLER,
        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SMP,
    };
    // The reply's code of a phy with nothing attached.
    constexpr std::uint8_t PHY_NOT_CONNECTED = 255;
    if (code < sizeof TEXTS / sizeof TEXTS[0])
        return TEXTS[code];
    if (code == PHY_NOT_CONNECTED)
        return StoragePhysicalDrive::ATTR_VALUE_INTERFACE_PHY_NOT_CONNECTED;
    return StoragePhysicalDrive::ATTR_VALUE_INTERFACE_UNKNOWN;
}

Common::string PhysicalDrive::interfaceText(const Common::copy_ptr<PHYSICAL_DRIVE_STATUS>& response)
{
    if (response.isNull() || response.size() < sizeof(PHYSICAL_DRIVE_STATUS))
        return StoragePhysicalDrive::ATTR_VALUE_INTERFACE_UNKNOWN;
    const PHYSICAL_DRIVE_STATUS& reply = *response;
    const Common::string text = interfaceCodeText(reply.bDeviceType);
    const bool solidState =
        reply.dwRPM == RPM_SOLID_STATE || (reply.wExtraDeviceFlags & EXTRA_FLAG_SOLID_STATE) != 0;
    if (!solidState)
        return text;
    if (text == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA ||
        text == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_LOGICAL)
        return StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD;
    if (text == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS ||
        text == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_LOGICAL)
        return StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD;
    return text;
}

Common::string PhysicalDrive::lastFailureReasonText(std::uint8_t code)
{
    switch (code) {
#define SCHEMA_LAST_FAILURE_REASON_CASE(value, suffix) \
    case value:                                        \
        return StoragePhysicalDrive::ATTR_VALUE_LAST_FAILURE_REASON_##suffix;
        SCHEMA_LAST_FAILURE_REASONS(SCHEMA_LAST_FAILURE_REASON_CASE)
#undef SCHEMA_LAST_FAILURE_REASON_CASE
    default:
        return StoragePhysicalDrive::ATTR_VALUE_LAST_FAILURE_REASON_UNKNOWN;
    }
}

namespace {

const char* const ERASE_STATUSES[] = {
    StoragePhysicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_ERASE,
    StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
    StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_COMPLETED,
    StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_FAILED,
    StoragePhysicalDrive::ATTR_VALUE_STATUS_ERASE_ABORTED,
};

// A failed drive is never building material, whatever else its status
// says; nor is a drive with an erase status (isEraseStatus) or one of these
// unusable statuses.
const char* const NEW_ARRAY_EXCLUDED_STATUSES[] = {
    Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED,
    StoragePhysicalDrive::ATTR_VALUE_STATUS_SIZE_NOT_VALID,
    Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED,
};

}  // namespace

bool PhysicalDrive::isEraseStatus(const Common::string& status)
{
    for (const char* text : ERASE_STATUSES)
        if (status == text)
            return true;
    return false;
}

bool PhysicalDrive::isNewArrayMaterial(const Core::Device& owner, const Core::Device& drive)
{
    const Common::string status = drive.getValueString(StoragePhysicalDrive::ATTR_NAME_STATUS);
    if (status == StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE)
        return !owner.hasPrivateAttributeWithValue(
            Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
            Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    if (isEraseStatus(status))
        return false;
    for (const char* text : NEW_ARRAY_EXCLUDED_STATUSES)
        if (status == text)
            return false;
    return true;
}

}  // namespace Schema
