// The program's choice of operations: which (device class, operation) pairs it
// enables, in which order they run, and the module start-up calls that make the
// pairs known to the registry. The registry compares only type and name texts;
// the lists take them from the device model's registered classes and the
// families' name constants, so that a misspelt name does not compile.
#include <span>

#include "commands/payload_registry.h"
#include "commands/scsi_status.h"
#include "core/module.h"
#include "core/operation_declarations.h"
#include "core/operation_registry.h"
#include "core/storage_registration.h"
#include "discovery/devices/sep_product_id.h"
#include "discovery/discovery_registration.h"
#include "interface/cache_mod/array_controller.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/initiator.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/storage_enclosure.h"
#include "interface/config_mod/storage_system.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/presentation_mod/array.h"
#include "interface/presentation_mod/array_controller.h"
#include "interface/presentation_mod/storage_system.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/cache/cache_registration.h"
#include "operations/creation/creation_registration.h"
#include "operations/flash/flash_registration.h"
#include "operations/host_access/host_access_registration.h"
#include "operations/maintenance/maintenance_registration.h"
#include "operations/settings/settings_registration.h"
#include "operations/split_mirror/split_mirror_registration.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "operations/transformation/transformation_registration.h"
#include "reads/reads_registration.h"
#include "script/capture_model.h"
#include "script/operation_setup.h"
#include "texts/presentation_operations.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace {

using EnabledPair = StartUpList::EnabledPair;

// These stand above the lists because variables of one file are initialised from top to bottom and
// the rows below read them. The text itself comes from the registered class, so a changed type
// text needs no edit here.
const char* const MOD_ROOT = Core::RegisteredClasses::ModRoot.deviceType;
const char* const STORAGE_SYSTEM = Core::RegisteredClasses::StorageSystem.deviceType;
// Enclosures, cages, arrays, both kinds of drive and initiators have rows in the full list only.
// The short list covers the root, storage systems and array controllers, so after the first
// discovery's set-up alone these lists have enabled nothing for the other classes.
const char* const STORAGE_ENCLOSURE = Core::RegisteredClasses::StorageEnclosure.deviceType;
const char* const DRIVE_CAGE = Core::RegisteredClasses::DriveCage.deviceType;
// An operation is enabled per class, not by name alone: the physical drive discovery has rows for
// storage systems, drive cages and array controllers. Offering a name on a further class takes a
// row of its own there.
const char* const ARRAY_CONTROLLER = Core::RegisteredClasses::ArrayController.deviceType;
const char* const ARRAY = Core::RegisteredClasses::Array.deviceType;
const char* const LOGICAL_DRIVE = Core::RegisteredClasses::LogicalDrive.deviceType;
const char* const PHYSICAL_DRIVE = Core::RegisteredClasses::PhysicalDrive.deviceType;
const char* const INITIATOR = Core::RegisteredClasses::Initiator.deviceType;

