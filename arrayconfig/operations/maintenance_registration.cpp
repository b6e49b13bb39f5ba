#include "operations/maintenance_registration.h"

#include "core/registration_steps.h"
#include "operations/sep_configuration_mode.h"
#include "operations/sep_zoning.h"
#include "operations/write_device_blink.h"
#include "operations/write_enable_erased_drive.h"
#include "operations/write_erase_drive.h"
#include "operations/write_disable_other_controller.h"
#include "operations/write_flush_disable_cache.h"
#include "operations/write_modify_ris.h"
#include "operations/write_obdr_mode.h"
#include "operations/write_reenable_logical_drive.h"
#include "operations/write_renumber_logical_drive.h"
#include "operations/write_set_logical_drive_name.h"
#include "operations/write_set_storage_enclosure_serial_number.h"
#include "operations/write_set_volume_visibility.h"
#include "operations/write_stop_drive_erase.h"

namespace Operations {

void provideMaintenanceOperations()
{
    Core::OperationCreatorSlots::provide<WriteFlushDisableCache>();
    Core::OperationCreatorSlots::provide<WriteRenumberLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteSetLogicalDriveName>();
    Core::OperationCreatorSlots::provide<WriteReenableLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteDisableOtherController>();
    Core::OperationCreatorSlots::provide<WriteSetVolumeVisibility>();
    Core::OperationCreatorSlots::provide<ReadSEPConfigurationMode>();
    Core::OperationCreatorSlots::provide<WriteSetSEPConfigurationMode>();
    Core::OperationCreatorSlots::provide<ReadSEPZoning>();
    Core::OperationCreatorSlots::provide<WriteSetSEPZoning>();
    Core::OperationCreatorSlots::provide<WriteDeviceBlink>();
    Core::OperationCreatorSlots::provide<WriteEraseDrive>();
    Core::OperationCreatorSlots::provide<WriteStopDriveErase>();
    Core::OperationCreatorSlots::provide<WriteEnableErasedDrive>();
    Core::OperationCreatorSlots::provide<WriteEnableOBDRMode>();
    Core::OperationCreatorSlots::provide<WriteDisableOBDRMode>();
    Core::OperationCreatorSlots::provide<WriteModifyRIS>();
    Core::OperationCreatorSlots::provide<WriteSetStorageEnclosureSerialNumber>();
}

}  // namespace Operations
