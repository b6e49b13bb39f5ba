/*
 * Finds the arrays that can be joined with a given one and carries out the join. The filter tests
 * and the capability tree share one search, which pairs logical drives by ascending data offset;
 * the tree offers each matching partner with a choice of the surviving drive in each pair. On a
 * visit the arguments name the partner and the survivors, all pairs are checked, and then each
 * pair is joined by reading the survivor's configuration block, editing it and sending it back. If
 * the joined volumes are to be exposed, background activity is paused around these commands.
 */
#include "operations/split_mirror/write_join_array.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/split_mirror/split_mirror_support.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/split_mirror_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using namespace SplitMirror;
using Transformation::applyShared;
using Transformation::OperationFilter;

// Cheap attribute tests run before the partner search, which walks the controller's arrays. Each
// step runs only while the result is available, so the user sees the first reason that applies.
void joinArrayTests(Core::FilterReturn& result, const DevicePtr& device, WriteJoinArray& operation)
{
    applyShared<FilterIsDataLogicalDevice>(result, device, false);
    applyShared<FilterControllerStatus>(result, device);
    applyShared<FilterSplitMirrorSupported>(result, device);
    applyShared<FilterIsNotCaching>(result, device);
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    if (array == nullptr || !result.isAvailable())
        return;
    requireArrayStatus(result, *array);
    // An empty logical drive map means the array has no logical drive on the controller yet, so
    // there is no half to join.
    if (result.isAvailable() && array->getLogicalDriveMap().empty())
        result.setUnavailableReason(
            Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_NOT_SAVED);
    if (result.isAvailable())
        requireJoinableLogicalDrives(result, device, findOwningController(device));
    // With no partner buildCapabilities returns a root without children, and that is what this
    // test looks for. A root that always carried the expose choice would make the test pass for
    // every array.
    if (result.isAvailable() && !Transformation::hasChildren(operation.buildCapabilities(device)))
        result.setUnavailableReason(
            Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_MATCHING_ARRAY_NOT_FOUND);
}

}  // namespace

WriteJoinArray::WriteJoinArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteJoinArray::~WriteJoinArray() = default;

Common::string WriteJoinArray::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY;
}

int WriteJoinArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteJoinArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteJoinArray>(this, &joinArrayTests));
}

// Static, so the pair rule can be asked without building an operation. It forwards to the rule
// shared with the backup operations, which keeps one definition for both.
bool WriteJoinArray::isCompatibleMirrorPair(const DevicePtr& controller, const DevicePtr& a, const DevicePtr& b)
{
    return SplitMirror::isCompatibleMirrorPair(controller, a, b);
}

// The tree has a class of partner arrays; below each partner instance hangs one single-choice
// class per pair, with the two halves as its instances. The ids chosen from these levels come back
// to visit under the same attribute name.
Common::shared_ptr<Core::Capability> WriteJoinArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    Capability partners = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                   QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                   QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE);
    const DevicePtr owner = findOwningController(device);
    const DeviceList own = sortedLogicalDrives(device);
    bool first = true;
    for (const DevicePtr& candidate : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                              Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        // An array must not be offered as its own partner, and the array number tells them apart.
        // An array without a number cannot be told apart and is skipped too.
        if (!device->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER) ||
            !candidate->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER) ||
            device->getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER) ==
                candidate->getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER))
            continue;
        // Both arrays must state the same drive interface, as the joined volume will lie on the
        // drives of both. A missing attribute counts as a mismatch.
        if (!device->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_INTERFACE) ||
            !candidate->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_INTERFACE) ||
            device->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE) !=
                candidate->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE))
            continue;
        const DeviceList other = sortedLogicalDrives(candidate);
        // Without the test for empty, two arrays with no logical drives would match, since the
        // loop below would find nothing to object to. Equal sizes also let that loop advance both
        // iterators while testing only one for the end.
        if (own.empty() || own.size() != other.size())
            continue;
        bool matches = true;
        for (auto a = own.begin(), b = other.begin(); matches && a != own.end(); ++a, ++b)
            matches = isMatchingPair(owner, *a, *b);
        if (!matches)
            continue;
        // The first partner found becomes the default; clearing the flag leaves later ones as
        // plain alternatives.
        Capability instance = newInstance(candidate->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), first);
        first = false;
        for (auto a = own.begin(), b = other.begin(); a != own.end(); ++a, ++b) {
            Capability pair = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                       QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                       QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE);
            // This array's half is the default survivor, and the partner's half the alternative.
            pair->publishCapability(newInstance((*a)->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), true));
            pair->publishCapability(newInstance((*b)->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), false));
            instance->publishCapability(pair);
        }
        partners->publishCapability(instance);
    }
    // The flag is still set only if no partner matched. The root is returned bare, without the
    // expose choice, because joinArrayTests takes any child as proof of a partner.
    if (first)
        return root;
    root->publishCapability(partners);
    Capability expose = newClass(Interface::StorageMod::ArrayController::ATTR_NAME_EXPOSE_JOIN_VOLUME,
                                 QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                 QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE);
    expose->publishCapability(
        newInstance(Interface::StorageMod::ArrayController::ATTR_VALUE_EXPOSE_JOIN_VOLUME_TRUE, true));
    expose->publishCapability(newInstance(Interface::ConfigMod::Array::ATTR_VALUE_EXPOSE_JOIN_VOLUME_FALSE, false));
    root->publishCapability(expose);
    return root;
}

