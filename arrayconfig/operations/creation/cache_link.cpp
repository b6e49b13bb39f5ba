// The controller cache of a new logical drive: the cache-disabled map of one
// drive switched in the controller's cache configuration, and the link that
// makes a new cache logical drive the SSD cache of its primary.
#include <cstddef>
#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation/write_create_logical_drive.h"
#include "operations/creation_support.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Creation::DevicePtr;

// The base map dwCacheDisabledMap is one 32-bit word, with one bit for each drive number from 0 to
// 31.
constexpr std::uint16_t BASE_MAP_DRIVES = 32;
// The extended map lives in the record's tail, behind every named field.
constexpr std::size_t CACHE_RECORD_HEADER = offsetof(CACHE_CONFIG_STATUS, reserved1);

// Pairs an attribute's text with the number that goes into the link record; codeOf searches tables
// of these rows.
struct CodeRow {
    const char* text;
    std::uint32_t code;
};

// Codes 1 to 4 also select the slot of limits that maxCacheLineSize reads, so they must stay in
// step with that lookup.
const CodeRow ALGORITHMS[] = {
    {StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_HASHING, 1},
    {StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_ONELINE, 2},
    {StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_REGIONAL, 3},
    {StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_SIMPLE, 4},
};
// Here the code is the line size itself, in blocks, and goes straight into dwCacheLineSizeBlocks.
const CodeRow LINE_SIZES[] = {
    {Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_LINE_SIZE_32, 32},
    {Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_LINE_SIZE_64, 64},
    {Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_LINE_SIZE_128, 128},
    {Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_LINE_SIZE_256, 256},
    {Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_LINE_SIZE_512, 512},
};
const CodeRow WRITE_POLICIES[] = {
    {StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_READONLY, 1},
    {StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGH, 2},
    {StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKSAFE, 3},
    {StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKUNSAFE, 4},
    {Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGHNOLOAD, 5},
};

// Looks for an exact match of the text. When there is none, code keeps the value it had, so the
// caller must test the return value before using it.
template <std::size_t K>
bool codeOf(const CodeRow (&rows)[K], const Common::string& text, std::uint32_t& code)
{
    for (const CodeRow& row : rows)
        if (text == row.text) {
            code = row.code;
            return true;
        }
    return false;
}

// Marks the result refused for the argument, replacing an earlier refusal:
// the last argument found wrong is the one named.
void refuseArgument(const char* name, Core::OperationReturn& result)
{
    result.publishAttribute(Core::AttributePair(
        QorlReturn::ATTR_NAME_STATUS,
        Core::AttributeValue(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID)));
    result.publishAttribute(
        Core::AttributePair(QorlReturn::ATTR_NAME_ARGUMENT_NAME, Core::AttributeValue(name)));
}

// By the tables above, the defaults are hashing and write-through.
constexpr std::uint8_t DEFAULT_ALGORITHM = 1;
constexpr std::uint8_t DEFAULT_WRITE_POLICY = 2;
constexpr std::uint32_t DEFAULT_LINE_BLOCKS = 128;
constexpr std::uint8_t WARM_DEPTH = 3;
// The controller queues at most this many commands per cached drive.
constexpr std::uint64_t MAX_LU_COMMANDS = 64;

typedef SenseControllerCommand<SenseControllerCacheConfigStatusTrait> SenseCacheConfiguration;
typedef SetControllerCommand<SetControllerCacheConfigStatusTrait> SetCacheConfiguration;
typedef SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> SenseConfiguration;
typedef SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> SetConfiguration;

}  // namespace

