#include "actioneers/creation_level_rules.h"

#include <cstdlib>

#include "actioneers/actioneer_support.h"
#include "actioneers/capability_queries.h"
#include "common/error_catalogue.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/logical_drive.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

using namespace ErrorCatalogue;

namespace {

// Why drives enough for a level of parity groups still do not lay it out:
// they must split into equal groups of the level's least group size. Empty
// for another level, or for fewer drives than the level's least count, which
// the count alone explains.
std::string parityGroupReason(const std::string& raid, unsigned long long driveCount, const std::string& parityGroups)
{
    if (!Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str())))
        return std::string();
    const bool raid60 = raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_60;
    // The least group and the least count of two groups, as the layout takes them.
    const unsigned long long leastGroup = raid60 ? 4 : 3;
    if (driveCount < 2 * leastGroup)
        return std::string();
    const unsigned long long groups = std::strtoull(parityGroups.c_str(), nullptr, 10);
    if (groups < 2) {
        // Drives that do split into groups are refused for the count alone.
        for (unsigned long long split = 2; split <= driveCount / leastGroup; ++split)
            if (Schema::LogicalDrive::laysOutInGroups(Common::string(raid.c_str()), driveCount, split))
                return ", and RAID" + ScriptModel::stripRaidValuePrefix(raid) + " needs at least 2 parity groups";
        return ", which divide into no equal parity groups of at least " + std::to_string(leastGroup);
    }
    if (driveCount % groups != 0)
        return ", which do not divide into " + std::to_string(groups) + " equal parity groups";
    return ", too few for " + std::to_string(groups) + " parity groups of at least " + std::to_string(leastGroup);
}

}  // namespace

std::string invalidRaidDetail(const std::string& number, const std::string& raid, unsigned long long driveCount,
                              const std::string& parityGroups)
{
    std::string detail = ", Volume: " + number + ", Requested: RAID" + ScriptModel::stripRaidValuePrefix(raid);
    const Common::string counts = Schema::LogicalDrive::layoutDriveCountText(Common::string(raid.c_str()));
    if (driveCount != 0 && !counts.empty() && !Schema::LogicalDrive::laysOutOn(Common::string(raid.c_str()), driveCount))
        detail += ", which takes " + std::string(counts.c_str()) + "; the array has " + std::to_string(driveCount) +
                  (driveCount == 1 ? " drive" : " drives") + parityGroupReason(raid, driveCount, parityGroups);
    else
        // The drives would lay the level out: the controller has no such level
        // to give, so no script can make the drive here.
        detail += ", which the controller does not offer";
    return detail;
}

std::string invalidParityGroupsDetail(const std::string& number, const std::string& raid,
                                      unsigned long long driveCount, const std::string& parityGroups)
{
    std::string detail = ", Volume: " + number + ", Requested: " + parityGroups;
    const Common::string level(raid.c_str());
    if (!Schema::LogicalDrive::isMultiGroupLevel(level))
        return detail + "; RAID" + ScriptModel::stripRaidValuePrefix(raid) +
               " is not laid out in parity groups, Allowed: 1";
    if (driveCount == 0)
        return detail;
    std::string allowed;
    for (unsigned long long groups = Schema::LogicalDrive::FIRST_PARITY_GROUP_COUNT;
         groups < driveCount && groups < Schema::LogicalDrive::PARITY_GROUP_COUNT_BOUND; ++groups)
        if (Schema::LogicalDrive::laysOutInGroups(level, driveCount, groups))
            allowed += (allowed.empty() ? ", Allowed: " : ", ") + std::to_string(groups);
    return detail + "; the array has " + std::to_string(driveCount) + (driveCount == 1 ? " drive" : " drives") +
           parityGroupReason(raid, driveCount, parityGroups) + allowed;
}

void substituteRaid10ForRaid1(const LevelOffer& offer, std::string& raid)
{
    if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1 && !offer.offersLevel(raid) &&
        offer.offersLevel(Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10))
        raid = Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10;
}

bool checkOfferedLevel(const LevelOffer& offer, const std::string& number, const std::string& raid,
                       const std::string& parityGroups, CError& errors)
{
    if (offer.offersLevel(raid))
        return true;
    errors.addError(ERROR_INVALID_RAID, invalidRaidDetail(number, raid, offer.driveCount(), parityGroups));
    return false;
}

bool checkOfferedParityGroups(const LevelOffer& offer, const std::string& number, const std::string& raid,
                              const std::string& parityGroups, CError& errors)
{
    if (offer.offersParityGroups(raid, parityGroups))
        return true;
    errors.addError(ERROR_INVALID_PARITY_GROUPS,
                    invalidParityGroupsDetail(number, raid, offer.driveCount(), parityGroups));
    return false;
}

bool checkOfferedStripSize(const LevelOffer& offer, const std::string& number, const std::string& raid,
                           const std::string& parityGroups, const std::string& stripBlocks, CError& errors)
{
    if (offer.offersStripSize(raid, parityGroups, stripBlocks))
        return true;
    errors.addError(ERROR_INVALID_STRIP_SIZE, ", Volume: " + number +
                                                  ", Requested: " + blocksToStripSizeKilobytes(stripBlocks) +
                                                  allowedStripSizesDetail(offer.stripSizes(raid, parityGroups)));
    return false;
}