// Failures before the pause return at once. From the pause on, the loop is left only by break or
// by its own condition, so that the resume at the end is reached.
Core::OperationReturn WriteJoinArray::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = findOwningController(self);
    const bool exposing =
        SplitMirror::hasArgument(*this, Interface::StorageMod::ArrayController::ATTR_NAME_EXPOSE_JOIN_VOLUME,
                                 Interface::StorageMod::ArrayController::ATTR_VALUE_EXPOSE_JOIN_VOLUME_TRUE);

    // The map is emptied before use so that it holds just the drives the arguments select,
    // whatever it was constructed with.
    LogicalDriveMap selection(array);
    selection.clear();
    DevicePtr partner;
    // Array ids and logical drive ids arrive under one attribute name and are told apart by the
    // device found. If several arrays are named, the last one is the partner. An id that fits
    // neither kind marks the argument invalid, but the loop goes on.
    for (const Common::string& id : argumentValues(*this, QorlDevice::ATTR_NAME_UNIQUE_ID)) {
        const DevicePtr device = findById(owner, id);
        if (device && device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                                    Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
            partner = device;
        else if (device && device->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER))
            selection.set(static_cast<std::uint16_t>(Common::parseNumber<short>(
                device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER))));
        else
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                              QorlDevice::ATTR_NAME_UNIQUE_ID);
    }
    auto* other = dynamic_cast<Schema::Array*>(partner.get());
    // An array joined with itself would name each logical drive as its own
    // other half.
    if (other == nullptr || other == &array)
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (!result.isSuccess())
        return result;

    const PhysicalDriveMap joined = joinedDriveMap(array, *other);
    const DeviceList own = sortedLogicalDrives(self);
    const DeviceList theirs = sortedLogicalDrives(partner);
    // Every join is final once sent: a pair that does not belong together,
    // found after earlier pairs were joined, would leave the arrays half
    // joined. All pairs are checked before the first command.
    bool matching = !own.empty() && own.size() == theirs.size();
    // Pairing is by position in data-offset order, the same order the capability tree was built
    // with. With 3 drives here and 2 there the size test has already failed and the loop does not
    // start.
    for (auto a = own.begin(), b = theirs.begin(); matching && a != own.end(); ++a, ++b)
        matching = signaturesMatch(**a, **b);
    if (!matching)
        return failed(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_NO_SIGNATURE_MATCH);

    // Pausing is needed only when a hidden volume may be changed right after its join. The outcome
    // of the pause does not enter the result, so the join goes on either way.
    if (exposing) {
        NoTransferControllerCommand<PauseBackgroundActivityTrait> pause;
        pause.m_parameter = 1;
        if (auto* controller = dynamic_cast<BMICDevice*>(owner.get()))
            pause.execute(*controller);
    }
    for (auto a = own.begin(), b = theirs.begin(); a != own.end() && result.isSuccess(); ++a, ++b) {
        // Only this array's half is looked up; if it was not selected, the partner's half
        // survives. For the pair 1 and 5 with 1 selected, block 1 is edited and names 5 as the
        // other half. With 1 not selected, block 5 is edited and names 1.
        const bool ownIsTarget = selection.isSet(Schema::LogicalDrive::getDriveNumber(**a));
        const DevicePtr& target = ownIsTarget ? *a : *b;
        const DevicePtr& half = ownIsTarget ? *b : *a;
        const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(*target);
        // The block is read from the controller first, so the fields the join does not touch go
        // back with the values the controller holds.
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
        if (!sendCommandPublishStatus(sense, array, result))
            break;
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block = sense.m_payload;
        // Either half may be the mirrored one. A RAID 1 half with a RAID 0 half makes three copies
        // and gets level 6; two RAID 0 halves get level 2.
        const bool mirrored = isTwoWayMirror(**a) || isTwoWayMirror(**b);
        // False means the drive map has no room in the block. Nothing is sent for this pair, and
        // the failure ends the loop; pairs joined earlier stay joined.
        if (!writeJoinFields(array, block, joined, mirrored, BREAK_UP_JOIN,
                             Schema::LogicalDrive::getDriveNumber(*half))) {
            result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
            break;
        }
        SetLogicalDriveCommand<JoinSplitLogicalDriveTrait> join(block, number);
        // The second write is needed only for a successful join of a survivor that was hidden and
        // should now be exposed. In the other cases the loop condition decides whether the next
        // pair follows.
        if (!sendCommandPublishStatus(join, array, result) || !result.isSuccess() || !exposing ||
            (block->bBIOSDisableFlag & VOLUME_HIDDEN) == 0)
            continue;
        // The block sent with the join still describes the halves; only the
        // controller's block after the join may be written back.
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> reread(number);
        if (!sendCommandPublishStatus(reread, array, result))
            break;
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> fresh = reread.m_payload;
        // Clears the hidden bit and leaves the others: 0x03 becomes 0x01. The cast is needed
        // because the bit operators work on int.
        fresh->bBIOSDisableFlag = static_cast<std::uint8_t>(fresh->bBIOSDisableFlag & ~VOLUME_HIDDEN);
        SetLogicalDriveCommand<ChangeLogicalDriveConfigurationTrait> change(fresh, number);
        sendCommandPublishStatus(change, array, result);
    }
    // Reached after a failed pair as well, so background activity does not stay paused when the
    // join stops halfway.
    if (exposing) {
        NoTransferControllerCommand<ResumeBackgroundActivityTrait> resume;
        if (auto* controller = dynamic_cast<BMICDevice*>(owner.get()))
            resume.execute(*controller);
    }
    return result;
}

}  // namespace Operations
