// The layout rules of a new logical drive: RAID fields, parity options,
// largest size, size and volume checks with the disk geometry, spares,
// alignment fit and the numbers of several new drives.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/device_association.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/write_create_logical_drive.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Interface::StorageMod::GlobalCapabilityMaskClass;
using Schema::parseLeadingNumber;

// Together with the sectors per track this fixes the size of a cylinder: 255 * 32 = 8160 blocks,
// or 255 * 63 = 16065 blocks.
constexpr std::uint8_t HEADS = 255;
constexpr std::uint16_t OS_WORD_32_SECTORS = 0xFD00;
constexpr std::uint16_t OS_WORD_63_SECTORS = 0xFE00;
constexpr std::uint8_t BIG_DRIVE_PROPERTY = 0x01;
constexpr std::uint8_t RAPID_PARITY_BIT = 0x01;

// A mode of the RAID table; KEEP leaves the caller's value.
constexpr int KEEP = -1;
// Markers for values that applyRaidLevel works out from the drive and group counts. This one and
// GROUPS_G share the value -2, which is harmless because they stand in different columns; each
// must only differ from KEEP and from the real values of its own column.
constexpr int CONSUMED_N_MINUS_D = -2;
constexpr int GROUPS_G = -2;

// One RAID level and the record fields it dictates. faultToleranceMode is the one column written
// without a test for KEEP, so a row has to give a real mode there; KEEP would be stored as 0xFFFF.
struct RaidRow {
    const char* level;
    int distributionMode;
    int faultToleranceMode;
    int parityGroups;
    int drivesConsumed;
};

// Rows are found by comparing the level text, so their order carries no meaning. A level without a
// row leaves the record as the caller filled it.
const RaidRow RAID_ROWS[] = {
    {StorageLogicalDrive::ATTR_VALUE_RAID_61, KEEP, 4, KEEP, KEEP},
    {StorageLogicalDrive::ATTR_VALUE_RAID_60, LogicalDriveConfigValues::DISTRIBUTION_PARITY_GROUPS, 5,
     GROUPS_G, CONSUMED_N_MINUS_D},
    {StorageLogicalDrive::ATTR_VALUE_RAID_6, KEEP, 5, KEEP, 2},
    {StorageLogicalDrive::ATTR_VALUE_RAID_51, KEEP, 4, KEEP, KEEP},
    {StorageLogicalDrive::ATTR_VALUE_RAID_50, LogicalDriveConfigValues::DISTRIBUTION_PARITY_GROUPS, 3,
     GROUPS_G, CONSUMED_N_MINUS_D},
    {StorageLogicalDrive::ATTR_VALUE_RAID_5, KEEP, 3, KEEP, KEEP},
    {StorageLogicalDrive::ATTR_VALUE_RAID_4, KEEP, 1, KEEP, KEEP},
    {StorageLogicalDrive::ATTR_VALUE_RAID_10, KEEP, 2, KEEP, KEEP},
    {StorageLogicalDrive::ATTR_VALUE_RAID_10ADM, LogicalDriveConfigValues::DISTRIBUTION_STRIPED, 6,
     KEEP, CONSUMED_N_MINUS_D},
    {StorageLogicalDrive::ATTR_VALUE_RAID_1, KEEP, 2, KEEP, KEEP},
    {StorageLogicalDrive::ATTR_VALUE_RAID_1ADM, LogicalDriveConfigValues::DISTRIBUTION_STRIPED, 6, KEEP,
     CONSUMED_N_MINUS_D},
    {StorageLogicalDrive::ATTR_VALUE_RAID_0, KEEP, 0, KEEP, KEEP},
};

// Levels for which applyParityLayout ignores the parity options. RAID 51 and 61 are not among
// them, although their table rows use the mode 4 and not a mirror mode, so they do take those
// options.
bool isMirrorOrStripeLevel(const Common::string& level)
{
    return level == StorageLogicalDrive::ATTR_VALUE_RAID_0 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_1 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_10 ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_1E ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_1ADM ||
           level == StorageLogicalDrive::ATTR_VALUE_RAID_10ADM;
}

