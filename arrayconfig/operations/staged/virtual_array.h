// The staged copy of one array and its logical drives, on which every
// operation that changes an existing array's layout works before anything
// reaches the controller.
//
// How to use it (one perform):
//   auto staged = VirtualArrayFactory::getVirtualArray(arrayDevice);
//   staged->resizeLogicalDrive(number, blocks);      // or another change below
//   Core::OperationReturn result = staged->commit(false);  // true only for heal
//   VirtualArrayFactory::releaseVirtualArray(staged);
// The change operations never fail and never talk to the controller; the
// commit validates the whole layout first and then writes, with one Sense
// (0x50) and one Change (0x54, or Set 0x51 for a failed drive in a heal) per
// changed logical drive, in an order in which no drive is written onto
// blocks another drive still holds. A refused layout sends nothing.
// Staged logical drives live by value in their staged array; placing one into
// another staged array copies it. Only the main thread uses the model.
#ifndef ARRAYCONFIG_OPERATIONS_STAGED_VIRTUAL_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_STAGED_VIRTUAL_ARRAY_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/drive_maps.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/device.h"
#include "core/operation_return.h"

namespace Operations {

class VirtualArray;

class VirtualLogicalDrive {
public:
    // The largest cylinder count a committed block's parameter table holds.
    static const std::uint16_t MAX_CYLINDERS;

    // Reads the layout from the logical drive's published attributes. The
    // drive maps stay empty and the controller's drive count unset: the
    // staged array, or setDriveMap, sets them.
    explicit VirtualLogicalDrive(Common::shared_ptr<Core::Device> logicalDrive);

    // Two staged drives are equal when their numbers are.
    bool operator==(const VirtualLogicalDrive& other) const { return m_driveNumber == other.m_driveNumber; }

    // ORs the bitmap into both drive maps and sets the controller's count.
    void setDriveMap(const DriveMap& map, std::uint16_t physicalDriveCount);

    // Some staged field differs from its discovered value.
    bool isChanged() const;
    // The per-drive checks of a staged layout; each refusal names its reason
    // in the trace log.
    bool isValid() const;
    // Rounds the offset up to this drive's alignment unit, raising the staged
    // alignment to the requested one when the drive's own is smaller.
    void alignOffset(std::uint64_t& offset, std::uint32_t requestedAlignment);
    // False when the drive would move up into its own discovered extent while
    // gaining data drives.
    bool isOffsetIncreaseValid() const;
    bool overlapsOriginalExtent() const;

    // Rewrites the fields of a sensed block that the staged model owns.
    // False, with the block partly rewritten, when a drive map the block
    // places at a controller-given offset would run past its end.
    bool buildConfiguration(const BMICDevice& controller, LOGICAL_DRIVE_CONFIG& config, const DriveMap& spareMap,
                            bool gaps) const;

    // Data drives of the staged (or the discovered) level, drive map and
    // parity groups; 0 for a combination the level cannot use.
    std::uint16_t stagedDataDrives() const;
    std::uint16_t originalDataDrives() const;
    // Sets the blocks per drive from the staged size, stripe and data drives.
    void computeBlocksPerDrive(std::uint16_t dataDrives);

    Common::shared_ptr<Core::Device> m_logicalDrive;
    std::int16_t m_driveNumber = 0;
    std::uint16_t m_physicalDriveCount = 0;
    std::uint8_t m_heads = 255;
    std::uint8_t m_sectors = 0;
    bool m_predictiveSpareRebuild = false;
    bool m_drivesChanged = false;

    std::uint8_t m_parityGroupCount = 0;
    std::uint16_t m_blockSize = 0;
    std::uint64_t m_blocksPerDrive = 0;
    std::uint64_t m_dataOffset = 0;
    std::uint8_t m_faultToleranceDrives = 0;
    std::uint16_t m_stripeSize = 0;
    std::uint64_t m_usableBlocks = 0;
    std::uint32_t m_alignmentSize = 0;
    Common::string m_raidLevel;
    DriveMap m_driveMap;
    Common::string m_parityShift;
    Common::string m_parityDistribution;
    bool m_accelerator = false;

