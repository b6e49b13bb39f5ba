/*
 * Splits each mirrored logical drive of an array into two halves, one keeping the chosen physical
 * drives and the other getting a logical drive number of its own. The filter tests and
 * buildCapabilities first establish whether a split is possible and offer the drives as choices,
 * read from the controller's mirror-pair tables. visit then hands over to performSplit, which
 * checks the named drives against a freshly built set of those choices before it sends anything.
 * Other-half numbers, signatures and the drive selection are worked out from the controller's
 * current state, and logical drives that are already split are left out throughout. The logical
 * drives are split one after another, so a failure can leave the array partly split.
 */
#include "operations/split_mirror/write_split_array.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "operations/transformation_support.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/split_mirror_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReason = Interface::QORLMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

// A split refused after its first logical drive: the 0-based numbers of the
// logical drives split and of those not, separated by blanks.

using namespace SplitMirror;
using Transformation::applyShared;
using Transformation::OperationFilter;

// The pair table holds one entry per drive index below 256; a drive beyond it
// has no entry the split could rely on.
constexpr std::uint64_t PAIR_TABLE_ENTRIES = 256;
// Three-way mirror groups are numbered 0 to 95, three drives each.
constexpr std::uint16_t GROUP_COUNT = 96;
constexpr std::size_t GROUP_SIZE = 3;

// The mirror-pair table of one logical drive; false when it cannot be read.
bool readPairTable(const DevicePtr& logicalDrive, MIRROR_DRIVE_PAIR_INFO& table)
{
    // The table is read with a command sent through the logical drive itself, so a device that
    // does not take such commands counts as unreadable, the same as a failed command. Callers
    // treat either case as an inconsistent mirror and offer no choices.
    auto* access = dynamic_cast<BMICDevice*>(logicalDrive.get());
    if (access == nullptr)
        return false;
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> command(Schema::LogicalDrive::getDriveNumber(*logicalDrive));
    if (!command.execute(*access))
        return false;
    // The payload is copied out because the command that holds it ends with this function.
    table = *command.payload();
    return true;
}

// Runs the shared filters first, then the array's own checks, and last the mirror tables. A device
// that is not an array gets no further than the shared filters.
void splitArrayTests(Core::FilterReturn& result, const DevicePtr& device, WriteSplitArray& operation)
{
    applyShared<FilterIsDataLogicalDevice>(result, device, false);
    applyShared<FilterIsNotCaching>(result, device);
    applyShared<FilterControllerStatus>(result, device);
    applyShared<FilterSplitMirrorSupported>(result, device);
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    if (array == nullptr)
        return;
    WriteSplitArray::requireSplittableLogicalDrives(result, *array, device);
    // Building the choices sends a command to each unsplit logical drive, so it is done only when
    // the cheaper tests have left the operation available. A reason found on the root is passed
    // on, which keeps the filter and the offered choices in agreement.
    if (result.isAvailable()) {
        const Capability root = operation.buildCapabilities(device);
        if (root->hasAttribute(QorlReason::ATTR_NAME_UNAVAILABLE_REASON))
            result.setUnavailableReason(
                root->getValueString(QorlReason::ATTR_NAME_UNAVAILABLE_REASON)
                    .c_str());
    }
}

}  // namespace

WriteSplitArray::WriteSplitArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteSplitArray::~WriteSplitArray() = default;

Common::string WriteSplitArray::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY;
}

int WriteSplitArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSplitArray::pFilterImpl() const
{
    // The filter is given this operation because splitArrayTests calls its buildCapabilities.
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteSplitArray>(this, &splitArrayTests));
}

