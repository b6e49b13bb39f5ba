/*
 * Switches the array accelerator on or off per logical drive and sets the related cache options.
 * Changes follow one pattern: sense the cache configuration block, alter a copy and send the whole
 * copy back, so untouched fields return as read. Drives are collected in a bit map where 1 means
 * on, and storeAcceleratorMap writes it into the block inverted. WriteManageArrayAccelerator does
 * this from its arguments, while setArrayAcceleratorForDrives does it for a list of drive numbers.
 * The filter, the capability tree and execute share the same tests for drives whose setting is not
 * free to choose.
 */
#include "operations/settings/write_manage_array_accelerator.h"

#include <cstring>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation_support.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Settings::DevicePtr;

// Up to this many drives, the map sits in the first four bytes of the block; a larger maximum
// needs the extended map, whose place the block itself gives.
constexpr std::uint16_t SMALL_MAP_DRIVES = 32;
constexpr std::size_t SMALL_MAP_BYTES = 4;
// Position of the low byte of the 16-bit offset of the extended map; the high byte follows at 10.
constexpr std::size_t EXTENDED_OFFSET_WORD = 9;
constexpr std::uint8_t NO_BATTERY_WRITE_CACHE_BIT = 0x02;
constexpr std::uint8_t WAIT_FOR_CACHE_ROOM_BIT = 0x04;

// Action tags of the drive arguments: on, off, and an absolute list with
// its removals.
constexpr int ADD = 1;
// Clears a drive's bit as REMOVE does, but without first loading the drives that are on now, since
// it takes entries out of the list being built by the same arguments.
constexpr int REMOVE_FROM_LIST = 2;
constexpr int REMOVE = 4;
constexpr int ABSOLUTE = 8;

bool isCacheDrive(const DevicePtr& drive)
{
    return drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                                        StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE);
}

bool isPrimaryLun(const DevicePtr& drive)
{
    return drive->hasAttributeWithValue(
        StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
        StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
}

bool isIoBypass(const DevicePtr& drive)
{
    return drive->hasAttributeWithValue(
        StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
        StorageArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS);
}

bool acceleratorOn(const DevicePtr& drive)
{
    return drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
                                        StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED);
}

// Gives false and leaves number alone when the drive has no number. Callers start with 0, so
// ignoring the result would change the bit of drive 0.
bool driveNumberOf(const DevicePtr& drive, std::uint16_t& number)
{
    if (!drive->hasAttribute(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER))
        return false;
    number = static_cast<std::uint16_t>(
        Common::parseNumber<short>(drive->getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
    return true;
}

// Drive 13 is bit 5 of byte 1, mask 0x20. A number beyond the end of the map is ignored, which
// keeps the write inside the vector: a map of 4 bytes takes the numbers 0 to 31.
void setBit(std::vector<std::uint8_t>& map, std::uint16_t number, bool value)
{
    if (number / 8 >= map.size())
        return;
    const auto mask = static_cast<std::uint8_t>(1u << (number % 8));
    map[number / 8] = static_cast<std::uint8_t>(value ? map[number / 8] | mask : map[number / 8] & ~mask);
}

// One bit per logical drive the controller can hold; four bytes at least.
std::size_t acceleratorMapBytes(std::uint16_t maximum)
{
    // Rounds up to whole bytes: a maximum of 64 gives 8 bytes and 33 gives 5, while 32 or fewer
    // gives the fixed 4.
    return maximum > SMALL_MAP_DRIVES ? (static_cast<std::size_t>(maximum) + 7) / 8 : SMALL_MAP_BYTES;
}

// Only sets bits and does not clear the others, so the map must be all zero beforehand to show
// exactly the drives that are on.
void markAcceleratorEnabledLogicalDrives(const DevicePtr& device, std::vector<std::uint8_t>& map)
{
    for (const DevicePtr& drive :
         Creation::findAllOfType(device, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        std::uint16_t number = 0;
        if (driveNumberOf(drive, number) && acceleratorOn(drive))
            setBit(map, number, true);
    }
}

// Makes the operation available when the controller has a cache to manage, the common settings
// check passes and at least one logical drive can be switched. The tests run in this order, and
// the first that fails supplies the reason.
class WriteManageArrayAcceleratorFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        const DevicePtr controller = firstOwningArrayController(device, result);
        // The lookup was handed result, and that is what is returned when it finds no controller.
        if (!controller)
            return result;
        // A present cache board is refused only if its battery was hot removed. Without a board,
        // the controller must belong to the PALVIK firmware family and its
        // CACHE_SIZE_TOTAL_NON_BBBWC must not read "0".
        if (controller->hasAttributeWithValue(
                StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE)) {
            if (controller->hasAttributeWithValue(
                    Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_STATE,
                    Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED))
                return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_BATTERY_WAS_HOT_REMOVED);
        } else if (!controller->hasPrivateAttributeWithValue(
                       StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                       StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK) ||
                   controller->getValueString(
                       StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC) == "0") {
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_BOARD_NOT_PRESENT);
        }
        // Replaces the result used so far, so the cache conditions above have to return on their
        // own when they fail.
        result = Settings::controllerSettingsFilter(device, true);
        if (!result.isAvailable())
            return result;
        // One ordinary drive is enough. A device with no logical drives, or with only cache
        // drives, primary LUNs and IO bypass drives, reaches the end and is reported as not
        // applicable.
        for (const DevicePtr& drive :
             Creation::findAllOfType(device, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            if (!isCacheDrive(drive) && !isPrimaryLun(drive) && !isIoBypass(drive))
                return result;
        return result.setUnavailableReason(
            Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    }
};

// Builds a two-valued class in which any current text other than second marks first as current.
// The default is chosen separately through firstDefault, so default and current may differ.
Settings::CapabilityPtr optionClass(const char* name, const char* first, bool firstDefault, const char* second,
                                    const Common::string& current)
{
    const char* values[] = {first, second};
    return Settings::enumerationClass(name, values, 2, firstDefault ? first : second,
                                      current == second ? second : first);
}

}  // namespace

WriteManageArrayAccelerator::WriteManageArrayAccelerator() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageArrayAccelerator::~WriteManageArrayAccelerator() = default;

Common::string WriteManageArrayAccelerator::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR);
}

