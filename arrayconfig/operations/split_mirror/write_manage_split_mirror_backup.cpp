/*
 * Manages an array whose mirrors were split into a primary and a backup: it joins the two again
 * keeping either side's data, or turns the backup into ordinary volumes. Everything depends on the
 * array type and on the search for the matching backup array, which the filter tests, the
 * capability tree and the visit each repeat on the current device tree. An orphaned backup has no
 * partner and can only be activated. Joining checks all pairs first, then reads, edits and sends
 * one configuration block per pair.
 */
#include "operations/split_mirror/write_manage_split_mirror_backup.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/split_mirror_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using namespace SplitMirror;
using Transformation::applyShared;
using Transformation::OperationFilter;

// An orphan is a backup array recognised by its published type alone; no partner is searched for.
// The tests, the capability tree and visit share this check, so they agree on what such an array
// may do.
bool isOrphan(const Core::Device& array)
{
    return array.hasAttributeWithValue(
        Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
        Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_BACKUP_ORPHAN);
}

// The array must pass the same status and drive tests as for a plain join, even if it will only be
// activated. After that the type decides: a primary needs its backup array, an orphan passes as it
// is, and other types are refused, including a backup that still has its primary.
void manageTests(Core::FilterReturn& result, const DevicePtr& device, WriteManageSplitMirrorBackup&)
{
    applyShared<FilterControllerStatus>(result, device);
    applyShared<FilterIsNotCaching>(result, device);
    applyShared<FilterMirrorBackupAndRollbackSupported>(result, device);
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    if (array == nullptr || !result.isAvailable())
        return;
    requireArrayStatus(result, *array);
    if (result.isAvailable() && array->getLogicalDriveMap().empty())
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED);
    // This looks at each logical drive and its controller, so it runs only once the array as a
    // whole has passed.
    if (result.isAvailable())
        requireJoinableLogicalDrives(result, device, findOwningController(device));
    if (!result.isAvailable())
        return;
    if (device->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                      Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_SPLIT_MIRROR_SET_PRIMARY)) {
        // The pointer returned is used only as a yes or no; visit searches again for itself.
        if (!WriteManageSplitMirrorBackup::findMatchingArray(device))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MATCHING_ARRAY_NOT_FOUND);
    } else if (!isOrphan(*device)) {
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE);
    }
}

// The backup's logical drives become ordinary ones: visible, unmarked, no
// other half and no backup time.
Core::OperationReturn activate(const DevicePtr& target)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // Commands need the concrete array type, and a device that is none yields a failure before
    // anything is read or written.
    auto* array = dynamic_cast<Schema::Array*>(target.get());
    if (array == nullptr)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    for (const DevicePtr& drive : sortedLogicalDrives(target)) {
        auto* logicalDrive = dynamic_cast<Schema::LogicalDrive*>(drive.get());
        // The test on the result stops the loop after the first refused write. Drives handled
        // before it stay activated, as each one is written separately.
        if (!result.isSuccess() || logicalDrive == nullptr)
            break;
        const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(*drive);
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
        if (!sendCommandPublishStatus(sense, *array, result))
            break;
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block = sense.m_payload;
        // Only the named bits are cleared, so other flags in the same bytes survive: 0x06 becomes
        // 0x04. The signature is set to 0 so that the drive no longer names its former other half,
        // which the pair check depends on.
        block->bBIOSDisableFlag = static_cast<std::uint8_t>(block->bBIOSDisableFlag & ~VOLUME_HIDDEN);
        block->bLogicalDriveProperty = static_cast<std::uint8_t>(block->bLogicalDriveProperty & ~BACKUP_MARK);
        block->dwOtherVolumeSignature = 0;
        block->dwBackupTimestamp = 0;
        // Comes after the edits and before the block is sent. Whether alignment applies is taken
        // from the version in the block the controller returned: 15 gives true, any other version
        // false.
        Schema::LogicalDrive::prepareConfiguration(*array, *block,
                                                   sense.payload()->bConfigModMajorVer == ALIGNED_CONFIGURATION_VERSION);
        SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(block, number);
        sendCommandPublishStatus(set, *logicalDrive, result);
    }
    return result;
}

}  // namespace

WriteManageSplitMirrorBackup::WriteManageSplitMirrorBackup() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteManageSplitMirrorBackup::~WriteManageSplitMirrorBackup() = default;

