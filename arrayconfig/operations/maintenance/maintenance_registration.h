// Start-up of the device-maintenance operations: each fills its operation
// name's creator slot, which the configuration module's registration then
// takes.
#ifndef ARRAYCONFIG_OPERATIONS_MAINTENANCE_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_MAINTENANCE_REGISTRATION_H

namespace Operations {

void provideMaintenanceOperations();

}  // namespace Operations

#endif
