// What the creation refuses when a script's logical drive number is not the
// controller's next one, kept as data: the check before a clear words its
// entry from the numbers and arrays, with what the controller holds, instead
// of reading them back out of the creation's text.
#pragma once

#include <cstddef>
#include <string>

#include "script/error_collector.h"

struct LogicalDriveNumberRefusal {
    enum class Kind {
        // A number below the next one, or beyond any the controller takes,
        // or one past numbers where the controller holds a logical drive of
        // a number the script does not name: the script adds drives to
        // those, so its numbers are new. The standard text, whose advice is
        // to number consecutively.
        NOT_NEXT,
        // Numbers passed over: the script names none of those from the next
        // one up to the requested one, and every number the controller holds
        // below them. A backup of a controller a deletion freed them on reads
        // so, and so does a script of new numbers: the standard text, and
        // the placeholder steps for a backup's.
        SKIPPED,
        // Ahead of its turn, where the script names the turn's number later
        // on the same array: no run makes the two in that order.
        AHEAD_ON_ONE_ARRAY,
        // The same on two arrays: only the order of the sections is wrong.
        AHEAD_ON_TWO_ARRAYS,
    };
    Kind kind = Kind::NOT_NEXT;
    // One-based; the requested number also as the script writes it, which
    // may be more than any count holds.
    unsigned long long requested = 0;
    std::string requestedText;
    unsigned long long next = 0;
    // The array the script makes the requested drive on, and the one it made
    // the drive numbered just before the next one on (the last one made);
    // empty where the script does not say (NEXT, or none made).
    std::string requestedArray;
    std::string previousArray;
    // Where the entry stands in the collector it was added to
    // (addNumberRefusal), so that a later wording finds it there.
    std::size_t entry = 0;
};

// Adds the creation's entry for the refusal to errors, with the text its kind
// carries and numberRefusalDetail, and notes where it stands.
void addNumberRefusal(LogicalDriveNumberRefusal& refusal, CError& errors);

// Whether errors' last entry is the refusal's own, which a wording from what
// the controller holds may replace.
bool endsWithNumberRefusal(const LogicalDriveNumberRefusal& refusal, const CError& errors);

// " Requested Logical Drive: 3, next available: 2": where every 2836 detail
// opens.
std::string numberRefusalNumbers(const LogicalDriveNumberRefusal& refusal);

// The runs in steps that restore a backup whose numbers from the next one up
// to the requested one are passed over (freed by a deletion), keeping the
// numbers of the drives after them: placeholders of those numbers on a new
// array of free drives where they come, each deleted again afterwards with
// its array. They clear the controller first (-reset): only for a
// controller that holds no logical drive the script does not name. Opens
// with "Runs in steps keep them: ".
std::string placeholderStepsText(const LogicalDriveNumberRefusal& refusal);

// What the entry for a logical drive the script makes ahead of its number's
// turn says of the order, where the script makes the turn's number later on
// the same array: "the script makes Logical Drive 3 before Logical Drive 2
// on Array B". The numbers are one-based; the check before a clear puts the
// controller's order in its place where the controller holds both.
std::string scriptOrderText(const std::string& array, const std::string& ahead, const std::string& turn);

// What follows the order of two drives of one array that the script makes
// ahead of their turn: why no run makes them so, and the runs in steps that
// can. Opens with ", and a new logical drive takes".
std::string aheadOnOneArrayStepsText(const LogicalDriveNumberRefusal& refusal);

// The whole detail of the creation's refusal, from the script alone.
std::string numberRefusalDetail(const LogicalDriveNumberRefusal& refusal);