// Checks the array's status, the room for new logical drive numbers, and then each unsplit logical
// drive's status and mirror level. An array whose logical drives are all split already passes the
// loop here; it is turned down later, when buildMirrorCapabilities finds no drive to work on.
void WriteSplitArray::requireSplittableLogicalDrives(Core::FilterReturn& result, Schema::Array& array, const DevicePtr& self)
{
    requireArrayStatus(result, array);
    if (!result.isAvailable())
        return;
    // Each logical drive needs a number for its other half.
    const DevicePtr owner = findOwningController(self);
    const std::uint16_t maximum = array.maxLogicalDrives();
    const DeviceList all = logicalDrivesOf(self);
    const DeviceList drives = unsplitLogicalDrives(all);
    // An owner that is missing or reports no count is taken to hold one more logical drive than
    // the maximum, so the next test refuses the split even when nothing would be added.
    const std::uint64_t count =
        owner && owner->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT)
            ? Common::parseNumber<std::uint64_t>(
                  owner->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT))
            : static_cast<std::uint64_t>(maximum) + 1;
    // Every unsplit logical drive adds one. With a maximum of 64 and 60 present, four splits end
    // at exactly 64 and are allowed, while a fifth would make 65 and is refused.
    if (maximum < count + drives.size())
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED);
    if (all.empty())
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED);
    // These flags gather over the whole loop, so a mix is noticed at the first drive that differs
    // from those before it. One selection of physical drives serves all logical drives, and it
    // cannot keep one drive of two and two of three at once.
    bool twoWay = false, threeWay = false;
    for (const DevicePtr& drive : drives) {
        if (!result.isAvailable())
            return;
        if (!drive->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
            return;
        }
        if (!drive->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID))
            continue;
        twoWay = twoWay || isTwoWayMirror(*drive);
        threeWay = threeWay || isThreeWayMirror(*drive);
        if (!isTwoWayMirror(*drive) && !isThreeWayMirror(*drive))
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10);
        else if (twoWay && threeWay)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MIXED_RAID_LEVELS);
    }
}

Common::string WriteSplitArray::getPhysicalDriveUniqueId(const Common::shared_ptr<Core::Device>& controller,
                                                         std::uint16_t index)
{
    return physicalDriveUniqueId(controller, index);
}

// Offers one class of two drives for each mirror pair. The first logical drive's table defines the
// pairs, and the tables of the others must give the same ones, since the same physical drives are
// kept for all of them. Nothing reaches the root unless all tables agree and at least one pair has
// unique ids on both sides.
bool WriteSplitArray::buildMirrorPairCapabilities(const PhysicalDriveMap& dataDrives, const DeviceList& logicalDrives,
                                                  const DevicePtr& controller, const Capability& root)
{
    std::map<std::uint16_t, std::uint16_t> partners;
    Common::list<Capability> pending;
    bool found = false, consistent = true, first = true;
    for (const DevicePtr& drive : logicalDrives) {
        if (!consistent)
            break;
        MIRROR_DRIVE_PAIR_INFO table{};
        if (!readPairTable(drive, table)) {
            consistent = false;
            break;
        }
        // Each logical drive starts with a fresh copy of the map, and both drives of a pair are
        // struck off it as they are met. With drives 0 to 3 and a table giving 2 for drive 0 and 3
        // for drive 1, index 0 takes 0 and 2, index 1 takes 1 and 3, and indexes 2 and 3 are
        // skipped.
        PhysicalDriveMap work = dataDrives;
        for (std::uint64_t i = 0; consistent && i < work.entryCount(); ++i) {
            if (!work.isSet(i))
                continue;
            // A drive beyond the table, a partner outside the array or the
            // drive itself would put a foreign drive into the choices.
            if (i >= PAIR_TABLE_ENTRIES) {
                consistent = false;
                break;
            }
            const std::uint16_t partner = table.pwPairedDrive[i];
            // The drive is struck off before its partner is looked up. A partner that an earlier
            // pair has taken is no longer set either, so if drives 0 and 1 both name drive 2, the
            // second claim makes the table inconsistent.
            work.set(i, false);
            if (partner == i || !work.isSet(partner)) {
                consistent = false;
                break;
            }
            work.set(partner, false);
            const auto index = static_cast<std::uint16_t>(i);
            if (first) {
                partners[index] = partner;
                const Common::string own = getPhysicalDriveUniqueId(controller, index);
                const Common::string other = getPhysicalDriveUniqueId(controller, partner);
                if (!own.empty() && !other.empty()) {
                    found = true;
                    Capability pair = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                               QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                               QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE);
                    pair->publishCapability(newInstance(own, true));
                    pair->publishCapability(newInstance(other, false));
                    pending.push_back(pair);
                }
            } else {
                // A pair is recorded under its lower index only, because the scan goes upwards and
                // lower drives are already struck off. A partner is therefore above the index and
                // never 0, so the 0 standing in for a missing record cannot match by chance.
                const auto recorded = partners.find(index);
                consistent = (recorded == partners.end() ? 0 : recorded->second) == partner;
            }
        }
        first = false;
    }
    if (!found || !consistent)
        return false;
    // Pairs are held back until all tables have been compared, so a mismatch in a later logical
    // drive leaves no partial choices on the root.
    for (const Capability& pair : pending)
        root->publishCapability(pair);
    return true;
}

