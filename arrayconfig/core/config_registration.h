// The configuration module's declaration of its operations: per device class,
// which of the operations that change a configuration (arrays, logical
// drives, transformations, controller, cache, spare and boot settings, access
// control, drive maintenance, enclosure-processor settings) it offers.
// Nothing is enabled here; the start-up set-up decides which declared pairs
// the program uses, and in which order they run.
#ifndef ARRAYCONFIG_CORE_CONFIG_REGISTRATION_H
#define ARRAYCONFIG_CORE_CONFIG_REGISTRATION_H

#include <cstddef>

#include "core/registration_steps.h"

namespace Interface::ConfigMod {

// Runs the module's 91 registration steps in order (one per device class and
// operation), each with a new creator from the operation's slot. Repeating it
// changes nothing: every pair is known by then and no new creator is kept.
void registerOperations();

// The steps registerOperations runs, in order.
const Core::RegistrationStep* registrationSteps();
std::size_t registrationStepCount();

}  // namespace Interface::ConfigMod

#endif
