// The creation's refusal of a restored count no creation makes, in words,
// from its data.
#include "actioneers/size_refusal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/error_catalogue.h"
#include "schema/logical_drive.h"

namespace {

// "Logical Drive 2", "Logical Drives 2 and 3", "Logical Drives 2, 3 and 4".
std::string logicalDrivesText(const std::vector<std::string>& numbers)
{
    std::string text = numbers.size() == 1 ? "Logical Drive " : "Logical Drives ";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + numbers[i];
    return text;
}

std::uint32_t sectorsPerTrack(const UnkeptSizeRefusal& refusal)
{
    return static_cast<std::uint32_t>(std::strtoul(refusal.sectors.c_str(), nullptr, 10));
}

unsigned long long cylinderOf(const UnkeptSizeRefusal& refusal)
{
    return sectorsPerTrack(refusal) * Schema::LogicalDrive::HEADS;
}

// The next whole cylinder above the count, which keeps every block of the
// old volume; 0 where the array has not the room for it.
unsigned long long countAbove(const UnkeptSizeRefusal& refusal)
{
    const std::uint32_t perTrack = sectorsPerTrack(refusal);
    const unsigned long long above = Schema::LogicalDrive::keptBlocks(refusal.blocks, perTrack) + cylinderOf(refusal);
    return Schema::LogicalDrive::nearestKeptBlocks(refusal.blocks, perTrack) < refusal.blocks && refusal.room >= above
               ? above
               : 0;
}

// The counts the creation can make that the detail names: the nearest, and
// the next above where it fits.
std::vector<unsigned long long> namedCounts(const UnkeptSizeRefusal& refusal)
{
    std::vector<unsigned long long> counts = {
        Schema::LogicalDrive::nearestKeptBlocks(refusal.blocks, sectorsPerTrack(refusal))};
    if (const unsigned long long above = countAbove(refusal))
        counts.push_back(above);
    return counts;
}

unsigned long long perDrive(const FollowingDrives& following, unsigned long long count)
{
    return Schema::LogicalDrive::blocksPerDrive(count, following.stripBlocks, following.dataDrives);
}

// Whether each of the counts takes more or fewer blocks of each drive than
// the refused one, in a layout that says how many: each moves the drives
// after it.
bool movedByEvery(const FollowingDrives& following, unsigned long long blocks,
                  const std::vector<unsigned long long>& counts)
{
    const unsigned long long asked = perDrive(following, blocks);
    return asked != 0 && std::all_of(counts.begin(), counts.end(), [&](unsigned long long count) {
               return perDrive(following, count) != asked;
           });
}

// What the counts that can be made do to the drives after one whose count
// cannot be: each begins where the one before it ends on every drive, so a
// count that takes more or fewer blocks of each drive moves them all, and
// the data each holds is no longer where it begins. Counts are named here
// only as what they do; where every one moves them, no run restores the
// layout, and the entry says how to give that data up (countGivingUp) or
// leaves that to the wording that follows it.
std::string followingDrivesText(const std::string& number, unsigned long long blocks,
                                const std::vector<unsigned long long>& counts, const FollowingDrives& following,
                                bool countGivingUp)
{
    const unsigned long long asked = perDrive(following, blocks);
    std::string moves;
    for (const unsigned long long count : counts) {
        const unsigned long long taken = perDrive(following, count);
        if (asked == 0 || taken == asked)
            continue;
        moves += (moves.empty() ? "" : ", ") + std::to_string(count) + " blocks by " +
                 std::to_string(taken > asked ? taken - asked : asked - taken) + " blocks toward the " +
                 (taken > asked ? "end" : "start") + " of each drive";
    }
    const std::string later = logicalDrivesText(following.numbers);
    const bool one = following.numbers.size() == 1;
    if (asked == 0)
        return "; a count other than " + std::to_string(blocks) + " blocks may move " + later +
               ", which the script makes after it on Array " + following.array + ", and " +
               (one ? "its data with it" : "their data with them");
    if (moves.empty())
        return std::string();
    const bool everyCountMoves = movedByEvery(following, blocks, counts);
    std::string text = "; " + std::string(everyCountMoves ? "every count but " : "a count other than ") +
                       std::to_string(blocks) + " blocks moves " + later + ", which the script makes after it on Array " +
                       following.array + ", and " + (one ? "its data with it" : "their data with them") + ": " + moves +
                       ".";
    if (!everyCountMoves)
        return text;
    text += " No run makes Logical Drive " + number + " with " + std::to_string(blocks) +
            " blocks, so none restores this layout exactly.";
    if (!countGivingUp)
        return text;
    const unsigned long long below = counts.front() < blocks ? counts.front() : 0;
    return text + " To give that data up, give Logical Drive " + number +
           " one of those counts with SizeBlocks= in place of its size lines: " + later + (one ? " is" : " are") +
           " then made anew after it" +
           (below != 0 ? ", and " + std::to_string(below) + " blocks lose the last " + std::to_string(blocks - below) +
                             " blocks of Logical Drive " + number + " as well"
                       : std::string()) +
           ".";
}

std::string detailText(const UnkeptSizeRefusal& refusal, bool countGivingUp)
{
    if (!isUnkeptSize(refusal))
        return std::string();
    // Made anyway, the drive would be smaller than the one captured, and the
    // user would learn it only from the data lost at its end: the count the
    // geometry can make is named, for the user to choose knowingly.
    const std::vector<unsigned long long> counts = namedCounts(refusal);
    char detail[300];
    std::snprintf(detail, sizeof detail,
                  ", Volume: %s, Requested: %llu blocks, not whole cylinders of %llu blocks; nearest that can be "
                  "made: %llu blocks",
                  refusal.number.c_str(), refusal.blocks, cylinderOf(refusal), counts.front());
    // A smaller count loses the end of the old volume; the next whole
    // cylinder above keeps all of it, where the array has the room.
    const unsigned long long above = countAbove(refusal);
    std::string text = detail;
    if (refusal.following.numbers.empty()) {
        if (above != 0)
            text += "; " + std::to_string(above) + " blocks, the next count above, keep every block of the volume";
        return text;
    }
    // With drives after it, a count that keeps every block of the volume
    // may still move them: it is named for what it keeps only where it
    // moves none of them.
    const std::string moves = followingDrivesText(refusal.number, refusal.blocks, counts, refusal.following,
                                                  countGivingUp);
    if (above != 0)
        text += "; " + std::to_string(above) + " blocks, the next count above" +
                (moves.empty() ? ", keep every block of the volume and the place of the drives after it" : "");
    return text + moves;
}

}  // namespace

