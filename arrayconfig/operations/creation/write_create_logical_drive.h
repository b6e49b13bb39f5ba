// One logical drive, or several of one size, in an array's free space: the
// layout rules that turn the arguments into the controller's configuration
// record, the capability tree of those arguments, the run that writes the
// record once per volume, and the hand-over of new drives to the tree.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CREATE_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CREATE_LOGICAL_DRIVE_H

#include <cstdint>
#include <functional>

#include "commands/drive_maps.h"
#include "commands/payloads/cache_payloads.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "common/containers.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteCreateLogicalDrive : public Schema::VisitorArray,
                                public Core::DeviceOperation,
                                public Core::CapabilityPublisher {
public:
    // The smallest drives, per track geometry.
    static constexpr std::uint64_t MINIMUM_BLOCKS_32 = Schema::LogicalDrive::MINIMUM_BLOCKS_32;
    static constexpr std::uint64_t MINIMUM_BLOCKS_63 = Schema::LogicalDrive::MINIMUM_BLOCKS_63;
    static constexpr std::uint16_t DEFAULT_VOLUME_LIMIT = 32;

    WriteCreateLogicalDrive();
    ~WriteCreateLogicalDrive() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // --- Layout rules. ---
    void applyRaidLevel(const Schema::Array& array, LOGICAL_DRIVE_CONFIG& record, Common::string& level) const;
    void applyParityLayout(LOGICAL_DRIVE_CONFIG& record, const Common::string& level) const;
    void applyParityInitializationMethod(LOGICAL_DRIVE_CONFIG& record) const;
    static bool isRapidParityInitializationRequested(const LOGICAL_DRIVE_CONFIG& record);
    bool isRapidParityInitializationAvailable(Schema::Array& array, const Core::Device& controller) const;
    static bool sparesAllowed(const Core::Device& controller, const LOGICAL_DRIVE_CONFIG& record);
    static bool isAcceleratedIoPath(const Common::shared_ptr<Core::Device>& array);
    std::uint64_t maximumSize(const Schema::Array& array, const Core::Device& controller,
                              const Common::string& level) const;
    static bool fitsAfterAlignment(const Schema::Array& array, std::uint64_t& dataOffset, std::uint64_t blocksPerDrive,
                                   std::uint32_t alignmentBytes);
    bool applySizeAndGeometry(LOGICAL_DRIVE_CONFIG& record, const Core::Device& controller, std::uint16_t& volumes,
                              std::uint16_t existing, std::uint64_t maximum, Common::string& failureReason) const;
    static void allocateLogicalDriveNumbers(const Common::list<Common::shared_ptr<Core::Device>>& existing,
                                            Common::list<unsigned short>& numbers, std::uint16_t count);

    // --- The numbers a creation takes. ---
    // What the slot of a number holds: nothing (free), a logical drive (one
    // the tree may not list: a remote volume another controller owns), or
    // unknown, its reading having failed.
    enum class SlotState { FREE, HELD, UNREAD };
    typedef std::function<SlotState(std::uint16_t)> SlotReader;
    // The one choice of the numbers a creation takes, in the run as on a
    // staged controller, each with its own reader of the slots. Appends to
    // numbers, ascending and after the last it holds, up to count numbers
    // that no listed drive carries (the allocation rule's order) and whose
    // slot the reader finds free; a held slot passes its number over. Past
    // the slots the controller has (limit), only the rule's own numbers are
    // read. FREE with every number taken; HELD where no further slot is
    // free; UNREAD as soon as a reading fails.
    static SlotState takeFreeNumbers(const Common::list<Common::shared_ptr<Core::Device>>& existing,
                                     std::uint16_t count, std::uint16_t limit, const SlotReader& read,
                                     Common::list<unsigned short>& numbers);

    // --- Controller cache of a new drive. ---
    void applyLogicalDriveAccelerator(Schema::Array& array, std::uint16_t number, Core::OperationReturn& result) const;
    // Switches the controller cache of one logical drive in a cache
    // configuration record just read, in the map form maxDrives asks for.
    // False, with the record unchanged, when the extended map the record
    // points at does not lie behind its named fields and inside the record.
    static bool updateCacheMap(CACHE_CONFIG_STATUS& record, std::uint16_t number, bool on, std::uint16_t maxDrives);
    // Makes the new cache logical drive the cache of the primary.
    bool linkCacheLogicalDrive(Schema::Array& array, std::uint16_t primary, std::uint16_t cache,
                               Core::OperationReturn& result) const;
    // The link record the cache arguments ask for; an argument the link
    // cannot take is recorded on the result, the last one tested named.
    void buildCacheLink(LU_CACHE_CREATE& link, std::uint16_t primary, Core::OperationReturn& result) const;

    // --- SSD caching information, one copy for the program. ---
    struct CachingAlgorithmInfo {
        std::uint16_t fixedHeaderSize;
        std::uint8_t bytesPerCacheLine;
        std::uint8_t dataVolumesPerCacheVolume;
        std::uint8_t dataVolumeSizeBits;
        std::uint8_t cacheVolumeSizeBits;
    };
    static constexpr int CACHING_ALGORITHM_SLOTS = 4;
    static CachingAlgorithmInfo m_cachingInfo[CACHING_ALGORITHM_SLOTS];
    static std::uint32_t m_cachingMemoryAvailable;
    static std::uint32_t m_cachingMemoryUsed;
    static bool m_cachingDataInit;

    // Reads the cache RAM information of the array controller serving the
    // device; a failed read keeps the earlier figures.
    static void loadCachingInfo(const Common::shared_ptr<Core::Device>& device);
    // Replaces the figures with those of one reply.
    static void storeCachingInfo(const LU_CACHE_RAM_INFO& info);
    static std::uint64_t maxDataVolumeLines(int algorithm);
    static std::uint64_t maxCacheVolumeLines(int algorithm);
    static std::uint16_t maxCacheLineSize(int algorithm);
    static std::uint64_t maxDataVolumeSize(int algorithm);
    static std::uint64_t maxCacheVolumeSize(int algorithm);

    // --- The tree after the creation. ---
    static void publishNewLogicalDrives(Schema::Array& array, const LogicalDriveMap& created);
    // A logical drive made on a staged array: hung into the tree with its
    // number, level, size and extent (the record as the controller would
    // keep it, laid out in whole rows of strips), and the array's next
    // offset and free space moved past it.
    void stageLogicalDrive(Schema::Array& array, std::uint16_t number, const Common::string& level,
                           LOGICAL_DRIVE_CONFIG& record) const;

    // The number of set bits of the array's data-drive map.
    static std::uint16_t driveCount(const Schema::Array& array);

protected:
    // The arguments a request must carry in a usable form before any command
    // goes out; a refusal leaves the controller untouched.
    Core::OperationReturn checkArgumentForms() const;

    // The primary a new cache logical drive is to serve: the visited drive,
    // or the data logical drive the argument names, below the array
    // controller. False when the argument names no such drive.
    bool findPrimary(const Common::shared_ptr<Core::Device>& arrayController, std::uint16_t& primary) const;
    // Takes the new cache logical drive back off the controller after its
    // link failed; the result of these commands is not the caller's.
    static void undoCacheLogicalDrive(Schema::Array& array, std::uint16_t number, std::uint32_t extra);

    bool m_cachingLogicalDrive = false;
    bool m_primaryByArgument = false;
    std::uint16_t m_primaryDriveNumber = 0;

private:
    // Every check of the request that needs no command: the argument forms,
    // a cache logical drive's primary and link, the level's drive count. The
    // primary found for a cache logical drive lands in primary.
    Core::OperationReturn checkBeforeFirstCommand(Schema::Array& array,
                                                  const Common::shared_ptr<Core::Device>& controllerDevice,
                                                  std::uint16_t& primary) const;
    // Turns the free slot's sensed record into the new drive's: fixed values,
    // visibility, level and parity, the data and spare drive maps. False when
    // a drive map cannot be written; level gets the RAID level's text.
    bool fillNewRecord(Schema::Array& array, const Core::Device& owner, const Core::Device& controller,
                       LOGICAL_DRIVE_CONFIG& record, Common::string& level);

    // Writes one volume's record to the controller and reads it back into
    // written; false, with the failure in result, when the write or the read
    // fails.
    bool writeRecord(Schema::Array& array, const LOGICAL_DRIVE_CONFIG& record, std::uint16_t number,
                     std::uint32_t extra, bool storageSystem, LOGICAL_DRIVE_CONFIG& written,
                     Core::OperationReturn& result) const;

    void buildSectorVariants(Core::Capability& sectorsClass, const Common::string& level, std::uint16_t drives,
                             std::uint16_t dataDrives, std::uint16_t stripe, std::uint64_t freeBlocks,
                             const Common::shared_ptr<Core::Device>& owner,
                             const Common::shared_ptr<Core::Device>& arrayController,
                             const Common::shared_ptr<Core::Device>& array) const;
};

}  // namespace Operations

#endif
