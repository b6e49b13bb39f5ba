#include "operations/maintenance/maintenance_registration.h"

#include "core/operation_declarations.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/physical_drive.h"
#include "interface/config_mod/sep.h"
#include "interface/config_mod/storage_enclosure.h"
#include "interface/config_mod/tape_drive.h"
#include "operations/maintenance/sep_configuration_mode.h"
#include "operations/maintenance/sep_zoning.h"
#include "operations/maintenance/write_device_blink.h"
#include "operations/maintenance/write_disable_other_controller.h"
#include "operations/maintenance/write_enable_erased_drive.h"
#include "operations/maintenance/write_erase_drive.h"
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

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
// The drive erase is declared on arrays and controllers too, where the
// operation has no visit; the start-up lists never enable those pairs. The
// renumbering's name differs from its class's.
const Core::OperationDeclaration MAINTENANCE_DECLARATIONS[] = {
    {{&Classes::ArrayController},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE,
     &creatorOf<WriteFlushDisableCache>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE,
     &creatorOf<WriteRenumberLogicalDrive>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME,
     &creatorOf<WriteSetLogicalDriveName>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REENABLE_LOGICAL_DRIVE,
     &creatorOf<WriteReenableLogicalDrive>},
    {{&Classes::ArrayController},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_DISABLE_OTHER_CONTROLLER,
     &creatorOf<WriteDisableOtherController>},
    {{&Classes::Array, &Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_VOLUME_VISIBILITY,
     &creatorOf<WriteSetVolumeVisibility>},
    {{&Classes::SEP},
     Interface::ConfigMod::SEP::OPERATION_READ_SEP_CONFIGURATION_MODE,
     &creatorOf<ReadSEPConfigurationMode>},
    {{&Classes::SEP},
     Interface::ConfigMod::SEP::OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE,
     &creatorOf<WriteSetSEPConfigurationMode>},
    {{&Classes::SEP}, Interface::ConfigMod::SEP::OPERATION_READ_SEP_ZONING, &creatorOf<ReadSEPZoning>},
    {{&Classes::SEP}, Interface::ConfigMod::SEP::OPERATION_WRITE_SET_SEP_ZONING, &creatorOf<WriteSetSEPZoning>},
    {{&Classes::Array, &Classes::ArrayController, &Classes::DriveCage, &Classes::LogicalDrive, &Classes::PhysicalDrive,
      &Classes::StorageEnclosure, &Classes::StorageSystem},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK,
     &creatorOf<WriteDeviceBlink>},
    {{&Classes::Array, &Classes::ArrayController, &Classes::LogicalDrive, &Classes::PhysicalDrive},
     Interface::ConfigMod::PhysicalDrive::OPERATION_WRITE_ERASE_DRIVE,
     &creatorOf<WriteEraseDrive>},
    {{&Classes::LogicalDrive, &Classes::PhysicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_STOP_DRIVE_ERASE,
     &creatorOf<WriteStopDriveErase>},
    {{&Classes::LogicalDrive, &Classes::PhysicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_ENABLE_ERASED_DRIVE,
     &creatorOf<WriteEnableErasedDrive>},
    {{&Classes::TapeDrive},
     Interface::ConfigMod::TapeDrive::OPERATION_WRITE_ENABLE_OBDR_MODE,
     &creatorOf<WriteEnableOBDRMode>},
    {{&Classes::TapeDrive},
     Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_OBDR_MODE,
     &creatorOf<WriteDisableOBDRMode>},
    {{&Classes::PhysicalDrive},
     Interface::ConfigMod::PhysicalDrive::OPERATION_WRITE_MODIFY_RIS,
     &creatorOf<WriteModifyRIS>},
    {{&Classes::StorageEnclosure},
     Interface::ConfigMod::StorageEnclosure::OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER,
     &creatorOf<WriteSetStorageEnclosureSerialNumber>},
};

}  // namespace

void provideMaintenanceOperations()
{
    Core::declareOperations(MAINTENANCE_DECLARATIONS);
}

}  // namespace Operations