// The three-way counterpart of buildMirrorPairCapabilities: here a table entry is the number of
// the drive's group, not of its partner. The first logical drive fills the groups, and the later
// ones must place each drive in the same group.
bool WriteSplitArray::buildMirrorGroupCapabilities(const PhysicalDriveMap& dataDrives, const DeviceList& logicalDrives,
                                                   const DevicePtr& controller, const Capability& root)
{
    std::vector<std::vector<std::uint16_t>> groups(GROUP_COUNT);
    std::size_t members = 0;
    bool any = false, consistent = true, first = true;
    for (const DevicePtr& drive : logicalDrives) {
        if (!consistent)
            break;
        MIRROR_DRIVE_PAIR_INFO table{};
        if (!readPairTable(drive, table)) {
            consistent = false;
            break;
        }
        for (std::uint64_t pos = 0; consistent && pos < dataDrives.entryCount(); ++pos) {
            if (!dataDrives.isSet(pos))
                continue;
            any = true;
            if (pos >= PAIR_TABLE_ENTRIES) {
                consistent = false;
                break;
            }
            const std::uint16_t group = table.pwPairedDrive[pos];
            // An entry of 96 or more names no group, so the drive joins none and is not counted in
            // members.
            if (group >= GROUP_COUNT)
                continue;
            std::vector<std::uint16_t>& list = groups[group];
            if (first) {
                list.push_back(static_cast<std::uint16_t>(pos));
                ++members;
            } else {
                consistent = std::find(list.begin(), list.end(), pos) != list.end();
            }
        }
        first = false;
    }
    if (!any || !consistent)
        return false;
    // A group of another size than three cannot be split into two drives
    // that keep a mirror and one that becomes the backup.
    const std::size_t count = members / GROUP_SIZE;
    if (members % GROUP_SIZE != 0)
        return false;
    // Groups must be numbered from 0 without a gap. Six members give a count of 2, so groups 0 and
    // 1 must hold three drives each; if the second three were in group 2, group 1 would be empty
    // and the split refused. Once the first count groups are full, they account for all the
    // members.
    for (std::size_t group = 0; group < count; ++group)
        if (groups[group].size() != GROUP_SIZE)
            return false;
    for (std::size_t group = 0; group < count; ++group) {
        Capability set = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                  QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                  QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE);
        // The first two drives of a group, those with the lowest indexes, are flagged as the ones
        // to keep, and the third is not. The choice is still open, as isOneChoicePerClass accepts
        // two members whichever they are.
        for (std::size_t member = 0; member < GROUP_SIZE; ++member)
            set->publishCapability(newInstance(getPhysicalDriveUniqueId(controller, groups[group][member]), member < 2));
        root->publishCapability(set);
    }
    return true;
}

bool WriteSplitArray::buildMirrorCapabilities(Schema::Array& array, const Capability& root)
{
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = findOwningController(self);
    const DeviceList drives = unsplitLogicalDrives(logicalDrivesOf(self));
    const PhysicalDriveMap dataDrives = array.getDataDriveMap();
    if (dataDrives.byteSize() == 0 || drives.empty())
        return false;
    // The first unsplit logical drive decides how all the tables are read. This relies on
    // requireSplittableLogicalDrives having refused an array that mixes two-way and three-way
    // mirrors.
    if (isThreeWayMirror(*drives.front()))
        return buildMirrorGroupCapabilities(dataDrives, drives, owner, root);
    return buildMirrorPairCapabilities(dataDrives, drives, owner, root);
}