int WriteManageArrayAccelerator::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageArrayAccelerator::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageArrayAcceleratorFilter());
}

// Publishes a list of the drives that can be switched, followed by the cache options this
// controller supports. A null device gives an empty root.
Common::shared_ptr<Core::Capability> WriteManageArrayAccelerator::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Settings::CapabilityPtr root(new Core::Capability());
    if (!device)
        return root;
    Settings::CapabilityPtr drives(
        new CapabilityClass(Core::AttributeValue(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_BOTH),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    // Leaves out the drives whose bit execute forces to a fixed value, since a choice offered for
    // them would have no effect. Both flags passed for an instance carry the drive's present
    // state.
    for (const DevicePtr& drive :
         Creation::findAllOfType(device, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        if (!isCacheDrive(drive) && !isPrimaryLun(drive) &&
            drive->hasAttribute(StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR) && !isIoBypass(drive))
            Settings::addInstance(*drives, drive->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID),
                                  acceleratorOn(drive), acceleratorOn(drive));
    root->publishCapability(drives);
    // Needs firmware support and a cache board. execute tests only the firmware support before it
    // accepts the argument.
    if (device->hasPrivateAttributeWithValue(
            StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE,
            StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE_TRUE) &&
        device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                                      StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE))
        root->publishCapability(
            optionClass(StorageLogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE,
                        StorageLogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_DISABLED, true,
                        StorageLogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED,
                        device->getValueString(StorageLogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE)));
    // The current text is reduced to one of the two values before the call, because optionClass
    // would read anything unknown as its first value, here TRUE. The default is FALSE.
    if (!Interface::StorageMod::CapabilityMaskSwitches::m_EnableZRQMasking &&
        device->hasAttribute(StorageArrayController::ATTR_NAME_WAIT_FOR_CACHE_ROOM))
        root->publishCapability(optionClass(
            StorageArrayController::ATTR_NAME_WAIT_FOR_CACHE_ROOM,
            StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_TRUE, false,
            StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_FALSE,
            device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_WAIT_FOR_CACHE_ROOM,
                                          StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_TRUE)
                ? StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_TRUE
                : StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_FALSE));
    return root;
}

