#include "actioneers/creation_level_rules.h"

#include "actioneers/capability_queries.h"
#include "actioneers/configure.h"
#include "common/error_catalogue.h"
#include "interface/storage_mod/logical_drive.h"
#include "script/error_collector.h"

using namespace ErrorCatalogue;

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
