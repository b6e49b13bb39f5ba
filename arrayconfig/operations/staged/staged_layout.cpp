// The change operations of a staged array and the checks a staged layout
// must pass before it is committed. A change edits the staged fields of the
// drives it concerns and lays every logical drive out again: blocks per
// drive from size, stripe and data drives, then the drives one after another
// in their discovered order, on alignment boundaries where asked.
#include <algorithm>
#include <cstdint>

#include "common/compound_values.h"
#include "common/log.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/staged/virtual_array.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace Operations {

namespace {

using Interface::StorageMod::GlobalCapabilityMaskClass;
using DriveList = Common::list<VirtualLogicalDrive>;

constexpr unsigned BLOCK_SHIFT = 9;  // 512-byte blocks

bool alignmentOn()
{
    return GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport;
}

bool isMirror(const Common::string& raid)
{
    return raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1 ||
           raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10;
}

bool isTripleMirror(const Common::string& raid)
{
    return raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM ||
           raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM;
}

std::uint16_t dataDrivesOf(const Common::string& raid, std::uint64_t driveCount, std::uint8_t groups)
{
    std::uint16_t dataDrives = 0;
    Schema::LogicalDrive::computeDataDrives(raid, static_cast<std::uint16_t>(driveCount), groups, dataDrives);
    return dataDrives;
}

// An alignment size in bytes as a number of blocks. A size below one block
// gives no unit: such an offset is left where it is rather than divided by 0.
std::uint16_t alignmentUnit(std::uint32_t bytes)
{
    return static_cast<std::uint16_t>(bytes >> BLOCK_SHIFT);
}

void roundUp(std::uint64_t& offset, std::uint16_t unit)
{
    if (unit != 0 && offset % unit != 0)
        offset += unit - offset % unit;
}

std::uint32_t transformationCacheSize(const Common::shared_ptr<Core::Device>& logicalDrive)
{
    const Common::shared_ptr<Core::Device> owner = findOwningController(logicalDrive);
    if (!owner)
        return 0;
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    const Common::shared_ptr<Core::Device> controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    return controller ? Schema::parseLeadingNumber<std::uint32_t>(controller->getValueString(
                            Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE))
                      : 0;
}

}  // namespace

std::uint16_t VirtualLogicalDrive::stagedDataDrives() const
{
    return dataDrivesOf(m_raidLevel, m_driveMap.count(), m_parityGroupCount);
}

std::uint16_t VirtualLogicalDrive::originalDataDrives() const
{
    return dataDrivesOf(m_originalRaidLevel, m_originalDriveMap.count(), m_originalParityGroupCount);
}

void VirtualLogicalDrive::computeBlocksPerDrive(std::uint16_t dataDrives)
{
    const std::uint64_t stripe = m_stripeSize;
    const std::uint32_t fullStripe = static_cast<std::uint32_t>(stripe * dataDrives);
    // No stripe or no data drive has no layout; validation refuses the drive.
    if (fullStripe == 0) {
        m_blocksPerDrive = 0;
        return;
    }
    const std::uint64_t rows = m_usableBlocks / fullStripe;
    if ((m_usableBlocks / stripe) % dataDrives != 0)
        m_blocksPerDrive = stripe * (rows + 1);
    else
        m_blocksPerDrive = stripe * rows + m_usableBlocks % stripe;
}

void VirtualLogicalDrive::alignOffset(std::uint64_t& offset, std::uint32_t requestedAlignment)
{
    std::uint16_t unit = 0;
    if (m_originalAlignmentSize < requestedAlignment) {
        m_alignmentSize = requestedAlignment;
        unit = alignmentUnit(requestedAlignment);
    } else {
        unit = alignmentUnit(m_originalAlignmentSize);
    }
    roundUp(offset, unit);
}

bool VirtualLogicalDrive::overlapsOriginalExtent() const
{
    if (m_blocksPerDrive == 0 || m_originalBlocksPerDrive == 0)
        return false;
    const std::uint64_t first = m_dataOffset;
    const std::uint64_t last = m_dataOffset + m_blocksPerDrive - 1;
    const std::uint64_t originalFirst = m_originalDataOffset;
    const std::uint64_t originalLast = m_originalDataOffset + m_originalBlocksPerDrive - 1;
    const auto within = [&](std::uint64_t block) { return block >= originalFirst && block <= originalLast; };
    return within(first) || within(last) || (first <= originalFirst && last >= originalLast);
}

