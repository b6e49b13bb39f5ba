// Hands the creators of the controller reads to the registration slots of
// the device model (core/registration_steps.h).
#ifndef ARRAYCONFIG_READS_READS_REGISTRATION_H
#define ARRAYCONFIG_READS_READS_REGISTRATION_H

namespace Operations {

// Fills the slots of the information reads: controller information and
// bootable status, arrays, logical drives, physical drives, storage systems
// and progress. Call before the registration steps run.
void provideControllerReadOperations();

}  // namespace Operations

#endif
