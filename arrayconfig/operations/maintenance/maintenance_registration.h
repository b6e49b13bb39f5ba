// Declares the device-maintenance operations, one row per operation with the
// device classes that offer it.
#ifndef ARRAYCONFIG_OPERATIONS_MAINTENANCE_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_MAINTENANCE_REGISTRATION_H

namespace Operations {

void provideMaintenanceOperations();

}  // namespace Operations

#endif