// Everything the program uses: discovery, associations and reads for every
// re-enumeration, and the writes the actioneers perform by name. Within a class
// the order is the run order: discoveries and reads before the writes, and the
// display names last, once the information they are made from has been read.
const EnabledPair FULL_LIST[] = {
    {MOD_ROOT, Interface::StorageMod::ModRoot::OPERATION_DISCOVER_HOST_BUS_ADAPTERS},
    {MOD_ROOT, Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS},
    {MOD_ROOT, Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY},
    {MOD_ROOT, Interface::StorageMod::ModRoot::OPERATION_DISCOVER_STORAGE_SYSTEMS},
    {MOD_ROOT, Interface::StorageMod::ModRoot::OPERATION_WRITE_SET_CAPABILITY_MASK},

    {STORAGE_SYSTEM, Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO},
    {STORAGE_SYSTEM, StorageArrayController::OPERATION_DISCOVER_STORAGE_ENCLOSURES},
    {STORAGE_SYSTEM, Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS},
    {STORAGE_SYSTEM, StorageArrayController::OPERATION_DISCOVER_ARRAYS},
    {STORAGE_SYSTEM, Interface::StorageMod::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE},
    {STORAGE_SYSTEM, StorageArrayController::OPERATION_DISCOVER_PHYSICAL_DRIVES},
    {STORAGE_SYSTEM, Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_INITIATORS},
    {STORAGE_SYSTEM, Interface::StorageMod::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CREATE_INITIATOR},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_LOCK_STORAGE_SYSTEM},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME},
    {STORAGE_SYSTEM, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION},
    {STORAGE_SYSTEM, Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR},
    {STORAGE_SYSTEM, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS},
    {STORAGE_SYSTEM, Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE},
    {STORAGE_SYSTEM, Interface::QORLMod::Device::OPERATION_WRITE_REENUMERATE},
    {STORAGE_SYSTEM, Interface::PresentationMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_PRESENTATION},

    {STORAGE_ENCLOSURE, Interface::StorageMod::StorageEnclosure::OPERATION_DISCOVER_DRIVE_CAGES},
    {STORAGE_ENCLOSURE, Interface::ConfigMod::StorageEnclosure::OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER},

    {DRIVE_CAGE, StorageArrayController::OPERATION_DISCOVER_PHYSICAL_DRIVES},

    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_DISCOVER_STORAGE_ENCLOSURES},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_DISCOVER_ARRAYS},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_DISCOVER_PHYSICAL_DRIVES},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER},
    {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_CACHING_ARRAY},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_WRITE_SET_BOOT_VOLUME},
    {ARRAY_CONTROLLER, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION},
    {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY},
    {ARRAY_CONTROLLER, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR},
    {ARRAY_CONTROLLER, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS},
    {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE},
    {ARRAY_CONTROLLER, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE},
    {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE},
    {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPARE_MODE},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE},
    {ARRAY_CONTROLLER, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE},
    {ARRAY_CONTROLLER, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS},
    {ARRAY_CONTROLLER, Interface::FlashMod::ArrayController::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE},
    {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DISABLE_OTHER_CONTROLLER},
    {ARRAY_CONTROLLER, Interface::QORLMod::Device::OPERATION_WRITE_REENUMERATE},
    {ARRAY_CONTROLLER, Interface::PresentationMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION},

    {ARRAY, Interface::StorageMod::Array::OPERATION_READ_ARRAY_INFO},
    {ARRAY, Interface::StorageMod::Array::OPERATION_DISCOVER_LOGICAL_DRIVES},
    {ARRAY, Interface::StorageMod::Array::OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_DELETE_ARRAY},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_SHRINK_ARRAY},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_MOVE_ARRAY},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY},
    {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE},
    {ARRAY, Interface::PresentationMod::Array::OPERATION_READ_ARRAY_PRESENTATION},

    {LOGICAL_DRIVE, Interface::StorageMod::LogicalDrive::OPERATION_READ_LOGICAL_DRIVE_INFO},
    {LOGICAL_DRIVE, Interface::StorageMod::LogicalDrive::OPERATION_READ_EXPAND_REBUILD_INFO},
    {LOGICAL_DRIVE, Interface::StorageMod::LogicalDrive::OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR},
    {LOGICAL_DRIVE, Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_DISK_EXTENTS},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH},
    {LOGICAL_DRIVE, Interface::ConfigMod::ArrayController::OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REENABLE_LOGICAL_DRIVE},
    {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME},
    {LOGICAL_DRIVE, Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE},

    {PHYSICAL_DRIVE, Interface::StorageMod::PhysicalDrive::OPERATION_READ_PHYSICAL_DRIVE_INFO},
    {PHYSICAL_DRIVE, Interface::StorageMod::PhysicalDrive::OPERATION_DISCOVER_PHYS},

    {INITIATOR, Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME},
    {INITIATOR, Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE},
};

// The least that finds the controllers and storage systems with their information
// and display names, for an input run's first discovery: no arrays, drives or host
// bus adapters, and no offline switch yet.
const EnabledPair SHORT_LIST[] = {
    {MOD_ROOT, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS},
    {MOD_ROOT, Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS},
    {MOD_ROOT, Interface::StorageMod::ModRoot::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY},
    {MOD_ROOT, Interface::StorageMod::ModRoot::OPERATION_DISCOVER_STORAGE_SYSTEMS},

    {STORAGE_SYSTEM, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS},
    {STORAGE_SYSTEM, Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO},
    {STORAGE_SYSTEM, Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS},
    {STORAGE_SYSTEM, Interface::PresentationMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_PRESENTATION},

    {ARRAY_CONTROLLER, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS},
    {ARRAY_CONTROLLER, StorageArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO},
    {ARRAY_CONTROLLER, Interface::PresentationMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION},
};

// Hands the rows to the registry one by one in table order, so moving a row changes when its pair
// arrives there. No record is kept of what was enabled: when both set-ups run, each enables the
// pairs that the two lists have in common.
void enableAll(std::span<const EnabledPair> pairs)
{
    for (const EnabledPair& pair : pairs)
        Core::OperationRegistry::enableOperation(pair.deviceType, pair.operationName);
}

