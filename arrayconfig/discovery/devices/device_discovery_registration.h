// Hands the creators of the discover operations below controllers to the
// registration slots of the device model (core/registration_steps.h).
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DEVICE_DISCOVERY_REGISTRATION_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DEVICE_DISCOVERY_REGISTRATION_H

namespace Operations {

// Fills the slots of the array, logical-drive, disk-extent,
// physical-drive, storage-enclosure, drive-cage, mirror-group,
// parity-group, remote-volume, initiator, phy, tape-drive and expander
// discoveries. Call before the registration steps run.
void provideDeviceDiscoveryOperations();

}  // namespace Operations

#endif
