#include "reads/reads_registration.h"

#include "core/operation_declarations.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/device.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "reads/array_information_read.h"
#include "reads/logical_drive_information_read.h"
#include "reads/physical_drive_read.h"
#include "reads/progress_expand_rebuild_read.h"
#include "reads/raw_command_operations.h"
#include "reads/read_array_controller_bootable_status.h"
#include "reads/read_array_controller_info.h"
#include "reads/ssd_information_read.h"
#include "reads/storage_system_read.h"

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration READ_DECLARATIONS[] = {
    {{&Classes::Array}, Interface::StorageMod::Array::OPERATION_READ_ARRAY_INFO, &creatorOf<ReadArrayInfo>},
    {{&Classes::ArrayController},
     Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO,
     &creatorOf<ReadArrayControllerInfo>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::StorageMod::Device::OPERATION_READ_BMIC_COMMAND,
     &creatorOf<ReadBMICCommand>},
    {{&Classes::ArrayController},
     Interface::StorageMod::Device::OPERATION_WRITE_BMIC_COMMAND,
     &creatorOf<WriteBMICCommand>},
    {{&Classes::ArrayController},
     Interface::StorageMod::ArrayController::OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS,
     &creatorOf<ReadArrayControllerBootableStatus>},
    {{&Classes::ArrayController, &Classes::LogicalDrive, &Classes::PhysicalDrive, &Classes::SEP},
     Interface::StorageMod::Device::OPERATION_READ_SCSI_COMMAND,
     &creatorOf<ReadSCSICommand>},
    {{&Classes::ArrayController, &Classes::LogicalDrive, &Classes::PhysicalDrive, &Classes::SEP},
     Interface::StorageMod::Device::OPERATION_WRITE_SCSI_COMMAND,
     &creatorOf<WriteSCSICommand>},
    {{&Classes::LogicalDrive},
     Interface::StorageMod::LogicalDrive::OPERATION_READ_EXPAND_REBUILD_INFO,
     &creatorOf<ReadExpandRebuildInfo>},
    {{&Classes::LogicalDrive},
     Interface::StorageMod::LogicalDrive::OPERATION_READ_LOGICAL_DRIVE_INFO,
     &creatorOf<ReadLogicalDriveInfo>},
    {{&Classes::PhysicalDrive},
     Interface::StorageMod::PhysicalDrive::OPERATION_READ_PHYSICAL_DRIVE_INFO,
     &creatorOf<ReadPhysicalDriveInfo>},
    {{&Classes::PhysicalDrive, &Classes::NonBrivanePhysicalDrive},
     Interface::StorageMod::PhysicalDrive::OPERATION_READ_EXTENDED_INFO,
     &creatorOf<ReadSSDInfo>},
    {{&Classes::StorageSystem},
     Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO,
     &creatorOf<ReadStorageSystemInfo>},
};

}  // namespace

void provideControllerReadOperations()
{
    Core::declareOperations(READ_DECLARATIONS);
}

}  // namespace Operations