// Tests the physical drives of one association and stops at the first that is not capable. A
// missing association and an empty one are treated alike: both give true unless requireOne is set.
bool allRpiCapable(Core::Device& array, const char* association, bool requireOne)
{
    const Common::shared_ptr<Core::DeviceAssociation> members = array.getAssociation(association);
    if (!members)
        return !requireOne;
    // Tells an empty association from one whose drives all passed, since the loop alone would
    // accept both.
    bool any = false;
    for (auto device = members->devicesBegin(); device != members->devicesEnd(); ++device) {
        any = true;
        if (!(*device)->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_RPI_CAPABLE,
                                              Interface::StorageMod::PhysicalDrive::ATTR_VALUE_RPI_CAPABLE_TRUE))
            return false;
    }
    return any || !requireOne;
}

// Free space that a new drive may claim. With alignment support on, the blocks set aside for
// aligning the existing drives are taken off first.
std::uint64_t freeBlocksOf(const Schema::Array& array)
{
    std::uint64_t free =
        parseLeadingNumber<std::uint64_t>(array.getValueString(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS));
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
        const std::uint64_t reserve = parseLeadingNumber<std::uint64_t>(
            array.getValueString(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT));
        // Clamped because the subtraction is unsigned: 1000 free blocks with 2048 in reserve give
        // 0 and not a huge wrapped number.
        free = reserve >= free ? 0 : free - reserve;
    }
    return free;
}

}  // namespace

std::uint16_t WriteCreateLogicalDrive::driveCount(const Schema::Array& array)
{
    return static_cast<std::uint16_t>(array.getDataDriveMap().count());
}

// Hands the requested level back through level and writes what its table row dictates into the
// record. The record must already hold its defaults, because KEEP columns and unlisted levels
// leave the fields untouched.
void WriteCreateLogicalDrive::applyRaidLevel(const Schema::Array& array, LOGICAL_DRIVE_CONFIG& record,
                                             Common::string& level) const
{
    level = getArgumentString(StorageLogicalDrive::ATTR_NAME_RAID);
    // Without a parity group argument the drive counts as a single group; maximumSize and
    // stageLogicalDrive use the same default, and the three must agree for size and record to
    // match.
    std::uint8_t groups = 1;
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT))
        groups = parseLeadingNumber<std::uint8_t>(getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT));
    const std::uint16_t drives = driveCount(array);
    std::uint16_t dataDrives = 0;
    (void)Schema::LogicalDrive::computeDataDrives(level, drives, groups, dataDrives);
    for (const RaidRow& row : RAID_ROWS) {
        if (level != row.level)
            continue;
        if (row.distributionMode != KEEP)
            record.bDataDistributionMode = static_cast<std::uint8_t>(row.distributionMode);
        record.wFaultToleranceMode = static_cast<std::uint16_t>(row.faultToleranceMode);
        if (row.parityGroups == GROUPS_G)
            record.bNumberOfParityGroups = groups;
        // Redundancy is what remains after the data drives: if computeDataDrives gives 6 data
        // drives out of 8, the record gets 2.
        if (row.drivesConsumed == CONSUMED_N_MINUS_D)
            record.wDrivesConsumedForFaultTolerance = static_cast<std::uint16_t>(drives - dataDrives);
        else if (row.drivesConsumed != KEEP)
            record.wDrivesConsumedForFaultTolerance = static_cast<std::uint16_t>(row.drivesConsumed);
        return;
    }
}

// Stores the optional parity placement. With the experimental switch off, or for a mirror or
// stripe level, the record keeps its values even where the arguments were given.
void WriteCreateLogicalDrive::applyParityLayout(LOGICAL_DRIVE_CONFIG& record, const Common::string& level) const
{
    if (!GlobalCapabilityMaskClass::m_EnableExperimental || isMirrorOrStripeLevel(level))
        return;
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION)) {
        const Common::string text = getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION);
        // Text that matches none of the three names stores 0, whereas an absent argument leaves
        // the field alone.
        record.bParityDistributionMode =
            text == StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_ASYMMETRIC  ? 1
            : text == StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_SYMMETRIC  ? 2
            : text == StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_SYMMETRIC ? 3
                                                                                                          : 0;
    }
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT)) {
        const Common::string text = getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT);
        namespace Values = LogicalDriveConfigValues;
        record.bParityShiftFactor = text == StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_STRIPE
                                        ? Values::PARITY_SHIFT_EVERY_STRIPE
                                    : text == StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_NEVER
                                        ? Values::PARITY_SHIFT_NEVER
                                        : Values::PARITY_SHIFT_DEFAULT;
    }
}

