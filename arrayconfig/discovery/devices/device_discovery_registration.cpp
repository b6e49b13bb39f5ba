#include "discovery/devices/device_discovery_registration.h"

#include "core/registration_steps.h"
#include "discovery/devices/discover_array.h"
#include "discovery/devices/discover_drive_groups.h"
#include "discovery/devices/discover_expander.h"
#include "discovery/devices/discover_initiator.h"
#include "discovery/devices/discover_logical_drive.h"
#include "discovery/devices/discover_non_brivane_drive.h"
#include "discovery/devices/discover_phy.h"
#include "discovery/devices/discover_physical_drive.h"
#include "discovery/devices/discover_remote_volume.h"
#include "discovery/devices/discover_sep.h"
#include "discovery/devices/discover_storage_enclosure.h"
#include "discovery/devices/discover_tape_drive.h"

namespace Operations {

void provideDeviceDiscoveryOperations()
{
    Core::OperationCreatorSlots::provide<DiscoverArray>();
    Core::OperationCreatorSlots::provide<DiscoverLogicalDrive>();
    Core::OperationCreatorSlots::provide<DiscoverDiskExtent>();
    Core::OperationCreatorSlots::provide<DiscoverPhysicalDrive>();
    Core::OperationCreatorSlots::provide<DiscoverStorageEnclosure>();
    Core::OperationCreatorSlots::provide<DiscoverDriveCage>();
    Core::OperationCreatorSlots::provide<DiscoverMirrorGroup>();
    Core::OperationCreatorSlots::provide<DiscoverParityGroup>();
    Core::OperationCreatorSlots::provide<DiscoverRemoteVolumes>();
    Core::OperationCreatorSlots::provide<DiscoverInitiator>();
    Core::OperationCreatorSlots::provide<DiscoverPhy>();
    Core::OperationCreatorSlots::provide<DiscoverTapeDrive>();
    Core::OperationCreatorSlots::provide<DiscoverExpander>();
    Core::OperationCreatorSlots::provide<DiscoverNonBrivanePhysicalDrive>();
    Core::OperationCreatorSlots::provide<DiscoverSEP>();
}

}  // namespace Operations