// Writes the map into the block in the form the controller expects, where a set bit means off. It
// returns false if the block is too short to hold the offset field or the extended map does not
// fit, and in both cases nothing in the block has been changed. The caller's map must have at
// least mapBytes bytes.
bool WriteManageArrayAccelerator::storeAcceleratorMap(std::uint8_t* block, std::size_t length,
                                                      std::uint16_t maxLogicalDrives, const std::uint8_t* map,
                                                      std::size_t mapBytes)
{
    // Bytes 9 and 10 are read next, so at least 11 bytes are needed.
    if (length < EXTENDED_OFFSET_WORD + 2)
        return false;
    // Low byte first: 0x40 at position 9 and 0x01 at position 10 give 0x0140, which is 320.
    const std::size_t offset = block[EXTENDED_OFFSET_WORD] | (block[EXTENDED_OFFSET_WORD + 1] << 8);
    if (maxLogicalDrives > SMALL_MAP_DRIVES) {
        // The extended map must lie wholly inside the block, behind the
        // fixed fields it would otherwise overwrite.
        if (offset < EXTENDED_OFFSET_WORD + 2 || offset + mapBytes > length)
            return false;
        // The first four bytes are zeroed in this layout, as the drives are described by the
        // extended map alone.
        std::memset(block, 0, SMALL_MAP_BYTES);
        // Inverts each byte: drives 0 and 2 on make 0x05 in the map and 0xFA in the block. The
        // cast drops the upper bits that ~ adds through promotion to int.
        for (std::size_t i = 0; i < mapBytes; ++i)
            block[offset + i] = static_cast<std::uint8_t>(~map[i]);
        return true;
    }
    // An offset pointing into the block is reset to 0, so that the block no longer refers to an
    // extended map while the small one is in use.
    if (offset != 0 && offset < length) {
        block[EXTENDED_OFFSET_WORD] = 0;
        block[EXTENDED_OFFSET_WORD + 1] = 0;
    }
    // Always fills all four bytes. If the given map is shorter, the missing bytes count as 0 and
    // are stored as 0xFF, meaning off.
    for (std::size_t i = 0; i < SMALL_MAP_BYTES; ++i)
        block[i] = static_cast<std::uint8_t>(~(i < mapBytes ? map[i] : 0));
    return true;
}

Core::OperationReturn WriteManageArrayAccelerator::visit(Schema::StorageSystem& device)
{
    // The same object is passed twice, once for its attributes and once for sending commands.
    return execute(device, device);
}

Core::OperationReturn WriteManageArrayAccelerator::visit(Schema::ArrayController& device)
{
    return execute(device, device);
}

