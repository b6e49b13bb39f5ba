#include "frontend/test_startup/test_startup.h"

#include "commands/command_cache.h"
#include "core/operation_declarations.h"
#include "core/operation_registry.h"
#include "discovery/discovery_operation_names.h"
#include "operations/cache/cache_names.h"
#include "operations/cache/cache_registration.h"
#include "operations/creation/creation_names.h"
#include "operations/flash/flash_names.h"
#include "operations/maintenance/drive_maintenance_names.h"
#include "operations/maintenance/maintenance_names.h"
#include "operations/settings/settings_names.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "operations/transformation/transformation_names.h"
#include "reads/read_names.h"
#include "script/capture_model.h"
#include "script/operation_setup.h"

namespace TestStartup {
namespace {

const char* const STORAGE_SYSTEM = Core::RegisteredClasses::StorageSystem.deviceType;
const char* const ARRAY_CONTROLLER = Core::RegisteredClasses::ArrayController.deviceType;
const char* const ARRAY = Core::RegisteredClasses::Array.deviceType;
const char* const LOGICAL_DRIVE = Core::RegisteredClasses::LogicalDrive.deviceType;
const char* const PHYSICAL_DRIVE = Core::RegisteredClasses::PhysicalDrive.deviceType;
const char* const MOD_ROOT = Core::RegisteredClasses::ModRoot.deviceType;
const char* const HOST_BUS_ADAPTER = Core::RegisteredClasses::HostBusAdapter.deviceType;
const char* const STORAGE_ENCLOSURE = Core::RegisteredClasses::StorageEnclosure.deviceType;
const char* const DRIVE_CAGE = Core::RegisteredClasses::DriveCage.deviceType;
const char* const SEP = Core::RegisteredClasses::SEP.deviceType;
const char* const TAPE_DRIVE = Core::RegisteredClasses::TapeDrive.deviceType;

// Operation modules the program does not start; a test build starts them before
// it enables their pairs.
void startTestOnlyModules()
{
    // The command cache: its operation also on capture runs, and switched on
    // by the capture model's discovery.
    Operations::provideCacheOperations();
    CacheMod::DOCACHEMOD = 1;
}

void addTestOnlyPairs(bool fullList)
{
    // The first discovery of an input run stays as the program has it: the
    // test-only operations are writes, which run from the full list.
    if (!fullList)
        return;
    startTestOnlyModules();
    for (const EnabledPair& pair : testOnlyPairs())
        Core::OperationRegistry::enableOperation(pair.deviceType, pair.operationName);
}

}  // namespace

const std::vector<EnabledPair>& testOnlyPairs()
{
    // Grouped by operation family; a family's rows keep the order its
    // operations must run in.
    static const std::vector<EnabledPair> pairs = {
        // Creation.
        {ARRAY, Core::OPERATION_WRITE_ALIGN_LOGICAL_DRIVES},

        // Transformations.
        {ARRAY, Core::OPERATION_WRITE_HEAL_ARRAY},
        {ARRAY, Core::OPERATION_WRITE_REMOVE_ARRAY_GAPS},
        {ARRAY, Core::OPERATION_WRITE_MIRROR_ARRAY},
        {ARRAY, Core::OPERATION_WRITE_REPLACE_ARRAY},
        {LOGICAL_DRIVE, Core::OPERATION_WRITE_MOVE_LOGICAL_DRIVE},

        // Split mirrors and settings.
        {ARRAY, Core::OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP},
        {ARRAY, Core::OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_SET_HBA_MODE},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_SET_SPLIT_READCACHE},
        {ARRAY, Core::OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_SET_BOOT_CONTROLLER},
        {MOD_ROOT, Core::OPERATION_WRITE_SET_BOOT_DEVICE},

        // Maintenance and host access.
        {ARRAY, Core::OPERATION_WRITE_SET_VOLUME_VISIBILITY},
        {LOGICAL_DRIVE, Core::OPERATION_WRITE_SET_VOLUME_VISIBILITY},
        {SEP, Core::OPERATION_READ_SEP_CONFIGURATION_MODE},
        {SEP, Core::OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE},
        {SEP, Core::OPERATION_READ_SEP_ZONING},
        {SEP, Core::OPERATION_WRITE_SET_SEP_ZONING},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_DEVICE_BLINK},
        {ARRAY, Core::OPERATION_WRITE_DEVICE_BLINK},
        {DRIVE_CAGE, Core::OPERATION_WRITE_DEVICE_BLINK},
        {LOGICAL_DRIVE, Core::OPERATION_WRITE_DEVICE_BLINK},
        {PHYSICAL_DRIVE, Core::OPERATION_WRITE_DEVICE_BLINK},
        {STORAGE_ENCLOSURE, Core::OPERATION_WRITE_DEVICE_BLINK},
        {STORAGE_SYSTEM, Core::OPERATION_WRITE_DEVICE_BLINK},
        {LOGICAL_DRIVE, Core::OPERATION_WRITE_ERASE_DRIVE},
        {PHYSICAL_DRIVE, Core::OPERATION_WRITE_ERASE_DRIVE},
        {LOGICAL_DRIVE, Core::OPERATION_WRITE_STOP_DRIVE_ERASE},
        {PHYSICAL_DRIVE, Core::OPERATION_WRITE_STOP_DRIVE_ERASE},
        {LOGICAL_DRIVE, Core::OPERATION_WRITE_ENABLE_ERASED_DRIVE},
        {PHYSICAL_DRIVE, Core::OPERATION_WRITE_ENABLE_ERASED_DRIVE},
        // Tape drives are found only by a discovery the program never runs;
        // the OBDR operations need them in the tree.
        {ARRAY_CONTROLLER, Core::OPERATION_DISCOVER_TAPE_DRIVES},
        {STORAGE_SYSTEM, Core::OPERATION_DISCOVER_TAPE_DRIVES},
        {DRIVE_CAGE, Core::OPERATION_DISCOVER_TAPE_DRIVES},
        {TAPE_DRIVE, Core::OPERATION_WRITE_ENABLE_OBDR_MODE},
        {TAPE_DRIVE, Core::OPERATION_WRITE_DISABLE_OBDR_MODE},
        {PHYSICAL_DRIVE, Core::OPERATION_WRITE_MODIFY_RIS},

