// The names of the presentation module's SEP class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_SEP_H
#define ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_SEP_H

#include "interface/constant.h"

namespace Interface::PresentationMod::SEP {

INTERFACE_CONSTANT(ATTR_NAME_MARKETING_NAME);
INTERFACE_CONSTANT(OPERATION_READ_SEP_PRESENTATION);

}  // namespace Interface::PresentationMod::SEP

#endif
