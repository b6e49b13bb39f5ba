// The operation names of the transformations that only this family's
// operations use; those the other families share (expand, shrink and move an
// array, extend and migrate a logical drive) stand with the shared
// transformation support. Every constant's text is its own name.
#ifndef ARRAYCONFIG_OPERATIONS_TRANSFORMATION_NAMES_H
#define ARRAYCONFIG_OPERATIONS_TRANSFORMATION_NAMES_H

#include "core/attributes.h"

namespace Operations::TransformationNames {

CORE_ATTRIBUTE_CONSTANT(OPERATION_WRITE_HEAL_ARRAY);
CORE_ATTRIBUTE_CONSTANT(OPERATION_WRITE_MIRROR_ARRAY);
CORE_ATTRIBUTE_CONSTANT(OPERATION_WRITE_REPLACE_ARRAY);
CORE_ATTRIBUTE_CONSTANT(OPERATION_WRITE_REMOVE_ARRAY_GAPS);
CORE_ATTRIBUTE_CONSTANT(OPERATION_WRITE_MOVE_LOGICAL_DRIVE);

}  // namespace Operations::TransformationNames

#endif