// Runs in a fixed order: sense the block, apply the arguments to the flags and the map, force the
// bits of special drives, store the map, adjust the cache sizes and send the block. A failure
// before the last step returns without writing to the controller.
Core::OperationReturn WriteManageArrayAccelerator::execute(Core::Device& device, BMICDevice& access)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> sense;
    if (!sendCommandPublishStatus(sense, access, result))
        return result;
    // Works on a copy, so the fields not handled here return to the controller with the values
    // just read.
    CACHE_CONFIG_STATUS block;
    std::memcpy(&block, sense.payload(), sizeof block);
    const DevicePtr self = device.getSharedThis();
    const std::uint16_t maximum = access.maxLogicalDrives();
    const std::size_t mapBytes = acceleratorMapBytes(maximum);
    std::vector<std::uint8_t> map(mapBytes, 0);
    const bool noBatterySupported = device.hasPrivateAttributeWithValue(
        StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE,
        StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE_TRUE);
    // Stays false if no argument names a drive; the map and the disable flag in the block are then
    // left as read.
    bool driveSeen = false;
    bool filled = false;
    // The arguments are applied in turn, so a later one wins for the same drive or flag. One that
    // matches no branch, such as an option the device does not support, is passed over without an
    // error.
    for (auto argument = argumentsBegin(); argument != argumentsEnd(); ++argument) {
        const int tag = argument->first;
        const Common::string& name = argument->second.first;
        const Common::string value = argument->second.second.getValue().toString();
        if (tag == ABSOLUTE && name == StorageArrayController::ATTR_NAME_WAIT_FOR_CACHE_ROOM &&
            device.hasAttribute(StorageArrayController::ATTR_NAME_WAIT_FOR_CACHE_ROOM)) {
            // Only the two known texts change the flag; any other value leaves the bit as the
            // controller reported it.
            if (value == StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_TRUE)
                block.bCacheConfigurationFlags |= WAIT_FOR_CACHE_ROOM_BIT;
            else if (value == StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_FALSE)
                block.bCacheConfigurationFlags &= static_cast<std::uint8_t>(~WAIT_FOR_CACHE_ROOM_BIT);
        } else if (tag == ABSOLUTE && name == StorageLogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE &&
                   noBatterySupported) {
            if (value == StorageLogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED)
                block.bCacheConfigurationFlags |= NO_BATTERY_WRITE_CACHE_BIT;
            else if (value == StorageLogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_DISABLED)
                block.bCacheConfigurationFlags &= static_cast<std::uint8_t>(~NO_BATTERY_WRITE_CACHE_BIT);
        } else if (name == Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID &&
                   (tag == ADD || tag == REMOVE_FROM_LIST || tag == REMOVE || tag == ABSOLUTE)) {
            driveSeen = true;
            // ADD and REMOVE are relative to the present state, so the map is first loaded with
            // the drives that are on. With drives 0 and 1 on, ADD of 3 turns 0x03 into 0x0B,
            // whereas ABSOLUTE with 3 gives 0x08 from an empty map. Loading only once matters: a
            // second load would bring back a drive removed by an earlier argument.
            if ((tag == ADD || tag == REMOVE) && !filled) {
                markAcceleratorEnabledLogicalDrives(self, map);
                filled = true;
            }
            // The argument pair itself serves as the search criterion, so the drive is found by
            // its unique id below this device. If none is found or it has no number, the map stays
            // as it is.
            Core::DeviceFinder finder(self);
            finder.addCriterion(argument->second);
            const DevicePtr drive = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
            std::uint16_t number = 0;
            if (drive && driveNumberOf(drive, number))
                setBit(map, number, tag == ADD || tag == ABSOLUTE);
        }
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(&block);
    // These fixed settings come after the arguments in order to override them. The order of the
    // tests also counts: a cache drive is off even if it is a primary LUN, and a primary LUN is on
    // even if it is marked as IO bypass.
    if (driveSeen) {
        for (const DevicePtr& drive :
             Creation::findAllOfType(self, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
            std::uint16_t number = 0;
            if (!driveNumberOf(drive, number))
                continue;
            if (isCacheDrive(drive))
                setBit(map, number, false);
            else if (isPrimaryLun(drive))
                setBit(map, number, true);
            else if (drive->hasAttribute(StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR) && isIoBypass(drive))
                setBit(map, number, false);
        }
        // The flag is taken from the finished map, after the forced bits, and is 1 only if no
        // drive at all is left on.
        bool any = false;
        for (const std::uint8_t byte : map)
            any = any || byte != 0;
        block.bDisableFlag = any ? 0 : 1;
        // An extended map the block places outside itself is not written.
        if (!storeAcceleratorMap(bytes, sizeof block, maximum, map.data(), map.size()))
            return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    }
    // Reads the flag after the arguments have been applied, so a request that enables the
    // no-battery write cache already counts here.
    const bool noBatteryOn = noBatterySupported && (block.bCacheConfigurationFlags & NO_BATTERY_WRITE_CACHE_BIT) != 0;
    // Requires a battery count that is present and not "0" as well as a battery status of OK.
    const bool batteryUsable =
        device.hasAttribute(StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT) &&
        device.getValueString(StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT) != "0" &&
        device.hasAttributeWithValue(StorageArrayController::ATTR_NAME_BATTERY_STATUS,
                                     StorageArrayController::ATTR_VALUE_BATTERY_STATUS_OK);
    // With neither a usable battery nor the no-battery option, the write cache is given up and all
    // memory goes to reading: a total of 1024 with 768 for writing becomes 0 for writing and 1024
    // for reading.
    if (!noBatteryOn && !batteryUsable && block.wWriteCacheSize != 0) {
        block.wWriteCacheSize = 0;
        block.wReadCacheSize = block.wTotalMemorySize;
    }
    SetControllerCommand<SetControllerCacheConfigStatusTrait> set(block);
    sendCommandPublishStatus(set, access, result);
    return result;
}

// Switches the listed drives and keeps the others as they are. Unlike execute, it forces no bits
// for cache drives, primary LUNs or IO bypass drives and does not adjust the cache sizes. The
// previous content of result is discarded, and the outcome is reported only through it.
void setArrayAcceleratorForDrives(Core::OperationReturn& result, Schema::ArrayController& controller, bool enable,
                                  const std::vector<std::uint16_t>& drives)
{
    result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> sense;
    if (!sendCommandPublishStatus(sense, controller, result))
        return;
    CACHE_CONFIG_STATUS block;
    std::memcpy(&block, sense.payload(), sizeof block);
    const std::uint16_t maximum = controller.maxLogicalDrives();
    const std::size_t mapBytes = acceleratorMapBytes(maximum);
    std::vector<std::uint8_t> map(mapBytes, 0);
    // The block gets a complete map, so the drives now on have to be loaded first; otherwise each
    // drive outside the list would be switched off.
    markAcceleratorEnabledLogicalDrives(controller.getSharedThis(), map);
    // A number too large for the map is skipped by setBit, and an empty list leaves the loaded
    // state unchanged.
    for (const std::uint16_t number : drives)
        setBit(map, number, enable);
    bool any = false;
    for (const std::uint8_t byte : map)
        any = any || byte != 0;
    block.bDisableFlag = any ? 0 : 1;
    // On failure the function returns before the set command, so the disable flag changed just
    // above remains in the local copy.
    if (!WriteManageArrayAccelerator::storeAcceleratorMap(reinterpret_cast<std::uint8_t*>(&block), sizeof block, maximum,
                                                          map.data(), map.size())) {
        result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        return;
    }
    SetControllerCommand<SetControllerCacheConfigStatusTrait> set(block);
    sendCommandPublishStatus(set, controller, result);
}

}  // namespace Operations