    std::uint8_t m_originalParityGroupCount = 0;
    std::uint16_t m_originalBlockSize = 0;
    std::uint64_t m_originalBlocksPerDrive = 0;
    std::uint64_t m_originalDataOffset = 0;
    std::uint8_t m_originalFaultToleranceDrives = 0;
    std::uint16_t m_originalStripeSize = 0;
    std::uint64_t m_originalUsableBlocks = 0;
    std::uint32_t m_originalAlignmentSize = 0;
    Common::string m_originalRaidLevel;
    DriveMap m_originalDriveMap;
    Common::string m_originalParityShift;
    Common::string m_originalParityDistribution;
    bool m_originalAccelerator = false;
};

class VirtualArray {
public:
    explicit VirtualArray(Common::shared_ptr<Core::Device> array);

    bool isValid() const { return static_cast<bool>(m_array); }

    Common::list<VirtualLogicalDrive>::iterator logicalDrivesBegin() { return m_logicalDrives.begin(); }
    Common::list<VirtualLogicalDrive>::iterator logicalDrivesEnd() { return m_logicalDrives.end(); }

    // --- Change operations: they never fail; validate decides. ---
    void resizeLogicalDrive(std::int16_t number, std::uint64_t usableBlocks);
    void migrateLogicalDrive(std::int16_t number, const Common::string& raid, std::uint8_t parityGroups,
                             std::uint16_t stripeSize, const Common::string& parityShift,
                             const Common::string& parityDistribution);
    void addDrives(const DriveMap& drives, bool adjustParityGroups, std::uint32_t alignment);
    void removeDrives(const DriveMap& drives, bool adjustParityGroups, std::uint32_t alignment);
    void replaceDrives(const DriveMap& dataDrives, const DriveMap& spareDrives, std::uint32_t alignment,
                       std::uint64_t availableBlocksPerDrive);
    void alignLogicalDrives();
    void removeGaps();
    void deleteLogicalDrive(std::int16_t number);
    void moveLogicalDrive(VirtualLogicalDrive drive);

    // Every staged drive valid and, unless skipped, all of them within the
    // usable blocks of the drives.
    bool validate(bool skipFit) const;

    // Copies of the changed drives in commit order; each placed drive's
    // discovered extent takes its staged one. `complete` is false when the
    // drives left over could not be ordered: writing them would overwrite
    // blocks that another drive still holds.
    Common::list<VirtualLogicalDrive> getChangedLogicalDrives();
    Common::list<VirtualLogicalDrive> getChangedLogicalDrives(bool& complete);

    Core::OperationReturn commit(bool heal);

    std::uint64_t usableBlocksPerDrive() const
    {
        return m_totalBlocksPerDrive > m_risBlocksPerDrive ? m_totalBlocksPerDrive - m_risBlocksPerDrive : 0;
    }

    Common::shared_ptr<Core::Device> m_array;
    DriveMap m_dataDriveMap;
    DriveMap m_originalDataDriveMap;
    DriveMap m_spareDriveMap;
    std::uint16_t m_physicalDriveBlockSize = 0;
    std::uint64_t m_totalBlocksPerDrive = 0;
    std::uint32_t m_risBlocksPerDrive = 0;
    std::uint16_t m_originalPhysicalDriveBlockSize = 0;
    std::uint64_t m_originalTotalBlocksPerDrive = 0;
    bool m_accelerated = false;
    bool m_acceleratedIOPath = false;
    Common::list<VirtualLogicalDrive> m_logicalDrives;
    bool m_raid5Supported = false;
    bool m_raid6Supported = false;
    std::uint16_t m_raid5DefaultStripeSize = 0;
    std::uint16_t m_raid6DefaultStripeSize = 0;
    std::uint32_t m_alignmentSize = 0;

private:
    VirtualLogicalDrive* find(std::int16_t number);
    std::uint16_t driveCount() const { return static_cast<std::uint16_t>(m_dataDriveMap.count()); }
    // Places every drive from block 0, each on its own discovered alignment
    // when the alignment switch is on.
    void packOnOwnAlignment();
    // Places the drives from `first` on, from `offset`, each aligned to the
    // array's alignment (when `arrayAlignment`) or its discovered one.
    void place(Common::list<VirtualLogicalDrive>::iterator first, std::uint64_t offset, bool arrayAlignment,
               bool align);
    void readRaidSupport(const Common::shared_ptr<Core::Device>& owner);
};

class VirtualArrayFactory {
public:
    static Common::shared_ptr<VirtualArray> getVirtualArray(Common::shared_ptr<Core::Device> array);
    static void releaseVirtualArray(const Common::shared_ptr<VirtualArray>& staged);
    static Common::string makeKey(const VirtualArray& staged);

private:
    static Common::map<Common::string, Common::shared_ptr<VirtualArray>> sm_VirtualArrayPtrMap;
};

}  // namespace Operations

#endif
