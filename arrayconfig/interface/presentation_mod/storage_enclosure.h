// The names of the presentation module's Storage Enclosure class: its attributes and their values,
// its operations and associations, each a text equal to its identifier.
#ifndef ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_STORAGE_ENCLOSURE_H
#define ARRAYCONFIG_INTERFACE_PRESENTATION_MOD_STORAGE_ENCLOSURE_H

#include "interface/constant.h"

namespace Interface::PresentationMod::StorageEnclosure {

INTERFACE_CONSTANT(ATTR_NAME_MARKETING_NAME);
INTERFACE_CONSTANT(OPERATION_READ_STORAGE_ENCLOSURE_PRESENTATION);

}  // namespace Interface::PresentationMod::StorageEnclosure

#endif