Common::shared_ptr<Core::Capability> WriteSplitArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    if (array == nullptr || !buildMirrorCapabilities(*array, root)) {
        // The reason is published as an attribute of an otherwise empty root. Both splitArrayTests
        // and isOneChoicePerClass look for it, so a root carrying it never passes as a set of
        // choices.
        root->publishAttribute(Core::AttributePair(
            QorlReason::ATTR_NAME_UNAVAILABLE_REASON,
            Core::AttributeValue(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MIRROR_DRIVE_PAIRS_DO_NOT_MATCH)));
        return root;
    }
    const bool offline = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableOfflineSupport;
    Capability hide = newClass(Interface::ConfigMod::Array::ATTR_NAME_HIDE_BACKUP_VOLUME,
                               QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                               QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE);
    hide->publishCapability(newInstance(Interface::ConfigMod::Array::ATTR_VALUE_HIDE_BACKUP_VOLUME_FALSE, offline));
    hide->publishCapability(
        newInstance(Interface::StorageMod::ArrayController::ATTR_VALUE_HIDE_BACKUP_VOLUME_TRUE, !offline));
    root->publishCapability(hide);
    return root;
}

// Tells whether the named drives keep exactly one complete copy in a two-way mirror, or two copies
// in a three-way one. For pairs 0/2 and 1/3, naming 0 and 3 passes; naming 0 and 2 fails, because
// the first class would have two choices.
bool WriteSplitArray::isOneChoicePerClass(const Capability& root, const Common::list<Common::string>& ids,
                                          bool threeWay)
{
    if (!root || root->hasAttribute(QorlReason::ATTR_NAME_UNAVAILABLE_REASON))
        return false;
    std::set<std::string> named;
    for (const Common::string& id : ids)
        named.insert(std::string(id.c_str(), id.length()));
    // The set drops repeated ids, so a difference in size means that a drive was named twice.
    if (named.size() != ids.size())
        return false;
    std::size_t offered = 0;
    for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child) {
        const Capability& cls = *child;
        // The root also carries the class for hiding the backup, which has nothing to do with
        // drives and must not be counted.
        if (cls->getValueString(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME) !=
            QorlDevice::ATTR_NAME_UNIQUE_ID)
            continue;
        std::size_t chosen = 0;
        for (const Common::string& id : ids)
            if (Transformation::childInstance(cls, QorlDevice::ATTR_NAME_UNIQUE_ID, id))
                ++chosen;
        if (chosen != (threeWay ? 2u : 1u))
            return false;
        offered += chosen;
    }
    // Every named drive is a choice of some class.
    return offered == ids.size();
}

// Turns the named unique ids into a map of drive indexes. An unknown id marks the result and the
// loop goes on, so the map may be incomplete: the caller must check the result before using it.
PhysicalDriveMap WriteSplitArray::selectedDrives(const Core::DeviceOperation& operation, Schema::Array& array,
                                                 const DevicePtr& owner, Core::OperationReturn& result)
{
    PhysicalDriveMap selection(array);
    selection.clear();
    for (const Common::string& id : argumentValues(operation, QorlDevice::ATTR_NAME_UNIQUE_ID)) {
        const DevicePtr device = findById(owner, id);
        if (!device || !device->hasAttribute(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER)) {
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, QorlDevice::ATTR_NAME_UNIQUE_ID);
            continue;
        }
        const auto index = static_cast<std::uint16_t>(Common::parseNumber<short>(
            device->getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER)));
        selection.set(index);
    }
    return selection;
}

