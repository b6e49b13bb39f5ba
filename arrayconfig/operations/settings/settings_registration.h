// The controller and storage-system settings operations hand over their
// creators here, before the start-up registrations take them.
#ifndef ARRAYCONFIG_OPERATIONS_SETTINGS_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_SETTINGS_REGISTRATION_H

namespace Operations {

void provideSettingsOperations();

}  // namespace Operations

#endif
