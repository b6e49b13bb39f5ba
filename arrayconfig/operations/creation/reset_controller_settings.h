// The controller-settings reset: runs before a controller is left without
// logical drives (and after its first one is made), so the drive write cache
// goes off, the parameter operations take their defaults and, before the
// controller is left empty, selective storage presentation goes off.
#ifndef ARRAYCONFIG_OPERATIONS_RESET_CONTROLLER_SETTINGS_H
#define ARRAYCONFIG_OPERATIONS_RESET_CONTROLLER_SETTINGS_H

#include <string>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"
#include "core/operation_return.h"

namespace Operations {

// What the reset does with selective storage presentation. Before a
// controller is left without logical drives it turns presentation off; after
// its first logical drive it keeps it: turning it off there would let every
// attached host reach the new volume, an access right dropped unasked.
enum class PresentationOnReset { TurnOff, Keep };

// Six settings operations by name, each only while the result is a success
// and the controller offers it; the first failure of the first five ends the
// reset with its result, the spare-mode step never changes the result. With
// Keep, the presentation step is skipped. With notMade, the names of the
// operations that a refusal left unperformed (the refused one first, then
// those offered after it) are added to it: a caller that drops the result
// can still say which settings kept their values.
Core::OperationReturn resetControllerSettings(const Common::shared_ptr<Core::Device>& controller,
                                              PresentationOnReset presentation = PresentationOnReset::TurnOff,
                                              std::vector<std::string>* notMade = nullptr);

}  // namespace Operations

#endif
