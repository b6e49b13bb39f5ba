// The rules a new logical drive's RAID level, parity-group count and strip
// size meet on its array, and the words of their refusals. The creation asks them of the creation operation's
// capabilities on the array; the check ahead of a clear asks them of the
// controller's description of its levels on the array the clear would leave.
// Both call these functions, so that a script meets one rule, with one entry,
// whether or not the configuration is cleared first.
#pragma once

#include <string>
#include <vector>

class CError;

// What a creation offers on one array.
class LevelOffer {
public:
    virtual ~LevelOffer() = default;
    virtual bool offersLevel(const std::string& raid) const = 0;
    virtual bool offersParityGroups(const std::string& raid, const std::string& parityGroups) const = 0;
    virtual bool offersStripSize(const std::string& raid, const std::string& parityGroups,
                                 const std::string& stripBlocks) const = 0;
    // The strip sizes in blocks, in the order offered.
    virtual std::vector<std::string> stripSizes(const std::string& raid, const std::string& parityGroups) const = 0;
    // The array's data drives; 0 when not known.
    virtual unsigned long long driveCount() const = 0;
};

// The detail of a level the array cannot take: the drive, the level and,
// when the drive count is known, the counts the level takes; for a level of
// parity groups whose least count the drives meet, why they do not divide
// (into the script's count of groups, parityGroups, when it gives one); for
// drives that would lay it out, that the controller does not offer it.
std::string invalidRaidDetail(const std::string& number, const std::string& raid, unsigned long long driveCount,
                              const std::string& parityGroups = "");
// The detail of a parity-group count the array cannot take: the drive, the
// count and, for a level of parity groups on a known drive count, why the
// drives do not split so and the counts they do split into; for another
// level, that it takes none.
std::string invalidParityGroupsDetail(const std::string& number, const std::string& raid,
                                      unsigned long long driveCount, const std::string& parityGroups);
// RAID 1 becomes RAID 10 where the array takes the one and not the other.
void substituteRaid10ForRaid1(const LevelOffer& offer, std::string& raid);
// Each is true when the offer holds the value; false with the entry made.
bool checkOfferedLevel(const LevelOffer& offer, const std::string& number, const std::string& raid,
                       const std::string& parityGroups, CError& errors);
bool checkOfferedParityGroups(const LevelOffer& offer, const std::string& number, const std::string& raid,
                              const std::string& parityGroups, CError& errors);
bool checkOfferedStripSize(const LevelOffer& offer, const std::string& number, const std::string& raid,
                           const std::string& parityGroups, const std::string& stripBlocks, CError& errors);
