#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/array_controller.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Schema {

namespace {

// IDENTIFY CONTROLLER bits behind the capability flags.
constexpr std::uint32_t RAID5_DISABLED_BIT = 1u << 0;  // dwYetMoreControllerFlags
constexpr std::size_t RAID1ADM_FEATURE_BYTE = 5;       // pbFeaturesSupported element
constexpr std::uint8_t RAID1ADM_FEATURE_BIT = 1u << 1;
constexpr std::uint8_t MORE_FLAGS_BIT6 = 1u << 6;  // bMoreControllerFlags
constexpr std::uint8_t LARGE_LOGICAL_DRIVES_BIT = 1u << 7;
constexpr std::uint8_t SAS_FEATURES_BIT = 1u << 5;
constexpr std::uint8_t MIRROR_GROUP_INFO_BIT = 1u << 4;
constexpr std::uint8_t CONTROLLER_FLAGS_BIT7 = 1u << 7;  // bControllerFlags

// Priority bytes up to this value read as medium, above it as high.
constexpr std::uint8_t MEDIUM_PRIORITY_LIMIT = 0x75;

std::uint8_t flag(bool value)
{
    return value ? 1 : 0;
}

Common::string priorityText(std::uint16_t count, std::uint8_t priority, const char* low, const char* medium,
                            const char* high)
{
    if (count == 0)
        return medium;
    if (priority == 0)
        return low;
    return priority <= MEDIUM_PRIORITY_LIMIT ? medium : high;
}

}  // namespace

ArrayController::ArrayController(void* handle, bool bigEndianDriveIndex, std::uint16_t maxLogicalDrives,
                                 std::uint16_t maxPhysicalDrives, const Common::string& key)
    : ConcreteBMICDevice(handle, bigEndianDriveIndex, maxLogicalDrives, maxPhysicalDrives),
      ConcreteSCSIDevice(handle),
      m_key(key),
      m_raid5Allowed(1),
      m_raid1ADMSupported(0),
      m_moreFlagsBit6(0),
      m_largeLogicalDrivesSupported(0),
      m_sasFeaturesSupported(0),
      m_controllerFlagsBit7Clear(0),
      m_mirrorGroupInfoSupported(0)
{
    publishType(*this, StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}

ArrayController::ArrayController(const ArrayController& other)
    : DeviceBase<ArrayController, Core::DeviceComposite>(other),
      ConcreteBMICDevice(other),
      ConcreteSCSIDevice(other),
      DeviceOperationRegistry<ArrayController>(other),
      PoolMarker<ArrayController, 3>(other),
      m_key(other.m_key),
      m_raid5Allowed(other.m_raid5Allowed),
      m_raid1ADMSupported(other.m_raid1ADMSupported),
      m_moreFlagsBit6(other.m_moreFlagsBit6),
      m_largeLogicalDrivesSupported(other.m_largeLogicalDrivesSupported),
      m_sasFeaturesSupported(other.m_sasFeaturesSupported),
      m_controllerFlagsBit7Clear(other.m_controllerFlagsBit7Clear),
      m_mirrorGroupInfoSupported(other.m_mirrorGroupInfoSupported)
{
}

ArrayController::~ArrayController() = default;

bool ArrayController::isSameDevice(const Core::Device* other) const
{
    const ArrayController* controller = dynamic_cast<const ArrayController*>(other);
    return controller != nullptr && controller->m_key == m_key;
}

Common::string ArrayController::buildUniqueId() const
{
    return Common::string("AC:") + m_key;
}

void ArrayController::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    // Merged into itself there is nothing to take over, and emptying the
    // store would lose the very attributes about to be copied back.
    if (twin.get() == this)
        return;
    clearAttributes();
    const ArrayController* other = dynamic_cast<const ArrayController*>(twin.get());
    if (other == nullptr)
        return;
    m_raid5Allowed = other->m_raid5Allowed;
    m_moreFlagsBit6 = other->m_moreFlagsBit6;
    m_largeLogicalDrivesSupported = other->m_largeLogicalDrivesSupported;
    m_sasFeaturesSupported = other->m_sasFeaturesSupported;
    m_controllerFlagsBit7Clear = other->m_controllerFlagsBit7Clear;
    m_mirrorGroupInfoSupported = other->m_mirrorGroupInfoSupported;
}

