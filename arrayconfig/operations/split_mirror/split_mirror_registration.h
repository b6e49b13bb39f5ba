// Declares the split, join and split-mirror backup operations, one row per
// operation with the device classes that offer it.
#ifndef ARRAYCONFIG_OPERATIONS_SPLIT_MIRROR_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_SPLIT_MIRROR_REGISTRATION_H

namespace Operations {

void provideSplitMirrorOperations();

}  // namespace Operations

#endif
