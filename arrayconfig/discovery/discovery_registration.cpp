#include "discovery/discovery_registration.h"

#include "core/operation_declarations.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery/array_controller_discovery.h"
#include "discovery/associations.h"
#include "discovery/bus_rescan_type.h"
#include "discovery/capability_mask.h"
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
#include "discovery/external_controller_discovery.h"
#include "discovery/failed_controller_discovery.h"
#include "discovery/host_bus_adapter_discovery.h"
#include "discovery/other_controller_discovery.h"
#include "discovery/paired_controller_discovery.h"
#include "discovery/storage_reenumerate.h"
#include "discovery/storage_system_discovery.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/mirror_group.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/parity_group.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/global_capability_mask.h"
#include "schema/storage_system.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration DISCOVERY_DECLARATIONS[] = {
    {{&Classes::ArrayController},
     StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER,
     &creatorOf<AssociationArrayControllerHostBusAdapter>},
    {{&Classes::ArrayController},
     StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE,
     &creatorOf<AssociationArrayControllerLogicalDrive>},
    {{&Classes::ArrayController},
     StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE,
     &creatorOf<AssociationArrayControllerPhysicalDrive>},
    {{&Classes::LogicalDrive},
     Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_DISK_EXTENTS,
     &creatorOf<DiscoverDiskExtent>},
    {{&Classes::LogicalDrive},
     Interface::StorageMod::LogicalDrive::OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR,
     &creatorOf<AssociationLogicalDriveInitiator>},
    {{&Classes::ModRoot, &Classes::StorageSystem},
     Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS,
     &creatorOf<DiscoverArrayController>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ModRoot::OPERATION_DISCOVER_FAILED_ARRAY_CONTROLLERS,
     &creatorOf<DiscoverFailedArrayController>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ModRoot::OPERATION_DISCOVER_NON_BRIVANE_CONTROLLERS,
     &creatorOf<DiscoverNonBrivaneController>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ModRoot::OPERATION_DISCOVER_HOST_BUS_ADAPTERS,
     &creatorOf<DiscoverHostBusAdapter>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY,
     &creatorOf<WriteAllowedControllerDiscovery>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ModRoot::OPERATION_WRITE_BUS_RESCAN_TYPE,
     &creatorOf<WriteBusRescanTypeOperation>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ModRoot::OPERATION_WRITE_SET_CAPABILITY_MASK,
     &creatorOf<WriteSetCapabilityMask>},
    {{&Classes::StorageSystem},
     Interface::StorageMod::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR,
     &creatorOf<AssociationStorageSystemInitiator>},
    {{&Classes::StorageSystem},
     Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_INITIATORS,
     &creatorOf<DiscoverInitiator>},
    {{&Classes::Array},
     Interface::StorageMod::Array::OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE,
     &creatorOf<AssociationArrayPhysicalDrive>},
    {{&Classes::Array},
     Interface::StorageMod::Array::OPERATION_DISCOVER_LOGICAL_DRIVES,
     &creatorOf<DiscoverLogicalDrive>},
    {{&Classes::ArrayController},
     StorageArrayController::OPERATION_DISCOVER_REMOTE_VOLUMES,
     &creatorOf<DiscoverRemoteVolumes>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     StorageArrayController::OPERATION_DISCOVER_ARRAYS,
     &creatorOf<DiscoverArray>},
    {{&Classes::ArrayController, &Classes::StorageEnclosure},
     StorageArrayController::OPERATION_DISCOVER_EXPANDERS,
     &creatorOf<DiscoverExpander>},
    {{&Classes::ArrayController, &Classes::DriveCage, &Classes::StorageSystem},
     StorageArrayController::OPERATION_DISCOVER_PHYSICAL_DRIVES,
     &creatorOf<DiscoverPhysicalDrive>},
    {{&Classes::ArrayController, &Classes::StorageEnclosure},
     StorageArrayController::OPERATION_DISCOVER_SEPS,
     &creatorOf<DiscoverSEP>},
    {{&Classes::ArrayController, &Classes::StorageSystem, &Classes::HostBusAdapter},
     StorageArrayController::OPERATION_DISCOVER_STORAGE_ENCLOSURES,
     &creatorOf<DiscoverStorageEnclosure>},
    {{&Classes::ArrayController, &Classes::DriveCage, &Classes::StorageSystem},
     StorageArrayController::OPERATION_DISCOVER_TAPE_DRIVES,
     &creatorOf<DiscoverTapeDrive>},
    {{&Classes::ArrayController},
     StorageArrayController::OPERATION_DISCOVER_PAIRED_CONTROLLERS,
     &creatorOf<DiscoverPairedController>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::QORLMod::Device::OPERATION_WRITE_REENUMERATE,
     &creatorOf<WriteStorageReenumerate>},
    {{&Classes::ArrayController},
     StorageArrayController::OPERATION_DISCOVER_EXTERNAL_ARRAY_CONTROLLERS,
     &creatorOf<DiscoverExternalArrayController>},
    {{&Classes::NonBrivaneController},
     Interface::StorageMod::NonBrivaneController::OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES,
     &creatorOf<DiscoverNonBrivanePhysicalDrive>},
    {{&Classes::Expander, &Classes::PhysicalDrive, &Classes::SEP},
     Interface::StorageMod::PhysicalDrive::OPERATION_DISCOVER_PHYS,
     &creatorOf<DiscoverPhy>},
    {{&Classes::LogicalDrive},
     Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_MIRROR_GROUPS,
     &creatorOf<DiscoverMirrorGroup>},
    {{&Classes::LogicalDrive},
     Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_PARITY_GROUPS,
     &creatorOf<DiscoverParityGroup>},
    {{&Classes::MirrorGroup},
     Interface::StorageMod::MirrorGroup::OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE,
     &creatorOf<AssociationMirrorGroupPhysicalDrive>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ModRoot::OPERATION_DISCOVER_STORAGE_SYSTEMS,
     &creatorOf<DiscoverStorageSystem>},
    {{&Classes::ParityGroup},
     Interface::StorageMod::ParityGroup::OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE,
     &creatorOf<AssociationParityGroupPhysicalDrive>},
    {{&Classes::PhysicalDrive},
     Interface::StorageMod::PhysicalDrive::OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE,
     &creatorOf<AssociationPhysicalDrivePhysicalDrive>},
    {{&Classes::StorageEnclosure},
     Interface::StorageMod::StorageEnclosure::OPERATION_DISCOVER_DRIVE_CAGES,
     &creatorOf<DiscoverDriveCage>},
    {{&Classes::StorageSystem},
     Interface::StorageMod::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE,
     &creatorOf<AssociationStorageSystemPhysicalDrive>},
};

}  // namespace

void provideDiscoveryOperations()
{
    Core::declareOperations(DISCOVERY_DECLARATIONS);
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
