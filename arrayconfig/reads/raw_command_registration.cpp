#include "reads/raw_command_registration.h"

#include "core/registration_steps.h"
#include "reads/raw_command_operations.h"
#include "reads/ssd_information_read.h"

namespace Operations {

void provideSsdAndRawCommandOperations()
{
    Core::OperationCreatorSlots::provide<ReadSSDInfo>();
    Core::OperationCreatorSlots::provide<ReadBMICCommand>();
    Core::OperationCreatorSlots::provide<WriteBMICCommand>();
    Core::OperationCreatorSlots::provide<ReadSCSICommand>();
    Core::OperationCreatorSlots::provide<WriteSCSICommand>();
}

}  // namespace Operations
