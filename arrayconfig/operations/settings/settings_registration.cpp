#include "operations/settings/settings_registration.h"

#include "core/registration_steps.h"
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

void provideSettingsOperations()
{
    Core::OperationCreatorSlots::provide<WriteManageControllerParameters>();
    Core::OperationCreatorSlots::provide<WriteManageAdvancedControllerParameters>();
    Core::OperationCreatorSlots::provide<WriteManageBoxName>();
    Core::OperationCreatorSlots::provide<WriteManageArrayAccelerator>();
    Core::OperationCreatorSlots::provide<WriteSetDriveWriteCache>();
    Core::OperationCreatorSlots::provide<WriteSetHBAMode>();
    Core::OperationCreatorSlots::provide<WriteSetSpareMode>();
    Core::OperationCreatorSlots::provide<WriteSetAsymmetricalActiveActiveSubmode>();
    Core::OperationCreatorSlots::provide<WriteSetPreferredPath>();
    Core::OperationCreatorSlots::provide<WriteLockStorageSystem>();
    Core::OperationCreatorSlots::provide<WriteSetSplitReadCache>();
    Core::OperationCreatorSlots::provide<WriteUnlockStorageSystem>();
    Core::OperationCreatorSlots::provide<WriteManageLogicalDriveAcceleration>();
    Core::OperationCreatorSlots::provide<WriteManageSSDCaching>();
    Core::OperationCreatorSlots::provide<WriteSetBootController>();
    Core::OperationCreatorSlots::provide<WriteSetBootDevice>();
    Core::OperationCreatorSlots::provide<WriteSetBootVolume>();
}

}  // namespace Operations