// Switches one drive in the map and keeps bDisableFlag in step. The record stores disabled bits,
// so the map is inverted to enabled bits, changed and inverted back. For example, base map
// 0xFFFFFFFE means only drive 0 is cached; switching on drive 3 takes the enabled bits from 1 to 9
// and stores 0xFFFFFFF6. Returns false, with the record unchanged, if the extended map does not
// fit.
bool WriteCreateLogicalDrive::updateCacheMap(CACHE_CONFIG_STATUS& record, std::uint16_t number, bool on,
                                             std::uint16_t maxDrives)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    if (maxDrives > BASE_MAP_DRIVES) {
        // Rounds up to whole bytes: 64 drives take 8 bytes, 33 drives take 5.
        const std::size_t length = (static_cast<std::size_t>(maxDrives) + 7) / 8;
        const std::size_t offset = record.wOffsetToExtendedCacheDisabledMap;
        // The offset comes from the controller. A value below the header would make the loop
        // overwrite named fields, and one too near the end would make it write past the record.
        if (offset < CACHE_RECORD_HEADER || offset + length > sizeof record)
            return false;
        unsigned char* map = bytes + offset;
        bool any = false;
        for (std::size_t i = 0; i < length; ++i) {
            // While the disable flag is set no drive counts as cached, whatever the old map says.
            // Starting from 0 keeps stale bits from coming back to life when one drive is switched
            // on.
            map[i] = record.bDisableFlag != 0 ? 0 : static_cast<unsigned char>(~map[i]);
            // Drive 10, for instance, is bit 2 of byte 1, so its mask is 0x04.
            if (number / 8 == i)
                map[i] = on ? static_cast<unsigned char>(map[i] | (1u << (number & 7)))
                            : static_cast<unsigned char>(map[i] & ~(1u << (number & 7)));
            any = any || map[i] != 0;
        }
        // The flag is set only when no enabled bit is left, so the first drive switched on clears
        // it and the last one switched off sets it.
        record.bDisableFlag = any ? 0 : 1;
        // Back to disabled bits, as the record stores them: an enabled byte of 0x04 becomes 0xFB.
        // This has to wait until the flag has been worked out from the enabled bits.
        for (std::size_t i = 0; i < length; ++i)
            map[i] = static_cast<unsigned char>(~map[i]);
        record.dwCacheDisabledMap = 0;
        return true;
    }
    std::uint32_t enabled = record.bDisableFlag != 0 ? 0 : ~record.dwCacheDisabledMap;
    // A number of 32 or more has no bit here and leaves the map as it is; shifting a 32-bit value
    // that far would be undefined.
    if (number < BASE_MAP_DRIVES)
        enabled = on ? enabled | (1u << number) : enabled & ~(1u << number);
    record.bDisableFlag = enabled == 0 ? 1 : 0;
    // An offset that points into the record is cleared, so the record does not refer to an
    // extended map that this branch has not updated.
    if (record.wOffsetToExtendedCacheDisabledMap != 0 && record.wOffsetToExtendedCacheDisabledMap < sizeof record)
        record.wOffsetToExtendedCacheDisabledMap = 0;
    record.dwCacheDisabledMap = ~enabled;
    return true;
}

// Decides whether the new drive uses the controller cache and writes that to the controller.
// Neither argument present means off.
void WriteCreateLogicalDrive::applyLogicalDriveAccelerator(Schema::Array& array, std::uint16_t number,
                                                           Core::OperationReturn& result) const
{
    bool on = false;
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR))
        on = getArgumentString(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR) ==
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE;
    // The array accelerator argument overrides the one above, and every value except disabled
    // means on. A caching logical drive is always off, whatever the arguments say.
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR) || m_cachingLogicalDrive)
        on = !m_cachingLogicalDrive &&
             getArgumentString(StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR) !=
                 StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED;

    // The map covers all drives of the controller, so the current record is read first and only
    // this drive's bit is changed. If the read fails nothing is written.
    SenseCacheConfiguration sense;
    if (!sendCommandPublishStatus(sense, array, result) || !result.isSuccess())
        return;
    CACHE_CONFIG_STATUS record;
    std::memcpy(&record, sense.payload(), sizeof record);
    // An extended map the record cannot hold is not touched.
    if (!updateCacheMap(record, number, on, static_cast<BMICDevice&>(array).maxLogicalDrives())) {
        result = Creation::failureResult();
        return;
    }
    SetCacheConfiguration write(record);
    (void)sendCommandPublishStatus(write, array, result);
}

