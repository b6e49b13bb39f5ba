#include "operations/host_access/host_access_registration.h"

#include "core/registration_steps.h"
#include "operations/host_access/write_create_initiator.h"
#include "operations/host_access/write_manage_connection_name.h"
#include "operations/host_access/write_manage_host_mode.h"
#include "operations/host_access/write_manage_ssp_acl.h"
#include "operations/host_access/write_manage_ssp_state.h"

namespace Operations {

void provideHostAccessOperations()
{
    Core::OperationCreatorSlots::provide<WriteCreateInitiator>();
    Core::OperationCreatorSlots::provide<WriteManageConnectionName>();
    Core::OperationCreatorSlots::provide<WriteManageHostMode>();
    Core::OperationCreatorSlots::provide<WriteManageSSPACL>();
    Core::OperationCreatorSlots::provide<WriteManageSSPState>();
}

}  // namespace Operations