bool VirtualLogicalDrive::isOffsetIncreaseValid() const
{
    return !(m_dataOffset > m_originalDataOffset && overlapsOriginalExtent() &&
             originalDataDrives() < stagedDataDrives());
}

bool VirtualLogicalDrive::isValid() const
{
    std::uint16_t dataDrives = 0;
    const bool combination = Schema::LogicalDrive::computeDataDrives(
        m_raidLevel, static_cast<std::uint16_t>(m_driveMap.count()), m_parityGroupCount, dataDrives);
    if (Schema::LogicalDrive::isMultiGroupLevel(m_raidLevel) && (m_parityGroupCount == 0 || !combination)) {
        Common::Log::writeFormatted("The parity group count is not valid for this volume");
        return false;
    }
    // A level the drives cannot carry, no stripe or no track would leave the
    // layout and the geometry dividing by zero or describing another drive.
    if (!combination || dataDrives == 0) {
        Common::Log::writeFormatted("The RAID level is not valid for this drive count");
        return false;
    }
    if (m_stripeSize == 0 || m_sectors == 0) {
        Common::Log::writeFormatted("The stripe size or the track geometry is not valid for this volume");
        return false;
    }
    if (m_stripeSize != m_originalStripeSize) {
        const std::uint32_t cacheSize = transformationCacheSize(m_logicalDrive);
        const std::uint32_t newFull = static_cast<std::uint32_t>(m_stripeSize) * dataDrives;
        const std::uint32_t oldFull = static_cast<std::uint32_t>(m_originalStripeSize) * originalDataDrives();
        const std::uint32_t needed = Common::leastCommonMultiple(newFull, oldFull);
        // 0 stands for a multiple beyond 32 bits, more than any cache holds.
        if (needed == 0 || cacheSize < needed) {
            Common::Log::writeFormatted("Stripe size migration not possible due to cache size");
            return false;
        }
    }
    if (!isOffsetIncreaseValid()) {
        Common::Log::writeFormatted("Not a valid increase in offset");
        return false;
    }
    return true;
}

void VirtualArray::place(DriveList::iterator first, std::uint64_t offset, bool arrayAlignment, bool align)
{
    for (auto drive = first; drive != m_logicalDrives.end(); ++drive) {
        if (align) {
            if (arrayAlignment)
                drive->alignOffset(offset, m_alignmentSize);
            else
                roundUp(offset, alignmentUnit(drive->m_originalAlignmentSize));
        }
        drive->m_dataOffset = offset;
        offset += drive->m_blocksPerDrive;
    }
}

void VirtualArray::packOnOwnAlignment()
{
    place(m_logicalDrives.begin(), 0, false, alignmentOn());
}

void VirtualArray::resizeLogicalDrive(std::int16_t number, std::uint64_t usableBlocks)
{
    if (VirtualLogicalDrive* drive = find(number)) {
        std::uint64_t size = usableBlocks;
        const std::uint64_t cylinder = static_cast<std::uint64_t>(drive->m_heads) * drive->m_sectors;
        const bool below32 = drive->m_sectors == 32 && size < Schema::LogicalDrive::MAX_BOOT_BOUNDARY_32;
        const bool below63 = drive->m_sectors == 63 && size < Schema::LogicalDrive::MAX_BOOT_BOUNDARY_63;
        if ((below32 || below63) && cylinder != 0)
            size = size / cylinder * cylinder;
        drive->m_usableBlocks = size;
        drive->computeBlocksPerDrive(dataDrivesOf(drive->m_raidLevel, driveCount(), drive->m_parityGroupCount));
    }
    packOnOwnAlignment();
}

void VirtualArray::migrateLogicalDrive(std::int16_t number, const Common::string& raid, std::uint8_t parityGroups,
                                       std::uint16_t stripeSize, const Common::string& parityShift,
                                       const Common::string& parityDistribution)
{
    if (VirtualLogicalDrive* drive = find(number)) {
        drive->m_parityGroupCount = parityGroups;
        drive->m_stripeSize = stripeSize;
        drive->m_raidLevel = raid;
        drive->m_parityShift = parityShift;
        drive->m_parityDistribution = parityDistribution;
        const std::uint16_t dataDrives = dataDrivesOf(raid, driveCount(), parityGroups);
        drive->m_faultToleranceDrives = static_cast<std::uint8_t>(driveCount() - dataDrives);
        drive->computeBlocksPerDrive(dataDrives);
    }
    packOnOwnAlignment();
}

