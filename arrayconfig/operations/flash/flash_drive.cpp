#include "operations/flash/flash_drive.h"

#include <cstring>

#include "commands/controller_commands.h"
#include "commands/firmware_download.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/drive_pellhorn.h"
#include "interface/flash_mod/physical_drive.h"
#include "interface/flash_mod/sep.h"
#include "interface/flash_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/flash_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace FlashReason = Interface::FlashMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using DevicePtr = Common::shared_ptr<Core::Device>;

// Bits 16-23 of the carrier flash's parameter tell the controller the image
// is for the drive's carrier.
constexpr std::uint32_t CARRIER_IMAGE = 0x00010000;
constexpr std::uint32_t ATA_BLOCK_BYTES = 512;

// The low byte of a device number goes into bits 24-31 of the parameter,
// its high byte into the unit.
std::uint32_t deviceParameter(std::uint16_t number)
{
    return static_cast<std::uint32_t>(number & 0xFF) << 24;
}

std::uint8_t deviceUnit(std::uint16_t number)
{
    return static_cast<std::uint8_t>(number >> 8);
}

bool isOneOf(const Common::string& text, std::initializer_list<const char*> values)
{
    for (const char* value : values)
        if (text == value)
            return true;
    return false;
}

// Offered only where the drive's controller has a deferred-update facility
// that accepts the drive's interface.
class SenseDeferredUpdateFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr drive) override
    {
        Core::FilterReturn result;
        const DevicePtr owner = findOwningController(drive);
        const DevicePtr controller = FlashSupport::arrayControllerOf(*drive);
        // Without a controller there is nothing to ask the record of.
        if (!owner || !controller)
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DDFF_VERSION_NOT_AVAILABLE);
        result = FilterControllerStatus().apply(drive);
        if (!result.isAvailable())
            return result;
        result = FilterSASControllerFeatures().apply(owner);
        if (!result.isAvailable())
            return result;
        const Common::string interface =
            drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE);
        if (!controller->hasPrivateAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_DDFF_VERSION))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DDFF_VERSION_NOT_AVAILABLE);
        const bool sas = isOneOf(interface, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS,
                                             Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD});
        const bool sata = isOneOf(interface, {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA,
                                              Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD});
        if ((controller->hasPrivateAttributeWithValue(
                 Interface::StorageMod::ArrayController::ATTR_NAME_DDFF_VERSION,
                 Interface::FlashMod::ArrayController::ATTR_VALUE_DDFF_VERSION_SAS_ONLY) &&
             !sas) ||
            (controller->hasPrivateAttributeWithValue(
                 Interface::StorageMod::ArrayController::ATTR_NAME_DDFF_VERSION,
                 Interface::FlashMod::ArrayController::ATTR_VALUE_DDFF_VERSION_SAS_AND_SATA) &&
             !sas && !sata))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_TYPE_NOT_SUPPORTED_BY_DDFF);
        return result;
    }
};

// Only carriers the controller authenticated, on the one firmware family
// that passes carrier images on.
class WriteFlashDrivePellhornFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr drive) override
    {
        Core::FilterReturn result;
        const DevicePtr controller = Operations::firstOwningArrayController(drive, result);
        if (!controller)
            return result;
        if (!controller->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK))
            return result.setUnavailableReason(FlashReason::ATTR_VALUE_UNAVAILABLE_REASON_OPERATION_NOT_SUPPORTED);
        if (!drive->hasAttributeWithValue(
                Interface::StorageMod::PhysicalDrive::ATTR_NAME_CARRIER_AUTHENTICATION_STATUS,
                Interface::StorageMod::PhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_OK))
            return result.setUnavailableReason(
                FlashReason::ATTR_VALUE_UNAVAILABLE_REASON_CARRIER_AUTHENTICATION_STATUS_NOT_OK);
        return result;
    }
};

class WriteFlashPhysicalDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr drive) override { return FilterControllerStatus().apply(drive); }
};

}  // namespace

SenseDeferredUpdate::SenseDeferredUpdate() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

SenseDeferredUpdate::~SenseDeferredUpdate() = default;

Common::string SenseDeferredUpdate::getName() const
{
    return Common::string(Interface::FlashMod::PhysicalDrive::OPERATION_SENSE_DEFERRED_UPDATE_STATUS);
}

int SenseDeferredUpdate::getKind() const
{
    return KIND_READ;
}

Common::shared_ptr<Core::Filter> SenseDeferredUpdate::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new SenseDeferredUpdateFilter());
}

Common::shared_ptr<Core::Capability> SenseDeferredUpdate::buildCapabilities(DevicePtr)
{
    Capability root(new Core::Capability());
    for (const char* name : {Interface::StorageMod::ArrayController::ATTR_NAME_BUFFER_ADDRESS,
                             Interface::StorageMod::ArrayController::ATTR_NAME_BUFFER_SIZE}) {
        Capability number =
            FlashSupport::argumentClass(name, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_NUMERIC,
                                        QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
        number->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue(""), false, false)));
        root->publishCapability(number);
    }
    return root;
}

Core::OperationReturn SenseDeferredUpdate::visit(Schema::PhysicalDrive& drive)
{
    Core::OperationReturn result;
    std::uint8_t* buffer = FlashSupport::receiveBuffer(*this, result, RECORD_BYTES);
    if (buffer == nullptr)
        return result;
    std::uint16_t number = 0;
    if (!FlashSupport::deviceNumber(drive, number))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    SenseControllerCommand<SenseDeferredUpdateStatusTrait> sense;
    sense.m_parameter = deviceParameter(number);
    sense.m_unit = deviceUnit(number);
    sense.m_extra = RECORD_BYTES;
    if (sendCommandPublishStatus(sense, static_cast<BMICDevice&>(drive), result))
        std::memcpy(buffer, sense.payload(), RECORD_BYTES);
    return result;
}

