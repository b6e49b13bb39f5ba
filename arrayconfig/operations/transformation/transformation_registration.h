// Declares the operations that change existing arrays and logical drives,
// one row per operation with the device classes that offer it.
#ifndef ARRAYCONFIG_OPERATIONS_TRANSFORMATION_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_TRANSFORMATION_REGISTRATION_H

namespace Operations {

void provideTransformationOperations();

}  // namespace Operations

#endif
