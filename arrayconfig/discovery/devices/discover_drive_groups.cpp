/*
 * Splits the data drives of a logical drive into mirror or parity groups and publishes them as its
 * children. Both visit methods check the RAID level, let readPairs find the array and fetch the
 * pair table, and take the drive list from dataDrives. They differ in how they read a table entry:
 * as a partner drive, an ADM set number or a parity group number. An unsuitable level or an
 * unavailable table ends in success without groups, so it does not count as a discovery failure.
 */
#include "discovery/devices/discover_drive_groups.h"

#include <cstdint>
#include <vector>

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/drive_groups.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;

// The pair table holds one entry per drive index 0 to 255; the extended
// table is not read, so higher indexes have no entry and join no group.
constexpr std::uint64_t PAIR_TABLE_ENTRIES = 256;
// ADM mirror sets are numbered 0 to 95, three drives each.
constexpr std::uint16_t ADM_SET_COUNT = 96;
constexpr std::size_t ADM_SET_SIZE = 3;

// Input for the grouping, usable only after readPairs has returned true. The array pointer does
// not own its target, so the device tree has to keep the array alive in the meantime.
struct GroupSource {
    const Schema::Array* array = nullptr;
    // Indexed by drive index; what an entry means depends on the RAID level.
    MIRROR_DRIVE_PAIR_INFO pairs{};
};

bool isRaid(const Core::Device& drive, std::initializer_list<const char*> levels)
{
    for (const char* level : levels)
        if (hasText(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, level))
            return true;
    return false;
}

// The drive-pair table of the logical drive, when its controller offers it.
bool readPairs(Schema::LogicalDrive& drive, GroupSource& source)
{
    const Common::shared_ptr<Core::Device> self = sharedOf(drive);
    if (!self)
        return false;
    // The controller is searched downwards from the owning device, while the array is searched
    // upwards from the logical drive.
    const Common::shared_ptr<Core::Device> owner = findOwningController(self);
    Common::shared_ptr<Core::Device> controller;
    if (owner) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        controller = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
    Core::DeviceFinder arrays(self);
    arrays.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    const Common::shared_ptr<Core::Device> array = arrays.findFirst(Core::DeviceFinder::SEARCH_UP);
    auto* arrayController = controller ? dynamic_cast<Schema::ArrayController*>(controller.get()) : nullptr;
    source.array = array ? dynamic_cast<Schema::Array*>(array.get()) : nullptr;
    // Support is checked before the command is built, so a controller that does not offer the
    // table is never asked for it.
    if (arrayController == nullptr || source.array == nullptr || !arrayController->isMirrorGroupInfoSupported())
        return false;
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> command(Schema::LogicalDrive::getDriveNumber(drive));
    if (!command.execute(drive))
        return false;
    source.pairs = *command.payload();
    return true;
}

// Walks the map upwards, so the indexes come out in ascending order, which decides who is primary
// in a mirror pair. The bound keeps each index inside the pair table: a data drive with index 300
// is left out.
std::vector<std::uint16_t> dataDrives(const GroupSource& source)
{
    std::vector<std::uint16_t> drives;
    const DriveMap& map = source.array->getDataDriveMap();
    for (std::uint64_t i = 0; i < map.entryCount() && i < PAIR_TABLE_ENTRIES; ++i)
        if (map.isSet(i))
            drives.push_back(static_cast<std::uint16_t>(i));
    return drives;
}

}  // namespace

DiscoverMirrorGroup::DiscoverMirrorGroup() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverMirrorGroup::~DiscoverMirrorGroup() = default;

