// Hands the device model this layer's operations: declares each discovery,
// association and discovery-control operation, one row per operation, and
// installs the storage systems' path scan. Runs before the start-up lists
// enable anything. The
// root device's maker is the program's to install (Schema::installRootMaker).
#ifndef ARRAYCONFIG_DISCOVERY_DISCOVERY_REGISTRATION_H
#define ARRAYCONFIG_DISCOVERY_DISCOVERY_REGISTRATION_H

namespace Operations {

void provideDiscoveryOperations();

} // namespace Operations

#endif
