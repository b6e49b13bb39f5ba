// One array of an array controller: a group of physical drives that carries
// logical drives. It is matched to its rediscovered twin by its data drives,
// not by its number, which may change under it.
#ifndef ARRAYCONFIG_SCHEMA_ARRAY_H
#define ARRAYCONFIG_SCHEMA_ARRAY_H

#include <cstdint>

#include "commands/drive_maps.h"
#include "commands/forward_devices.h"
#include "common/containers.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class Array : public DeviceBase<Array, Core::DeviceComposite>,
              public BMICForwardDevice,
              public DeviceOperationRegistry<Array>,
              public PoolMarker<Array, 33> {
public:
    // What discovery knows of one logical drive of the array.
    struct LogicalDriveRecord {
        std::uint16_t number = 0;
        Common::string busId;
        Common::string targetId;
        Common::string lunId;
        Common::string diskId;
        void* handle = nullptr;
        std::uint8_t inUse = 0;
        Common::string accessName;
    };
    typedef Common::list<LogicalDriveRecord> LogicalDriveRecords;

    static constexpr std::int32_t SPARE_REBUILD_MODE_DEDICATED = 0;
    static constexpr std::int32_t SPARE_REBUILD_MODE_ROAMING = 1;

    Array(std::uint16_t arrayNumber, const LogicalDriveMap& logicalDrives, const PhysicalDriveMap& dataDrives,
          const PhysicalDriveMap& transientDataDrives, const PhysicalDriveMap& spareDrives,
          const PhysicalDriveMap& activeSpares, const PhysicalDriveMap& failedDrives,
          const LogicalDriveRecords& records, std::int32_t spareRebuildMode, std::uint8_t accelerationMode);
    Array(const Array& other);
    ~Array() override;

    // Same data drives (byte size and bytes); the number plays no part.
    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

    std::uint16_t getArrayNumber() const { return m_arrayNumber; }
    LogicalDriveMap& getLogicalDriveMap() { return m_logicalDriveMap; }
    PhysicalDriveMap& getDataDriveMap() { return m_dataDriveMap; }
    PhysicalDriveMap& getTransientDataDriveMap() { return m_transientDataDriveMap; }
    PhysicalDriveMap& getSpareDriveMap() { return m_spareDriveMap; }
    PhysicalDriveMap& getActiveSpareDriveMap() { return m_activeSpareDriveMap; }
    PhysicalDriveMap& getFailedDriveMap() { return m_failedDriveMap; }
    const LogicalDriveMap& getLogicalDriveMap() const { return m_logicalDriveMap; }
    const PhysicalDriveMap& getDataDriveMap() const { return m_dataDriveMap; }
    const PhysicalDriveMap& getTransientDataDriveMap() const { return m_transientDataDriveMap; }
    const PhysicalDriveMap& getSpareDriveMap() const { return m_spareDriveMap; }
    const PhysicalDriveMap& getActiveSpareDriveMap() const { return m_activeSpareDriveMap; }
    const PhysicalDriveMap& getFailedDriveMap() const { return m_failedDriveMap; }
    const LogicalDriveRecords& getLogicalDriveRecords() const { return m_records; }

    // A number outside the map changes nothing.
    void addLogicalDrive(std::uint16_t number);
    void removeLogicalDrive(std::uint16_t number);
    void setSpareDriveMap(const PhysicalDriveMap& map);
    // Numbered again where it stands, as the controller numbers the arrays
    // a clear leaves: in the order of their first logical drives.
    void setArrayNumber(std::uint16_t number);

    std::int32_t getSpareRebuildMode() const { return m_spareRebuildMode; }
    void setSpareRebuildMode(std::int32_t mode) { m_spareRebuildMode = mode; }
    std::uint8_t getAccelerationMode() const { return m_accelerationMode; }
    void setAccelerationMode(std::uint8_t flag) { m_accelerationMode = flag; }
    bool isDeleted() const { return m_deleted != 0; }
    void setDeleted(bool flag) { m_deleted = flag ? 1 : 0; }
    // The associations and operations of the devices below a staged array's
    // controller, listed again from what the tree holds: nothing is read or
    // discovered, and no child is dropped.
    class StagedListing : public Core::Device::ReenumeratePredicate {
    public:
        bool includeDiscoverOperation(Common::shared_ptr<Core::Device>, const Common::string&) override
        {
            return false;
        }
        bool includeReadOperation(Common::shared_ptr<Core::Device>, const Common::string&) override { return false; }
        bool rediscoverChildren(Common::shared_ptr<Core::Device>) override { return false; }
    };

    static Common::string driveTypeMixingText(std::uint8_t code);
    // The free blocks of an array of driveCount drives, each of
    // totalPerDrive blocks less reservedPerDrive and used: none when the
    // controller reports more in use than the drives hold, rather than a
    // wrapped count.
    static std::uint64_t freeBlocks(std::uint64_t driveCount, std::uint64_t totalPerDrive,
                                    std::uint64_t reservedPerDrive, std::uint64_t used);

private:
    LogicalDriveRecords m_records;
    std::uint16_t m_arrayNumber;
    LogicalDriveMap m_logicalDriveMap;
    PhysicalDriveMap m_dataDriveMap;
    PhysicalDriveMap m_transientDataDriveMap;
    PhysicalDriveMap m_spareDriveMap;
    PhysicalDriveMap m_activeSpareDriveMap;
    PhysicalDriveMap m_failedDriveMap;
    std::int32_t m_spareRebuildMode;
    std::uint8_t m_accelerationMode;
    std::uint8_t m_deleted;
};

}  // namespace Schema

#endif