// Sets one bit with OR, so other bits the caller put into the byte survive.
void WriteCreateLogicalDrive::applyParityInitializationMethod(LOGICAL_DRIVE_CONFIG& record) const
{
    if (hasArgumentWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_PARITY_INITIALIZATION_METHOD,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID))
        record.bFastParityInitialization |= RAPID_PARITY_BIT;
}

// Tests the whole byte, not just the bit set by applyParityInitializationMethod, so a nonzero
// value already in the record also counts as a request.
bool WriteCreateLogicalDrive::isRapidParityInitializationRequested(const LOGICAL_DRIVE_CONFIG& record)
{
    return record.bFastParityInitialization != 0;
}

// Works from the broadest permission to the narrowest. Enhanced support on the controller settles
// the question without a look at the array; otherwise plain support, an array without logical
// drives and capable physical drives are all needed.
bool WriteCreateLogicalDrive::isRapidParityInitializationAvailable(Schema::Array& array,
                                                                   const Core::Device& controller) const
{
    if (controller.hasPrivateAttributeWithValue(
            Interface::StorageMod::ArrayController::ATTR_NAME_ENHANCED_RPI_SUPPORTED,
            Interface::StorageMod::ArrayController::ATTR_VALUE_ENHANCED_RPI_SUPPORTED_TRUE))
        return true;
    if (!controller.hasPrivateAttributeWithValue(
            Interface::StorageMod::ArrayController::ATTR_NAME_RAPID_PARITY_INITIALIZATION_SUPPORTED,
            Interface::StorageMod::ArrayController::ATTR_VALUE_RAPID_PARITY_INITIALIZATION_SUPPORTED_TRUE))
        return false;
    if (!array.getLogicalDriveMap().empty())
        return false;
    // The data drives must exist and be capable. Having no spares is fine, but a spare that is
    // present must be capable too.
    return allRpiCapable(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, true) &&
           allRpiCapable(array, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, false);
}

// Reads the fault tolerance mode as a yes or no, where 0 is the mode that the RAID 0 row stores.
// The record must therefore have been through applyRaidLevel first.
bool WriteCreateLogicalDrive::sparesAllowed(const Core::Device& controller, const LOGICAL_DRIVE_CONFIG& record)
{
    return Schema::LogicalDrive::sparesAllowed(controller, record.wFaultToleranceMode != 0);
}

bool WriteCreateLogicalDrive::isAcceleratedIoPath(const Common::shared_ptr<Core::Device>& array)
{
    return array &&
           array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ACCELERATION_MODE,
                                        Interface::StorageMod::Array::ATTR_VALUE_ACCELERATION_MODE_ACCELERATED_IO_PATH);
}

// Largest size in blocks for the given level on this array: the free space after the alignment
// reserve, cut down by limitSizeToGeometry to what the sectors, stripe size and drive counts
// allow.
std::uint64_t WriteCreateLogicalDrive::maximumSize(const Schema::Array& array, const Core::Device& controller,
                                                   const Common::string& level) const
{
    const std::uint16_t drives = driveCount(array);
    std::uint8_t groups = 1;
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT))
        groups = parseLeadingNumber<std::uint8_t>(getArgumentString(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT));
    std::uint16_t dataDrives = 0;
    // A combination the rules do not know has no data drives and so no size.
    if (!Schema::LogicalDrive::computeDataDrives(level, drives, groups, dataDrives))
        return 0;
    // A caching drive is sized with these fixed values and its sector and stripe arguments are not
    // consulted; other drives replace both from the arguments.
    std::uint32_t sectors = 32;
    std::uint32_t stripe = 128;
    if (!m_cachingLogicalDrive) {
        sectors = parseLeadingNumber<std::uint8_t>(getArgumentString(StorageLogicalDrive::ATTR_NAME_SECTORS));
        stripe = parseLeadingNumber<std::uint16_t>(getArgumentString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE));
    }
    // A controller object of another class fails the cast and is sized as one without support for
    // large logical drives.
    const auto* arrayController = dynamic_cast<const Schema::ArrayController*>(&controller);
    const bool large = arrayController != nullptr && arrayController->isLargeLogicalDriveSupported();
    std::uint64_t usable = 0;
    Schema::LogicalDrive::limitSizeToGeometry(large, true, m_cachingLogicalDrive, freeBlocksOf(array), sectors, stripe,
                                              drives, dataDrives, usable, false);
    return usable;
}

