// A logical drive of another controller on this controller's unit space: the
// controller counts it among its logical drives and its array's map holds
// its unit, but the tree lists it as no logical drive of the controller, so
// a script line that names its number finds nothing there.
#pragma once

#include <string>

#include "actioneers/actioneer.h"

// "Logical Drive 2 on this controller's unit space is another controller's
// (remote) logical drive, which this controller does not list among its
// own" where the script's number (1-based) names such a unit of an array
// below the controller; "" otherwise.
std::string remoteLogicalDriveText(const ActioneerDevice& controller, const std::string& scriptNumber);
