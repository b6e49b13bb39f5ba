// Declares the flash family's operations to the registry (which device
// classes offer which) and adds the status the controllers answer a refused
// image with. Enabling stays with the start-up lists.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_FLASH_REGISTRATION_H

namespace Operations {

// Once per process; later calls do nothing.
void provideFlashOperations();

}  // namespace Operations

#endif
