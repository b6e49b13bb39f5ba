// Writing a staged array to the controller: validation, the order in which
// the changed logical drives are written, and the rewrite of each drive's
// sensed configuration block. Nothing is rolled back: drives written before
// a failing command stay changed, each wholly in its new layout.
#include <cstdint>
#include <cstring>
#include <string>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/log.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/staged/virtual_array.h"
#include "schema/array.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/logical_drive_blocks.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using Interface::StorageMod::GlobalCapabilityMaskClass;

constexpr std::size_t STAGED_COMMIT_FIXED_MAP_BYTES = 16;
constexpr std::uint16_t FIXED_PHYSICAL_DRIVES = 128;
constexpr std::uint8_t DISTRIBUTION_STANDARD = LogicalDriveConfigValues::DISTRIBUTION_STRIPED;
constexpr std::uint8_t DISTRIBUTION_PARITY_GROUPS = LogicalDriveConfigValues::DISTRIBUTION_PARITY_GROUPS;
constexpr std::uint8_t MORE_UNIT_ACCELERATOR = 0x08;
constexpr std::uint8_t UNIT_STATUS_FAILED = 1;
constexpr unsigned STAGED_COMMIT_BLOCK_SHIFT = 9;

struct FaultToleranceCode {
    const char* raid;
    std::uint16_t code;
};

constexpr FaultToleranceCode FAULT_TOLERANCE_CODES[] = {
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0, 0},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_4, 1},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1, 2},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10, 2},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5, 3},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_50, 3},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_6, 5},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_60, 5},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM, 6},
    {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM, 6},
};

std::uint8_t parityDistributionByte(const Common::string& text)
{
    if (text == Interface::StorageMod::LogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_ASYMMETRIC)
        return 1;
    if (text == Interface::StorageMod::LogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_SYMMETRIC)
        return 2;
    if (text == Interface::StorageMod::LogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_SYMMETRIC)
        return 3;
    return 0;
}

std::uint8_t parityShiftByte(const Common::string& text)
{
    if (text == Interface::StorageMod::LogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_STRIPE)
        return LogicalDriveConfigValues::PARITY_SHIFT_EVERY_STRIPE;
    if (text == Interface::StorageMod::LogicalDrive::ATTR_VALUE_PARITY_SHIFT_NEVER)
        return LogicalDriveConfigValues::PARITY_SHIFT_NEVER;
    return LogicalDriveConfigValues::PARITY_SHIFT_DEFAULT;
}

std::uint8_t floorLog2(std::uint32_t value)
{
    std::uint8_t result = 0;
    while (value > 1) {
        value >>= 1;
        ++result;
    }
    return result;
}

// Copies a drive map into the block: the 16-byte form on a controller of up
// to 128 drives, else the extended form at the offset the block itself
// names. The controller gives that offset, so a map that would run past the
// block is refused rather than written over whatever follows it.
bool writeMap(const BMICDevice& controller, LOGICAL_DRIVE_CONFIG& config, std::uint8_t* fixedForm,
              std::uint16_t extendedOffset, const DriveMap& map)
{
    unsigned char* block = reinterpret_cast<unsigned char*>(&config);
    if (controller.maxPhysicalDrives() <= FIXED_PHYSICAL_DRIVES) {
        std::memset(fixedForm, 0, STAGED_COMMIT_FIXED_MAP_BYTES);
        std::memcpy(fixedForm, map.bytes(), std::min<std::size_t>(STAGED_COMMIT_FIXED_MAP_BYTES, map.byteSize()));
        return true;
    }
    const std::size_t length = (static_cast<std::size_t>(controller.maxPhysicalDrives()) + 7) / 8;
    std::memset(fixedForm, 0, STAGED_COMMIT_FIXED_MAP_BYTES);
    if (extendedOffset == 0 || extendedOffset + length > sizeof config)
        return false;
    std::memset(block + extendedOffset, 0, length);
    std::memcpy(block + extendedOffset, map.bytes(), std::min<std::size_t>(length, map.byteSize()));
    return true;
}

}  // namespace

