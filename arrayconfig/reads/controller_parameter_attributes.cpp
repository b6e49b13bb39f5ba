// Publishers of logical-drive counts, disabled-configuration status,
// subsystem information, redundancy, controller parameters, surface
// analysis, MNP delay and cache ratio.
#include <cstring>

#include "common/containers.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "reads/attribute_publishing.h"
#include "reads/read_array_controller_info.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/controller_schedule.h"
#include "schema/logical_drive.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using namespace AttributePublishing;

// Families whose subsystem page carries temperatures and cache-module data.
constexpr auto& CONTROLLER_PARAMETER_PALVIK_FAMILY =
    StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK;
// Devices of this family get the temperatures and cache-module data but not the HBA firmware and
// option ROM revisions, which publishSubsystemInformation writes for the other family alone.
constexpr auto& TEMPERATURE_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALDEN;
// Storage-system model whose drives' write cache is set through its
// controllers (16-character inquiry product id).
constexpr char DRIVE_WRITE_CACHE_PRODUCT_ID[] = "VXW VAULT 2040  ";
// Structure lengths beyond which the cache-module fields are present.
constexpr std::uint32_t CACHE_MODULE_DATA_WIDTH_END = 1256;
// Both limits are tested with a strict greater-than. A length of 1256 yields neither cache-module
// field, and a length of 1258 yields the data width but not the transfer rate.
constexpr std::uint32_t CACHE_MODULE_TRANSFER_RATE_END = 1258;
constexpr char ALL_ZERO_PORT_NAME[] = "0000000000000000";
// Every ratio text that is not one of the fixed constants starts with this prefix; ratioText
// appends the read share, an underscore and the write share.
constexpr auto& CACHE_RATIO_PREFIX = StorageArrayController::ATTR_VALUE_CACHE_RATIO_;
constexpr unsigned PERCENT = 100;

// The byte field holds the count itself up to 254; the value 0xFF means that the count must be
// taken from the 16-bit field instead. A byte of 12 gives 12, while 0xFF with an extended count of
// 300 gives 300. Callers compare the result with zero to choose between reported settings and
// defaults.
std::uint16_t logicalDriveCount(const IDENTIFY_CONTROLLER& identify)
{
    return identify.bConfiguredLogicalDrives == 0xFF ? identify.wExtendedLogicalUnitCount
                                                     : identify.bConfiguredLogicalDrives;
}

// The caller supplies both texts, so a setting whose bit means "off" is handled by swapping the
// texts or negating the condition at the call, not here.
void publishFlag(Core::Device& device, const char* name, bool set, const char* whenSet, const char* whenClear)
{
    publishText(device, name, set ? whenSet : whenClear);
}

// Private flags hold the constant itself, as every private flag does.
void publishPrivateFlag(Core::Device& device, const char* name, bool set, const char* whenSet, const char* whenClear)
{
    // Any is built from a plain pointer rather than a string object, so callers should pass
    // constants that live as long as the program.
    publishPrivate(device, name, Common::Any(static_cast<const char*>(set ? whenSet : whenClear)));
}

// Counts the devices found by a downward search from the given one that have the requested type
// and whose attribute also has the requested value. The result reflects the device tree as it
// stands, so arrays and logical drives must already be in it with their type attributes published.
unsigned countOfType(Core::Device& device, const char* type, const char* attribute, const char* value)
{
    const Common::shared_ptr<Core::Device> self = device.getSharedThis();
    // The finder needs a shared pointer to start from. Without one the count is zero, and the
    // callers then publish zero like any other count.
    if (!self)
        return 0;
    Core::DeviceFinder finder(self);
    // The search filters by device type alone; the second condition is checked on each hit in the
    // loop below.
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    Common::list<Common::shared_ptr<Core::Device> > found;
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    unsigned count = 0;
    for (auto it = found.begin(); it != found.end(); ++it)
        if (hasText(**it, attribute, value))
            ++count;
    return count;
}

// A read share of 25 and a write share of 75 append "25_75" to the prefix. The two numbers are not
// checked here, so the caller is responsible for making them add up to 100.
Common::string ratioText(unsigned read, unsigned write)
{
    Common::string text(CACHE_RATIO_PREFIX);
    text += decimal(read);
    text += Common::string("_");
    text += decimal(write);
    return text;
}

