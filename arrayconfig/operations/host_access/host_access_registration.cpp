#include "operations/host_access/host_access_registration.h"

#include "core/operation_declarations.h"
#include "interface/config_mod/initiator.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/storage_system.h"
#include "operations/host_access/write_create_initiator.h"
#include "operations/host_access/write_manage_connection_name.h"
#include "operations/host_access/write_manage_host_mode.h"
#include "operations/host_access/write_manage_ssp_acl.h"
#include "operations/host_access/write_manage_ssp_state.h"

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;
using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration HOST_ACCESS_DECLARATIONS[] = {
    {{&Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_CREATE_INITIATOR,
     &creatorOf<WriteCreateInitiator>},
    {{&Classes::Initiator},
     Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME,
     &creatorOf<WriteManageConnectionName>},
    {{&Classes::Initiator},
     Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE,
     &creatorOf<WriteManageHostMode>},
    {{&Classes::LogicalDrive, &Classes::StorageSystem},
     Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL,
     &creatorOf<WriteManageSSPACL>},
    {{&Classes::StorageSystem},
     Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE,
     &creatorOf<WriteManageSSPState>},
};

}  // namespace

void provideHostAccessOperations()
{
    Core::declareOperations(HOST_ACCESS_DECLARATIONS);
}

}  // namespace Operations