// Fills the link record from defaults and then from the arguments. A bad argument marks the result
// refused but does not stop the rest, so the caller must check the result before it sends the
// link.
void WriteCreateLogicalDrive::buildCacheLink(LU_CACHE_CREATE& link, std::uint16_t primary,
                                             Core::OperationReturn& result) const
{
    // Fields not set below go out as zero, including the command limits when their arguments are
    // absent.
    std::memset(&link, 0, sizeof link);
    link.bCachingAlgorithm = DEFAULT_ALGORITHM;
    link.bWritePolicy = DEFAULT_WRITE_POLICY;
    link.wPrimaryLUN = primary;
    link.dwCacheLineSizeBlocks = DEFAULT_LINE_BLOCKS;
    link.bWarmDepth = WARM_DEPTH;

    std::uint32_t code = 0;
    // The algorithm is settled first because the line size limit below depends on it.
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM)) {
        if (codeOf(ALGORITHMS, getArgumentString(StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM), code))
            link.bCachingAlgorithm = static_cast<std::uint8_t>(code);
        else
            refuseArgument(StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM, result);
    }
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE)) {
        std::uint32_t line = DEFAULT_LINE_BLOCKS;
        if (!codeOf(LINE_SIZES, getArgumentString(StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE), line)) {
            refuseArgument(StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE, result);
            line = DEFAULT_LINE_BLOCKS;
        }
        link.dwCacheLineSizeBlocks = line;
        // The limit comes from the figures kept by storeCachingInfo; before they are loaded it is
        // 0 and any given size is refused. With 1000 bytes available, a 200-byte header and 4
        // bytes per line the limit is 200, so 128 passes and 256 is refused. The default is not
        // checked when the argument is absent.
        if (line > maxCacheLineSize(link.bCachingAlgorithm))
            refuseArgument(StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE, result);
    }
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY)) {
        if (codeOf(WRITE_POLICIES, getArgumentString(StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY), code))
            link.bWritePolicy = static_cast<std::uint8_t>(code);
        else
            refuseArgument(StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY, result);
    }
    // Read in full: an 8-bit reading would take "300" as 44.
    const char* const limits[] = {Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS,
                                  Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS};
    for (const char* name : limits) {
        if (!hasArgument(name))
            continue;
        std::uint64_t value = 0;
        // The bound of 64 is what makes the casts to one byte below lossless.
        if (!Creation::parseBoundedDecimal(getArgumentString(name), MAX_LU_COMMANDS, value)) {
            refuseArgument(name, result);
            continue;
        }
        // This compares addresses, not text, which works because name is copied from this same
        // array.
        if (name == limits[0])
            link.bMaxWriteCommands = static_cast<std::uint8_t>(value);
        else
            link.bMaxReadCommands = static_cast<std::uint8_t>(value);
    }
}