bool isUnkeptSize(const UnkeptSizeRefusal& refusal)
{
    return Schema::LogicalDrive::keptBlocks(refusal.blocks, sectorsPerTrack(refusal)) != refusal.blocks;
}

bool noCountRestoresLayout(const UnkeptSizeRefusal& refusal)
{
    return isUnkeptSize(refusal) && !refusal.following.numbers.empty() &&
           movedByEvery(refusal.following, refusal.blocks, namedCounts(refusal));
}

std::string unkeptSizeDetail(const UnkeptSizeRefusal& refusal)
{
    return detailText(refusal, true);
}

std::string unkeptSizeDetailWithoutCountGivingUp(const UnkeptSizeRefusal& refusal)
{
    return detailText(refusal, false);
}

void addUnkeptSizeRefusal(UnkeptSizeRefusal& refusal, CError& errors)
{
    refusal.entry = errors.entries().size();
    errors.addError(ErrorCatalogue::ERROR_INVALID_SIZE, unkeptSizeDetail(refusal));
}

bool endsWithUnkeptSizeRefusal(const UnkeptSizeRefusal& refusal, const CError& errors)
{
    return errors.entries().size() == refusal.entry + 1 && errors.entries().back().isError &&
           errors.entries().back().code == ErrorCatalogue::ERROR_INVALID_SIZE;
}
