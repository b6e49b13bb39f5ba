// Where the logical drives of a controller lie, and the entries for a restore
// that would not put one back where it lies: the check before a clear
// compares the controller as it holds its drives with the stage its
// section's creations leave. A held drive is known by its drives, level and
// size, never by its number, which a script may change.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/device.h"
#include "script/error_collector.h"

namespace HeldLayout {

// Where a logical drive lies: on which drives of which array, at which level,
// how large, from which block of each drive and over how many of each.
struct DrivePlace {
    std::string array;
    std::vector<std::string> drives;
    std::string level;
    unsigned long long blocks = 0;
    unsigned long long offset = 0;
    // 0 where the tree does not say (a staged drive).
    unsigned long long blocksPerDrive = 0;
    unsigned long long sectors = 0;
};

// By the drive number text (zero-based).
typedef std::map<std::string, DrivePlace> DrivePlaces;

// The logical drives below root by number, where they lie.
DrivePlaces drivePlaces(const Common::shared_ptr<Core::Device>& root);

// Adds the entry for the first logical drive the stage makes again as the
// controller holds it, on its drives at its level and size, but from another
// block, and returns true; false when there is none. Only an array whose
// every staged logical drive stands for a held one counts: where the script
// changes the size of one, those after it move as it asks. A size smaller
// than the held one by no more than the script's whole megabytes and the
// cylinders after them take off is the held size, lost with the comment
// that keeps it.
bool refuseMovedDrive(const DrivePlaces& held, const DrivePlaces& staged, CError& errors);

// Where the stage was refused with the standard numbering text, whose advice
// (make the numbers consecutive) would move a held drive that lies after
// space no logical drive holds: the entry says so instead, and how runs in
// steps can put it back.
void rewordNumberRefusal(const DrivePlaces& held, const DrivePlaces& staged, CError& errors);

}  // namespace HeldLayout
