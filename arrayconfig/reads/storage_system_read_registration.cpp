#include "reads/storage_system_read_registration.h"

#include "core/registration_steps.h"
#include "reads/storage_system_read.h"

namespace Operations {

void provideStorageSystemReadOperations()
{
    Core::OperationCreatorSlots::provide<ReadStorageSystemInfo>();
}

}  // namespace Operations
