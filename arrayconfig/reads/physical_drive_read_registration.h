// Hands the creators of the physical-drive reads to the registration slots
// of the device model (core/registration_steps.h).
#ifndef ARRAYCONFIG_READS_PHYSICAL_DRIVE_READ_REGISTRATION_H
#define ARRAYCONFIG_READS_PHYSICAL_DRIVE_READ_REGISTRATION_H

namespace Operations {

// Fills the slot of the physical-drive information read. Call before the
// registration steps run.
void providePhysicalDriveReadOperations();

}  // namespace Operations

#endif