// Percentages cut down by integer division are brought back to steps of five: 33 becomes 35 and 66
// becomes 65, so a one-third to two-thirds split again adds up to 100.
std::uint8_t roundToNearestFive(std::uint8_t value)
{
    const unsigned remainder = value % 5;
    unsigned rounded = value;
    // Remainders 1 and 2 go down, 3 and 4 go up, and a multiple of five is left as it is. Whole
    // numbers have no tie to break, since 2.5 cannot occur.
    if (remainder == 1 || remainder == 2)
        rounded -= remainder;
    else if (remainder != 0)
        rounded += 5 - remainder;
    return static_cast<std::uint8_t>(rounded > 0xFF ? 0xFF : rounded);
}

}  // namespace

// The counts come from searching the device tree, not from the controller's identify data, so this
// has to run after the arrays and logical drives below the controller have been discovered.
void ReadArrayControllerInfo::publishLogicalDriveCounts(Core::Device& controller)
{
    // The old counts are dropped before the searches begin, so that no earlier value remains while
    // the new ones are worked out.
    remove(controller, StorageArrayController::ATTR_NAME_DATA_LOGICAL_DRIVE_COUNT);
    remove(controller, StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT);
    remove(controller, StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT);
    const unsigned cacheArrays = countOfType(controller, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY,
                                             Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                             Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE);
    const char* logicalDrive = Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
    // Data and cache drives share one device type and differ only in the logical drive type
    // attribute, hence two searches with different values.
    const unsigned data =
        countOfType(controller, logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA);
    const unsigned cache =
        countOfType(controller, logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE);
    // All three counts are written even when they are zero, so a reader can tell "none" from "not
    // read". Each is narrowed to 16 bits first.
    publishNumber(controller, StorageArrayController::ATTR_NAME_DATA_LOGICAL_DRIVE_COUNT,
                  static_cast<std::uint16_t>(data));
    publishNumber(controller, StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT,
                  static_cast<std::uint16_t>(cacheArrays));
    publishNumber(controller, StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT,
                  static_cast<std::uint16_t>(cache));
}

// Reduces several flag fields to a single status text. The groups are tested one after another and
// a later group overwrites the result of an earlier one, so the order of the blocks is the order
// of precedence, lowest first. With bits 2 and 5 of the first field set the status is the
// maximum-volumes one; if bit 6 of the second field is set too, the redundant-paths status
// replaces it.
void ReadArrayControllerInfo::publishDisabledConfigStatus(Core::Device& controller,
                                                          const IDENTIFY_CONTROLLER& identify)
{
    // This value survives only if none of the bits tested below is set.
    const char* status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_OK;
    const std::uint8_t swapped = identify.bSwappedCableFlags;
    if (bit(swapped, 2))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_HAS_UNSUPPORTED_CONFIG;
    // Inside this chain the lowest set bit wins. Any of the three replaces the general
    // unsupported-configuration status that bit 2 may have chosen, because these reasons are more
    // specific.
    if (bit(swapped, 5))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_MAX_VOLUMES_REACHED;
    else if (bit(swapped, 6))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_MAX_PDRIVES_REACHED;
    else if (bit(swapped, 7))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_NOT_BACKWARDS_COMPATIBLE;
    // Either of the two bits gives the same status, so the published text does not tell them
    // apart.
    if (bit(identify.bMoreSwappedCableFlags, 3) || bit(identify.bMoreSwappedCableFlags, 4))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_HAS_UNSUPPORTED_PARITY_RAID;
    if (bit(identify.bMoreSwappedCableFlags, 6))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_REDUNDANT_PATHS_NOT_SUPPORTED;
    const std::uint16_t zmr = identify.wYetMoreSwappedCableFlags;
    // This group comes last and therefore outranks every reason above. Only one of its reasons can
    // be reported: with bits 3 and 5 both set, bit 3 decides.
    if (bit(zmr, 2))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_EXPANDER_FOUND_ON_ZMR;
    else if (bit(zmr, 3))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_HAS_EXCEEDED_ZMR_MAX_VOLUMES;
    else if (bit(zmr, 4))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_BAD_VOLUME_POS_ON_ZMR;
    else if (bit(zmr, 5))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_HAS_UNSUPPORTED_ZMR_RAID;
    else if (bit(zmr, 6))
        status = StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_BAD_DRIVE_INDEX_ON_ZMR;

    // Bits 9 and 10 of the same field do not take part in the status choice; they have attributes
    // of their own and can accompany any status, including the OK one.
    publishFlag(controller, StorageArrayController::ATTR_NAME_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES,
                bit(zmr, 9),
                StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_TRUE,
                StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_FALSE);
    // Written only when the bit is set. Unlike the SAS drive flag above, a clear bit publishes no
    // false value.
    if (bit(zmr, 10))
        publishText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_HAS_R5_WITHOUT_CACHE,
                    StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_R5_WITHOUT_CACHE_TRUE);
    publishText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_DISABLED_CONFIG_STATUS, status);
}

