#include "operations/creation/creation_registration.h"

#include "core/operation_declarations.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/storage_system.h"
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

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration CREATION_DECLARATIONS[] = {
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY,
     &creatorOf<WriteCreateArray>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE,
     &creatorOf<WriteCreateLogicalDrive>},
    {{&Classes::LogicalDrive},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE,
     &creatorOf<WriteDeleteLogicalDrive>},
    {{&Classes::Array}, Interface::ConfigMod::Array::OPERATION_WRITE_DELETE_ARRAY, &creatorOf<WriteDeleteArray>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE,
     &creatorOf<WriteManageSpareDrive>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CLEAR_CONFIGURATION,
     &creatorOf<WriteClearConfiguration>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_CONFIGURE_UNUSED_SPACE,
     &creatorOf<WriteConfigureUnusedSpace>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE,
     &creatorOf<WriteConfigureUnassignedPhysicalDrive>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE,
     &creatorOf<WriteAutoConfigureStorage>},
    {{&Classes::Array, &Classes::LogicalDrive},
     Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE,
     &creatorOf<WriteCreateCachingLogicalDrive>},
    {{&Classes::ArrayController, &Classes::StorageSystem},
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_CACHING_ARRAY,
     &creatorOf<WriteCreateCachingArray>},
    {{&Classes::Array},
     Interface::ConfigMod::Array::OPERATION_WRITE_ALIGN_LOGICAL_DRIVES,
     &creatorOf<WriteAlignLogicalDrives>},
};

}  // namespace

void provideCreationOperations()
{
    Core::declareOperations(CREATION_DECLARATIONS);
}

}  // namespace Operations
