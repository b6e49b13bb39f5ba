#include "reads/physical_drive_read_registration.h"

#include "core/registration_steps.h"
#include "reads/physical_drive_read.h"

namespace Operations {

void providePhysicalDriveReadOperations()
{
    Core::OperationCreatorSlots::provide<ReadPhysicalDriveInfo>();
}

}  // namespace Operations
