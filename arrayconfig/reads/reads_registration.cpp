#include "reads/reads_registration.h"

#include "core/registration_steps.h"
#include "reads/array_information_read.h"
#include "reads/logical_drive_information_read.h"
#include "reads/physical_drive_read_registration.h"
#include "reads/progress_read_registration.h"
#include "reads/raw_command_registration.h"
#include "reads/read_array_controller_bootable_status.h"
#include "reads/read_array_controller_info.h"
#include "reads/storage_system_read_registration.h"

namespace Operations {

void provideControllerReadOperations()
{
    Core::OperationCreatorSlots::provide<ReadArrayControllerInfo>();
    Core::OperationCreatorSlots::provide<ReadArrayControllerBootableStatus>();
    provideArrayReadOperations();
    provideLogicalDriveReadOperations();
    providePhysicalDriveReadOperations();
    provideStorageSystemReadOperations();
    provideProgressReadOperations();
    provideSsdAndRawCommandOperations();
}

}  // namespace Operations