void VirtualArray::addDrives(const DriveMap& drives, bool adjustParityGroups, std::uint32_t alignment)
{
    m_dataDriveMap |= drives;
    if (alignmentOn())
        m_alignmentSize = alignment;
    const std::uint64_t added = drives.count();
    std::uint64_t offset = 0;
    for (VirtualLogicalDrive& drive : m_logicalDrives) {
        if (adjustParityGroups && Schema::LogicalDrive::isMultiGroupLevel(drive.m_raidLevel) &&
            drive.m_parityGroupCount != 0) {
            const std::uint64_t perGroup = drive.m_driveMap.count() / drive.m_parityGroupCount;
            // Fewer drives than groups has no group size to grow by.
            if (perGroup != 0)
                drive.m_parityGroupCount = static_cast<std::uint8_t>(drive.m_parityGroupCount + added / perGroup);
        }
        std::uint16_t dataDrives = dataDrivesOf(drive.m_raidLevel, driveCount(), drive.m_parityGroupCount);
        drive.m_faultToleranceDrives = static_cast<std::uint8_t>(driveCount() - dataDrives);
        // A mirror cannot hold an odd count: it turns into the parity level
        // the controller offers, on that level's default stripe.
        if (isMirror(drive.m_raidLevel) && driveCount() % 2 != 0) {
            bool changed = false;
            if (driveCount() > 3 && m_raid6Supported) {
                drive.m_raidLevel = Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_6;
                drive.m_stripeSize = m_raid6DefaultStripeSize;
                changed = true;
            } else if (m_raid5Supported) {
                drive.m_raidLevel = Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5;
                drive.m_stripeSize = m_raid5DefaultStripeSize;
                changed = true;
            }
            if (changed) {
                dataDrives = dataDrivesOf(drive.m_raidLevel, driveCount(), drive.m_parityGroupCount);
                drive.m_faultToleranceDrives = static_cast<std::uint8_t>(driveCount() - dataDrives);
            }
        }
        drive.m_driveMap = m_dataDriveMap;
        drive.computeBlocksPerDrive(dataDrives);
        if (alignmentOn())
            drive.alignOffset(offset, m_alignmentSize);
        drive.m_dataOffset = offset;
        offset += drive.m_blocksPerDrive;
    }
}

void VirtualArray::removeDrives(const DriveMap& drives, bool adjustParityGroups, std::uint32_t alignment)
{
    m_dataDriveMap.remove(drives);
    if (alignmentOn())
        m_alignmentSize = alignment;
    const std::uint64_t removed = drives.count();
    std::uint64_t offset = 0;
    for (VirtualLogicalDrive& drive : m_logicalDrives) {
        std::uint16_t dataDrives = 0;
        if (adjustParityGroups && Schema::LogicalDrive::isMultiGroupLevel(drive.m_raidLevel) &&
            drive.m_parityGroupCount != 0) {
            const std::uint64_t perGroup = drive.m_driveMap.count() / drive.m_parityGroupCount;
            if (perGroup != 0)
                drive.m_parityGroupCount = static_cast<std::uint8_t>(drive.m_parityGroupCount - removed / perGroup);
            dataDrives = dataDrivesOf(drive.m_raidLevel, driveCount(), drive.m_parityGroupCount);
            drive.m_faultToleranceDrives = static_cast<std::uint8_t>(driveCount() - dataDrives);
        } else {
            dataDrives = dataDrivesOf(drive.m_raidLevel, driveCount(), drive.m_parityGroupCount);
            if (isTripleMirror(drive.m_raidLevel))
                drive.m_faultToleranceDrives = static_cast<std::uint8_t>(driveCount() - dataDrives);
        }
        drive.m_driveMap = m_dataDriveMap;
        drive.computeBlocksPerDrive(dataDrives);
        if (alignmentOn())
            drive.alignOffset(offset, m_alignmentSize);
        drive.m_dataOffset = offset;
        offset += drive.m_blocksPerDrive;
    }
}

