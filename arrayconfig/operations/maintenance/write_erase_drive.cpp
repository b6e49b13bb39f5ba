#include "operations/maintenance/write_erase_drive.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/physical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/maintenance/drive_erase_support.h"
#include "operations/settings_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/deleteable_logical_drive_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;
namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace Operations {

namespace {

constexpr std::uint8_t ERASE_DRIVE_VOLUME_HIDDEN = 0x02;
constexpr std::uint8_t ALIGNED_CONFIGURATION_FORMAT = 15;

struct EraseErasePatternRow {
    const char* pattern;
    std::uint16_t code;
};

constexpr EraseErasePatternRow ERASE_PATTERNS[] = {
    {StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_1, 0x00},
    {StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2, 0x20},
    {StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_3, 0x40},
    {StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_4, 0x60},
    {StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_CRYPTO_SCRAMBLE, 0x80},
    {StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_BLOCK_ERASE, 0x88},
    {StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_OVERWRITE, 0x90},
};

bool eraseDriveIsType(const Core::Device& device, const char* type)
{
    return device.hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE, type);
}

// A physical drive that is a data or spare drive of an array holds that
// array's data or guards it: only drives in no array are erased.
bool isInNoArray(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                       StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
}

// An erase that has ended badly may be started again; any other erase
// state means the drive is being, or has been, erased.
bool erasableFromEraseStatus(const Core::Device& device)
{
    return !device.hasAttribute(StorageLogicalDrive::ATTR_NAME_ERASE_STATUS) ||
           device.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
                                        StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ABORTED) ||
           device.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
                                        StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_FAILED);
}

class WriteEraseDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        Common::shared_ptr<Core::Device> controller = arrayControllerOf(device);
        if (device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                          Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        for (Core::Filter* shared : {static_cast<Core::Filter*>(&m_status), static_cast<Core::Filter*>(&m_cache)})
            if (result.isAvailable())
                result = shared->apply(device);
        if (result.isAvailable() &&
            !(controller && controller->hasPrivateAttributeWithValue(
                                StoragePhysicalDrive::ATTR_NAME_DRIVE_ERASE_SUPPORTED,
                                StoragePhysicalDrive::ATTR_VALUE_DRIVE_ERASE_SUPPORTED_TRUE)))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_SUPPORTED);
        if (!result.isAvailable())
            return result;
        if (eraseDriveIsType(*device, StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
            physicalDriveTests(*device, result);
        else if (eraseDriveIsType(*device, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            logicalDriveTests(device, result);
        return result;
    }

private:
    static Common::shared_ptr<Core::Device> arrayControllerOf(const Common::shared_ptr<Core::Device>& device)
    {
        Common::shared_ptr<Core::Device> owner = findOwningController(device);
        if (!owner)
            return owner;
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }

    static void physicalDriveTests(Core::Device& drive, Core::FilterReturn& result)
    {
        const char* notErasable = ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS;
        const bool statusTakesErase =
            drive.hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_STATUS,
                                        Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) ||
            drive.hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_STATUS,
                                        StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE) ||
            drive.hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_STATUS,
                                        StoragePhysicalDrive::ATTR_VALUE_STATUS_REBUILDING);
        if (!erasableFromEraseStatus(drive) || !statusTakesErase || !isInNoArray(drive)) {
            result.setUnavailableReason(notErasable);
            return;
        }
        if (const char* reason = DriveErase::associatedArrayReason(drive, true))
            result.setUnavailableReason(reason);
    }

    void logicalDriveTests(const Common::shared_ptr<Core::Device>& drive, Core::FilterReturn& result)
    {
        result = m_notCaching.apply(drive);
        if (!result.isAvailable())
            return;
        if (!erasableFromEraseStatus(*drive))
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS);
        else if (!drive->hasAttributeWithValue(
                     StorageLogicalDrive::ATTR_NAME_DRIVE_IN_USE_BY_OS,
                     StorageLogicalDrive::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS);
        else if (drive->hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_STATUS,
                                              StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS) ||
                 drive->hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_STATUS,
                                              StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_QUEUED))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_INITIALIZING);
        else if (!drive->hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_STATUS,
                                               Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
        if (!result.isAvailable())
            return;
        Common::shared_ptr<Core::Device> parent = drive->getParent();
        const bool arrayParent =
            parent && eraseDriveIsType(*parent, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
        if (arrayParent &&
            parent->hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_STATUS,
                                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_FAILED_PHYSICAL_DRIVE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
            return;
        }
        result = m_notBackup.apply(drive);
        if (!result.isAvailable())
            return;
        if (drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                                         StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE);
            return;
        }
        // Erasing any but the array's last deletable drive would leave a
        // hole the controller cannot fill; the deletable filter's own reason
        // is not the one to give.
        const bool deletable = m_deleteable.apply(drive).isAvailable();
        const bool last =
            arrayParent &&
            parent->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE) &&
            parent->getValueString(Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE) ==
                drive->getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER);
        if (!deletable || !last)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY);
    }

    FilterControllerStatus m_status;
    FilterIsVirtualStateCacheEmpty m_cache;
    FilterIsNotCaching m_notCaching;
    FilterIsNotBackupLogicalDevice m_notBackup;
    FilterDeleteableLogicalDrive m_deleteable;
};