// Publishes in stages that narrow as they go: serial numbers for every controller, port counts
// only with SAS features, temperatures only for two firmware families, and cache-module fields
// only when the structure is long enough. Location and firmware family are read back from the
// controller, so they must have been published before this is called.
void ReadArrayControllerInfo::publishSubsystemInformation(Schema::ArrayController& controller,
                                                          const SUBSYSTEM_PARAMETERS& subsystem)
{
    const bool sas = controller.isSASFeaturesSupported();
    // The port name is of interest for SAS controllers and for those at a remote location; others
    // skip it altogether.
    if (sas || hasText(controller, StorageArrayController::ATTR_NAME_LOCATION,
                       StorageArrayController::ATTR_VALUE_LOCATION_REMOTE)) {
        const Common::string port = hexBytes(subsystem.bPortName, sizeof(subsystem.bPortName));
        // A port name consisting only of zero bytes counts as not set, and the attribute is then
        // left out.
        if (port != ALL_ZERO_PORT_NAME)
            publishText(controller, Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT, port);
    }
    publishText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_SERIAL_NUMBER,
                fieldText(subsystem.sControllerSerialNumber));
    publishText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_CACHE_SERIAL_NUMBER,
                fieldText(subsystem.sCacheSerialNumber));
    // The result is kept because it is used twice: for the revisions just below and for the
    // temperature test further down.
    const bool palvik =
        hasPrivateText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                       CONTROLLER_PARAMETER_PALVIK_FAMILY);
    if (palvik) {
        // The size is passed explicitly because the cast to a character pointer loses the array
        // length, which the text conversion needs as its bound. These revisions are published even
        // for a controller without SAS features, since the test for those comes later.
        publishPrivate(controller, StorageArrayController::ATTR_NAME_PALVIK_HBA_FIRMWARE_REV,
                       Common::Any(fieldText(reinterpret_cast<const char*>(subsystem.sHBAFirmwareRev),
                                             sizeof(subsystem.sHBAFirmwareRev))));
        publishPrivate(controller, StorageArrayController::ATTR_NAME_PALVIK_HBA_MODE_OPTION_ROM_REV,
                       Common::Any(fieldText(reinterpret_cast<const char*>(subsystem.sHBAModeOptionROMRev),
                                             sizeof(subsystem.sHBAModeOptionROMRev))));
    }
    // Everything from here on depends on SAS features, so other controllers end with the serial
    // numbers and, for one family, the revisions.
    if (!sas)
        return;
    publishNumber(controller, StorageArrayController::ATTR_NAME_PORTS_INTERNAL, subsystem.bInternalPortCount);
    publishNumber(controller, StorageArrayController::ATTR_NAME_PORTS_EXTERNAL, subsystem.bExternalPortCount);
    // The two byte counts are added as int and the sum is cut back to a byte, keeping the total in
    // the same type as its parts: 8 internal and 4 external ports give 12.
    publishNumber(controller, StorageArrayController::ATTR_NAME_PORTS,
                  static_cast<std::uint8_t>(subsystem.bInternalPortCount + subsystem.bExternalPortCount));
    // For families other than these two the temperature bytes are not published, so no reader
    // mistakes them for readings.
    if (!palvik &&
        !hasPrivateText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                        TEMPERATURE_FAMILY))
        return;
    publishPrivate(controller, StorageArrayController::ATTR_NAME_CONTROLLER_TEMPERATURE,
                   Common::Any(subsystem.bControllerTemperature));
    publishPrivate(controller, StorageArrayController::ATTR_NAME_CACHE_MODULE_TEMPERATURE,
                   Common::Any(subsystem.bCacheModuleTemperature));
    publishPrivate(controller, StorageArrayController::ATTR_NAME_SUPERCAP_TEMPERATURE,
                   Common::Any(subsystem.bSupercapTemperature));
    // The structure states its own length. The fields near its end are used only if that length
    // reaches past them, because a shorter reply does not carry them.
    if (subsystem.dwTotalStructureLength > CACHE_MODULE_DATA_WIDTH_END)
        publishValue(controller, StorageArrayController::ATTR_NAME_CACHE_MODULE_MEMORY_DATA_WIDTH,
                     Common::Any(subsystem.wCacheModuleDataWidth));
    if (subsystem.dwTotalStructureLength > CACHE_MODULE_TRANSFER_RATE_END)
        publishValue(controller, StorageArrayController::ATTR_NAME_CACHE_MODULE_MEMORY_TRANSFER_RATE,
                     Common::Any(subsystem.wCacheModuleXferRate));
}

