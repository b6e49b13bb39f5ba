// The names of the presentation module's Array class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_ARRAY_H
#define ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_ARRAY_H

#include "interface/constant.h"

namespace Interface::PresentationMod::Array {

INTERFACE_CONSTANT(ATTR_NAME_ARRAY_LABEL);
INTERFACE_CONSTANT(OPERATION_READ_ARRAY_PRESENTATION);

}  // namespace Interface::PresentationMod::Array

#endif
