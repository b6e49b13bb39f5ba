#include "operations/creation_registration.h"

#include "core/registration_steps.h"
#include "operations/write_clear_configuration.h"
#include "operations/write_create_array.h"
#include "operations/write_create_logical_drive.h"
#include "operations/write_delete_array.h"
#include "operations/write_delete_logical_drive.h"
#include "operations/write_manage_spare_drive.h"

namespace Operations {

void provideCreationOperations()
{
    Core::OperationCreatorSlots::provide<WriteCreateArray>();
    Core::OperationCreatorSlots::provide<WriteCreateLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteDeleteLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteDeleteArray>();
    Core::OperationCreatorSlots::provide<WriteManageSpareDrive>();
    Core::OperationCreatorSlots::provide<WriteClearConfiguration>();
}

}  // namespace Operations
