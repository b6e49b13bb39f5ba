// Hands the creators of the operations that reach a device directly, the
// SSD wear read and the four raw command operations, to the registration
// slots of the device model (core/registration_steps.h).
#ifndef ARRAYCONFIG_READS_RAW_COMMAND_REGISTRATION_H
#define ARRAYCONFIG_READS_RAW_COMMAND_REGISTRATION_H

namespace Operations {

// Fills the slots of OPERATION_READ_EXTENDED_INFO and of the read and write
// BMIC and SCSI command operations. Call before the registration steps run.
// Filling a slot enables nothing: the operations stay out of every device's
// lists until a host enables them.
void provideSsdAndRawCommandOperations();

}  // namespace Operations

#endif