        // Flash and the command cache.
        {MOD_ROOT, Core::OPERATION_WRITE_CACHE_SETTINGS},
        {STORAGE_SYSTEM, Core::OPERATION_WRITE_CACHE_SETTINGS},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_CACHE_SETTINGS},
        {MOD_ROOT, Core::OPERATION_WRITE_CACHE_SERIALIZATION},
        {STORAGE_SYSTEM, Core::OPERATION_WRITE_CACHE_SERIALIZATION},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_CACHE_SERIALIZATION},
        {STORAGE_SYSTEM, Core::OPERATION_WRITE_SAVE_VIRTUAL_STATE},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_SAVE_VIRTUAL_STATE},
        {STORAGE_SYSTEM, Core::OPERATION_WRITE_TRANSACTION_SETTINGS},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_TRANSACTION_SETTINGS},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER},
        {ARRAY_CONTROLLER, Core::OPERATION_READ_NVRAM},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_FLASH_NVRAM},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_FLASH_FBWC},
        {PHYSICAL_DRIVE, Core::OPERATION_WRITE_FLASH_DRIVE_PELLHORN},
        {PHYSICAL_DRIVE, Core::OPERATION_WRITE_FLASH_PHYSICAL_DRIVE},
        {PHYSICAL_DRIVE, Core::OPERATION_SENSE_DEFERRED_UPDATE_STATUS},
        {SEP, Core::OPERATION_WRITE_RESET_SEP},
        // Enclosure processors are found only by a discovery the program
        // never runs; their flash, reset, mode and zoning need them in the
        // tree.
        {ARRAY_CONTROLLER, Core::OPERATION_DISCOVER_SEPS},
        {STORAGE_ENCLOSURE, Core::OPERATION_DISCOVER_SEPS},
        {ARRAY_CONTROLLER, Core::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
        {HOST_BUS_ADAPTER, Core::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
        {SEP, Core::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
    };
    return pairs;
}

void install()
{
    StartUpList::setExtraSetup(&addTestOnlyPairs);
}

void setupOperations()
{
    install();
    ConfigCapture::setupOperations();
}

}  // namespace TestStartup