// Picks the lowest free logical drive number for each pending logical drive, in ascending order of
// the drives' own numbers. With 0, 1 and 2 in use and 0 and 2 pending, the list is 3, 4. When the
// numbers run out the list comes back empty, which the caller detects by comparing sizes.
Common::list<std::uint16_t> WriteSplitArray::otherHalfNumbers(Schema::Array& array, const DevicePtr& owner,
                                                             const std::set<std::uint16_t>& pending)
{
    LogicalDriveMap used(array);
    used.clear();
    for (const DevicePtr& drive : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        used.set(Schema::LogicalDrive::getDriveNumber(*drive));
    // A number at or beyond the controller's limit names no logical drive it
    // could hold: the split of that drive would fail after the ones before it
    // had been split for good.
    const std::uint64_t limit = std::min<std::uint64_t>(array.maxLogicalDrives(), used.entryCount());
    Common::list<std::uint16_t> numbers;
    const LogicalDriveMap& own = array.getLogicalDriveMap();
    std::uint64_t next = 0;
    for (std::uint64_t i = 0; i < own.entryCount(); ++i) {
        if (!own.isSet(i) || pending.count(static_cast<std::uint16_t>(i)) == 0)
            continue;
        while (next < limit && used.isSet(next))
            ++next;
        if (next >= limit)
            return Common::list<std::uint16_t>();
        // Marking the number as used keeps the next pending drive from getting it too.
        used.set(next);
        numbers.push_back(static_cast<std::uint16_t>(next));
    }
    return numbers;
}

Core::OperationReturn WriteSplitArray::visit(Schema::Array& array)
{
    const bool hide =
        SplitMirror::hasArgument(*this, Interface::ConfigMod::Array::ATTR_NAME_HIDE_BACKUP_VOLUME,
                                 Interface::StorageMod::ArrayController::ATTR_VALUE_HIDE_BACKUP_VOLUME_TRUE);
    return performSplit(*this, array, hide, false);
}

// Does the split for visit and for callers that also want the other half marked as a backup. All
// checks on arguments and numbers come before the first command is sent, because a split that has
// been carried out is not undone here.
Core::OperationReturn WriteSplitArray::performSplit(WriteSplitArray& operation, Schema::Array& array, bool hide,
                                                    bool markBackup)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = findOwningController(self);
    const Common::list<Common::string> ids = argumentValues(operation, QorlDevice::ATTR_NAME_UNIQUE_ID);
    const PhysicalDriveMap selection = selectedDrives(operation, array, owner, result);
    if (!result.isSuccess())
        return result;
    // No drive at all would send a split that keeps nothing; drives that are
    // not one choice of every mirror pair would leave a half without its data.
    if (ids.empty()) {
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING, QorlDevice::ATTR_NAME_UNIQUE_ID);
        return result;
    }
    // Logical drives that a split cut short left split keep their halves;
    // the split goes on with the others.
    const DeviceList drives = unsplitLogicalDrives(logicalDrivesOf(self));
    const bool threeWay = !drives.empty() && isThreeWayMirror(*drives.front());
    // The choices are rebuilt from the tables as they are now, not taken from an earlier query.
    // This also stops an array without unsplit logical drives, since its root carries a reason.
    if (!isOneChoicePerClass(operation.buildCapabilities(self), ids, threeWay)) {
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, QorlDevice::ATTR_NAME_UNIQUE_ID);
        return result;
    }
    std::set<std::uint16_t> pending;
    for (const DevicePtr& drive : drives)
        pending.insert(Schema::LogicalDrive::getDriveNumber(*drive));
    Common::list<std::uint16_t> numbers = otherHalfNumbers(array, owner, pending);
    if (numbers.size() != pending.size())
        return failed(Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_BIG);
    // The stamp is taken once before the loop, so all halves marked in one run carry the same
    // backup time.
    std::uint32_t backupStamp = 0;
    Schema::LogicalDrive::packedDateStamp(backupStamp);
    // The halves find each other by signature. A time stamp repeats for
    // every split within its tick, and two new halves with one signature
    // would each be taken for the other's partner: every new signature
    // differs from all the controller's and from the run's.
    std::set<std::uint32_t> signatures;
    for (const DevicePtr& drive : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        signatures.insert(Common::parseNumber<std::uint32_t>(
            drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_SIGNATURE)));

    const LogicalDriveMap& map = array.getLogicalDriveMap();
    std::set<std::uint16_t> splitNumbers;
    for (std::uint64_t i = 0; i < map.entryCount() && result.isSuccess(); ++i) {
        if (!map.isSet(i) || pending.count(static_cast<std::uint16_t>(i)) == 0)
            continue;
        const auto number = static_cast<std::uint16_t>(i);
        // Numbers are taken from the front of the list, so this loop must walk the map in the same
        // order and with the same test as otherHalfNumbers. A change to one alone would give
        // logical drives the wrong partners.
        const std::uint16_t other = numbers.front();
        numbers.pop_front();
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
        if (!sendCommandPublishStatus(sense, array, result))
            break;
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block = sense.m_payload;
        LOGICAL_DRIVE_CONFIG& config = *block;
        if (hide)
            config.bBIOSDisableFlag = static_cast<std::uint8_t>(config.bBIOSDisableFlag | VOLUME_HIDDEN);
        // The kept half loses one copy: a three-way mirror becomes a two-way one, and a two-way
        // mirror is left without fault tolerance. The drive count follows the selection, so six
        // drives in two groups of three leave four, and four drives in two pairs leave two.
        config.wFaultToleranceMode =
            config.wFaultToleranceMode == FAULT_TOLERANCE_TRIPLE_MIRROR ? FAULT_TOLERANCE_MIRROR : FAULT_TOLERANCE_NONE;
        config.wAssignedDrives = static_cast<std::uint16_t>(selection.count());
        config.bBreakUpFlags = BREAK_UP_SPLIT;
        std::uint32_t signature = 0;
        Schema::LogicalDrive::stampConfigTime(signature);
        // Counts up from the time stamp until the value is neither zero nor taken, and records it
        // in the same step. If 500 and 501 are in use and the stamp is 500, the signature becomes
        // 502; a second split in the same tick then gets 503.
        while (signature == 0 || !signatures.insert(signature).second)
            ++signature;
        config.dwOtherVolumeSignature = signature;
        config.wOtherVolumeDriveNumber = other;
        // The maps go where the controller's block says; a map that would run
        // past the block is refused rather than written over what follows.
        DriveMaps::AssignedDrives assigned(selection, array);
        PhysicalDriveMap noSpares(array);
        noSpares.clear();
        DriveMaps::SpareDrives spares(noSpares, array);
        if (!assigned.writeTo(block) || !spares.writeTo(block)) {
            result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            break;
        }
        SetLogicalDriveCommand<JoinSplitLogicalDriveTrait> split(block, number);
        const bool splitDone = sendCommandPublishStatus(split, array, result) && result.isSuccess();
        // The number is recorded before the other half is touched. If a later command for that
        // half fails, the logical drive is still reported as split.
        if (splitDone)
            splitNumbers.insert(number);
        // With neither option set, the split command is the last one for this logical drive.
        if (!splitDone || !(hide || markBackup))
            continue;
        // The other half can be read under its new number only after the split has been accepted,
        // so its configuration is fetched now and then written back.
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> half(other);
        if (!sendCommandPublishStatus(half, array, result))
            break;
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> written = half.m_payload;
        if (markBackup) {
            written->bLogicalDriveProperty = static_cast<std::uint8_t>(written->bLogicalDriveProperty | BACKUP_MARK);
            written->dwBackupTimestamp = backupStamp;
        }
        Schema::LogicalDrive::prepareConfiguration(array, *written,
                                                   half.payload()->bConfigModMajorVer == ALIGNED_CONFIGURATION_VERSION);
        SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(written, other);
        // The return value is not needed here, because the loop condition checks the result before
        // the next logical drive is split.
        sendCommandPublishStatus(set, array, result);
    }
    // Each logical drive is split by a command of its own, and nothing is
    // undone when a later one is refused: the result says which logical
    // drives are split (the split request taken) and which are not.
    if (!result.isSuccess()) {
        // If 0, 1 and 2 were pending and the split of 1 was refused, the lists read "0" and "1 2".
        // Logical drives that were split before this run appear in neither.
        std::string split;
        std::string notSplit;
        for (std::uint64_t i = 0; i < map.entryCount(); ++i) {
            if (!map.isSet(i) || pending.count(static_cast<std::uint16_t>(i)) == 0)
                continue;
            std::string& list = splitNumbers.count(static_cast<std::uint16_t>(i)) != 0 ? split : notSplit;
            if (!list.empty())
                list += ' ';
            list += std::to_string(i);
        }
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_WRITTEN,
                                Core::AttributeValue(split.c_str())));
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN,
                                Core::AttributeValue(notSplit.c_str())));
    }
    return result;
}

}  // namespace Operations