bool VirtualLogicalDrive::buildConfiguration(const BMICDevice& controller, LOGICAL_DRIVE_CONFIG& config,
                                             const DriveMap& spareMap, bool gaps) const
{
    // A RAID 0 drive cannot be rebuilt onto a spare unless the controller
    // rebuilds ahead of a predicted failure.
    DriveMap spares = spareMap;
    if (m_raidLevel == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0 && !m_predictiveSpareRebuild)
        spares.clear();
    config.dwDriveAssignmentMap = 0;
    if (!writeMap(controller, config, config.pbBigDriveAssignmentMap, config.wOffsetToExtendedDriveAssignmentMap,
                  m_driveMap))
        return false;
    config.dwSpareAssignmentMap = 0;
    if (!writeMap(controller, config, config.pbBigSpareAssignmentMap, config.wOffsetToExtendedSpareAssignmentMap,
                  spares))
        return false;

    config.wAssignedDrives = static_cast<std::uint16_t>(m_driveMap.count());
    config.wDistribution = m_stripeSize;
    Schema::LogicalDrive::writeDataOffset(m_logicalDrive, config, m_dataOffset);
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport && m_alignmentSize != m_originalAlignmentSize &&
        m_alignmentSize != 0)
        config.bLogicalDriveAlignment = static_cast<std::uint8_t>(floorLog2(m_alignmentSize) - STAGED_COMMIT_BLOCK_SHIFT);
    config.wPhysicalDrives = m_physicalDriveCount;
    config.bNumberOfParityGroups = 0;
    config.wDrivesConsumedForFaultTolerance = m_faultToleranceDrives;
    config.bDataDistributionMode = DISTRIBUTION_STANDARD;
    if (m_drivesChanged)
        config.bDriveTypeMixFlag = 0;

    for (const FaultToleranceCode& entry : FAULT_TOLERANCE_CODES)
        if (m_raidLevel == entry.raid)
            config.wFaultToleranceMode = entry.code;
    if (Schema::LogicalDrive::isMultiGroupLevel(m_raidLevel)) {
        config.bDataDistributionMode = DISTRIBUTION_PARITY_GROUPS;
        config.bNumberOfParityGroups = m_parityGroupCount;
        if (!(m_raidLevel == m_originalRaidLevel) || m_parityGroupCount != m_originalParityGroupCount)
            config.wOffsetToExtendedPhysicalDriveOrderList = 0;
    }
    if (!m_parityDistribution.empty())
        config.bParityDistributionMode = parityDistributionByte(m_parityDistribution);
    if (!m_parityShift.empty())
        config.bParityShiftFactor = parityShiftByte(m_parityShift);

    const std::uint64_t track = static_cast<std::uint64_t>(m_heads) * m_sectors;
    const std::uint64_t cylinders = track != 0 ? m_usableBlocks / track : 0;
    if (cylinders > MAX_CYLINDERS) {
        config.qwBigBlocksInLogicalDrive = m_usableBlocks;
        config.logicalDriveParamTable.wMaxCylinders = MAX_CYLINDERS;
        config.logicalDriveParamTable.wLandingZone = MAX_CYLINDERS;
    } else {
        config.qwBigBlocksInLogicalDrive = 0;
        Schema::LogicalDrive::initParameterTable(config.logicalDriveParamTable, m_heads, m_sectors,
                                                 static_cast<std::uint16_t>(cylinders));
    }
    if (m_accelerator)
        config.bMoreUnitFlags = static_cast<std::uint8_t>(config.bMoreUnitFlags | MORE_UNIT_ACCELERATOR);
    else
        config.bMoreUnitFlags = static_cast<std::uint8_t>(config.bMoreUnitFlags & ~MORE_UNIT_ACCELERATOR);
    Schema::LogicalDrive::prepareConfiguration(controller, config, gaps);
    return true;
}

Common::list<VirtualLogicalDrive> VirtualArray::getChangedLogicalDrives()
{
    bool complete = true;
    return getChangedLogicalDrives(complete);
}

