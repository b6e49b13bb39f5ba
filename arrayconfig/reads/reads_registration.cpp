#include "reads/reads_registration.h"

#include "core/operation_declarations.h"
#include "reads/array_information_read.h"
#include "reads/array_read_names.h"
#include "reads/controller_read_names.h"
#include "reads/logical_drive_information_read.h"
#include "reads/logical_drive_read_names.h"
#include "reads/physical_drive_read.h"
#include "reads/physical_drive_read_names.h"
#include "reads/progress_expand_rebuild_read.h"
#include "reads/raw_command_operations.h"
#include "reads/read_array_controller_bootable_status.h"
#include "reads/read_array_controller_info.h"
#include "reads/ssd_information_read.h"
#include "reads/ssd_read_names.h"
#include "reads/storage_system_read.h"

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration READ_DECLARATIONS[] = {
    {{&Classes::Array}, Core::OPERATION_READ_ARRAY_INFO, &creatorOf<ReadArrayInfo>},
    {{&Classes::ArrayController},
     Core::OPERATION_READ_ARRAY_CONTROLLER_INFO, &creatorOf<ReadArrayControllerInfo>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Core::OPERATION_READ_BMIC_COMMAND, &creatorOf<ReadBMICCommand>},
    {{&Classes::ArrayController}, Core::OPERATION_WRITE_BMIC_COMMAND, &creatorOf<WriteBMICCommand>},
    {{&Classes::ArrayController},
     Core::OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS,
     &creatorOf<ReadArrayControllerBootableStatus>},
    {{&Classes::ArrayController, &Classes::LogicalDrive, &Classes::PhysicalDrive, &Classes::SEP},
     Core::OPERATION_READ_SCSI_COMMAND, &creatorOf<ReadSCSICommand>},
    {{&Classes::ArrayController, &Classes::LogicalDrive, &Classes::PhysicalDrive, &Classes::SEP},
     Core::OPERATION_WRITE_SCSI_COMMAND, &creatorOf<WriteSCSICommand>},
    {{&Classes::LogicalDrive},
     Core::OPERATION_READ_EXPAND_REBUILD_INFO, &creatorOf<ReadExpandRebuildInfo>},
    {{&Classes::LogicalDrive},
     Core::OPERATION_READ_LOGICAL_DRIVE_INFO, &creatorOf<ReadLogicalDriveInfo>},
    {{&Classes::PhysicalDrive},
     Core::OPERATION_READ_PHYSICAL_DRIVE_INFO, &creatorOf<ReadPhysicalDriveInfo>},
    {{&Classes::PhysicalDrive, &Classes::NonBrivanePhysicalDrive},
     Core::OPERATION_READ_EXTENDED_INFO, &creatorOf<ReadSSDInfo>},
    {{&Classes::StorageSystem},
     Core::OPERATION_READ_STORAGE_SYSTEM_INFO, &creatorOf<ReadStorageSystemInfo>},
};

}  // namespace

void provideControllerReadOperations()
{
    Core::declareOperations(READ_DECLARATIONS);
}

}  // namespace Operations