Core::OperationReturn ArrayController::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorArrayController>(*this, visitor);
}

bool ArrayController::addChild(Common::shared_ptr<Core::Device> child)
{
    if (isLogical(child)) {
        m_children.push_back(child);
        return true;
    }
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (isLogical(*it)) {
            m_children.insert(it, child);
            return true;
        }
    }
    m_children.push_back(child);
    return true;
}

void ArrayController::updateIdentifyFlags(const IDENTIFY_CONTROLLER& identify)
{
    m_raid5Allowed = flag((identify.dwYetMoreControllerFlags & RAID5_DISABLED_BIT) == 0);
    m_raid1ADMSupported = flag((identify.pbFeaturesSupported[RAID1ADM_FEATURE_BYTE] & RAID1ADM_FEATURE_BIT) != 0);
    m_moreFlagsBit6 = flag((identify.bMoreControllerFlags & MORE_FLAGS_BIT6) != 0);
    m_largeLogicalDrivesSupported = flag((identify.bMoreControllerFlags & LARGE_LOGICAL_DRIVES_BIT) != 0);
    m_sasFeaturesSupported = flag((identify.bMoreControllerFlags & SAS_FEATURES_BIT) != 0);
    m_controllerFlagsBit7Clear = flag((identify.bControllerFlags & CONTROLLER_FLAGS_BIT7) == 0);
    m_mirrorGroupInfoSupported = flag((identify.bMoreControllerFlags & MIRROR_GROUP_INFO_BIT) != 0);
}

void ArrayController::publishControllerState(const Common::string& state)
{
    publishAttribute(
        Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                            Core::AttributeValue(StorageArrayController::ATTR_VALUE_STATUS_NOT_OK)));
    publishAttribute(
        Core::AttributePair(StorageArrayController::ATTR_NAME_CONTROLLER_STATE, Core::AttributeValue(state)));
}

Common::string ArrayController::expandPriorityText(std::uint16_t logicalDriveCount, std::uint8_t priority)
{
    return priorityText(logicalDriveCount, priority,
                        StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_LOW,
                        StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM,
                        StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_HIGH);
}

Common::string ArrayController::rebuildPriorityText(std::uint16_t logicalDriveCount, std::uint8_t priority)
{
    return priorityText(logicalDriveCount, priority,
                        StorageArrayController::ATTR_VALUE_REBUILD_PRIORITY_LOW,
                        StorageArrayController::ATTR_VALUE_REBUILD_PRIORITY_MEDIUM,
                        StorageArrayController::ATTR_VALUE_REBUILD_PRIORITY_HIGH);
}

Common::string ArrayController::surfaceAnalysisPriorityText(std::uint16_t logicalDriveCount, std::uint32_t value,
                                                            std::uint16_t mode)
{
    if (logicalDriveCount == 0 || value == 0)
        return StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE;
    switch (mode) {
    case 0:
        return StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED;
    case 1:
        return StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW;
    case 0x40:
        return StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM;
    case 0x76:
        return StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH;
    default:
        return StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE;
    }
}

Common::string ArrayController::redundancyStateText(std::uint8_t failureReason)
{
    static const char* const TEXTS[] = {
        "",
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_NOT_INSTALLED,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_MODEL_MISMATCH,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_ICL_NOT_ESTABLISHED,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_FIRMWARE_MISMATCH,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_CACHE_SIZE_MISMATCH,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_CACHE_FAILURE,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_INVALID_DRIVE_FOR_REDUNDANCY,
        StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_EXPANSION_IN_PROGRESS,
    };
    if (failureReason < sizeof TEXTS / sizeof TEXTS[0])
        return TEXTS[failureReason];
    return StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON;
}

