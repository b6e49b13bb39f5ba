// The host-access operations (initiators, connection names, host modes,
// selective storage presentation) hand over their creators here, before the
// start-up registrations take them.
#ifndef ARRAYCONFIG_OPERATIONS_HOST_ACCESS_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_HOST_ACCESS_REGISTRATION_H

namespace Operations {

void provideHostAccessOperations();

}  // namespace Operations

#endif
