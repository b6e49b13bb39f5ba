// What the creation refuses when a script's logical drive number is not the
// controller's next one, kept as data: the check before a clear words its
// entry from the numbers and arrays, with what the controller holds, instead
// of reading them back out of the creation's text.
#pragma once

#include <string>

struct LogicalDriveNumberRefusal {
    enum class Kind {
        // A number below the next one, or beyond any the controller takes:
        // the standard text, whose advice is to number consecutively.
        NOT_NEXT,
        // Numbers passed over: the script names none of those from the next
        // one up to the requested one.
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
};

// " Requested Logical Drive: 3, next available: 2": where every 2836 detail
// opens.
std::string numberRefusalNumbers(const LogicalDriveNumberRefusal& refusal);

// The runs in steps that restore a script whose numbers from the next one up
// to the requested one are passed over (freed by a deletion), keeping the
// numbers of the drives after them: placeholders of those numbers on a new
// array of free drives where they come, each deleted again afterwards with
// its array. Opens with "Runs in steps keep them: ".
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