WriteFlashDrivePellhorn::WriteFlashDrivePellhorn() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlashDrivePellhorn::~WriteFlashDrivePellhorn() = default;

Common::string WriteFlashDrivePellhorn::getName() const
{
    return Common::string(Interface::FlashMod::DrivePellhorn::OPERATION_WRITE_FLASH_DRIVE_PELLHORN);
}

int WriteFlashDrivePellhorn::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteFlashDrivePellhorn::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteFlashDrivePellhornFilter());
}

Common::shared_ptr<Core::Capability> WriteFlashDrivePellhorn::buildCapabilities(DevicePtr)
{
    return FlashSupport::imageFileCapabilities();
}

Core::OperationReturn WriteFlashDrivePellhorn::visit(Schema::PhysicalDrive& drive)
{
    Core::OperationReturn result;
    std::uint32_t size = 0;
    const std::uint8_t* image = FlashSupport::imageArgument(*this, result, size);
    if (image == nullptr)
        return result;
    std::uint16_t number = 0;
    const DevicePtr controller = FlashSupport::arrayControllerOf(drive);
    BMICDevice* access = dynamic_cast<BMICDevice*>(controller.get());
    // Device 0 in place of a number the drive lacks would flash another
    // drive's carrier.
    if (!FlashSupport::deviceNumber(drive, number) || access == nullptr)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    Common::copy_ptr<FLASH_DRIVE_PELLHORN_PAYLOAD> payload(1, true, size);
    std::memcpy(payload.get(), image, size);
    SetControllerCommand<FlashDrivePellhornTrait> flash(payload);
    flash.m_parameter = deviceParameter(number) | CARRIER_IMAGE;
    flash.m_unit = deviceUnit(number);
    flash.m_extra = size;
    sendCommandPublishStatus(flash, *access, result);
    return result;
}

WriteFlashPhysicalDrive::WriteFlashPhysicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlashPhysicalDrive::~WriteFlashPhysicalDrive() = default;

Common::string WriteFlashPhysicalDrive::getName() const
{
    return Common::string(Interface::FlashMod::PhysicalDrive::OPERATION_WRITE_FLASH_PHYSICAL_DRIVE);
}

int WriteFlashPhysicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteFlashPhysicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteFlashPhysicalDriveFilter());
}

Common::shared_ptr<Core::Capability> WriteFlashPhysicalDrive::buildCapabilities(DevicePtr drive)
{
    Capability root = FlashSupport::imageFileCapabilities();
    Capability type = FlashSupport::argumentClass(Interface::FlashMod::SEP::ATTR_NAME_FLASH_TYPE,
                                                  QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                  QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    if (drive && isOneOf(drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE),
                         {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA,
                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD}))
        type->publishCapability(Capability(new CapabilityInstance(
            Core::AttributeValue(
                Interface::FlashMod::ArrayController::ATTR_VALUE_FLASH_TYPE_ATA_PASSTHRU_DOWNLOAD_MICROCODE),
            false, false)));
    type->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::FlashMod::ArrayController::ATTR_VALUE_FLASH_TYPE_SCSI_WRITE_BUFFER), true,
        true)));
    root->publishCapability(type);
    return root;
}

Core::OperationReturn WriteFlashPhysicalDrive::visit(Schema::PhysicalDrive& drive)
{
    // With several arguments missing the result names the last of address,
    // size and flash type.
    if (!hasArgument(Interface::FlashMod::SEP::ATTR_NAME_FLASH_TYPE))
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::FlashMod::SEP::ATTR_NAME_FLASH_TYPE);
    Core::OperationReturn result;
    std::uint32_t size = 0;
    const std::uint8_t* image = FlashSupport::imageArgument(*this, result, size);
    if (image == nullptr)
        return result;
    const Common::string type = getArgumentString(Interface::FlashMod::SEP::ATTR_NAME_FLASH_TYPE);
    const bool writeBuffer = type == Interface::FlashMod::ArrayController::ATTR_VALUE_FLASH_TYPE_SCSI_WRITE_BUFFER;
    // ATA microcode reaches only SATA drives; a type of neither value is a
    // mistake of the caller, not a request for the ATA path.
    const bool sata = isOneOf(drive.getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE),
                              {Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA,
                               Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD});
    if (!writeBuffer &&
        !(type == Interface::FlashMod::ArrayController::ATTR_VALUE_FLASH_TYPE_ATA_PASSTHRU_DOWNLOAD_MICROCODE && sata))
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                            Interface::FlashMod::SEP::ATTR_NAME_FLASH_TYPE);
    // A size the command cannot describe whole is refused rather than cut:
    // ATA moves whole blocks only, and both offsets have a ceiling.
    if (writeBuffer ? size > MAX_WRITE_BUFFER_BYTES
                    : size > MAX_DOWNLOAD_MICROCODE_BYTES || size % ATA_BLOCK_BYTES != 0)
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                            Interface::StorageMod::ArrayController::ATTR_NAME_BUFFER_SIZE);
    SCSIDevice& access = drive;
    if (writeBuffer) {
        FlashPhysicalDriveFirmware download(FlashPhysicalDriveFirmware::MODE_CHUNKED, image, size, PIECE_BYTES);
        sendCommandPublishStatus(download, access, result);
    } else {
        SCSIATADownloadMicrocode download(image, size, PIECE_BYTES);
        sendCommandPublishStatus(download, access, result);
    }
    return result;
}

}  // namespace Operations
