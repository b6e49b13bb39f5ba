#include "operations/settings/settings_registration.h"

#include "core/operation_declarations.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/storage_system.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/settings/write_lock_storage_system.h"
#include "operations/settings/write_manage_advanced_controller_parameters.h"
#include "operations/settings/write_manage_array_accelerator.h"
#include "operations/settings/write_manage_box_name.h"
#include "operations/settings/write_manage_controller_parameters.h"
#include "operations/settings/write_manage_logical_drive_acceleration.h"
#include "operations/settings/write_manage_ssd_caching.h"
#include "operations/settings/write_set_asymmetrical_active_active_submode.h"
#include "operations/settings/write_set_boot_controller.h"
#include "operations/settings/write_set_boot_device.h"
#include "operations/settings/write_set_boot_volume.h"
#include "operations/settings/write_set_drive_write_cache.h"
#include "operations/settings/write_set_hba_mode.h"
#include "operations/settings/write_set_preferred_path.h"
#include "operations/settings/write_set_spare_mode.h"
#include "operations/settings/write_set_split_read_cache.h"

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
// The boot volume is declared on the mod root too, where the operation has no
// visit; the start-up lists never enable that pair. The SSD caching
// parameters' name differs from its class's.
const Core::OperationDeclaration SETTINGS_DECLARATIONS[] = {
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     &creatorOf<WriteManageControllerParameters>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     &creatorOf<WriteManageAdvancedControllerParameters>},
    {{&Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME,
     &creatorOf<WriteManageBoxName>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR,
     &creatorOf<WriteManageArrayAccelerator>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE,
     &creatorOf<WriteSetDriveWriteCache>},
    {{&Classes::ArrayController},
     Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_HBA_MODE,
     &creatorOf<WriteSetHBAMode>},
    {{&Classes::ArrayController},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPARE_MODE,
     &creatorOf<WriteSetSpareMode>},
    {{&Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
     &creatorOf<WriteSetAsymmetricalActiveActiveSubmode>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH,
     &creatorOf<WriteSetPreferredPath>},
    {{&Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_LOCK_STORAGE_SYSTEM,
     &creatorOf<WriteLockStorageSystem>},
    {{&Classes::ArrayController},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPLIT_READCACHE,
     &creatorOf<WriteSetSplitReadCache>},
    {{&Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM,
     &creatorOf<WriteUnlockStorageSystem>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION,
     &creatorOf<WriteManageLogicalDriveAcceleration>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS,
     &creatorOf<WriteManageSSDCaching>},
    {{&Classes::ArrayController},
     Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_CONTROLLER,
     &creatorOf<WriteSetBootController>},
    {{&Classes::ModRoot},
     Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_DEVICE,
     &creatorOf<WriteSetBootDevice>},
    {{&Classes::ArrayController, &Classes::ModRoot, &Classes::StorageSystem},
     Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_VOLUME,
     &creatorOf<WriteSetBootVolume>},
};

}  // namespace

void provideSettingsOperations()
{
    Core::declareOperations(SETTINGS_DECLARATIONS);
}

}  // namespace Operations
