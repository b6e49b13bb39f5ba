// Hands the creators of the split, join and split-mirror backup operations to
// their slots, so that the configuration module's registration steps can
// declare them.
#ifndef ARRAYCONFIG_OPERATIONS_SPLIT_MIRROR_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_SPLIT_MIRROR_REGISTRATION_H

namespace Operations {

void provideSplitMirrorOperations();

}  // namespace Operations

#endif
