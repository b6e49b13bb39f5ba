// Declares the creation and deletion operations, one row per operation with
// the device classes that offer it; the start-up lists choose which of those
// pairs the program enables.
#ifndef ARRAYCONFIG_OPERATIONS_CREATION_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_CREATION_REGISTRATION_H

namespace Operations {

void provideCreationOperations();

}  // namespace Operations

#endif