Core::OperationReturn DiscoverMirrorGroup::visit(Schema::LogicalDrive& drive)
{
    const Core::OperationReturn success(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!isRaid(drive, {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1,
                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM,
                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10,
                        Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM}))
        return success;
    // Separates the three-way sets from the plain pairs; both kinds have passed the check above.
    const bool adm = isRaid(drive, {Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM,
                                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM});
    GroupSource source;
    if (!readPairs(drive, source))
        return success;
    const std::vector<std::uint16_t> drives = dataDrives(source);

    if (adm) {
        std::vector<std::vector<std::uint16_t>> sets(ADM_SET_COUNT);
        for (std::uint16_t index : drives) {
            const std::uint16_t set = source.pairs.pwPairedDrive[index];
            // Tested before the number is used as an index into sets; a single entry out of range
            // gives up all groups.
            if (set >= ADM_SET_COUNT)
                return success;
            sets[set].push_back(index);
        }
        if (drives.size() % ADM_SET_SIZE != 0)
            return success;
        Schema::DriveIndexList groups[ADM_SET_SIZE];
        // Looks only at sets 0 to n-1 for 3n drives. Since each must hold exactly three, no drive
        // can be left over in a higher set. With at most 256 drives n is at most 85, which stays
        // below the 96 sets.
        for (std::size_t k = 0; k < drives.size() / ADM_SET_SIZE; ++k) {
            // A set that is not exactly three drives cannot be split into the
            // three groups; no group is made rather than a wrong one.
            if (sets[k].size() != ADM_SET_SIZE)
                return success;
            // Fills the groups in reverse, so the lowest drive of a set goes to group 2 and the
            // highest to group 0. Sets {0,2,4} and {1,3,5} give group 0 {4,5}, group 1 {2,3} and
            // group 2 {0,1}.
            for (std::size_t n = 0; n < ADM_SET_SIZE; ++n)
                groups[ADM_SET_SIZE - 1 - n].push_back(sets[k][n]);
        }
        // Published only after every set has passed, so a failed check leaves no partial result.
        for (std::size_t g = 0; g < ADM_SET_SIZE; ++g)
            drive.publishDevice(Common::shared_ptr<Core::Device>(
                new Schema::MirrorGroup(static_cast<unsigned char>(g), groups[g])));
        return success;
    }

    Schema::DriveIndexList primary;
    Schema::DriveIndexList partners;
    // The first drive of a pair to come up becomes primary, and its partner is skipped when its
    // own turn comes. If drives 0 to 3 have the entries 2, 3, 0 and 1, primary is {0,1} and
    // partners is {2,3}; equal positions belong together.
    for (std::uint16_t index : drives) {
        bool partnered = false;
        for (auto it = partners.begin(); it != partners.end(); ++it)
            partnered = partnered || *it == index;
        if (partnered)
            continue;
        primary.push_back(index);
        partners.push_back(source.pairs.pwPairedDrive[index]);
    }
    drive.publishDevice(Common::shared_ptr<Core::Device>(new Schema::MirrorGroup(0, primary)));
    drive.publishDevice(Common::shared_ptr<Core::Device>(new Schema::MirrorGroup(1, partners)));
    return success;
}

Common::string DiscoverMirrorGroup::getName() const
{
    return Common::string(Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_MIRROR_GROUPS);
}

int DiscoverMirrorGroup::getKind() const
{
    return DISCOVER_KIND;
}

DiscoverParityGroup::DiscoverParityGroup() : Core::DeviceOperation(ALL_DISCOVERY_PASSES) {}

DiscoverParityGroup::~DiscoverParityGroup() = default;

Core::OperationReturn DiscoverParityGroup::visit(Schema::LogicalDrive& drive)
{
    const Core::OperationReturn success(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!Schema::LogicalDrive::isMultiGroupLevel(
            drive.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID)))
        return success;
    GroupSource source;
    if (!readPairs(drive, source))
        return success;
    Common::map<unsigned char, Schema::DriveIndexList> groups;
    // The entry is read as a group number here, using its low byte only: 0x0102 puts the drive
    // into group 2.
    for (std::uint16_t index : dataDrives(source))
        groups[static_cast<unsigned char>(source.pairs.pwPairedDrive[index] & 0xFF)].push_back(index);
    // A group exists only once a drive has been added to it, so no empty group is published.
    for (auto group = groups.begin(); group != groups.end(); ++group)
        drive.publishDevice(Common::shared_ptr<Core::Device>(new Schema::ParityGroup(group->first, group->second)));
    return success;
}

Common::string DiscoverParityGroup::getName() const
{
    return Common::string(Interface::StorageMod::LogicalDrive::OPERATION_DISCOVER_PARITY_GROUPS);
}

int DiscoverParityGroup::getKind() const
{
    return DISCOVER_KIND;
}

}  // namespace Operations
