// An external storage system: a box with one or more RAID controllers that
// the host reaches over controller paths, identified by its chassis serial
// number however many paths lead to it. It keeps its own lock (the devices
// below it share that one, not the root's), talks over the first of its
// sorted paths, and refreshes those paths before each re-enumeration that
// starts at it.
#ifndef ARRAYCONFIG_SCHEMA_STORAGE_SYSTEM_H
#define ARRAYCONFIG_SCHEMA_STORAGE_SYSTEM_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/drive_map_instances.h"
#include "common/containers.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class StorageSystem : public DeviceBase<StorageSystem, Core::DeviceComposite>,
                      public ConcreteBMICDevice,
                      public ConcreteSCSIDevice,
                      public DeviceOperationRegistry<StorageSystem>,
                      public PoolMarker<StorageSystem, 4> {
public:
    // A path that has no host port.
    static constexpr std::uint8_t HBA_PORT_NOT_APPLICABLE = 0xFF;

    // The driver's bus-type codes of a path.
    static constexpr std::uint8_t BUS_TYPE_SCSI = 3;
    // What queryFlag answers for a system reached over a SCSI bus.
    static constexpr std::uint32_t SCSI_BUS_QUERY_FLAG = 500000;

    struct ControllerPath {
        void* handle = nullptr;
        void* hostHandle = nullptr;
        std::uint8_t active = 0;
        Common::string controllerSerialNumber;
        std::uint8_t slot = 0;
        std::uint8_t port = HBA_PORT_NOT_APPLICABLE;
        std::uint8_t busType = 0;
    };
    typedef Common::list<ControllerPath> ControllerPathList;
    typedef Common::list<Common::pair<unsigned short, Common::string> > InitiatorList;
    typedef DriveMaps::CurrentLunOwnership PreferredPathMap;

    // The scan that finds every storage system the driver library reaches,
    // keyed by chassis serial number; the caller owns the objects it makes.
    // Discovery, a layer above this one, installs it at start-up.
    typedef void (*SystemScan)(Common::map<Common::string, StorageSystem*>& systems);
    static void installSystemScan(SystemScan scan);

    StorageSystem(const ControllerPath& path, std::int16_t maxLogicalDrives, std::int16_t maxPhysicalDrives,
                  const Common::string& chassisSerialNumber, const Common::string& productId,
                  const Common::string& busType);
    StorageSystem(const StorageSystem& other);
    ~StorageSystem() override;

    ControllerPathList& getControllerPaths() { return m_controllerPaths; }
    // Appends, sorts and re-points both handles to the first path.
    void addControllerPath(const ControllerPath& path);
    // No path and no handle: requests fail in the access layer.
    void clearControllerPaths();

    Common::string getProductId() const { return m_productId; }
    Common::string getBusType() const { return m_busType; }

    std::uint8_t getPreferredPathMode() const { return m_preferredPathMode; }
    PreferredPathMap& getPreferredPathMap() { return m_preferredPathMap; }
    void setPreferredPath(std::uint8_t mode, const PreferredPathMap& map);

    InitiatorList& getInitiatorList() { return m_initiators; }
    void clearInitiatorList() { m_initiators.clear(); }
    void addInitiator(const Common::pair<unsigned short, Common::string>& initiator)
    {
        m_initiators.push_back(initiator);
    }

    // Any device with an equal chassis serial number, whatever its class.
    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    // Refreshes the paths first, then re-enumerates as every device does; a
    // refresh that missed the system leads the results.
    Common::list<Core::OperationReturn> reenumerate(ReenumeratePredicate& predicate) override;

    std::uint32_t queryFlag() const override;
    // Rescans every array controller below; stops at the first that fails.
    bool rescan() override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

    // Runs the installed scan and takes over what it found for this system.
    // When the scan does not find it, the paths are kept and the result is a
    // failure naming the system; without an installed scan, success.
    static Core::OperationReturn rediscoverControllerPaths(StorageSystem& system);
    // Why no logical drive below the owning controller owner (a storage
    // system, or a controller of its own) takes a preferred path: the reason
    // value, or none when its controllers offer one. Nothing a configuration
    // holds plays a part, so a check ahead of a clear may ask it too.
    static const char* preferredPathUnavailableReason(const Common::shared_ptr<Core::Device>& owner);

private:
    // Sorts the paths (active first, then slot, port, host handle) and points
    // both access handles at the first.
    void sortPaths();

    InitiatorList m_initiators;
    ControllerPathList m_controllerPaths;
    Common::string m_productId;
    Common::string m_busType;
    std::uint8_t m_preferredPathMode = 0;
    PreferredPathMap m_preferredPathMap;
};

}  // namespace Schema

#endif
