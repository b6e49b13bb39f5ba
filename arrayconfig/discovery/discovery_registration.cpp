#include "discovery/discovery_registration.h"

#include "core/registration_steps.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery/array_controller_discovery.h"
#include "discovery/associations.h"
#include "discovery/bus_rescan_type.h"
#include "discovery/capability_mask.h"
#include "discovery/devices/device_discovery_registration.h"
#include "discovery/external_controller_discovery.h"
#include "discovery/failed_controller_discovery.h"
#include "discovery/host_bus_adapter_discovery.h"
#include "discovery/other_controller_discovery.h"
#include "discovery/paired_controller_discovery.h"
#include "discovery/storage_reenumerate.h"
#include "discovery/storage_system_discovery.h"
#include "schema/global_capability_mask.h"
#include "schema/storage_system.h"

namespace Operations {

void provideDiscoveryOperations()
{
    Core::OperationCreatorSlots::provide<DiscoverArrayController>();
    Core::OperationCreatorSlots::provide<DiscoverStorageSystem>();
    Core::OperationCreatorSlots::provide<WriteAllowedControllerDiscovery>();
    Core::OperationCreatorSlots::provide<WriteSetCapabilityMask>();
    Core::OperationCreatorSlots::provide<WriteStorageReenumerate>();
    Core::OperationCreatorSlots::provide<DiscoverHostBusAdapter>();
    Core::OperationCreatorSlots::provide<WriteBusRescanTypeOperation>();
    Core::OperationCreatorSlots::provide<DiscoverFailedArrayController>();
    Core::OperationCreatorSlots::provide<DiscoverNonBrivaneController>();
    Core::OperationCreatorSlots::provide<DiscoverExternalArrayController>();
    Core::OperationCreatorSlots::provide<DiscoverPairedController>();
    provideAssociationOperations();
    provideDeviceDiscoveryOperations();
    Schema::StorageSystem::installSystemScan(&DiscoverStorageSystem::discoverStorageSystems);
    // The program's bus-rescan setting is on from the start; only the
    // bus-rescan write operation turns it off, so a second start-up call
    // leaves it as it is.
    static bool settingStarted = false;
    if (!settingStarted) {
        settingStarted = true;
        WriteBusRescanType::setBusRescanType(true);
    }
}

} // namespace Operations