// Turns the controller's mode, status and failure reason into redundancy texts, for controllers at
// a remote location only. For any other location it returns before touching anything, so the
// removals below do not happen either.
void ReadArrayControllerInfo::publishRedundancyAttributes(Schema::ArrayController& controller,
                                                          const REDUNDANT_CONTROLLER_PARAMETERS& redundant)
{
    if (!hasText(controller, StorageArrayController::ATTR_NAME_LOCATION,
                 StorageArrayController::ATTR_VALUE_LOCATION_REMOTE))
        return;
    // All three are removed up front because the paths below publish different subsets. Otherwise
    // a controller that has recovered would keep the redundancy state text from its earlier
    // failure.
    remove(controller, StorageArrayController::ATTR_NAME_REDUNDANT_STATE);
    remove(controller, StorageArrayController::ATTR_NAME_REDUNDANCY_STATE);
    remove(controller, StorageArrayController::ATTR_NAME_REDUNDANCY_STATUS);
    // Only the lowest bit of the flags is the slot, so the published number is 0 or 1.
    publishNumber(controller, StorageArrayController::ATTR_NAME_IO_SLOT, redundant.bSlotControlFlags & 1u);
    publishFlag(controller, StorageArrayController::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
                bit(redundant.bSupportedControllerModes, 2),
                StorageArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE,
                StorageArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_FALSE);
    // Mode zero ends the method here, leaving the three attributes absent rather than reporting a
    // state or an OK status.
    const std::uint8_t mode = redundant.bCurrentControllerMode;
    if (mode == 0)
        return;
    const bool statusBit = bit(redundant.bControllerStatus, 2);
    const char* state = "";
    // Bits 3 and 4 mean active whatever the status bit says. Otherwise bit 0 selects the
    // active/standby pair and bit 1 the primary/secondary pair, with the status bit choosing the
    // first of each. Mode 3 has both low bits set and is therefore treated as active/standby.
    if (bit(mode, 3) || bit(mode, 4))
        state = StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_ACTIVE;
    else if (bit(mode, 0))
        state = statusBit ? StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_ACTIVE
                          : StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_STANDBY;
    else if (bit(mode, 1))
        state = statusBit ? StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_PRIMARY
                          : StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_SECONDARY;
    publishText(controller, StorageArrayController::ATTR_NAME_REDUNDANT_STATE, state);
    // A reason of zero means no failure: the status becomes OK and the redundancy state stays
    // removed, since that text is published only to explain a failure.
    if (redundant.bRedundantFailureReason == 0) {
        publishText(controller, StorageArrayController::ATTR_NAME_REDUNDANCY_STATUS,
                    StorageArrayController::ATTR_VALUE_REDUNDANCY_STATUS_OK);
        return;
    }
    // A redundancy failure is also reported through the controller's general state, so it shows to
    // readers who never look at the redundancy attributes.
    controller.publishControllerState(
        StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_REDUNDANCY_PROBLEM);
    publishText(controller, StorageArrayController::ATTR_NAME_REDUNDANCY_STATE,
                Schema::ArrayController::redundancyStateText(redundant.bRedundantFailureReason));
    publishText(controller, StorageArrayController::ATTR_NAME_REDUNDANCY_STATUS,
                StorageArrayController::ATTR_VALUE_REDUNDANCY_STATUS_FAILED);
}