Common::string ArrayController::driveSupportStatusText(std::uint8_t code)
{
    static const char* const TEXTS[] = {
        StorageArrayController::ATTR_VALUE_QMA_SUPPORT_DRIVE_SUPPORTED,
        StorageArrayController::ATTR_VALUE_QMA_SUPPORT_SINGLE_PORTED_DRIVE_NOT_SUPPORTED,
        StorageArrayController::ATTR_VALUE_QMA_SUPPORT_SATA_DRIVE_NOT_SUPPORTED,
        StorageArrayController::ATTR_VALUE_QMA_SUPPORT_SMALLER_CAPACITY_DRIVE_NOT_SUPPORTED,
        StorageArrayController::ATTR_VALUE_QMA_SUPPORT_UNRECOGNIZED_DRIVE,
        StorageArrayController::ATTR_VALUE_QMA_SUPPORT_UNSUPPORTED_CONFIGURATION_DATA_ON_DRIVE,
    };
    if (code < sizeof TEXTS / sizeof TEXTS[0])
        return TEXTS[code];
    return StorageArrayController::ATTR_VALUE_QMA_SUPPORT_UNKNOWN;
}

Common::string ArrayController::cacheDisableCodeText(std::uint16_t code)
{
    // Index = code; null marks the codes 14 and 15, which name no reason.
    static const char* const TEXTS[] = {

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_CONFIG_SIGNATURE_MISMATCH,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_BATTERY_LOW_VOLTAGE,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_FLUSH_DISABLE_COMMAND,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_LOW_RESOURCES,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_ACCELERATOR_NOT_ATTACHED,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_EXPAND_OPERATION,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_SNAPSHOT_OPERATION,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_REDUNDANT_BATTERY_LOW_VOLTAGE,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_REDUNDANT_CACHE_SIZE_MISMATCH,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_REDUNDANT_CONTROLLER_CACHE_FAILURE,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_PENALIZE_RAID_6_WITHOUT_ENABLER,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_PENALIZE_CONFIGURED_AS_BOOT_CONTROLLER,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_TORVELL_CAPACITOR_LOW_CHARGE,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_TORVELL_FLASH_MEMORY_ERASING,
        nullptr,
        nullptr,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_MIRROR_COMPARE_TEST_FAILURE,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_CACHE_READ_ERROR,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_CACHE_WRITE_ERROR,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_DISABLED_UNTIL_NEXT_SET_CONFIG,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_ECC_ERROR_MAX_REACHED,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_ECC_ERRORS_DETECTED_AT_POST,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_BATTERY_HOT_REMOVED,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_NOT_ENOUGH_BATTERIES,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_CACHE_MODULE_NOT_SUPPORTED,
        StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_BATTERY_NOT_SUPPORTED,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_TORVELL_CAPACITOR_NOT_ATTACHED,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_TORVELL_BACKUP_OPERATION_FAILED,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_TORVELL_RESTORE_OPERATION_FAILED,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_TORVELL_HARDWARE_FAILURE,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_TORVELL_CAPACITOR_CHARGE_FAILED,

            StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_INCOMPATIBLE_CACHE_MODULE,
    };
    if (code < sizeof TEXTS / sizeof TEXTS[0] && TEXTS[code] != nullptr)
        return TEXTS[code];
    return StorageArrayController::ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN;
}

Common::string ArrayController::pathSelectionMethodText(std::uint8_t method)
{
    static const char* const TEXTS[] = {
        StorageArrayController::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_AUTOMATIC,
        StorageArrayController::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_STANDBY_SHORTEST_PATH,
        StorageArrayController::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_STANDBY_LOAD_BALANCED,
        StorageArrayController::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_STANDBY_LONGEST_PATH,
        StorageArrayController::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_ACTIVE_LOAD_BALANCED,
    };
    if (method < sizeof TEXTS / sizeof TEXTS[0])
        return TEXTS[method];
    return StorageArrayController::ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_UNKNOWN;
}

Common::string ArrayController::forcedTransferModeText(std::uint8_t mode)
{
    static const char* const TEXTS[] = {
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ASYNCHRONOUS,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_SCSI_DISABLE,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_SCSI_ENABLE,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_2_DISABLE,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_2_ENABLE,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_3_DISABLE,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_3_ENABLE,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_320_DISABLE,
        StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_320_ENABLE,
    };
    if (mode < sizeof TEXTS / sizeof TEXTS[0])
        return TEXTS[mode];
    return StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION;
}

Common::string ArrayController::forcedTransferWidthText(std::uint8_t width)
{
    return width == 1 ? StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_WIDTH_NARROW
                      : StorageArrayController::ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION;
}

}  // namespace Schema

bool isLogical(Common::shared_ptr<Core::Device> device)
{
    return device && device->getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE) ==
                         Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY;
}
