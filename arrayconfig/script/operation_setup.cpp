// The program's choice of operations: which (device class, operation) pairs it
// enables, in which order they run, and the module start-up calls that make the
// pairs known to the registry. Device classes are named by their type texts and
// operations by their name texts, which is all the registry compares.
#include <cstddef>

#include "commands/payload_registry.h"
#include "commands/scsi_status.h"
#include "core/module.h"
#include "core/operation_registry.h"
#include "core/storage_registration.h"
#include "discovery/discovery_registration.h"
#include "discovery/devices/sep_product_id.h"
#include "script/capture_model.h"
#include "operations/cache/cache_registration.h"
#include "operations/creation/creation_registration.h"
#include "operations/settings/settings_registration.h"
#include "operations/split_mirror/split_mirror_registration.h"
#include "operations/flash/flash_registration.h"
#include "operations/host_access/host_access_registration.h"
#include "operations/maintenance/maintenance_registration.h"
#include "operations/transformation/transformation_registration.h"
#include "reads/reads_registration.h"
#include "texts/presentation_operations.h"

namespace {

struct EnabledPair {
    const char* deviceType;
    const char* operationName;
};

const char MOD_ROOT[] = "ATTR_VALUE_TYPE_MOD_ROOT";
const char STORAGE_SYSTEM[] = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";
const char STORAGE_ENCLOSURE[] = "ATTR_VALUE_TYPE_STORAGE_ENCLOSURE";
const char DRIVE_CAGE[] = "ATTR_VALUE_TYPE_DRIVE_CAGE";
const char ARRAY_CONTROLLER[] = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
const char ARRAY[] = "ATTR_VALUE_TYPE_ARRAY";
const char LOGICAL_DRIVE[] = "ATTR_VALUE_TYPE_LOGICAL_DRIVE";
const char PHYSICAL_DRIVE[] = "ATTR_VALUE_TYPE_PHYSICAL_DRIVE";
const char INITIATOR[] = "ATTR_VALUE_TYPE_INITIATOR";

// Everything the program uses: discovery, associations and reads for every
// re-enumeration, and the writes the actioneers perform by name. Within a class
// the order is the run order: discoveries and reads before the writes, and the
// display names last, once the information they are made from has been read.
const EnabledPair FULL_LIST[] = {
    {MOD_ROOT, "OPERATION_DISCOVER_HOST_BUS_ADAPTERS"},
    {MOD_ROOT, "OPERATION_DISCOVER_ARRAY_CONTROLLERS"},
    {MOD_ROOT, "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY"},
    {MOD_ROOT, "OPERATION_DISCOVER_STORAGE_SYSTEMS"},
    {MOD_ROOT, "OPERATION_WRITE_SET_CAPABILITY_MASK"},

    {STORAGE_SYSTEM, "OPERATION_READ_STORAGE_SYSTEM_INFO"},
    {STORAGE_SYSTEM, "OPERATION_DISCOVER_STORAGE_ENCLOSURES"},
    {STORAGE_SYSTEM, "OPERATION_DISCOVER_ARRAY_CONTROLLERS"},
    {STORAGE_SYSTEM, "OPERATION_DISCOVER_ARRAYS"},
    {STORAGE_SYSTEM, "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE"},
    {STORAGE_SYSTEM, "OPERATION_DISCOVER_PHYSICAL_DRIVES"},
    {STORAGE_SYSTEM, "OPERATION_DISCOVER_INITIATORS"},
    {STORAGE_SYSTEM, "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_CREATE_INITIATOR"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_LOCK_STORAGE_SYSTEM"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_BOX_NAME"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_SSP_ACL"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_SSP_STATE"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_CLEAR_CONFIGURATION"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_CREATE_ARRAY"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE"},
    {STORAGE_SYSTEM, "OPERATION_WRITE_REENUMERATE"},
    {STORAGE_SYSTEM, "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION"},

    {STORAGE_ENCLOSURE, "OPERATION_DISCOVER_DRIVE_CAGES"},
    {STORAGE_ENCLOSURE, "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER"},

    {DRIVE_CAGE, "OPERATION_DISCOVER_PHYSICAL_DRIVES"},

    {ARRAY_CONTROLLER, "OPERATION_READ_ARRAY_CONTROLLER_INFO"},
    {ARRAY_CONTROLLER, "OPERATION_DISCOVER_STORAGE_ENCLOSURES"},
    {ARRAY_CONTROLLER, "OPERATION_DISCOVER_ARRAYS"},
    {ARRAY_CONTROLLER, "OPERATION_DISCOVER_PHYSICAL_DRIVES"},
    {ARRAY_CONTROLLER, "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_CREATE_CACHING_ARRAY"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_SET_BOOT_VOLUME"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_CLEAR_CONFIGURATION"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_CREATE_ARRAY"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_FLUSH_DISABLE_CACHE"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_SET_SPARE_MODE"},
    {ARRAY_CONTROLLER, "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE"},
    {ARRAY_CONTROLLER, "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER"},
    {ARRAY_CONTROLLER, "OPERATION_WRITE_REENUMERATE"},
    {ARRAY_CONTROLLER, "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION"},

    {ARRAY, "OPERATION_READ_ARRAY_INFO"},
    {ARRAY, "OPERATION_DISCOVER_LOGICAL_DRIVES"},
    {ARRAY, "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE"},
    {ARRAY, "OPERATION_WRITE_CREATE_LOGICAL_DRIVE"},
    {ARRAY, "OPERATION_WRITE_DELETE_ARRAY"},
    {ARRAY, "OPERATION_WRITE_EXPAND_ARRAY"},
    {ARRAY, "OPERATION_WRITE_SHRINK_ARRAY"},
    {ARRAY, "OPERATION_WRITE_MOVE_ARRAY"},
    {ARRAY, "OPERATION_WRITE_MANAGE_SPARE_DRIVE"},
    {ARRAY, "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE"},
    {ARRAY, "OPERATION_WRITE_SPLIT_ARRAY"},
    {ARRAY, "OPERATION_WRITE_JOIN_ARRAY"},
    {ARRAY, "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE"},
    {ARRAY, "OPERATION_READ_ARRAY_PRESENTATION"},

    {LOGICAL_DRIVE, "OPERATION_READ_LOGICAL_DRIVE_INFO"},
    {LOGICAL_DRIVE, "OPERATION_READ_EXPAND_REBUILD_INFO"},
    {LOGICAL_DRIVE, "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR"},
    {LOGICAL_DRIVE, "OPERATION_DISCOVER_DISK_EXTENTS"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_MANAGE_SSP_ACL"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_REORDER_LOGICAL_DRIVE"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_SET_PREFERRED_PATH"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_DELETE_LOGICAL_DRIVE"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_REENABLE_LOGICAL_DRIVE"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME"},
    {LOGICAL_DRIVE, "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE"},

    {PHYSICAL_DRIVE, "OPERATION_READ_PHYSICAL_DRIVE_INFO"},
    {PHYSICAL_DRIVE, "OPERATION_DISCOVER_PHYS"},

    {INITIATOR, "OPERATION_WRITE_MANAGE_CONNECTION_NAME"},
    {INITIATOR, "OPERATION_WRITE_MANAGE_HOST_MODE"},
};

// The least that finds the controllers and storage systems with their information
// and display names, for an input run's first discovery: no arrays, drives or host
// bus adapters, and no offline switch yet.
const EnabledPair SHORT_LIST[] = {
    {MOD_ROOT, "OPERATION_WRITE_CACHE_SETTINGS"},
    {MOD_ROOT, "OPERATION_DISCOVER_ARRAY_CONTROLLERS"},
    {MOD_ROOT, "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY"},
    {MOD_ROOT, "OPERATION_DISCOVER_STORAGE_SYSTEMS"},

    {STORAGE_SYSTEM, "OPERATION_WRITE_CACHE_SETTINGS"},
    {STORAGE_SYSTEM, "OPERATION_READ_STORAGE_SYSTEM_INFO"},
    {STORAGE_SYSTEM, "OPERATION_DISCOVER_ARRAY_CONTROLLERS"},
    {STORAGE_SYSTEM, "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION"},

    {ARRAY_CONTROLLER, "OPERATION_WRITE_CACHE_SETTINGS"},
    {ARRAY_CONTROLLER, "OPERATION_READ_ARRAY_CONTROLLER_INFO"},
    {ARRAY_CONTROLLER, "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION"},
};

template <std::size_t N>
void enableAll(const EnabledPair (&pairs)[N])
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
    Operations::provideControllerReadOperations();
    SCSIStatus::connectModuleStatusMappings();
    Interface::StorageMod::registerOperations();
}

// The display names' operations go straight into the registry, so they are
// declared once per process whichever set-up runs first.
void registerPresentationModule()
{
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
bool g_discoverySetupDone = false;
ConfigCapture::ExtraSetup g_extraSetup = nullptr;

}  // namespace

// The flash and cache modules declare their own operations (the firmware flash,
// the cache settings) from their start-up calls, which are added here when they
// are linked in. Until then those pairs are undeclared and enabling them adds
// nothing.
void ConfigCapture::setupOperations()
{
    if (g_fullSetupDone)
        return;
    g_fullSetupDone = true;
    Interface::CommandMod::initialize(false);
    Interface::QORLMod::initialize(false, false);
    registerStorageModule();
    Operations::provideFlashOperations();
    Operations::provideCreationOperations();
    Operations::provideSettingsOperations();
    Operations::provideHostAccessOperations();
    Operations::provideTransformationOperations();
    Operations::provideSplitMirrorOperations();
    Operations::provideMaintenanceOperations();
    registerPresentationModule();
    enableAll(FULL_LIST);
    if (g_extraSetup)
        g_extraSetup(true);
}

void ConfigCapture::setupDiscoveryOperations()
{
    if (g_discoverySetupDone)
        return;
    g_discoverySetupDone = true;
    Interface::QORLMod::initialize(false, false);
    Operations::provideCacheOperations();
    registerStorageModule();
    registerPresentationModule();
    enableAll(SHORT_LIST);
    if (g_extraSetup)
        g_extraSetup(false);
}

void ConfigCapture::setExtraSetup(ExtraSetup extra)
{
    g_extraSetup = extra;
}
