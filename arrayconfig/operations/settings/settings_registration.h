// Declares the controller and storage-system settings operations, one row
// per operation with the device classes that offer it.
#ifndef ARRAYCONFIG_OPERATIONS_SETTINGS_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_SETTINGS_REGISTRATION_H

namespace Operations {

void provideSettingsOperations();

}  // namespace Operations

#endif