void publishStatus(Core::OperationReturn& result, const char* status)
{
    Core::AttributePublisher::publishAttribute(
        result,
        Core::AttributePair(StoragePhysicalDrive::ATTR_NAME_STATUS, Core::AttributeValue(status)));
}

}  // namespace

WriteEraseDrive::WriteEraseDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteEraseDrive::~WriteEraseDrive() = default;

Common::string WriteEraseDrive::getName() const
{
    return Common::string(Interface::ConfigMod::PhysicalDrive::OPERATION_WRITE_ERASE_DRIVE);
}

int WriteEraseDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteEraseDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteEraseDriveFilter());
}

bool WriteEraseDrive::patternCode(const Common::string& pattern, std::uint16_t& code)
{
    for (const EraseErasePatternRow& row : ERASE_PATTERNS)
        if (pattern == row.pattern) {
            code = row.code;
            return true;
        }
    return false;
}

Common::shared_ptr<Core::Capability> WriteEraseDrive::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Settings::CapabilityPtr patterns =
        Settings::argumentClass(StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    Settings::addInstance(*patterns, StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2, true, false);
    Settings::addInstance(*patterns, StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_3, false, false);
    Settings::addInstance(*patterns, StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_4, false, false);
    const bool sanitize =
        device && eraseDriveIsType(*device, StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE) &&
        device->hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_SANITIZE_ERASE_SUPPORTED,
                                      StoragePhysicalDrive::ATTR_VALUE_SANITIZE_ERASE_SUPPORTED_TRUE);
    if (sanitize) {
        const struct {
            const char* attribute;
            const char* supported;
            const char* pattern;
        } methods[] = {
            {StoragePhysicalDrive::ATTR_NAME_SANITIZE_METHOD_CRYPTO_SCRAMBLE_SUPPORTED,
             StoragePhysicalDrive::ATTR_VALUE_SANITIZE_METHOD_CRYPTO_SCRAMBLE_SUPPORTED_TRUE,
             StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_CRYPTO_SCRAMBLE},
            {StoragePhysicalDrive::ATTR_NAME_SANITIZE_METHOD_BLOCK_ERASE_SUPPORTED,
             StoragePhysicalDrive::ATTR_VALUE_SANITIZE_METHOD_BLOCK_ERASE_SUPPORTED_TRUE,
             StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_BLOCK_ERASE},
            {StoragePhysicalDrive::ATTR_NAME_SANITIZE_METHOD_OVERWRITE_SUPPORTED,
             StoragePhysicalDrive::ATTR_VALUE_SANITIZE_METHOD_OVERWRITE_SUPPORTED_TRUE,
             StoragePhysicalDrive::ATTR_VALUE_ERASE_PATTERN_OVERWRITE},
        };
        for (const auto& method : methods)
            if (device->hasAttributeWithValue(method.attribute, method.supported))
                Settings::addInstance(*patterns, method.pattern, false, false);
    }
    root->publishCapability(patterns);
    return root;
}

Core::OperationReturn WriteEraseDrive::visit(Schema::LogicalDrive& device)
{
    return eraseDrive(device, true, Schema::LogicalDrive::getDriveNumber(device));
}

Core::OperationReturn WriteEraseDrive::visit(Schema::PhysicalDrive& device)
{
    return eraseDrive(device, false, device.getDriveIndex());
}

Core::OperationReturn WriteEraseDrive::eraseDrive(Core::Device& device, bool logicalDrive, std::uint16_t index)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN, result);
        return result;
    }
    // A pattern the table does not name is refused: running some other
    // pattern than the one asked for would be a silent substitution.
    std::uint16_t code = 0;
    if (!patternCode(getArgumentString(StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN), code)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN, result);
        return result;
    }
    if (!logicalDrive && !isInNoArray(device)) {
        publishStatus(result, QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        return result;
    }
    BMICDevice* access = dynamic_cast<BMICDevice*>(&device);
    if (access == nullptr) {
        publishStatus(result, QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        return result;
    }
    const std::uint16_t word =
        static_cast<std::uint16_t>(code | DriveErase::START_REQUEST | (logicalDrive ? DriveErase::LOGICAL_DRIVE_REQUEST : 0));
    // The logical drive is hidden and gives up its spares only once the
    // erase-state block is known to hold its word: a request that cannot be
    // built leaves the configuration as it was.
    auto hideLogicalDrive = [&]() {
        if (!logicalDrive)
            return;
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(index);
        if (!sendCommandPublishStatus(sense, *access, result))
            return;
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block = sense.m_payload;
        const bool aligned = block->bConfigModMajorVer == ALIGNED_CONFIGURATION_FORMAT;
        block->bBIOSDisableFlag = static_cast<std::uint8_t>(block->bBIOSDisableFlag | ERASE_DRIVE_VOLUME_HIDDEN);
        Schema::LogicalDrive::prepareConfiguration(*access, *block, aligned);
        if (!DriveErase::zeroSpareMaps(*block, block.size(), access->maxPhysicalDrives())) {
            publishStatus(result, QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            return;
        }
        SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(block, index);
        sendCommandPublishStatus(set, *access, result);
    };
    DriveErase::sendRequest(*access, logicalDrive, index, word, result, hideLogicalDrive);
    return result;
}

}  // namespace Operations