// Rounds dataOffset up to the alignment and tells whether the drive still fits. The caller's
// offset is changed even when the answer is false. It is expected not to lie below the array's
// next data offset, since the gap between them is computed unsigned.
bool WriteCreateLogicalDrive::fitsAfterAlignment(const Schema::Array& array, std::uint64_t& dataOffset,
                                                 std::uint64_t blocksPerDrive, std::uint32_t alignmentBytes)
{
    std::uint64_t free =
        parseLeadingNumber<std::uint64_t>(array.getValueString(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS));
    const std::uint64_t reserve = parseLeadingNumber<std::uint64_t>(
        array.getValueString(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT));
    // The reserve is taken off here whatever the alignment switch says, unlike in freeBlocksOf,
    // with the same clamp to 0.
    free = reserve >= free ? 0 : free - reserve;
    const std::uint64_t next = parseLeadingNumber<std::uint64_t>(
        array.getValueString(Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET));
    // Alignment in 512-byte blocks: 1048576 bytes give a unit of 2048, and an offset of 5000 moves
    // up by 1144 to 6144. An alignment under 512 bytes gives 0, which must skip the rounding
    // because the remainder by 0 is undefined.
    const std::uint64_t unit = alignmentBytes / 512;
    if (unit != 0 && dataOffset % unit != 0)
        dataOffset += unit - dataOffset % unit;
    const std::uint64_t drives = driveCount(array);
    // The skipped gap costs space on each data drive as well. With a gap of 1144, 10000 blocks per
    // drive and 4 drives, 4576 + 40000 = 44576 free blocks are needed.
    return (dataOffset - next) * drives + blocksPerDrive * drives <= free;
}

// Checks the requested size and volume count, then writes the geometry. The first failing check
// sets failureReason and returns false, and the record is written only after all checks pass.
// volumes is both input and output: the caller's value stands unless the request names a count,
// and it may have changed even on failure.
bool WriteCreateLogicalDrive::applySizeAndGeometry(LOGICAL_DRIVE_CONFIG& record, const Core::Device& controller,
                                                   std::uint16_t& volumes, std::uint16_t existing,
                                                   std::uint64_t maximum, Common::string& failureReason) const
{
    std::uint8_t sectors = 32;
    std::uint64_t minimum = MINIMUM_BLOCKS_32;
    std::int64_t limit = DEFAULT_VOLUME_LIMIT;
    std::uint64_t blocks = 0;
    bool perVolume = false;
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_SECTORS)) {
        sectors = parseLeadingNumber<std::uint8_t>(getArgumentString(StorageLogicalDrive::ATTR_NAME_SECTORS));
        // Any sector count other than 63 is held to the 32-sector minimum.
        minimum = sectors == 63 ? MINIMUM_BLOCKS_63 : MINIMUM_BLOCKS_32;
    }
    // With no size argument blocks stays 0 and goes through the checks below like a requested
    // size.
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS) &&
        !Creation::parseBoundedDecimal(getArgumentString(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS),
                                       ~std::uint64_t{0}, blocks)) {
        // A size that does not even fit in 64 bits is larger than any array.
        failureReason = Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_BIG;
        return false;
    }
    if (hasArgument(Interface::ConfigMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS_MODIFIER))
        perVolume = getArgumentString(Interface::ConfigMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS_MODIFIER) ==
                    Interface::StorageMod::ArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_PER_VOLUME;
    if (hasArgument(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE))
        volumes = parseLeadingNumber<std::uint16_t>(
            getArgumentString(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE));
    // The controller's own volume limit replaces the default where it publishes one.
    if (controller.hasPrivateAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LOGICAL_VOLUMES))
        limit = Creation::privateUnsignedShort(
            controller, Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LOGICAL_VOLUMES, 0);

    // Must come before the two divisions by volumes below.
    if (volumes == 0) {
        failureReason = Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_SMALL;
        return false;
    }
    // Without the per-volume modifier the size is the total for all volumes, so it is shared out
    // and the remainder dropped: 1000001 blocks for 4 volumes give 250000 each.
    if (!perVolume)
        blocks /= volumes;
    // Signed arithmetic keeps this right when the controller already holds more than the limit: 64
    // - 70 is -6, and any count is refused.
    if (static_cast<std::int64_t>(volumes) > limit - static_cast<std::int64_t>(existing)) {
        failureReason = Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_BIG;
        return false;
    }
    // The product of volumes and blocks could wrap below the maximum.
    if (blocks > maximum / volumes) {
        failureReason = Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_BIG;
        return false;
    }
    // Compared after the sharing out, so the minimum applies to each volume and not to the total.
    if (blocks < minimum) {
        failureReason = Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_SMALL;
        return false;
    }
    record.wOS = sectors == 32 ? OS_WORD_32_SECTORS : OS_WORD_63_SECTORS;
    // Whole cylinders only: 81600000 blocks at 32 sectors are 81600000 / 8160 = 10000 cylinders,
    // and a partial last cylinder is dropped. A sector count of 0 would divide by zero, hence the
    // test.
    const std::uint64_t cylinders = sectors == 0 ? 0 : blocks / (static_cast<std::uint64_t>(HEADS) * sectors);
    std::uint16_t tableCylinders = static_cast<std::uint16_t>(cylinders);
    // Past the table's range the exact block count goes into its own field and the table holds the
    // cap, which also replaces the narrowed value above. Below it that field is not cleared, so it
    // must come in as 0: stageLogicalDrive takes any nonzero value there as the size.
    if (cylinders > Schema::LogicalDrive::MAX_CYLINDERS) {
        record.bLogicalDriveProperty |= BIG_DRIVE_PROPERTY;
        record.qwBigBlocksInLogicalDrive = blocks;
        tableCylinders = Schema::LogicalDrive::MAX_CYLINDERS;
    }
    Schema::LogicalDrive::initParameterTable(record.logicalDriveParamTable, HEADS, sectors, tableCylinders);
    return true;
}

