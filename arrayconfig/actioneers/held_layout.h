// Where the logical drives of a controller lie, and the entries for a restore
// that would not put one back where it lies, as large and in the strips it
// has: the check before a clear compares the controller as it holds its
// drives with the stage its section's creations leave. A held drive is known
// by its drives, level and size, never by its number, which a script may
// change.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "actioneers/actioneer.h"
#include "actioneers/number_refusal.h"
#include "actioneers/size_refusal.h"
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
    // The strip in blocks; 0 where the tree does not say.
    unsigned long long stripBlocks = 0;
    // Whether its controller deletes a logical drive that is not the last of
    // its array, moving those after it down with their data.
    bool deletesBeforeLast = true;
    // Whether its controller refuses that deletion while it holds a caching
    // logical drive, as it holds one now.
    bool cachingBarsDeletion = false;
    // Whether it is a caching logical drive.
    bool caching = false;
};

// By the drive number text (zero-based).
typedef std::map<std::string, DrivePlace> DrivePlaces;

// The logical drives below root by number, where they lie.
DrivePlaces drivePlaces(const Common::shared_ptr<Core::Device>& root);

// A line of the script as its user wrote it; no text where there is none.
struct ScriptLine {
    std::string text;
    int number = 0;
};

// The lines of the script that make a logical drive as large, at the level
// and in the strips it is: what an entry names as the line that changes it.
struct ScriptedDrive {
    ScriptLine opening;
    // Size= or SizeBlocks=, and its value as the creation reads it.
    ScriptLine size;
    std::string sizeValue;
    bool sizeInBlocks = false;
    // The block count of the capture's comment kept with Size=; empty
    // without one.
    std::string sizeComment;
    ScriptLine level;
    ScriptLine strip;
    // Sectors=, and its value; empty without one.
    ScriptLine sectors;
    std::string sectorsValue;
    // The Drive= line of the array the drive is made on, and its value;
    // empty where the script names an array it made before.
    ScriptLine arrayDrives;
    std::string arrayDrivesValue;
};

// By the number text (zero-based) of the drive each makes, in the order the
// creations number them.
typedef std::map<std::string, ScriptedDrive> ScriptedDrives;

ScriptedDrives scriptedDrives(const ScriptCommandList& commands);

// The same keyed by the numbers the stage made the drives with: madeFrom
// gives, for the first drive each line made, its number text (zero-based)
// and the line number of its LogicalDrive= line. Where the controller gives
// a drive another number than its line asks (a unit another controller's
// drive holds), an entry about that drive names that drive's own lines.
// A line the stage made nothing of keeps the number it asks for where no
// drive made took it.
ScriptedDrives asStaged(const ScriptedDrives& lines, const std::map<std::string, int>& madeFrom);

// An array a clear of the controller keeps, as data: the label it has
// before the clear and the one it has after, its drives, and the logical
// drives another controller owns on it (zero-based units), which keep it.
struct KeptArrayFacts {
    std::string label;
    std::string labelAfter;
    std::vector<std::string> drives;
    std::vector<unsigned> units;
};

// Which arrays and logical drives the clear keeps, and why a script run
// with -reset cannot make its arrays as on an empty controller: what an
// entry that bears on them ends with.
std::string keptArraysNote(const std::vector<KeptArrayFacts>& kept);

// Whether any of the drives is one a kept array holds.
bool takesKeptDrives(const std::vector<KeptArrayFacts>& kept, const std::vector<std::string>& drives);

// What an entry's steps depend on besides the layouts: how the run clears
// the controller, the drives the controller lists as unassigned before
// the clear, which a step that moves an array may take, and the arrays the
// clear keeps, whose drives no step takes.
struct ClearingRun {
    // The clear the reset flag asks for.
    bool reset = true;
    // The script's ClearConfigurationWithDataLoss= YES line; no text where
    // it holds none.
    ScriptLine clearLine;
    std::vector<std::string> unassigned;
    std::vector<KeptArrayFacts> kept;
};

// Adds the entry for the first logical drive the stage makes again as the
// controller holds it, on its drives at its level and size, but from another
// block, as large as the script's whole megabytes leave it, or in other
// strips, or with its number, level and the size a capture of it writes
// (Size= or SizeBlocks=) on other drives, and returns true; false when there
// is none. Whatever moves it, the
// drive the script changes before it included: that drive is the script's
// own business, the one after it is not. A drive is made again at the held
// size where the stage makes it as large, or where its line gives the size a
// capture of the held drive writes (its Size=, or its SizeBlocks=) and the
// creation made it short; any other size is the script's own, and the drive
// is new.
bool refuseMovedDrive(const DrivePlaces& held, const DrivePlaces& staged, const ScriptedDrives& lines,
                      CError& errors, const ClearingRun& run = ClearingRun());

// Where the stage was refused by the numbering rule (the creation's refusal,
// its data, whose entry is the last of errors), the entry says what the
// controller holds: where the standard advice (make the numbers consecutive)
// would move a held drive that lies after space no logical drive holds, it
// says so instead, and how runs in steps can put it back; where a deletion
// freed the numbers the script passes over and the script names every drive
// the controller holds, it says so, with the placeholder steps; where the
// script leaves a held drive unnamed, the standard advice. Where it was
// refused for the
// order of two drives of one array (scriptOrderText), the entry says in
// which order the controller holds them, and gives the steps that keep that
// order. The script's lines tell which held drives it makes again, as they
// do for refuseMovedDrive.
void rewordNumberRefusal(const DrivePlaces& held, const DrivePlaces& staged, const ScriptedDrives& lines,
                         const LogicalDriveNumberRefusal& refusal, CError& errors);

// Where the stage was refused a held drive's own count because no creation
// makes it (not whole cylinders: the creation's refusal, its data, whose
// entry is the last of errors), and the controller holds every drive of
// the script as the script makes it, with drives after that one: no count
// the creation names keeps them where they lie, and the entry says that the
// controller already holds the layout, so that no run need make it, and how
// to give its data up instead.
void rewordUnkeptSizeRefusal(const DrivePlaces& held, const DrivePlaces& staged, const ScriptedDrives& lines,
                             const ClearingRun& run, const UnkeptSizeRefusal& refusal, CError& errors);

}  // namespace HeldLayout
