// One logical drive (a volume the controller presents to the host). The
// object holds nothing beyond its bases; what it knows is published as
// attributes. The class also carries the static routines that work on
// logical drives by number: the code-to-text mappers, deletion, the geometry
// and configuration-record helpers and the disk-signature stamp.
#ifndef ARRAYCONFIG_SCHEMA_LOGICAL_DRIVE_H
#define ARRAYCONFIG_SCHEMA_LOGICAL_DRIVE_H

#include <cstdint>
#include <vector>

#include "commands/device_access.h"
#include "commands/forward_devices.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "common/containers.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class LogicalDrive : public DeviceBase<LogicalDrive, Core::DeviceComposite>,
                     public BMICForwardDevice,
                     public ConcreteSCSIDevice,
                     public DeviceOperationRegistry<LogicalDrive>,
                     public PoolMarker<LogicalDrive, 33> {
public:
    static constexpr std::uint16_t MAX_CYLINDERS = 0xFFFF;
    // Every geometry the creation gives a drive has this many heads: a
    // cylinder is that many tracks of the drive's sectors.
    static constexpr std::uint64_t HEADS = 255;
    static constexpr std::uint64_t MAX_BOOT_BOUNDARY_32 = 32ULL * 255 * 65535;
    static constexpr std::uint64_t MAX_BOOT_BOUNDARY_63 = 63ULL * 255 * 65535;
    static constexpr std::uint64_t MAX_LOGICAL_DRIVE_BOUNDARY = 0xFFFFFFFFULL;

    LogicalDrive(std::uint16_t driveNumber, const Common::string& busId, const Common::string& targetId,
                 const Common::string& lunId, const Common::string& diskId, void* handle, bool inUseByOS,
                 const Common::string& accessName);
    LogicalDrive(const LogicalDrive& other);
    ~LogicalDrive() override;

    // Same type text and same drive-number text; the controller plays no
    // part, the unique ids tell drives of different controllers apart.
    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

    // --- Attributes and code-to-text mappers. ---
    // 0 when absent or not a number.
    static std::uint16_t getDriveNumber(const Core::Device& device);
    static bool isAccessible(const Core::Device& device);
    static bool isInUseByOS(const Core::Device& device);
    static Common::string statusText(const LOGICAL_DRIVE_STATUS& status);
    static Common::string raidLevelText(std::uint8_t faultTolerance, std::uint8_t distributionMode,
                                        std::uint16_t drivesConsumed);
    // Appends one value to the ATTR_NAME_STATE list.
    static void publishStateList(Core::Device& device, const Common::string& state);
    static Common::string dataDistributionModeText(std::uint8_t mode);
    static Common::string expandFailureReasonText(std::uint8_t code);
    static Common::string transformationCapabilityText(std::uint8_t code);

    // --- Deletion. ---
    // Deletes every logical drive at or below start, the one placed last on
    // its array first, taking down caching relationships and retiring the
    // drives' signatures. The access argument is not used: each command goes
    // through the BMIC access of the drive it concerns.
    static Core::OperationReturn deleteLogicalDrive(Common::shared_ptr<Core::Device> start, BMICDevice* access,
                                                    bool forced, bool skipCaching);
    // The logical drives that deletion takes from start: every one at or
    // below it. A remote volume the controller reaches is none of them:
    // another controller owns it.
    static Common::list<Common::shared_ptr<Core::Device> > drivesDeletedFrom(const Common::shared_ptr<Core::Device>& start);
    // The units of the array that a deletion of every logical drive from
    // start leaves configured, in ascending order: those of its map that no
    // deleted drive carries. The controller keeps an array while a unit of
    // it stays, a remote volume's.
    static std::vector<std::uint16_t> unitsLeftAfterDeletion(const Common::shared_ptr<Core::Device>& start,
                                                             const Array& array);
    static Core::OperationReturn removeConfiguration(LogicalDrive& drive);
    // True when the drive was a primary and its destroy command went out.
    static bool destroySSDCache(LogicalDrive& drive, bool forced);
    static void retireGPTHeaders(LogicalDrive& drive);
    static void sortDevicesByAttribute(Common::list<Common::shared_ptr<Core::Device> >& devices,
                                       const Common::string& attributeName, bool descending);

    // --- Geometry and configuration record. ---
    static bool computeDataDrives(const Common::string& raidLevel, std::uint16_t driveCount,
                                  std::uint8_t parityGroups, std::uint16_t& dataDrives);
    // The drive counts computeDataDrives takes for the level, as a user
    // reads them ("at least 8 drives in equal parity groups of at least 4");
    // empty for a level it never lays out.
    static Common::string layoutDriveCountText(const Common::string& raidLevel);
    // Whether the level lays out on driveCount drives, in some parity-group
    // count for the levels that take one.
    static bool laysOutOn(const Common::string& raidLevel, std::uint64_t driveCount);
    // RAID 50 and 60: the levels laid out in parity groups, from
    // FIRST_PARITY_GROUP_COUNT to below both the drive count and
    // PARITY_GROUP_COUNT_BOUND.
    static bool isMultiGroupLevel(const Common::string& raidLevel);
    static constexpr std::uint8_t FIRST_PARITY_GROUP_COUNT = 2;
    static constexpr unsigned PARITY_GROUP_COUNT_BOUND = 255;
    // Whether such a level lays out on driveCount drives in exactly that many
    // parity groups: a count within those bounds that splits the drives into
    // equal groups the level takes.
    static bool laysOutInGroups(const Common::string& raidLevel, std::uint64_t driveCount, std::uint64_t groups);
    // Whether a full stripe of the level (drives times strip blocks, per
    // mirror half or parity group) stays within the controller's safe limit;
    // mirrors and plain stripes have no such limit.
    static bool fullStripeWithinLimit(const Common::string& raidLevel, std::uint64_t driveCount,
                                      std::uint64_t stripeBlocks, std::uint64_t parityGroups,
                                      std::uint64_t limitBlocks);
    // Whether an array may keep spares beside a logical drive whose level is
    // (or is not) fault tolerant: a level without redundancy leaves a spare
    // nothing to rebuild, unless the controller rebuilds predictively.
    static bool isFaultTolerantLevel(const Common::string& raidLevel);
    // The size range of a new logical drive: the smallest of the track
    // geometry (32 or 63 sectors), and the largest that freeBlocks of the
    // array hold in the level's layout, as the creation offers it for the
    // controller at or above device.
    static constexpr std::uint64_t MINIMUM_BLOCKS_32 = 32640;
    static constexpr std::uint64_t MINIMUM_BLOCKS_63 = 32130;
    static std::uint64_t minimumBlocks(std::uint32_t sectors);
    // The blocks a new drive asked for as requested blocks holds with the
    // sectors per track it is made with: the cylinder table describes a
    // drive of up to MAX_CYLINDERS cylinders in whole cylinders, the rest
    // of the request lost; a larger drive keeps its own block count, to the
    // block. No sectors: no geometry, the request as it is.
    static std::uint64_t keptBlocks(std::uint64_t requested, std::uint32_t sectors);
    // The block count nearest to blocks that a new drive keeps as it is
    // (keptBlocks gives it back unchanged), the smaller of two as near.
    static std::uint64_t nearestKeptBlocks(std::uint64_t blocks, std::uint32_t sectors);
    // The blocks a drive of usable blocks takes on each drive of its array,
    // in strips of stripe blocks over dataDrives: a row of strips that the
    // data does not fill is taken whole on every drive. Neither stripe nor
    // data drives: no layout, 0.
    static std::uint64_t blocksPerDrive(std::uint64_t usable, std::uint64_t stripe, std::uint64_t dataDrives);
    static std::uint64_t maximumBlocks(Common::shared_ptr<Core::Device> device, bool caching, std::uint64_t freeBlocks,
                                       std::uint32_t sectors, std::uint16_t stripe, std::uint16_t driveCount,
                                       std::uint16_t dataDrives);
    // Whether the creation offers a geometry of sectors per track on space
    // whose largest drive of that geometry is maximum blocks: the largest
    // drive holds the geometry's smallest.
    static bool offersSectors(std::uint64_t maximum, std::uint32_t sectors);
    // The sectors per track a new drive takes when its request names none,
    // given the largest drive of each geometry: 32 whenever a 32-sector
    // drive fits, else 63 when a 63-sector one does, else 0 (none fits).
    static std::uint32_t defaultSectors(std::uint64_t maximum63, std::uint64_t maximum32);
    // The same for a new drive on freeBlocks of an array of driveCount
    // drives, laid out as maximumBlocks lays it out.
    static std::uint32_t defaultSectors(Common::shared_ptr<Core::Device> device, bool caching,
                                        std::uint64_t freeBlocks, std::uint16_t stripe, std::uint16_t driveCount,
                                        std::uint16_t dataDrives);
    static bool sparesAllowed(const Core::Device& owningController, bool faultTolerant);
    static void limitSizeToGeometry(bool largeDrivesSupported, bool boundaryMode, bool cap2Pow31,
                                    std::uint64_t sizeBlocks, std::uint32_t sectorsPerTrack,
                                    std::uint32_t stripeSize, std::uint16_t driveCount, std::uint16_t dataDrives,
                                    std::uint64_t& usableBlocks, bool bootCap);
    static void initParameterTable(DRIVE_PARAM_TABLE& table, std::uint8_t heads, std::uint8_t sectorsPerTrack,
                                   std::uint16_t cylinders);
    static bool requiresExtendedFields(const BMICDevice& controller, const LOGICAL_DRIVE_CONFIG& config);
    static void prepareConfiguration(const BMICDevice& controller, LOGICAL_DRIVE_CONFIG& config, bool alignment);
    static void readDataExtent(Common::shared_ptr<Core::Device> device, const LOGICAL_DRIVE_CONFIG& config,
                               std::uint64_t& dataOffset, std::uint64_t& blocksPerDrive);
    static void writeDataOffset(Common::shared_ptr<Core::Device> device, LOGICAL_DRIVE_CONFIG& config,
                                std::uint64_t dataOffset);
    static std::uint16_t getMaximumRAID6StripeSize(Common::shared_ptr<Core::Device> device,
                                                   std::uint16_t defaultStripe);
    static void stampConfigTime(std::uint32_t& word);
    static void packedDateStamp(std::uint32_t& word);

    // --- Block access. ---
    // Writes the four signature bytes, most significant first, at offsets
    // 440 to 443 of block 0 when they are all zero there.
    static void stampDiskSignature(BMICDevice& access, std::uint16_t driveNumber, bool isStorageSystem,
                                   const void* signature);
};

}  // namespace Schema

#endif
