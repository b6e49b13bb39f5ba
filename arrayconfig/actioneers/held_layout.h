// Where the logical drives of a controller lie, and the entry for a logical
// drive that a restore would make again but from another block: the check
// before a clear compares the controller as it holds its drives with the
// stage its section's creations leave.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/device.h"

namespace HeldLayout {

// Where a logical drive lies: on which drives of which array, at which level,
// how large and from which block of each drive.
struct DrivePlace {
    std::string array;
    std::vector<std::string> drives;
    std::string level;
    unsigned long long blocks = 0;
    unsigned long long offset = 0;
};

// The logical drives below root by number, where they lie.
std::map<std::string, DrivePlace> drivePlaces(const Common::shared_ptr<Core::Device>& root);

// The entry for the first logical drive the stage makes again as the
// controller holds it but from another block; empty when there is none. Only
// an array whose every logical drive the section makes as it is counts: where
// the script changes the size of one, those after it move as it asks.
std::string movedDriveText(const std::map<std::string, DrivePlace>& held,
                           const std::map<std::string, DrivePlace>& staged);

}  // namespace HeldLayout
