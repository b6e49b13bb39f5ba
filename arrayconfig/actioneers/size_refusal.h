// What the creation refuses when a backup's block count for a logical drive
// is one no creation makes (not whole cylinders), kept as data: the check
// before a clear words its entry from the drive, its count and the drives
// after it, with what the controller holds, instead of cutting the
// creation's text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "script/error_collector.h"

// The logical drives a section makes after one on the same array, which
// begin where that one ends on each drive: their one-based numbers, the
// array's name, and the strip and data drives of the one before them, which
// say how many blocks of each drive a count takes (0 where not known).
struct FollowingDrives {
    std::vector<std::string> numbers;
    std::string array;
    unsigned long long stripBlocks = 0;
    unsigned long long dataDrives = 0;
};

struct UnkeptSizeRefusal {
    // The drive as the script numbers it, the count restored and the
    // sectors per track it is made with.
    std::string number;
    unsigned long long blocks = 0;
    std::string sectors;
    // The most blocks the drive may have; 0 where not known.
    unsigned long long room = 0;
    FollowingDrives following;
    // Where the entry stands in the collector it was added to
    // (addUnkeptSizeRefusal), so that a later wording finds it there.
    std::size_t entry = 0;
};

// Whether the drive's geometry with its sectors per track cannot hold the
// count to the block (a drive within the cylinder table that is not whole
// cylinders): only then is the count refused.
bool isUnkeptSize(const UnkeptSizeRefusal& refusal);

// The detail of the refusal: the drive, its count and the nearest count that
// can be made, and the next larger one where room holds it. Where drives
// follow it, the detail says which of those counts moves them, and by how
// many blocks; where each does, that no run restores the layout exactly,
// and how to give their data up.
std::string unkeptSizeDetail(const UnkeptSizeRefusal& refusal);
// The same without its way to give the data up by one of the counts it
// names, for a controller that holds the layout already: there the script
// with such a count and -reset is refused too, and the entry gives the way
// that runs.
std::string unkeptSizeDetailWithoutCountGivingUp(const UnkeptSizeRefusal& refusal);

// Whether every count the creation can make moves the drives after the
// refused one, so that no run restores the layout exactly, as the detail
// says.
bool noCountRestoresLayout(const UnkeptSizeRefusal& refusal);

// Adds the creation's entry for the refusal to errors and notes where it
// stands.
void addUnkeptSizeRefusal(UnkeptSizeRefusal& refusal, CError& errors);

// Whether errors' last entry is the refusal's own, which a wording from what
// the controller holds may replace.
bool endsWithUnkeptSizeRefusal(const UnkeptSizeRefusal& refusal, const CError& errors);
