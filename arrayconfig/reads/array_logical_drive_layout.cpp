// Where an array's logical drives lie on its data drives: gaps between
// them, the next free data offset, the free blocks left, the logical drive
// placed last, and (with logical-drive alignment on) the alignment findings.
#include <algorithm>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "reads/array_information_read.h"
#include "reads/attribute_publishing.h"
#include "schema/array.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace StorageArray = Interface::StorageMod::Array;

namespace Operations {

namespace {

using namespace AttributePublishing;

// Unit of the offsets and sizes below; alignments are kept in bytes and divided by this before
// they are compared with an offset.
constexpr std::uint64_t BLOCK_BYTES = 512;
// bRedundantCablingFlags bit 1: a redundant path has failed.
constexpr std::uint8_t CABLING_PATH_FAILED = 0x02;

// What one logical drive contributes to the layout map: its length on each data drive and the
// alignment its start really meets. The start itself is the map key.
struct LogicalDriveExtent {
    std::uint64_t blocksPerDrive = 0;
    // Bytes; 512 when the drive's offset does not fit its alignment.
    std::uint64_t alignment = BLOCK_BYTES;
};

// Rounds up to a multiple of `unit` blocks; a unit of 0 or 1 changes nothing.
std::uint64_t roundUp(std::uint64_t blocks, std::uint64_t unit)
{
    // Testing for 0 first also keeps the remainder from dividing by zero, which an array without
    // an alignment would cause. With a unit of 2048, 1000 becomes 2048 and 4096 stays as it is.
    if (unit <= 1 || blocks % unit == 0)
        return blocks;
    return blocks + (unit - blocks % unit);
}

// Data drives x (size - reserved - used); a controller reporting more in
// use than the drives hold leaves no free space rather than a wrapped count.
std::uint64_t freeBlocks(Schema::Array& array, std::uint64_t used)
{
    // Sizes are per physical drive, and `used` has to be per drive too, because the count of data
    // drives is applied to the difference.
    const std::uint64_t total = parsedNumber(array, StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    const std::uint64_t ris = static_cast<std::uint32_t>(
        parsedNumber(array, StorageArray::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE));
    return Schema::Array::freeBlocks(array.getDataDriveMap().count(), total, ris, used);
}

// Climbs from the array to its owning controller device, then searches down from there for the
// array controller that carries the private multi-path attribute. A missing owner or controller
// counts as no support, so no multi-domain status is published later.
bool controllerSupportsMultiplePaths(Schema::Array& array)
{
    const Common::shared_ptr<Core::Device> self = array.getSharedThis();
    const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    if (!owner)
        return false;
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    const Common::shared_ptr<Core::Device> controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    return controller &&
           hasPrivateText(*controller, Interface::StorageMod::ArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED,
                          Interface::StorageMod::ArrayController::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE);
}

}  // namespace

// Works in two stages. The loop senses each logical drive and collects extents in a map keyed by
// offset; the walks after it derive gaps, aligned end and free space from that map. `erasing` and
// `initializing` are only ever set to true here, so the caller must give them their starting
// values.
void ReadArrayInfo::publishLogicalDriveLayout(Schema::Array& array, bool drivesBad, bool& erasing, bool& initializing,
                                              Core::OperationReturn& result)
{
    const bool alignmentOn = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport;
    // Cleared up front because later steps publish several of these only when this pass finds a
    // reason. Without it, a finding from an earlier pass would outlive the condition that caused
    // it.
    remove(array, StorageArray::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE);
    remove(array, StorageArray::ATTR_NAME_IS_ARRAY_TRANSFORMING);
    remove(array, StorageArray::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE);
    remove(array, StorageArray::ATTR_NAME_ARRAY_HAS_GAPS);
    std::uint64_t arrayAlignment = 0;
    if (alignmentOn) {
        remove(array, StorageArray::ATTR_NAME_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES);
        remove(array, StorageArray::ATTR_NAME_MAX_LOGICAL_DRIVE_ALIGNMENT_SIZE);
        // Stays 0 when no alignment is known; then no drive counts as unaligned against the array
        // and the rounding further down changes nothing.
        std::int32_t value = 0;
        StringUtils::toInt32(value, array.getValueString(StorageArray::ATTR_NAME_ALIGNMENT_SIZE));
        arrayAlignment = static_cast<std::uint32_t>(value);
    }
    const bool multiPath = controllerSupportsMultiplePaths(array);
    const LogicalDriveMap& logicalDrives = array.getLogicalDriveMap();

    if (logicalDrives.empty()) {
        // With no logical drives, data starts at offset 0 and everything outside the reserved
        // blocks is free. Without a known drive size there is nothing to calculate from, so the
        // offset and free count are left alone.
        if (array.hasAttribute(StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE)) {
            publishNumber(array, StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, 0);
            publishNumber(array, StorageArray::ATTR_NAME_FREE_BLOCKS, freeBlocks(array, 0));
            if (alignmentOn)
                publishNumber(array, StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, 0);
        }
        return;
    }

    // The gap and alignment walks rely on iterating by rising offset, which may differ from the
    // order of logical drive numbers. Two drives reporting the same offset share one entry, and
    // the later one replaces the earlier.
    Common::map<std::uint64_t, LogicalDriveExtent> layout;
    const char* transforming = "";
    const char* faultTolerant = "";
    std::uint64_t largestOffset = 0;
    std::uint64_t largestBlocks = 0;
    std::uint16_t lastNumber = 0;
    bool pathFailure = false;
    bool unaligned = false;
    std::uint64_t largestAlignment = 0;

    const Common::shared_ptr<Core::Device> self = array.getSharedThis();
    // The success test in the loop condition is what ends the pass: after a failed command,
    // `continue` returns here and no further drive is asked. A result that has already failed on
    // entry skips the loop entirely.
    for (std::uint32_t number = 0; result.isSuccess() && number < logicalDrives.entryCount(); ++number) {
        if (!logicalDrives.isSet(number))
            continue;
        const auto k = static_cast<std::uint16_t>(number);
        SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> sense(k);
        if (!sendCommandPublishStatus(sense, array, result))
            continue;
        // One status matches at most one of the three groups, but the flags add up over the
        // drives: one recovering drive and one initializing drive set both.
        const Common::string status = Schema::LogicalDrive::statusText(*sense.payload());
        if (status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_INTERIM_RECOVERY ||
            status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_READY_FOR_RECOVERY ||
            status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RECOVERING ||
            status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_EXPANDING ||
            status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION)
            transforming = StorageArray::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE;
        else if (status == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS)
            erasing = true;
        else if (status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS ||
                 status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_QUEUED)
            initializing = true;
        if (multiPath && (sense.payload()->bRedundantCablingFlags & CABLING_PATH_FAILED))
            pathFailure = true;

        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(k);
        if (!sendCommandPublishStatus(configuration, array, result))
            continue;
        const LOGICAL_DRIVE_CONFIG& config = *configuration.payload();
        // Any mode other than 0 counts as fault tolerant, and one such drive is enough for the
        // whole array.
        if (config.wFaultToleranceMode != 0)
            faultTolerant = StorageArray::ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_TRUE;
        // These values from the configuration stand when the array has no shared handle; otherwise
        // readDataExtent receives both by reference and can replace them.
        std::uint64_t offset = config.dwDataOffset;
        std::uint64_t blocks = config.dwBlocksPerDrive;
        if (self)
            Schema::LogicalDrive::readDataExtent(self, config, offset, blocks);

        LogicalDriveExtent extent;
        extent.blocksPerDrive = blocks;
        if (alignmentOn) {
            // 2^(a + 9) bytes; an exponent that wraps below one block, or an
            // offset off the boundary, counts as 512-byte aligned.
            const std::uint64_t alignment = std::uint64_t(1) << ((config.bLogicalDriveAlignment + 9u) % 32);
            // An alignment field of 11 gives 2^20 bytes, or 2048 blocks: offset 4096 keeps that
            // alignment, offset 1000 falls back to 512. A field of 23 wraps to 2^0, the unit
            // becomes 0, and the check for 0 must come before the remainder.
            const std::uint64_t unit = alignment / BLOCK_BYTES;
            extent.alignment = (unit == 0 || offset % unit != 0) ? BLOCK_BYTES : alignment;
            largestAlignment = std::max(largestAlignment, extent.alignment);
            if (extent.alignment < arrayAlignment)
                unaligned = true;
        }
        layout[offset] = extent;
        // The comparison includes equality so that a drive at offset 0 is recorded too; with a
        // strict one, a sole drive at 0 would leave its length and number unset.
        if (offset >= largestOffset) {
            largestOffset = offset;
            largestBlocks = blocks;
            lastNumber = k;
        }
    }

    // Published before the failure check, so even a pass cut short reports the path state of the
    // drives sensed so far.
    if (multiPath)
        publishText(array, Interface::StorageMod::StorageEnclosure::ATTR_NAME_MULTI_DOMAIN_STATUS,
                    pathFailure ? Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                                : Interface::StorageMod::StorageEnclosure::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
    // A partial map would show false gaps and too much free space, so nothing derived from it is
    // published after a failure.
    if (!result.isSuccess())
        return;

    bool gaps = false;
    bool spaceBetween = false;
    std::uint64_t expected = 0;
    // Each drive should start where the one before it ended, the first at 0. The walk stops at the
    // first real gap, since one is enough for the attribute.
    for (auto entry = layout.begin(); entry != layout.end() && !gaps; ++entry) {
        if (entry->first != expected) {
            if (alignmentOn) {
                spaceBetween = true;
                // Space smaller than the drive's own alignment is padding, not a gap. After a
                // drive ending at 1000, one starting at 2048 with 2048-block alignment leaves
                // 1048, within the tolerance of 2047. An overlap is tested first, because the
                // unsigned subtraction would wrap.
                const std::uint64_t tolerance = entry->second.alignment / BLOCK_BYTES - 1;
                if (entry->first < expected || entry->first - expected > tolerance) {
                    publishText(array, StorageArray::ATTR_NAME_ARRAY_HAS_GAPS,
                                StorageArray::ATTR_VALUE_ARRAY_HAS_GAPS_TRUE);
                    gaps = true;
                }
                // Continues from the real start, so padding already accepted is not counted again
                // against the next drive.
                expected = entry->first;
            } else {
                publishText(array, StorageArray::ATTR_NAME_ARRAY_HAS_GAPS,
                            StorageArray::ATTR_VALUE_ARRAY_HAS_GAPS_TRUE);
                gaps = true;
            }
        }
        expected += entry->second.blocksPerDrive;
    }

    // Replays the layout as if every drive began on the stricter of its own and the array's
    // alignment. Two 1000-block drives at 0 and 1000, with an array alignment of 2048 blocks, end
    // at 3048 instead of 2000.
    std::uint64_t alignedEnd = 0;
    if (alignmentOn && !gaps && !layout.empty()) {
        alignedEnd = layout.begin()->first;
        for (const auto& [offset, extent] : layout) {
            alignedEnd = roundUp(alignedEnd, std::max(extent.alignment, arrayAlignment) / BLOCK_BYTES);
            alignedEnd += extent.blocksPerDrive;
        }
    }

    publishText(array, StorageArray::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE, faultTolerant);
    publishText(array, StorageArray::ATTR_NAME_IS_ARRAY_TRANSFORMING, transforming);
    publishNumber(array, StorageArray::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, lastNumber);

    // The end of the drive placed furthest out, so holes between drives are never offered as the
    // next offset. With 2048-block alignment an end of 2000 moves to 2048.
    const std::uint64_t rawNext = largestOffset + largestBlocks;
    const std::uint64_t next = alignmentOn ? roundUp(rawNext, arrayAlignment / BLOCK_BYTES) : rawNext;
    if (alignmentOn) {
        if (unaligned)
            publishText(array, StorageArray::ATTR_NAME_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES,
                        StorageArray::ATTR_VALUE_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES_TRUE);
        if (largestAlignment != 0)
            publishNumber(array, StorageArray::ATTR_NAME_MAX_LOGICAL_DRIVE_ALIGNMENT_SIZE, largestAlignment);
        if (spaceBetween)
            publishPrivate(
                array, StorageArray::ATTR_NAME_ARRAY_HAS_SPACE_BETWEEN_ADJACENT_DRIVES,
                Common::Any(StorageArray::ATTR_VALUE_ARRAY_HAS_SPACE_BETWEEN_ADJACENT_DRIVES_TRUE));
        if (next != rawNext)
            publishPrivate(
                array, StorageArray::ATTR_NAME_NEXT_DATA_OFFSET_ALIGNED_TO_END_OF_ARRAY,
                Common::Any(StorageArray::ATTR_VALUE_NEXT_DATA_OFFSET_ALIGNED_TO_END_OF_ARRAY_FALSE));
    }
    publishNumber(array, StorageArray::ATTR_NAME_NEXT_DATA_OFFSET, next);

    // Bad data drives leave no usable space, whatever the layout says; the next offset has already
    // been published by then.
    if (drivesBad) {
        publishNumber(array, StorageArray::ATTR_NAME_FREE_BLOCKS, 0);
        if (alignmentOn)
            publishNumber(array, StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT, 0);
        return;
    }
    // Counts from the rounded offset, so blocks skipped to reach the boundary are not reported as
    // free.
    publishNumber(array, StorageArray::ATTR_NAME_FREE_BLOCKS, freeBlocks(array, next));
    // The extra blocks alignment would cost over all data drives: in the example of 3048 against
    // 2000, four drives give 4192. With gaps no aligned end was worked out, and an end below the
    // real one would wrap the subtraction, so both give 0.
    if (alignmentOn)
        publishNumber(array, StorageArray::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT,
                      gaps || alignedEnd < rawNext ? 0 : array.getDataDriveMap().count() * (alignedEnd - rawNext));
}

}  // namespace Operations