Common::list<VirtualLogicalDrive> VirtualArray::getChangedLogicalDrives(bool& complete)
{
    Common::list<VirtualLogicalDrive> order;
    Common::list<std::int16_t> pending;
    for (const VirtualLogicalDrive& drive : m_logicalDrives)
        if (drive.isChanged())
            pending.push_back(drive.m_driveNumber);
    complete = true;
    while (!pending.empty()) {
        bool placed = false;
        for (auto entry = pending.begin(); entry != pending.end(); ++entry) {
            auto staged = m_logicalDrives.begin();
            while (staged != m_logicalDrives.end() && staged->m_driveNumber != *entry)
                ++staged;
            if (staged == m_logicalDrives.end())
                continue;
            // A drive is written only where no neighbour still holds blocks:
            // it may start at its predecessor's end and end before its
            // successor's start, as both lie on the controller now.
            bool ready = true;
            if (staged != m_logicalDrives.begin()) {
                const VirtualLogicalDrive& previous = *std::prev(staged);
                ready = staged->m_dataOffset >= previous.m_originalDataOffset + previous.m_originalBlocksPerDrive;
            }
            const auto next = std::next(staged);
            if (ready && next != m_logicalDrives.end())
                ready = staged->m_dataOffset + staged->m_blocksPerDrive <= next->m_originalDataOffset;
            if (!ready)
                continue;
            staged->m_originalDataOffset = staged->m_dataOffset;
            staged->m_originalBlocksPerDrive = staged->m_blocksPerDrive;
            order.push_back(*staged);
            pending.erase(entry);
            placed = true;
            break;
        }
        if (!placed) {
            complete = false;
            break;
        }
    }
    return order;
}

Core::OperationReturn VirtualArray::commit(bool heal)
{
    auto* arrayDevice = dynamic_cast<Schema::Array*>(m_array.get());
    // A heal is no reason to skip the fit test: the replacement drives may be
    // smaller than the drives they replace, and a layout past their end would
    // be written all the same.
    if (arrayDevice == nullptr || !validate(false))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    bool gaps = false;
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
        const VirtualLogicalDrive* previous = nullptr;
        for (const VirtualLogicalDrive& drive : m_logicalDrives) {
            if (previous != nullptr && previous->m_dataOffset + previous->m_blocksPerDrive != drive.m_dataOffset)
                gaps = true;
            previous = &drive;
        }
    }
    bool complete = true;
    const Common::list<VirtualLogicalDrive> order = getChangedLogicalDrives(complete);
    // Drives that block each other both ways have no safe order: nothing is
    // sent rather than one of them overwriting the other.
    if (!complete) {
        Common::Log::writeFormatted("No order writes the logical drives without overlap");
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    }
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    BMICDevice& access = *arrayDevice;
    // A change of several logical drives is one command per drive, and a
    // command refused part way leaves the earlier ones done: the result says
    // which drives hold the new layout and which still hold the old one.
    std::string written;
    std::string notWritten;
    const auto addNumber = [](std::string& list, std::int16_t number) {
        if (!list.empty())
            list += ' ';
        list += std::to_string(number);
    };
    for (const VirtualLogicalDrive& drive : order) {
        if (!result.isSuccess()) {
            addNumber(notWritten, drive.m_driveNumber);
            continue;
        }
        const std::uint16_t number = static_cast<std::uint16_t>(drive.m_driveNumber);
        const std::uint32_t extra = drive.m_logicalDrive ? Schema::LogicalDriveBlocks::extraWordFor(*drive.m_logicalDrive) : 0;
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number, 0, extra);
        if (!sendCommandPublishStatus(sense, access, result)) {
            addNumber(notWritten, drive.m_driveNumber);
            continue;
        }
        LOGICAL_DRIVE_CONFIG config;
        std::memcpy(&config, sense.payload(), sizeof config);
        bool failed = false;
        if (heal) {
            SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(number, 0, extra);
            if (!sendCommandPublishStatus(status, access, result)) {
                addNumber(notWritten, drive.m_driveNumber);
                continue;
            }
            failed = status.payload()->bUnitStatus == UNIT_STATUS_FAILED;
        }
        if (!drive.buildConfiguration(access, config, m_spareDriveMap, gaps)) {
            Common::Log::writeFormatted("A drive map does not fit in the configuration block");
            result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            addNumber(notWritten, drive.m_driveNumber);
            continue;
        }
        if (heal && failed) {
            SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(config, number, 0, extra);
            sendCommandPublishStatus(set, access, result);
        } else {
            SetLogicalDriveCommand<ChangeLogicalDriveConfigurationTrait> change(config, number, 0, extra);
            sendCommandPublishStatus(change, access, result);
        }
        addNumber(result.isSuccess() ? written : notWritten, drive.m_driveNumber);
    }
    if (!result.isSuccess()) {
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_WRITTEN,
                                Core::AttributeValue(written.c_str())));
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN,
                                Core::AttributeValue(notWritten.c_str())));
    }
    return result;
}

}  // namespace Operations