Common::string WriteManageSplitMirrorBackup::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP;
}

int WriteManageSplitMirrorBackup::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageSplitMirrorBackup::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteManageSplitMirrorBackup>(this, &manageTests));
}

// Forwards to the shared rule, so this operation and the plain join accept the same levels and
// sizes.
bool WriteManageSplitMirrorBackup::isCompatibleMirrorPair(const DevicePtr& controller, const DevicePtr& a,
                                                          const DevicePtr& b)
{
    return SplitMirror::isCompatibleMirrorPair(controller, a, b);
}

// Adds to the map without clearing it, so a caller that wants only this array's drives must clear
// the map first, as visit does.
void WriteManageSplitMirrorBackup::collectLogicalDriveNumbers(const DevicePtr& device, LogicalDriveMap& map)
{
    for (const DevicePtr& drive : logicalDrivesOf(device))
        map.set(static_cast<std::uint16_t>(Common::parseNumber<short>(
            drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER))));
}

// Returns the first array below the same controller whose logical drives all pair up with this
// array's and are all backups. The search runs from primary to backup: the backup type is required
// of the candidate's drives only.
Common::shared_ptr<Core::Device> WriteManageSplitMirrorBackup::findMatchingArray(const DevicePtr& array)
{
    const DevicePtr owner = findOwningController(array);
    const DeviceList own = sortedLogicalDrives(array);
    for (const DevicePtr& candidate : findAll(owner, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                              Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        // The list of arrays includes the one asked about, which is skipped by its number.
        if (candidate->getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER) ==
            array->getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER))
            continue;
        // Both arrays must publish the same interface; one that publishes none is no match.
        if (!array->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE) ||
            !candidate->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE) ||
            array->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE) !=
                candidate->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE))
            continue;
        const DeviceList other = sortedLogicalDrives(candidate);
        // Two empty arrays would otherwise count as a match. The equal sizes are also what allows
        // the loop below to test only one iterator for its end.
        if (own.empty() || own.size() != other.size())
            continue;
        bool matches = true;
        // Both lists are in data-offset order, so halves meet by position whatever their drive
        // numbers are. One pair that fails rules out the whole candidate.
        for (auto a = own.begin(), b = other.begin(); matches && a != own.end(); ++a, ++b)
            matches = isMatchingPair(owner, *a, *b) &&
                      (*b)->hasAttributeWithValue(
                          Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP);
        if (matches)
            return candidate;
    }
    // An empty pointer stands for no match, and callers test for it before use.
    return DevicePtr();
}

// The actions offered mirror what visit accepts. A primary with its backup gets all three, with
// remirror as the default; an orphan gets activation only, and not as a default. For an array that
// is neither, the action class is published without instances.
Common::shared_ptr<Core::Capability> WriteManageSplitMirrorBackup::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    Capability actions = newClass(Interface::ConfigMod::Array::ATTR_NAME_SPLIT_MIRROR_ACTION,
                                  Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                  Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE);
    root->publishCapability(actions);
    if (isOrphan(*device)) {
        actions->publishCapability(
            newInstance(Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_ACTIVATE_BACKUP, false));
    } else if (findMatchingArray(device)) {
        actions->publishCapability(
            newInstance(Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_REMIRROR, true));
        actions->publishCapability(
            newInstance(Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_ROLLBACK, false));
        actions->publishCapability(
            newInstance(Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_ACTIVATE_BACKUP, false));
    }
    return root;
}

