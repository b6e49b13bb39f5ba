// Hands the creator of the expand-and-rebuild progress read to the
// registration slots of the device model (core/registration_steps.h).
#ifndef ARRAYCONFIG_READS_PROGRESS_READ_REGISTRATION_H
#define ARRAYCONFIG_READS_PROGRESS_READ_REGISTRATION_H

namespace Operations {

// Fills the slot of the expand-and-rebuild progress read. Call before the
// registration steps run.
void provideProgressReadOperations();

}  // namespace Operations

#endif