// Makes the cache drive serve the primary in a fixed order: build the link, find the primary, turn
// on controller caching for it, make sure the cache is not disabled, and create the link last.
bool WriteCreateLogicalDrive::linkCacheLogicalDrive(Schema::Array& array, std::uint16_t primary, std::uint16_t cache,
                                                    Core::OperationReturn& result) const
{
    LU_CACHE_CREATE link;
    // A refused argument ends the call here, before any command has changed the controller.
    buildCacheLink(link, primary, result);
    if (!result.isSuccess())
        return false;

    const DevicePtr self = array.getSharedThis();
    // The search starts at the owning controller and not at this array, so a primary that lies in
    // another array can be found too.
    const DevicePtr owner = self ? findOwningController(self) : self;
    DevicePtr primaryDevice;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                                Core::AttributeValue(Creation::unsignedText(primary))));
        primaryDevice = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
    auto* primaryAccess = dynamic_cast<BMICDevice*>(primaryDevice.get());
    // Covers both a drive that was not found and one that does not take BMIC commands, since the
    // cast gives null for either.
    if (primaryAccess == nullptr) {
        refuseArgument(StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE, result);
        return result.isSuccess();
    }

    const std::uint16_t maxDrives = static_cast<BMICDevice&>(array).maxLogicalDrives();
    SenseCacheConfiguration sense;
    if (sendCommandPublishStatus(sense, array, result) && result.isSuccess()) {
        CACHE_CONFIG_STATUS record;
        std::memcpy(&record, sense.payload(), sizeof record);
        // An inconsistent record is not written back: the link fails.
        if (!updateCacheMap(record, primary, true, maxDrives)) {
            result = Creation::failureResult();
            return false;
        }
        // All cache memory is given to writes and none to reads.
        record.wReadCacheSize = 0;
        record.wWriteCacheSize = record.wTotalMemorySize;
        SetCacheConfiguration write(record);
        (void)sendCommandPublishStatus(write, array, result);
    }
    // The configuration is read again instead of reusing the record just written, so the flag
    // tested is the one the controller now reports. A second write follows only if the cache is
    // still disabled.
    SenseCacheConfiguration again;
    if (sendCommandPublishStatus(again, array, result) && result.isSuccess()) {
        CACHE_CONFIG_STATUS record;
        std::memcpy(&record, again.payload(), sizeof record);
        if (record.bDisableFlag != 0) {
            record.bDisableFlag = 0;
            SetCacheConfiguration write(record);
            (void)sendCommandPublishStatus(write, array, result);
        }
    }
    // The command goes to the primary drive, not to the array; the new cache drive is named by its
    // number.
    SetSSDCacheConfigCreate create(link, cache);
    (void)sendCommandPublishStatus(create, *primaryAccess, result);
    return result.isSuccess();
}

// Gives the number of the drive to be cached. Without the argument it is the stored number;
// otherwise the argument is a unique id to look up below the controller. On false, primary is left
// untouched.
bool WriteCreateLogicalDrive::findPrimary(const DevicePtr& arrayController, std::uint16_t& primary) const
{
    if (!m_primaryByArgument) {
        primary = m_primaryDriveNumber;
        return true;
    }
    if (!arrayController)
        return false;
    Core::DeviceFinder finder(arrayController);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID,
        Core::AttributeValue(
            getArgumentString(StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE))));
    const DevicePtr drive = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    // Only a data logical drive that is not already the primary of another cache drive qualifies.
    if (!drive ||
        !drive->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                      StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE) ||
        !drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                                      StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA) ||
        drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                     StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN))
        return false;
    primary = static_cast<std::uint16_t>(Schema::parseLeadingNumber<short>(
        drive->getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
    return true;
}

// Takes back a cache drive that was already created: its configuration is read, written back with
// no assigned drives, and the drive is then removed from the array object.
void WriteCreateLogicalDrive::undoCacheLogicalDrive(Schema::Array& array, std::uint16_t number, std::uint32_t extra)
{
    // Status goes into a result of its own, so the undo does not overwrite the error that the
    // caller reports.
    Core::OperationReturn own(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // The same number and extra value are used for the read and the write, so both address the
    // same drive. If the read fails, the array object keeps the drive.
    SenseConfiguration sense(number, 0, extra);
    if (!sendCommandPublishStatus(sense, array, own) || !own.isSuccess())
        return;
    LOGICAL_DRIVE_CONFIG record;
    std::memcpy(&record, sense.payload(), sizeof record);
    record.wAssignedDrives = 0;
    SetConfiguration write(record, number, 0, extra);
    (void)sendCommandPublishStatus(write, array, own);
    array.removeLogicalDrive(number);
}

}  // namespace Operations