void VirtualArray::replaceDrives(const DriveMap& dataDrives, const DriveMap& spareDrives, std::uint32_t alignment,
                                 std::uint64_t availableBlocksPerDrive)
{
    m_dataDriveMap.clear();
    m_dataDriveMap |= dataDrives;
    m_spareDriveMap.clear();
    m_spareDriveMap |= spareDrives;
    if (alignmentOn())
        m_alignmentSize = alignment;
    for (VirtualLogicalDrive& drive : m_logicalDrives) {
        drive.m_driveMap = m_dataDriveMap;
        drive.m_drivesChanged = true;
        drive.computeBlocksPerDrive(dataDrivesOf(drive.m_raidLevel, driveCount(), drive.m_parityGroupCount));
    }
    place(m_logicalDrives.begin(), 0, true, alignmentOn());
    if (!alignmentOn() || m_logicalDrives.empty())
        return;
    const VirtualLogicalDrive& last = m_logicalDrives.back();
    if (last.m_dataOffset + last.m_blocksPerDrive > availableBlocksPerDrive) {
        // Only the larger array alignment is given up, never a drive's own.
        for (VirtualLogicalDrive& drive : m_logicalDrives)
            drive.m_alignmentSize = drive.m_originalAlignmentSize;
        std::uint64_t offset = 0;
        for (VirtualLogicalDrive& drive : m_logicalDrives) {
            drive.alignOffset(offset, drive.m_originalAlignmentSize);
            drive.m_dataOffset = offset;
            offset += drive.m_blocksPerDrive;
        }
    }
}

void VirtualArray::alignLogicalDrives()
{
    place(m_logicalDrives.begin(), 0, true, true);
}

void VirtualArray::removeGaps()
{
    if (!alignmentOn()) {
        place(m_logicalDrives.begin(), 0, false, false);
        return;
    }
    auto start = m_logicalDrives.begin();
    std::uint64_t startOffset = 0;
    std::uint64_t previousEnd = 0;
    for (auto drive = m_logicalDrives.begin(); drive != m_logicalDrives.end(); ++drive) {
        const std::uint64_t gap = drive->m_originalDataOffset - previousEnd;
        const std::uint32_t tolerated = static_cast<std::uint32_t>((drive->m_originalAlignmentSize >> BLOCK_SHIFT) - 1);
        if (gap > tolerated) {
            start = drive;
            startOffset = previousEnd;
            break;
        }
        previousEnd = drive->m_originalDataOffset + drive->m_originalBlocksPerDrive;
    }
    place(start, startOffset, true, true);
    if (m_logicalDrives.empty())
        return;
    const VirtualLogicalDrive& last = m_logicalDrives.back();
    if (usableBlocksPerDrive() < last.m_dataOffset + last.m_blocksPerDrive) {
        std::uint64_t offset = startOffset;
        for (auto drive = start; drive != m_logicalDrives.end(); ++drive) {
            drive->m_alignmentSize = drive->m_originalAlignmentSize;
            drive->alignOffset(offset, drive->m_originalAlignmentSize);
            drive->m_dataOffset = offset;
            offset += drive->m_blocksPerDrive;
        }
    }
}

void VirtualArray::deleteLogicalDrive(std::int16_t number)
{
    for (auto drive = m_logicalDrives.begin(); drive != m_logicalDrives.end(); ++drive) {
        if (drive->m_driveNumber == number) {
            m_logicalDrives.erase(drive);
            break;
        }
    }
    removeGaps();
}

void VirtualArray::moveLogicalDrive(VirtualLogicalDrive drive)
{
    std::uint64_t offset = 0;
    if (!m_logicalDrives.empty()) {
        const VirtualLogicalDrive& last = m_logicalDrives.back();
        offset = last.m_dataOffset + last.m_blocksPerDrive;
        drive.m_accelerator = m_accelerated;
    } else {
        m_accelerated = drive.m_originalAccelerator && m_acceleratedIOPath;
        drive.m_accelerator = m_accelerated;
    }
    if (alignmentOn())
        drive.alignOffset(offset, m_alignmentSize);
    drive.m_driveMap = m_dataDriveMap;
    drive.m_dataOffset = offset;
    drive.m_drivesChanged = true;
    m_logicalDrives.push_back(drive);
}

bool VirtualArray::validate(bool skipFit) const
{
    const VirtualLogicalDrive* highest = nullptr;
    for (const VirtualLogicalDrive& drive : m_logicalDrives) {
        if (!drive.isValid()) {
            Common::Log::writeFormatted("Logical drive is not valid");
            return false;
        }
        if (highest == nullptr || drive.m_dataOffset >= highest->m_dataOffset)
            highest = &drive;
    }
    const std::uint64_t end = highest ? highest->m_dataOffset + highest->m_blocksPerDrive : 0;
    if (!skipFit && usableBlocksPerDrive() < end) {
        Common::Log::writeFormatted("Logical drives do not fit on array");
        return false;
    }
    return true;
}

}  // namespace Operations