// Combines two replies: the identify data says what the firmware supports, and the parameters say
// how it is currently set. Several settings count only once logical drives exist; with none, a
// fixed default is published whatever the parameters contain.
void ReadArrayControllerInfo::publishControllerParameters(Core::Device& device, const IDENTIFY_CONTROLLER& identify,
                                                          const CONTROLLER_PARAMETERS& parameters,
                                                          const Common::string& productId)
{
    // Zero means that nothing is configured, and the tests of n below then choose the defaults.
    const std::uint16_t n = logicalDriveCount(identify);
    const std::uint8_t configuration = parameters.bControllerConfigurationFlags;
    const std::uint8_t drives = parameters.bDriveConfigurationFlags;
    const std::uint32_t even = identify.dwEvenMoreControllerFlags;
    const std::uint32_t yetMore = identify.dwYetMoreControllerFlags;

    publishNumber(device, StorageArrayController::ATTR_NAME_POST_PROMPT_TIMEOUT, parameters.bPOSTPromptTimeout);
    // The drive count goes along with the raw priority so that the conversion can take an
    // unconfigured controller into account.
    publishText(device, StorageArrayController::ATTR_NAME_EXPAND_PRIORITY,
                Schema::ArrayController::expandPriorityText(n, parameters.bExpandPriority));
    publishText(device, StorageArrayController::ATTR_NAME_REBUILD_PRIORITY,
                Schema::ArrayController::rebuildPriorityText(n, parameters.bRebuildPriority));
    // The group below depends on a private attribute that must have been published earlier; if it
    // is absent, the whole group is left out.
    if (hasPrivateText(device, StorageArrayController::ATTR_NAME_VOD_SUPPORTED,
                       StorageArrayController::ATTR_VALUE_VOD_SUPPORTED_TRUE)) {
        // The sense is reversed here: a nonzero state means that sorting is disabled. With no
        // logical drives the condition is false and sorting is reported as enabled.
        publishFlag(device, StorageArrayController::ATTR_NAME_ELEVATOR_SORT,
                    n != 0 && parameters.bElevatorState != 0,
                    StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_DISABLED,
                    StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_ENABLED);
        Common::map<std::uint16_t, Common::string> depths;
        depths[2] = StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_2;
        depths[4] = StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_4;
        depths[8] = StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_8;
        depths[16] = StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_16;
        depths[32] = StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_32;
        // The largest 16-bit value is not a depth but the marker for automatic.
        depths[0xFFFF] = StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC;
        // With no logical drives the depth is reported as automatic without consulting the table.
        // Otherwise the raw value is the key, and only the six values entered above have a text.
        publishText(device, StorageArrayController::ATTR_NAME_QUEUE_DEPTH,
                    n == 0 ? Common::string(StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC)
                           : depths[parameters.wQueueDepth]);
        // This setting and the next one are reported as disabled when there are no logical drives,
        // even if their bits are set.
        publishFlag(device, StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
                    n != 0 && bit(configuration, 3),
                    StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED,
                    StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED);
        publishFlag(device, StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
                    n != 0 && bit(configuration, 2),
                    StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED,
                    StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED);
    }
    const bool remote = hasText(device, StorageArrayController::ATTR_NAME_LOCATION,
                                StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
    // Bit 14 is a veto: when it is set, bit 5 of the other field no longer counts. The product id
    // tested next can still bring the attribute back.
    const bool writeCacheByFlags = !bit(yetMore, 14) && bit(identify.bMoreControllerFlags, 5);
    // The product id must match in full, including its two trailing blanks, so an id that has been
    // trimmed would not be recognised. Controllers at a remote location are excluded in either
    // case.
    if (!remote && (writeCacheByFlags || productId == DRIVE_WRITE_CACHE_PRODUCT_ID))
        publishFlag(device, Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE, n != 0 && bit(drives, 0),
                    Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED,
                    Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED);
    // The first two are published again only if the firmware supports them, so values from an
    // earlier read have to go first.
    remove(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION);
    remove(device, StorageArrayController::ATTR_NAME_RAID1_WRITE_BUFFERING);
    remove(device, StorageArrayController::ATTR_NAME_FIRMWARE_REQUEST_COALESCING);
    // The pattern from here on is a private flag saying whether the firmware has a feature and,
    // where the feature has a setting, an attribute that is published only if that flag is true.
    publishPrivateFlag(
        device,
        StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_INCONSISTENCY_EVENT_NOTIFICATION_CONTROL,
        bit(even, 4),

            StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_INCONSISTENCY_EVENT_NOTIFICATION_CONTROL_TRUE,

            StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_INCONSISTENCY_EVENT_NOTIFICATION_CONTROL_FALSE);
    if (bit(even, 4))
        publishFlag(
            device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION,
            bit(configuration, 4),
            StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION_TRUE,
            StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_INCONSISTENCY_EVENT_NOTIFICATION_FALSE);
    // The configuration bit switches coalescing off, hence the negation: a clear bit 7 publishes
    // the true text. No support bit is consulted for this one.
    publishFlag(device, StorageArrayController::ATTR_NAME_FIRMWARE_REQUEST_COALESCING,
                !bit(configuration, 7),
                StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_TRUE,
                StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_FALSE);
    publishPrivateFlag(
        device, StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_RAID1_WRITE_BUFFERING, bit(even, 5),
        StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_RAID1_WRITE_BUFFERING_TRUE,
        StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_RAID1_WRITE_BUFFERING_FALSE);
    // Having write buffering and being able to configure it are separate bits. The current setting
    // below depends only on the former, so it can be shown even where it cannot be changed.
    publishPrivateFlag(
        device, StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_CONFIGURING_RAID1_WRITE_BUFFERING,
        bit(even, 6),
        StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_CONFIGURING_RAID1_WRITE_BUFFERING_TRUE,
        StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_CONFIGURING_RAID1_WRITE_BUFFERING_FALSE);
    if (bit(even, 5))
        publishFlag(device, StorageArrayController::ATTR_NAME_RAID1_WRITE_BUFFERING,
                    bit(configuration, 6),
                    StorageArrayController::ATTR_VALUE_RAID1_WRITE_BUFFERING_TRUE,
                    StorageArrayController::ATTR_VALUE_RAID1_WRITE_BUFFERING_FALSE);
    publishPrivateFlag(device, StorageArrayController::ATTR_NAME_GASGAUGE_SUPPORTED, bit(even, 12),
                       StorageArrayController::ATTR_VALUE_GASGAUGE_SUPPORTED_TRUE,
                       StorageArrayController::ATTR_VALUE_GASGAUGE_SUPPORTED_FALSE);
    publishPrivateFlag(device, StorageArrayController::ATTR_NAME_HAS_SPLITCACHE, bit(even, 13),
                       StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_TRUE,
                       StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_FALSE);
    publishPrivateFlag(
        device, StorageArrayController::ATTR_NAME_DRIVE_AND_CARRIER_AUTHENTICATION_SUPPORT,
        bit(even, 14), StorageArrayController::ATTR_VALUE_DRIVE_AND_CARRIER_AUTHENTICATION_SUPPORT_TRUE,
        StorageArrayController::ATTR_VALUE_DRIVE_AND_CARRIER_AUTHENTICATION_SUPPORT_FALSE);
    publishPrivateFlag(device, StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD_SUPPORTED,
                       bit(even, 15),
                       StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_SUPPORTED_TRUE,
                       StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_SUPPORTED_FALSE);
    publishFlag(device, StorageArrayController::ATTR_NAME_FAIL_DRIVES_WITH_SMART_ERRORS, bit(drives, 6),
                StorageArrayController::ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_ENABLED,
                StorageArrayController::ATTR_VALUE_FAIL_DRIVES_WITH_SMART_ERRORS_DISABLED);
    // Uses the same support bit as the private flag published above, so the setting never appears
    // for firmware that lacks the feature.
    if (bit(even, 15))
        publishPrivateFlag(device, StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                           bit(drives, 7),
                           StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED,
                           StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_DISABLED);
    // Only with this bit set are the boot volume fields taken from the parameters. They are raw
    // addresses, so they are published as hex text over their full size rather than as strings.
    if (bit(yetMore, 28)) {
        publishText(device, StorageArrayController::ATTR_NAME_BOOT_VOLUME_PRIMARY,
                    hexBytes(reinterpret_cast<const std::uint8_t*>(parameters.sPrimaryBootLUN),
                             sizeof(parameters.sPrimaryBootLUN)));
        publishText(device, StorageArrayController::ATTR_NAME_BOOT_VOLUME_SECONDARY,
                    hexBytes(reinterpret_cast<const std::uint8_t*>(parameters.sSecondaryBootLUN),
                             sizeof(parameters.sSecondaryBootLUN)));
    }
}

// Publishes priority, weekly schedule and delay of the surface analysis. The delay sits in the
// fixed part of the reply, while priority and schedule come from a record that the reply points to
// by offset, and that record is used only if several conditions hold. The delay can therefore be
// published without a priority.
void ReadArrayControllerInfo::publishSurfaceAnalysisAttributes(Core::Device& device,
                                                               const IDENTIFY_CONTROLLER& identify,
                                                               const Common::copy_ptr<SURFACE_STATUS>& surface)
{
    // Removal comes before the first return, so a controller that no longer reports surface
    // analysis does not keep an old priority, delay or schedule.
    remove(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
    remove(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY);
    for (const Schema::ScheduleDay& day : Schema::SCHEDULE_DAYS) {
        remove(device, day.start);
        remove(device, day.duration);
    }
    // A set bit 11 or a missing reply ends the method with the attributes above removed. The null
    // test must also come before the dereference that follows.
    if (bit(identify.dwYetMoreControllerFlags, 11) || surface.get() == nullptr)
        return;
    const SURFACE_STATUS& status = *surface;

    // The attribute that enables the settings record belongs to an array controller device, which
    // is looked up from the device passed in. If no shared pointer is available or nothing is
    // found, the record is skipped but the delay is still handled.
    const Common::shared_ptr<Core::Device> self = device.getSharedThis();
    Common::shared_ptr<Core::Device> controller;
    if (self) {
        Core::DeviceFinder finder(self);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        Common::list<Common::shared_ptr<Core::Device> > found;
        finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
        // If the search finds several controllers, the first one decides.
        if (!found.empty())
            controller = *found.begin();
    }
    // The settings record lies where the controller says; an offset whose
    // record would reach past the bytes received is not followed.
    const std::uint64_t offset = status.dwOffsetToControllerSurfaceAnalysis;
    // Offset zero means that there is no record. The sum is formed in 64 bits, so a large offset
    // cannot wrap round to a small number and pass. The last offset accepted is the reply size
    // minus the record size.
    const bool inside = offset != 0 && offset + sizeof(SURFACE_ANALYSIS_SETTINGS) <= surface.size();
    // The test reads from the controller that was found, but the results below are published on
    // the device passed in.
    if (controller && inside &&
        hasPrivateText(*controller, StorageArrayController::ATTR_NAME_SAE_ENABLED,
                       StorageArrayController::ATTR_VALUE_SAE_ENABLED_TRUE)) {
        SURFACE_ANALYSIS_SETTINGS settings;
        // Copying the bytes into a local structure avoids reading through a pointer at an offset
        // that need not be suitably aligned.
        std::memcpy(&settings, reinterpret_cast<const unsigned char*>(surface.get()) + offset, sizeof(settings));
        publishText(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY,
                    Schema::ArrayController::surfaceAnalysisPriorityText(
                        logicalDriveCount(identify), settings.dwOptions, settings.wSurfaceAnalysisPriority));
        // Priority zero has no schedule worth showing, so the day attributes stay removed.
        if (settings.wSurfaceAnalysisPriority != 0)
            for (unsigned day = 0; day < 7; ++day) {
                // The same index selects the attribute names and the bytes of the record, so the
                // order of SCHEDULE_DAYS must match the order of days in the record.
                publishNumber(device, Schema::SCHEDULE_DAYS[day].start, settings.bExpectedIdleTimeStart[day]);
                publishNumber(device, Schema::SCHEDULE_DAYS[day].duration, settings.bExpectedIdleTimeDuration[day]);
            }
    }
    // Reads back the priority published a few lines above, so this test has to follow it. If no
    // priority was published, because the record was not used, the text does not match and the
    // delay is published.
    if (hasText(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY,
                StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED))
        return;
    publishNumber(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED, status.wSurfaceDelay);
    // The extended attribute carries the raw value and this one a tenth of it, rounded down: a raw
    // delay of 35 appears as 3, and anything below 10 as 0.
    publishNumber(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY, status.wSurfaceDelay / 10u);
    // A raw delay of exactly 1 stands for aggressive mode. The test uses the raw value because the
    // divided one would be 0 for 1 and for 9 alike.
    publishFlag(device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_MODE_AGGRESSIVE,
                status.wSurfaceDelay == 1,
                StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_MODE_AGGRESSIVE_TRUE,
                StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_MODE_AGGRESSIVE_FALSE);
}

// The old delay is removed before the support check, so a device without the support attribute
// ends up with no delay at all.
void ReadArrayControllerInfo::publishMNPDelay(Core::Device& device, const IDENTIFY_CONTROLLER& identify,
                                              const MNP_STATUS& mnp)
{
    remove(device, StorageArrayController::ATTR_NAME_MNP_DELAY);
    if (!hasPrivateText(device, StorageArrayController::ATTR_NAME_VOD_SUPPORTED,
                        StorageArrayController::ATTR_VALUE_VOD_SUPPORTED_TRUE))
        return;
    // The value in the reply counts only once a logical drive exists; before that the default is
    // published.
    publishNumber(device, StorageArrayController::ATTR_NAME_MNP_DELAY,
                  logicalDriveCount(identify) != 0 ? mnp.wMNPDelay : MNP_DEFAULT);
}

// Works out two ratios: a private default, and the public current one, which starts as the default
// and is replaced only if logical drives exist and the reply gives something to compute it from.
void ReadArrayControllerInfo::publishCacheRatio(Core::Device& device, const IDENTIFY_CONTROLLER& identify,
                                                const CACHE_CONFIG_STATUS& cache)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so the factor from the reply is
    // limited to 0 through 31.
    const unsigned shift = cache.bMemorySizeShiftFactor & 31u;
    // The reply holds 16-bit sizes in units given by the shift factor: a size of 100 with a factor
    // of 4 becomes 1600. All four sizes are widened before shifting and use the same factor, so
    // they can be compared and divided directly.
    const std::uint32_t readSize = static_cast<std::uint32_t>(cache.wReadCacheSize) << shift;
    const std::uint32_t writeSize = static_cast<std::uint32_t>(cache.wWriteCacheSize) << shift;
    const std::uint32_t total = static_cast<std::uint32_t>(cache.wTotalMemorySize) << shift;
    const std::uint32_t unprotected = static_cast<std::uint32_t>(cache.wNonBatteryBackedMemorySize) << shift;

    Common::string defaultRatio(StorageArrayController::ATTR_VALUE_CACHE_RATIO_50_50);
    // When the whole memory lacks battery backing, the default gives everything to reading. This
    // test goes ahead of the default percentages, so those are ignored in that case.
    if (total == unprotected)
        defaultRatio = StorageArrayController::ATTR_VALUE_CACHE_RATIO_100_0;
    else if (cache.bDefaultPercentReadCache != 0 || cache.bDefaultPercentWriteCache != 0)
        defaultRatio = ratioText(cache.bDefaultPercentReadCache, cache.bDefaultPercentWriteCache);
    publishPrivate(device, StorageArrayController::ATTR_NAME_DEFAULT_CACHE_RATIO, Common::Any(defaultRatio));

    Common::string ratio = defaultRatio;
    if (logicalDriveCount(identify) != 0) {
        // Percentages from the reply are trusted only if they add up to exactly 100, for example
        // 25 and 75; they then take precedence over the sizes. Any other sum, including two zeros,
        // leads to the tests on sizes below.
        if (cache.bPercentReadCache + cache.bPercentWriteCache == PERCENT) {
            ratio = ratioText(cache.bPercentReadCache, cache.bPercentWriteCache);
        } else if (readSize == 0 && writeSize == 0) {
            ratio = StorageArrayController::ATTR_VALUE_CACHE_RATIO_100_0;
        } else if (total == 0) {
            // A reply with no total memory gives no ratio to compute; the
            // default stands rather than a division by zero.
        } else if (hasText(device, StorageArrayController::ATTR_NAME_LOCATION,
                           StorageArrayController::ATTR_VALUE_LOCATION_LOCAL)) {
            // Multiplying in 64 bits before dividing keeps the product from overflowing. With 341
            // read and 683 write units out of 1024, the divisions give 33 and 66, which round to
            // 35 and 65.
            const auto read = static_cast<std::uint8_t>(std::uint64_t(readSize) * PERCENT / total);
            const auto write = static_cast<std::uint8_t>(std::uint64_t(writeSize) * PERCENT / total);
            ratio = ratioText(roundToNearestFive(read), roundToNearestFive(write));
        } else {
            // For other locations the read share is cut down to a whole ten and the write share is
            // the rest, so the write size is not used. Reading 350 out of 1000 gives 3 tenths,
            // hence 30 and 70.
            const unsigned read = static_cast<unsigned>(static_cast<std::uint64_t>(readSize * 10.0 / total)) * 10;
            ratio = ratioText(read, PERCENT - read);
        }
    }
    // Reached on every path, so a ratio is always published, at the least the default.
    publishText(device, StorageArrayController::ATTR_NAME_CACHE_RATIO, ratio);
}

}  // namespace Operations
