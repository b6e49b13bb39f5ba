// The rules a new logical drive's RAID level, parity-group count and strip
// size meet on its array. The creation asks them of the creation operation's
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

// RAID 1 becomes RAID 10 where the array takes the one and not the other.
void substituteRaid10ForRaid1(const LevelOffer& offer, std::string& raid);
// Each is true when the offer holds the value; false with the entry made.
bool checkOfferedLevel(const LevelOffer& offer, const std::string& number, const std::string& raid,
                       const std::string& parityGroups, CError& errors);
bool checkOfferedParityGroups(const LevelOffer& offer, const std::string& number, const std::string& raid,
                              const std::string& parityGroups, CError& errors);
bool checkOfferedStripSize(const LevelOffer& offer, const std::string& number, const std::string& raid,
                           const std::string& parityGroups, const std::string& stripBlocks, CError& errors);
