// Hands the creator of the storage-system read to the registration slots of
// the device model (core/registration_steps.h).
#ifndef ARRAYCONFIG_READS_STORAGE_SYSTEM_READ_REGISTRATION_H
#define ARRAYCONFIG_READS_STORAGE_SYSTEM_READ_REGISTRATION_H

namespace Operations {

// Fills the slot of the storage-system information read. Call before the
// registration steps run.
void provideStorageSystemReadOperations();

}  // namespace Operations

#endif
