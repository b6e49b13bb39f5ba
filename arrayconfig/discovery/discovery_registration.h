// Hands the device model this layer's operations: fills the creator slot of
// each discovery and discovery-control operation and installs the storage
// systems' path scan. Runs before the start-up's registration steps. The
// root device's maker is the program's to install (Schema::installRootMaker).
#ifndef ARRAYCONFIG_DISCOVERY_DISCOVERY_REGISTRATION_H
#define ARRAYCONFIG_DISCOVERY_DISCOVERY_REGISTRATION_H

namespace Operations {

void provideDiscoveryOperations();

} // namespace Operations

#endif