// Picks the lowest unused numbers by walking the counter k beside the existing drives, which must
// be sorted by number. With drives 0, 1 and 3 and a count of 2, k passes 0 and 1, takes 2, passes
// 3, and the closing loop takes 4.
void WriteCreateLogicalDrive::allocateLogicalDriveNumbers(const Common::list<Common::shared_ptr<Core::Device>>& existing,
                                                          Common::list<unsigned short>& numbers, std::uint16_t count)
{
    std::uint16_t k = 0;
    auto cursor = existing.begin();
    while (cursor != existing.end() && count > 0) {
        // Numbers are compared as text. A drive without a number attribute is passed over as
        // though it held k, so k is not handed out.
        if ((*cursor)->hasAttribute(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) &&
            (*cursor)->getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) !=
                Creation::unsignedText(k)) {
            numbers.push_back(k);
            --count;
        } else {
            ++cursor;
        }
        ++k;
    }
    for (; count > 0; --count, ++k)
        numbers.push_back(k);
}

// Appends count more numbers to the list, taking gaps in the tree and asking read whether each
// slot is really free. A failed read returns UNREAD at once and HELD means the candidates ran out;
// in both cases numbers already appended stay in the list.
WriteCreateLogicalDrive::SlotState WriteCreateLogicalDrive::takeFreeNumbers(
    const Common::list<Common::shared_ptr<Core::Device>>& existing, std::uint16_t count, std::uint16_t limit,
    const SlotReader& read, Common::list<unsigned short>& numbers)
{
    // The target is the final length of the list, because it may already hold numbers from before
    // this call.
    const std::size_t wanted = numbers.size() + count;
    Common::list<unsigned short> missing;
    allocateLogicalDriveNumbers(existing, missing,
                                static_cast<std::uint16_t>(std::min<std::size_t>(
                                    0xFFFF, std::max<std::size_t>(limit, wanted))));
    // Where every slot is free, the numbers read are the rule's own, each
    // once, in its order: a controller that holds no drive beyond the
    // tree's is asked what it was always asked.
    std::size_t turn = 0;
    for (const unsigned short number : missing) {
        if (numbers.size() >= wanted)
            break;
        // The first wanted candidates are read even at or above limit; only the extra ones, tried
        // because a slot was held, stop there. With two wanted, a limit of 4, drive 0 in the tree
        // and slot 1 held, slots 1, 2 and 3 are read, and 2 and 3 are taken. The turn advances for
        // skipped candidates too.
        const bool rulesOwn = turn++ < wanted;
        // Candidates up to the last number taken are skipped, which keeps the list ascending and
        // free of repeats.
        if (!numbers.empty() && number <= numbers.back())
            continue;
        // Candidates come in ascending order, so no later one could be under the limit either.
        if (!rulesOwn && number >= limit)
            break;
        const SlotState state = read(number);
        if (state == SlotState::UNREAD)
            return state;
        if (state == SlotState::FREE)
            numbers.push_back(number);
    }
    return numbers.size() >= wanted ? SlotState::FREE : SlotState::HELD;
}

}  // namespace Operations
