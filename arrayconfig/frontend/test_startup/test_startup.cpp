/*
 * Adds a fixed list of device-class and operation pairs to the program's operation set-up through
 * a callback. Installing hands the callback over and enables nothing by itself; the work happens
 * when a set-up calls back and says whether it is building the full list. For the full list the
 * callback starts the cache module first and then enables the pairs from top to bottom, so the
 * order of the rows becomes the run order within a class. The callback must therefore be in place
 * before the set-up it is meant to extend.
 */
#include "frontend/test_startup/test_startup.h"

#include "commands/command_cache.h"
#include "core/operation_declarations.h"
#include "core/operation_registry.h"
#include "interface/cache_mod/array_controller.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/physical_drive.h"
#include "interface/config_mod/sep.h"
#include "interface/config_mod/tape_drive.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/drive_pellhorn.h"
#include "interface/flash_mod/fbwc.h"
#include "interface/flash_mod/nvram.h"
#include "interface/flash_mod/physical_drive.h"
#include "interface/flash_mod/sep.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/cache/cache_registration.h"
#include "script/capture_model.h"
#include "script/operation_setup.h"

namespace TestStartup {
namespace {

// The names are read from the class declarations instead of being typed again as literals, so a
// misspelt class fails to compile, where a misspelt string would only fail to match. Each constant
// copies a pointer, not the text.
const char* const STORAGE_SYSTEM = Core::RegisteredClasses::StorageSystem.deviceType;
const char* const ARRAY_CONTROLLER = Core::RegisteredClasses::ArrayController.deviceType;
const char* const ARRAY = Core::RegisteredClasses::Array.deviceType;
const char* const LOGICAL_DRIVE = Core::RegisteredClasses::LogicalDrive.deviceType;
const char* const PHYSICAL_DRIVE = Core::RegisteredClasses::PhysicalDrive.deviceType;
// Serves rows whose operation constants sit in a controller's interface, such as the boot device
// and the cache settings: the interface that declares an operation does not decide the class it is
// enabled on.
const char* const MOD_ROOT = Core::RegisteredClasses::ModRoot.deviceType;
const char* const HOST_BUS_ADAPTER = Core::RegisteredClasses::HostBusAdapter.deviceType;
const char* const STORAGE_ENCLOSURE = Core::RegisteredClasses::StorageEnclosure.deviceType;
const char* const DRIVE_CAGE = Core::RegisteredClasses::DriveCage.deviceType;
// Unqualified, this is the class name used as the first half of a pair; Interface::ConfigMod::SEP
// and Interface::FlashMod::SEP in the rows below are the scopes that hold operation names.
const char* const SEP = Core::RegisteredClasses::SEP.deviceType;
const char* const TAPE_DRIVE = Core::RegisteredClasses::TapeDrive.deviceType;

// Operation modules the program does not start; a test build starts them before
// it enables their pairs.
void startTestOnlyModules()
{
    // The command cache: its operation also on capture runs, and switched on
    // by the capture model's discovery.
    Operations::provideCacheOperations();
    // This setting is global to the process and nothing here puts it back, so it stays on after
    // the set-up returns. A set-up without the full list never gets this far and leaves it as it
    // was.
    CacheMod::DOCACHEMOD = 1;
}

// The callback that install() hands over. It keeps no record of earlier calls: each call with true
// goes through the whole list, and each call with false changes nothing. An input run that sets up
// its first discovery and then its full list thus gets the pairs once, in the second step.
void addTestOnlyPairs(bool fullList)
{
    // The first discovery of an input run stays as the program has it: the
    // test-only operations are writes, which run from the full list.
    if (!fullList)
        return;
    // Must come before the loop, because the list holds cache rows such as
    // OPERATION_WRITE_CACHE_SETTINGS. A pair whose operation is not registered is enabled as
    // nothing, and the loop looks at no result that would show it.
    startTestOnlyModules();
    // Enables in list order. For ARRAY_CONTROLLER, for example, OPERATION_DISCOVER_SEPS is enabled
    // before OPERATION_WRITE_FLASH_SEP_FIRMWARE, so the enclosure processors are looked for before
    // the flash runs.
    for (const EnabledPair& pair : testOnlyPairs())
        Core::OperationRegistry::enableOperation(pair.deviceType, pair.operationName);
}

}  // namespace

// Builds the list on the first call and returns the same one afterwards. An operation may appear
// once for each class it serves, as OPERATION_WRITE_DEVICE_BLINK does for seven classes, but the
// same pair must not appear twice, nor repeat one of the program's full list, or it would run
// twice. A new row's place matters only against rows of the same class: for SEP, reading the
// configuration mode stands before setting it.
const std::vector<EnabledPair>& testOnlyPairs()
{
    // Grouped by operation family; a family's rows keep the order its
    // operations must run in.
    static const std::vector<EnabledPair> pairs = {
        // Creation.
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_ALIGN_LOGICAL_DRIVES},

        // Transformations.
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_HEAL_ARRAY},
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_REMOVE_ARRAY_GAPS},
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_MIRROR_ARRAY},
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_REPLACE_ARRAY},
        {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MOVE_LOGICAL_DRIVE},

        // Split mirrors and settings.
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP},
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP},
        {ARRAY_CONTROLLER, Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_HBA_MODE},
        {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPLIT_READCACHE},
        {ARRAY, Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION},
        {ARRAY_CONTROLLER, Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_CONTROLLER},
        {MOD_ROOT, Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_DEVICE},

        // Maintenance and host access.
        {ARRAY, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_VOLUME_VISIBILITY},
        {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_VOLUME_VISIBILITY},
        {SEP, Interface::ConfigMod::SEP::OPERATION_READ_SEP_CONFIGURATION_MODE},
        {SEP, Interface::ConfigMod::SEP::OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE},
        {SEP, Interface::ConfigMod::SEP::OPERATION_READ_SEP_ZONING},
        {SEP, Interface::ConfigMod::SEP::OPERATION_WRITE_SET_SEP_ZONING},
        {ARRAY_CONTROLLER, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
        {ARRAY, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
        {DRIVE_CAGE, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
        {LOGICAL_DRIVE, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
        {PHYSICAL_DRIVE, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
        {STORAGE_ENCLOSURE, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
        {STORAGE_SYSTEM, Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK},
        {LOGICAL_DRIVE, Interface::ConfigMod::PhysicalDrive::OPERATION_WRITE_ERASE_DRIVE},
        {PHYSICAL_DRIVE, Interface::ConfigMod::PhysicalDrive::OPERATION_WRITE_ERASE_DRIVE},
        {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_STOP_DRIVE_ERASE},
        {PHYSICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_STOP_DRIVE_ERASE},
        {LOGICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_ENABLE_ERASED_DRIVE},
        {PHYSICAL_DRIVE, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_ENABLE_ERASED_DRIVE},
        // Tape drives are found only by a discovery the program never runs;
        // the OBDR operations need them in the tree.
        {ARRAY_CONTROLLER, Interface::StorageMod::ArrayController::OPERATION_DISCOVER_TAPE_DRIVES},
        {STORAGE_SYSTEM, Interface::StorageMod::ArrayController::OPERATION_DISCOVER_TAPE_DRIVES},
        {DRIVE_CAGE, Interface::StorageMod::ArrayController::OPERATION_DISCOVER_TAPE_DRIVES},
        {TAPE_DRIVE, Interface::ConfigMod::TapeDrive::OPERATION_WRITE_ENABLE_OBDR_MODE},
        {TAPE_DRIVE, Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_OBDR_MODE},
        {PHYSICAL_DRIVE, Interface::ConfigMod::PhysicalDrive::OPERATION_WRITE_MODIFY_RIS},

        // Flash and the command cache.
        {MOD_ROOT, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS},
        {STORAGE_SYSTEM, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS},
        {ARRAY_CONTROLLER, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SETTINGS},
        {MOD_ROOT, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SERIALIZATION},
        {STORAGE_SYSTEM, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SERIALIZATION},
        {ARRAY_CONTROLLER, Interface::CacheMod::ArrayController::OPERATION_WRITE_CACHE_SERIALIZATION},
        {STORAGE_SYSTEM, Interface::CacheMod::ArrayController::OPERATION_WRITE_SAVE_VIRTUAL_STATE},
        {ARRAY_CONTROLLER, Interface::CacheMod::ArrayController::OPERATION_WRITE_SAVE_VIRTUAL_STATE},
        {STORAGE_SYSTEM, Interface::CacheMod::ArrayController::OPERATION_WRITE_TRANSACTION_SETTINGS},
        {ARRAY_CONTROLLER, Interface::CacheMod::ArrayController::OPERATION_WRITE_TRANSACTION_SETTINGS},
        {ARRAY_CONTROLLER, Interface::FlashMod::ArrayController::OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE},
        {ARRAY_CONTROLLER, Interface::FlashMod::ArrayController::OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE},
        {ARRAY_CONTROLLER, Interface::FlashMod::ArrayController::OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER},
        {ARRAY_CONTROLLER, Interface::FlashMod::NVRAM::OPERATION_READ_NVRAM},
        {ARRAY_CONTROLLER, Interface::FlashMod::NVRAM::OPERATION_WRITE_FLASH_NVRAM},
        {ARRAY_CONTROLLER, Interface::FlashMod::FBWC::OPERATION_WRITE_FLASH_FBWC},
        {PHYSICAL_DRIVE, Interface::FlashMod::DrivePellhorn::OPERATION_WRITE_FLASH_DRIVE_PELLHORN},
        {PHYSICAL_DRIVE, Interface::FlashMod::PhysicalDrive::OPERATION_WRITE_FLASH_PHYSICAL_DRIVE},
        {PHYSICAL_DRIVE, Interface::FlashMod::PhysicalDrive::OPERATION_SENSE_DEFERRED_UPDATE_STATUS},
        {SEP, Interface::FlashMod::SEP::OPERATION_WRITE_RESET_SEP},
        // Enclosure processors are found only by a discovery the program
        // never runs; their flash, reset, mode and zoning need them in the
        // tree.
        {ARRAY_CONTROLLER, Interface::StorageMod::ArrayController::OPERATION_DISCOVER_SEPS},
        {STORAGE_ENCLOSURE, Interface::StorageMod::ArrayController::OPERATION_DISCOVER_SEPS},
        {ARRAY_CONTROLLER, Interface::FlashMod::SEP::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
        {HOST_BUS_ADAPTER, Interface::FlashMod::SEP::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
        {SEP, Interface::FlashMod::SEP::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
    };
    // The reference stays valid after the call because the vector is static, so callers can loop
    // over it without a copy; being const, it gives them no way to alter the list.
    return pairs;
}

// Can run from an initialiser before main, since it reads neither the class-name constants nor the
// list; both are first needed when a set-up calls back. A set-up that has already finished gains
// nothing from it.
void install()
{
    // The function has internal linkage, so its address given here is the only way code outside
    // reaches it.
    StartUpList::setExtraSetup(&addTestOnlyPairs);
}

// When this returns, the test-only pairs are already enabled, whereas after install() alone they
// still wait for a set-up.
void setupOperations()
{
    // Comes first because the capture set-up on the next line is the one to be extended; in the
    // reverse order it would finish with the program's own operations alone.
    install();
    ConfigCapture::setupOperations();
}

}  // namespace TestStartup
