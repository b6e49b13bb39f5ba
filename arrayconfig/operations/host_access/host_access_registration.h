// Declares the host-access operations (initiators, connection names, host
// modes, selective storage presentation), one row per operation with the
// device classes that offer it.
#ifndef ARRAYCONFIG_OPERATIONS_HOST_ACCESS_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_HOST_ACCESS_REGISTRATION_H

namespace Operations {

void provideHostAccessOperations();

}  // namespace Operations

#endif
