// The names of the presentation module's Array Controller class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_ARRAY_CONTROLLER_H
#define ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_ARRAY_CONTROLLER_H

#include "interface/constant.h"

namespace Interface::PresentationMod::ArrayController {

INTERFACE_CONSTANT(ATTR_NAME_MARKETING_NAME);
INTERFACE_CONSTANT(OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION);

}  // namespace Interface::PresentationMod::ArrayController

#endif
