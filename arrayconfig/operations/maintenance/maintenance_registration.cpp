#include "operations/maintenance/maintenance_registration.h"

#include "core/registration_steps.h"
#include "operations/maintenance/sep_configuration_mode.h"
#include "operations/maintenance/sep_zoning.h"
#include "operations/maintenance/write_device_blink.h"
#include "operations/maintenance/write_enable_erased_drive.h"
#include "operations/maintenance/write_erase_drive.h"
#include "operations/maintenance/write_disable_other_controller.h"
#include "operations/maintenance/write_flush_disable_cache.h"
#include "operations/maintenance/write_modify_ris.h"
#include "operations/maintenance/write_obdr_mode.h"
#include "operations/maintenance/write_reenable_logical_drive.h"
#include "operations/maintenance/write_renumber_logical_drive.h"
#include "operations/maintenance/write_set_logical_drive_name.h"
#include "operations/maintenance/write_set_storage_enclosure_serial_number.h"
#include "operations/maintenance/write_set_volume_visibility.h"
#include "operations/maintenance/write_stop_drive_erase.h"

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
