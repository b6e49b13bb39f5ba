// Declares the read layer's operations to the device model, one row per
// operation (core/operation_declarations.h).
#ifndef ARRAYCONFIG_READS_READS_REGISTRATION_H
#define ARRAYCONFIG_READS_READS_REGISTRATION_H

namespace Operations {

// Declares the information reads (controller information and bootable
// status, arrays, logical drives, physical drives, storage systems and
// progress), the SSD wear read and the raw BMIC and SCSI commands. Declaring
// enables nothing: the start-up lists choose what runs.
void provideControllerReadOperations();

}  // namespace Operations

#endif
