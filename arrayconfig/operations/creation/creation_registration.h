// Hands the creation and deletion operations' creators to their slots, so
// that the configuration module's registration steps can declare them.
#ifndef ARRAYCONFIG_OPERATIONS_CREATION_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_CREATION_REGISTRATION_H

namespace Operations {

void provideCreationOperations();

}  // namespace Operations

#endif