// The storage module adds its status mappings while it registers; the command
// layer's lists must be plugged in first or those mappings are lost.
void registerStorageModule()
{
    // The discovery and read layers declare their own operations; the storage
    // module adds its event source and status mappings.
    Operations::provideDiscoveryOperations();
    // Controller reads are declared for both set-ups because both lists contain such rows: even
    // the first discovery reads the information of the controllers and storage systems it finds.
    Operations::provideControllerReadOperations();
    SCSIStatus::connectModuleStatusMappings();
    // There is no once-only flag here, in contrast to the presentation module: when both set-ups
    // run, each passes through these four calls. Whatever is added to them must therefore bear
    // being called twice.
    Interface::StorageMod::registerOperations();
}

// The display names' operations go straight into the registry, so they are
// declared once per process whichever set-up runs first.
void registerPresentationModule()
{
    // The guard belongs to this function and not to either set-up's own flag: the second set-up to
    // run finds it set and goes on to enable its rows with the declarations already made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Enclosures without a row of their own are named by their family, which
    // the enclosure-processor product lookup knows.
    Operations::setFamilyProductIdLookup(&Operations::lookupSEPProductId);
    Operations::registerPresentationOperations();
}

// Each list runs once per process, independently of the other.
bool g_fullSetupDone = false;
// Kept apart from the full set-up's flag so that either can run first, or both. A run that starts
// with the short discovery and then needs the writes calls the full set-up afterwards, and this
// flag does not stand in its way. The flags are plain bools without a lock, so the set-ups are to
// be called from one thread at a time.
bool g_discoverySetupDone = false;
// A hook called at the end of each set-up, with true from the full one and false from the first
// discovery's. Null means there is none, which is the state at start.
StartUpList::ExtraSetup g_extraSetup = nullptr;

}  // namespace

// The flash and cache modules declare their own operations (the firmware flash,
// the cache settings) from their start-up calls: the full set-up starts the
// flash module, the first discovery's set-up the cache module.
void ConfigCapture::setupOperations()
{
    // A second call does nothing at all: no module is started again, no row is enabled again and
    // the hook is not called again.
    if (g_fullSetupDone)
        return;
    // Marked done before the first start-up call, so that a call back into this function from one
    // of them or from the hook ends at the guard above.
    g_fullSetupDone = true;
    // The first discovery's set-up makes no such call. Here it comes ahead of the storage module's
    // registration, which connects status mappings to the command layer.
    Interface::CommandMod::initialize(false);
    Interface::QORLMod::initialize(false, false);
    registerStorageModule();
    // The families declare their operations before the rows are enabled. The registry matches by
    // text, so a new operation needs two things: a declaration in its family, reached from one of
    // these calls, and a row in the list for each class that offers it.
    Operations::provideFlashOperations();
    Operations::provideCreationOperations();
    Operations::provideSettingsOperations();
    Operations::provideHostAccessOperations();
    Operations::provideTransformationOperations();
    Operations::provideSplitMirrorOperations();
    Operations::provideMaintenanceOperations();
    registerPresentationModule();
    enableAll(StartUpList::fullListPairs());
    // The hook comes last, when the modules are registered and the rows enabled. The argument
    // tells it which of the two lists has just been applied.
    if (g_extraSetup)
        g_extraSetup(true);
}

// The lighter counterpart for an input run's first discovery. It leaves out the flash, creation,
// settings, host access, transformation, split mirror and maintenance families, so their writes
// wait for setupOperations. The cache operations are declared here and not there, which means that
// neither set-up is a subset of the other.
void ConfigCapture::setupDiscoveryOperations()
{
    if (g_discoverySetupDone)
        return;
    g_discoverySetupDone = true;
    Interface::QORLMod::initialize(false, false);
    // Needed for the cache settings rows, which head each class in the short list and have no
    // counterpart in the full one. A process that runs only the full set-up therefore does not
    // enable them through these lists.
    Operations::provideCacheOperations();
    registerStorageModule();
    registerPresentationModule();
    // After a full set-up this brings just the three cache settings pairs as new ones; the other
    // eight rows repeat pairs of the full list.
    enableAll(StartUpList::discoveryListPairs());
    if (g_extraSetup)
        g_extraSetup(false);
}

// The span looks into a static array, so it stays valid for the life of the process and copies no
// row. Asking for it enables nothing and needs no set-up to have run.
std::span<const StartUpList::EnabledPair> StartUpList::fullListPairs()
{
    return FULL_LIST;
}

// Gives the same kind of view as fullListPairs, and setupDiscoveryOperations enables its rows from
// this very span.
std::span<const StartUpList::EnabledPair> StartUpList::discoveryListPairs()
{
    return SHORT_LIST;
}

// Takes effect only for set-ups that have yet to run: one that is already done returns at its
// guard before it looks at the hook. To catch both, set it before the first call of either. One
// hook is kept at a time; a later call replaces it and null removes it.
void StartUpList::setExtraSetup(ExtraSetup extra)
{
    g_extraSetup = extra;
}