// Settles the action and its target first and touches the controller only afterwards. Every
// refused argument returns before a command is sent.
Core::OperationReturn WriteManageSplitMirrorBackup::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = findOwningController(self);
    const Common::list<Common::string> actions =
        argumentValues(*this, Interface::ConfigMod::Array::ATTR_NAME_SPLIT_MIRROR_ACTION);
    // No action at all is reported as missing, while an unknown or unsuitable one is reported as
    // invalid further down.
    if (actions.empty()) {
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::ConfigMod::Array::ATTR_NAME_SPLIT_MIRROR_ACTION);
        return result;
    }
    // If several actions were given, only the first counts.
    const Common::string& action = actions.front();
    const DevicePtr matching = findMatchingArray(self);
    // For an orphan the array itself is the backup, so it is the one activated. Joining needs a
    // partner, so any other action is invalid here.
    if (isOrphan(array)) {
        if (action == Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_ACTIVATE_BACKUP)
            return activate(self);
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::ConfigMod::Array::ATTR_NAME_SPLIT_MIRROR_ACTION);
        return result;
    }
    const bool remirror = action == Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_REMIRROR;
    const bool rollback = action == Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_ROLLBACK;
    // Activation needs the matching array as well, because from a primary it is the backup that
    // gets activated. Without a match all three actions are refused alike.
    if (!matching || (!remirror && !rollback &&
                      action != Interface::ConfigMod::Array::ATTR_VALUE_SPLIT_MIRROR_ACTION_ACTIVATE_BACKUP)) {
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::ConfigMod::Array::ATTR_NAME_SPLIT_MIRROR_ACTION);
        return result;
    }
    // The target is the backup array found by the search, not the array being visited, whose
    // configuration stays as it is.
    if (!remirror && !rollback)
        return activate(matching);

    auto* backup = dynamic_cast<Schema::Array*>(matching.get());
    if (backup == nullptr)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    // Holds the numbers of the drives whose block will be edited and sent: this array's for a
    // remirror, the backup's for a rollback. It is cleared first so that no other number is in it.
    LogicalDriveMap keep(array);
    keep.clear();
    collectLogicalDriveNumbers(remirror ? self : matching, keep);
    const PhysicalDriveMap joined = joinedDriveMap(array, *backup);
    const DeviceList own = sortedLogicalDrives(self);
    const DeviceList theirs = sortedLogicalDrives(matching);
    // Each join is final once sent: every pair is checked before the first.
    bool pairsMatch = !own.empty() && own.size() == theirs.size();
    // The signatures are tested again although the search has matched the arrays, since this is
    // the last point at which nothing has been changed.
    for (auto a = own.begin(), b = theirs.begin(); pairsMatch && a != own.end(); ++a, ++b)
        pairsMatch = signaturesMatch(**a, **b);
    if (!pairsMatch)
        return failed(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_NO_SIGNATURE_MATCH);
    for (auto a = own.begin(), b = theirs.begin(); a != own.end() && result.isSuccess(); ++a, ++b) {
        // Take primary drive 1 and backup drive 4. A remirror edits block 1, names 4 as the other
        // half and sends the join flags 0x02. A rollback edits block 4, names 1 and sends 0x0E.
        const bool ownKept = keep.isSet(Schema::LogicalDrive::getDriveNumber(**a));
        const DevicePtr& kept = ownKept ? *a : *b;
        const DevicePtr& other = ownKept ? *b : *a;
        const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(*kept);
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
        if (!sendCommandPublishStatus(sense, array, result))
            break;
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block = sense.m_payload;
        // A mirrored half on either side makes the result a three-way mirror, so both are asked,
        // not just the one that is kept.
        const bool mirrored = isTwoWayMirror(**a) || isTwoWayMirror(**b);
        // Fails if the drive map does not fit in the block. The loop ends before this pair is
        // sent, but pairs sent earlier are not undone.
        if (!writeJoinFields(array, block, joined, mirrored, remirror ? BREAK_UP_JOIN : BREAK_UP_ROLLBACK,
                             Schema::LogicalDrive::getDriveNumber(*other))) {
            result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            break;
        }
        // In a rollback the block comes from the backup, which the split left hidden and marked.
        // Without these three lines the joined volume would be asked for with those marks still
        // set. For a remirror they are cleared in the same way.
        block->bBIOSDisableFlag = static_cast<std::uint8_t>(block->bBIOSDisableFlag & ~VOLUME_HIDDEN);
        block->bLogicalDriveProperty = static_cast<std::uint8_t>(block->bLogicalDriveProperty & ~BACKUP_MARK);
        block->dwBackupTimestamp = 0;
        // Runs on the block in its final form, just before it is sent. The version is read from
        // the controller's answer to the sense command.
        Schema::LogicalDrive::prepareConfiguration(array, *block,
                                                   sense.payload()->bConfigModMajorVer == ALIGNED_CONFIGURATION_VERSION);
        SetLogicalDriveCommand<JoinSplitLogicalDriveTrait> join(block, number);
        // The outcome lands in the result, which the loop condition tests, so a refused join keeps
        // the following pairs from being sent.
        sendCommandPublishStatus(join, array, result);
    }
    return result;
}

}  // namespace Operations
