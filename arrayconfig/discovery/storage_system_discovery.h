// Finds the external storage systems that this host reaches through its
// local controllers and host devices, one per chassis serial number, each
// with a controller path per remote controller reached. The same scan
// refreshes a storage system's paths before its own re-enumeration.
#ifndef ARRAYCONFIG_DISCOVERY_STORAGE_SYSTEM_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_STORAGE_SYSTEM_DISCOVERY_H

#include "commands/device_access.h"
#include "common/containers.h"
#include "core/device_operation.h"
#include "schema/device_class.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"

namespace Operations {

class DiscoverStorageSystem : public Schema::VisitorModRoot, public Core::DeviceOperation {
public:
    DiscoverStorageSystem();
    ~DiscoverStorageSystem() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::string getName() const override;
    int getKind() const override;

    // Adds every storage system found to `systems`, keyed by chassis serial
    // number; the caller owns them.
    static void discoverStorageSystems(Common::map<Common::string, Schema::StorageSystem*>& systems);
    // The same scan; a remote device left out for a fault of its own (no
    // usable chassis serial number) is reported into `report`.
    static void discoverStorageSystems(Common::map<Common::string, Schema::StorageSystem*>& systems,
                                       Core::OperationReturn& report);

    // The path's activity and slot flag from the remote controller's
    // redundancy record (SENSE REDUNDANT PARAMETER).
    static void senseRedundancyState(BMICDevice& device, bool& isActive, bool& slotFlag);
};

} // namespace Operations

#endif
