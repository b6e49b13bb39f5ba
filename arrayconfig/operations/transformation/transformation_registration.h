// Hands the creators of the operations that change existing arrays and
// logical drives to their slots, so that the configuration module's
// registration steps can declare them.
#ifndef ARRAYCONFIG_OPERATIONS_TRANSFORMATION_REGISTRATION_H
#define ARRAYCONFIG_OPERATIONS_TRANSFORMATION_REGISTRATION_H

namespace Operations {

void provideTransformationOperations();

}  // namespace Operations

#endif
