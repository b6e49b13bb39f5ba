// What the two rooms of the held layout share: the reading and the rules
// (held_layout.cpp) decide which held drive a section would move and why;
// the entries (held_layout_entries.cpp) word what the entry says of it and
// the runs that keep it.
#pragma once

#include <string>
#include <vector>

#include "actioneers/held_layout.h"

namespace HeldLayout {

// From the reading: a drive's drives in sorted order, the script's lines for
// a drive by its number text, and the numbers of the drives on the drives of
// place, in number order.
std::vector<std::string> sortedDrives(const DrivePlace& place);
const ScriptedDrive* lineOf(const ScriptedDrives& lines, const std::string& number);
std::vector<std::string> numbersOn(const DrivePlaces& places, const DrivePlace& place);

// From the wording: the names and texts the rules' entries are made of.
std::string oneBased(const std::string& number);
std::string heldName(const std::string& number, const DrivePlace& was);
std::string gapText(const DrivePlaces& held, const DrivePlace& was, unsigned long long start);
std::string notNextFirstSentence();
std::string madeAs(const std::string& heldNumber, const std::string& number);
std::string roundingText(const DrivePlace& was, const ScriptedDrive* scripted);
// What the script does with the number of a held drive that no drive it
// makes stands for: leaves it out, or gives it a drive of its own, which
// lies elsewhere; as the words after the held drive's name say it.
std::string scriptedFate(const DrivePlaces& held, const DrivePlaces& staged, const std::string& number);
// fate: what the script does with the number of the drive left, as the
// words after its name say it.
std::string leftOutText(const DrivePlaces& held, const std::string& left, const std::string& after,
                        const std::string& fate = ", which the script leaves out,");
// Where no creation makes the held drive numbered so as large as the
// controller holds it: that the controller already holds the layout, and
// how to give its data up with one of the counts the entry names; empty
// where a creation makes it. unmadeSaid: the entry says already that no
// run makes the drive with its count, and that is not said again.
std::string unkeptHeldText(const std::string& number, const DrivePlace& was, const ClearingRun& run,
                           bool unmadeSaid);

// The entries themselves, each added to errors.
void refuseChanged(const DrivePlaces& held, const DrivePlaces& staged, const std::string& before,
                   const std::string& moved, const ScriptedDrives& lines, const ClearingRun& run, CError& errors);
void refuseStrips(const DrivePlaces& held, const std::string& heldNumber, const std::string& number,
                  const DrivePlace& place, const ScriptedDrive* scripted, const std::string& after,
                  const ClearingRun& run, CError& errors);
void refuseOtherDrives(const DrivePlaces& held, const DrivePlaces& staged, const std::string& heldNumber,
                       const std::string& number, const ScriptedDrive* scripted, const ClearingRun& run,
                       CError& errors);
void refuseLeftBefore(const DrivePlaces& held, const DrivePlaces& staged, const std::string& heldNumber,
                      const std::string& moved, const ClearingRun& run, CError& errors);
// layoutHeld: the controller holds the script's layout already.
void rewordFreedNumbers(const DrivePlaces& held, const DrivePlaces& staged, const std::string& detail,
                        bool layoutHeld, CError& errors);
void rewordOrderRefusal(const DrivePlaces& held, const LogicalDriveNumberRefusal& refusal, const std::string& text,
                        CError& errors);

}  // namespace HeldLayout
