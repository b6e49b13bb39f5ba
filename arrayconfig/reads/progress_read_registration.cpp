#include "reads/progress_read_registration.h"

#include "core/registration_steps.h"
#include "reads/progress_expand_rebuild_read.h"

namespace Operations {

void provideProgressReadOperations()
{
    Core::OperationCreatorSlots::provide<ReadExpandRebuildInfo>();
}

}  // namespace Operations
