#include "operations/creation/creation_registration.h"

#include "core/registration_steps.h"
#include "operations/creation/write_align_logical_drives.h"
#include "operations/creation/write_auto_configure_storage.h"
#include "operations/creation/write_clear_configuration.h"
#include "operations/creation/write_configure_unassigned_physical_drive.h"
#include "operations/creation/write_configure_unused_space.h"
#include "operations/creation/write_create_array.h"
#include "operations/creation/write_create_caching_array.h"
#include "operations/creation/write_create_caching_logical_drive.h"
#include "operations/creation/write_create_logical_drive.h"
#include "operations/creation/write_delete_array.h"
#include "operations/creation/write_delete_logical_drive.h"
#include "operations/creation/write_manage_spare_drive.h"

namespace Operations {

void provideCreationOperations()
{
    Core::OperationCreatorSlots::provide<WriteCreateArray>();
    Core::OperationCreatorSlots::provide<WriteCreateLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteDeleteLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteDeleteArray>();
    Core::OperationCreatorSlots::provide<WriteManageSpareDrive>();
    Core::OperationCreatorSlots::provide<WriteClearConfiguration>();
    Core::OperationCreatorSlots::provide<WriteConfigureUnusedSpace>();
    Core::OperationCreatorSlots::provide<WriteConfigureUnassignedPhysicalDrive>();
    Core::OperationCreatorSlots::provide<WriteAutoConfigureStorage>();
    Core::OperationCreatorSlots::provide<WriteCreateCachingLogicalDrive>();
    Core::OperationCreatorSlots::provide<WriteCreateCachingArray>();
    Core::OperationCreatorSlots::provide<WriteAlignLogicalDrives>();
}

}  // namespace Operations
