/*
 * Takes data drives out of an array while its logical drives stay on the rest. ruleOf gives the
 * smallest drive count and the removal step for one RAID level, and arrayRule merges these over
 * the array. buildCapabilities raises that minimum until the data fits and publishes, for plain
 * shrinking and for parity group removal, which drives may go and how many. visit does not read
 * that tree: it maps the drive ids onto the array, applies arrayRule and a space test itself, and
 * commits through commitChange. A change to the shared helpers therefore affects both the offer
 * and the request.
 */
#include "operations/transformation/write_shrink_array.h"

#include <limits>

#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/transformation_support.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using namespace Transformation;

// A minimum that no 16-bit drive count can exceed, so the search in buildCapabilities finds no
// smaller size and offers no shrink.
constexpr std::uint16_t NEVER_SHRINKS = 0xFFFF;
constexpr std::uint32_t BLOCK_BYTES = 512;

// The minimum need not be a multiple of the increment, so users of a rule round down to full steps
// themselves.
struct DriveRule {
    std::uint16_t minimum;
    std::uint16_t increment;
};

// The fewest drives a logical drive can keep and the step it loses them in.
DriveRule ruleOf(const Core::Device& drive, std::uint16_t dataDrives, bool removeGroups)
{
    const Common::string raid = drive.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
    const std::uint16_t groups =
        numberOf<std::uint16_t>(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
    if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0)
        return {1, 1};
    // Two-way mirrors lose drives in pairs and the three-way mirrors below in threes, so that no
    // set of copies is split.
    if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1 ||
        raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10)
        return {2, 2};
    if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5)
        return {3, 1};
    if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM ||
        raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM)
        return {3, 3};
    if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_6)
        return {4, 1};
    // A group count of zero skips this branch, which keeps the division below from dividing by
    // zero, and ends at NEVER_SHRINKS.
    if (Schema::LogicalDrive::isMultiGroupLevel(raid) && groups != 0) {
        if (removeGroups) {
            // Dropping whole groups keeps the group width. With 18 drives in 3 groups, perGroup is
            // 6, so 12 drives (two groups) must stay and drives leave six at a time. The step
            // falls back to 1 when groups outnumber drives, since later divisions need a nonzero
            // increment.
            const std::uint16_t perGroup = static_cast<std::uint16_t>(dataDrives / groups);
            return {static_cast<std::uint16_t>(perGroup * 2), perGroup != 0 ? perGroup : std::uint16_t(1)};
        }
        // Here the groups stay and get narrower, so a step takes one drive from each group. RAID
        // 50 needs 3 drives per group and the other multi-group levels 4: with 2 groups that is at
        // least 6 or 8 drives, in steps of 2.
        return {static_cast<std::uint16_t>((raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_50 ? 3 : 4) *
                                           groups),
                groups};
    }
    // No group count to shrink by, or a level whose layout cannot lose drives.
    return {NEVER_SHRINKS, 1};
}

DriveRule arrayRule(const DeviceList& logicalDrives, std::uint16_t dataDrives, bool removeGroups)
{
    DriveRule rule{1, 1};
    for (const DevicePtr& drive : logicalDrives) {
        const DriveRule own = ruleOf(*drive, dataDrives, removeGroups);
        if (own.minimum > rule.minimum)
            rule.minimum = own.minimum;
        // The array must satisfy all its logical drives at once, so the minimum is the largest one
        // and the step a common multiple. RAID 10 beside RAID 5 gives {3, 2}; RAID 10 beside a
        // three-way mirror gives {3, 6}. Without logical drives the rule stays {1, 1}.
        rule.increment = static_cast<std::uint16_t>(Common::leastCommonMultiple(rule.increment, own.increment));
    }
    return rule;
}

// Sums the published totals without any loss to alignment, which buildCapabilities adds on its
// own.
std::uint64_t neededBlocks(const DeviceList& logicalDrives)
{
    std::uint64_t needed = 0;
    for (const DevicePtr& drive : logicalDrives)
        needed += numberOf<std::uint64_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
    return needed;
}

std::uint64_t usablePerDrive(const Core::Device& array)
{
    const std::uint64_t total =
        numberOf<std::uint64_t>(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
    const std::uint64_t reserved =
        numberOf<std::uint32_t>(array, Interface::StorageMod::Array::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE);
    return total > reserved ? total - reserved : 0;
}

// The spares can still stand in for every data drive that stays.
bool sparesFitRemainingDrives(Schema::Array& array, const DevicePtr& owner, const DriveMap& removed)
{
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    const DeviceList drives = findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                      Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    for (const DevicePtr& device : drives) {
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(device.get());
        // The search spans the whole controller, so the array's own map is needed to leave out
        // data drives of other arrays. A drive without a published size is not compared.
        if (drive &&
            drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                         Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA) &&
            !removed.isSet(drive->getDriveIndex()) && array.getDataDriveMap().isSet(drive->getDriveIndex()) &&
            drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS))
            smallest = std::min(smallest, numberOf<std::uint64_t>(
                                              *drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS));
    }
    for (const DevicePtr& device : drives) {
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(device.get());
        // Removing drives can raise the smallest size: with data drives of 500 and 1000 blocks a
        // spare of 600 fits, but once the 500 one leaves, the bound is 1000 and the spare fails.
        // One such spare is enough.
        if (drive &&
            drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                         Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE) &&
            array.getSpareDriveMap().isSet(drive->getDriveIndex()) &&
            drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) &&
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) < smallest)
            return false;
    }
    return true;
}

void shrinkArrayTests(Core::FilterReturn& result, const DevicePtr& array, WriteShrinkArray& operation)
{
    // The array must report an OK status; the lambda puts off building the capability tree until
    // the other tests have passed.
    arrayTransformationTests(result, array, true, [&] { return operation.buildCapabilities(array); });
}

}  // namespace

WriteShrinkArray::WriteShrinkArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteShrinkArray::~WriteShrinkArray() = default;

Common::string WriteShrinkArray::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_SHRINK_ARRAY;
}

int WriteShrinkArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteShrinkArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(
        new OperationFilter<WriteShrinkArray>(this, &shrinkArrayTests));
}

Common::shared_ptr<Core::Capability> WriteShrinkArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr controller = arrayControllerOf(device);
    if (array == nullptr)
        return root;
    const bool mpg = controller && controller->hasPrivateAttributeWithValue(
                                       Interface::StorageMod::ArrayController::ATTR_NAME_MPG_SUPPORTED,
                                       Interface::StorageMod::ArrayController::ATTR_VALUE_MPG_SUPPORTED_TRUE);
    const std::uint16_t dataDrives = static_cast<std::uint16_t>(array->getDataDriveMap().count());
    const bool aligned = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport;
    const std::uint32_t arrayAlignment =
        aligned ? numberOf<std::uint32_t>(*array, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE) : BLOCK_BYTES;
    const DeviceList logicalDrives = findAll(device, QorlDevice::ATTR_NAME_TYPE,
                                             Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    bool hasGroups = false;
    std::uint64_t slack = 0;
    for (const DevicePtr& drive : logicalDrives) {
        hasGroups = hasGroups || Schema::LogicalDrive::isMultiGroupLevel(
                                     drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID));
        // The stricter of the two alignments decides: 262144 bytes give 262144 / 512 - 1 = 511
        // blocks that a logical drive may lose on a drive. Values below one block are skipped,
        // since the subtraction would wrap.
        const std::uint32_t own = std::max(
            numberOf<std::uint32_t>(*drive, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE), arrayAlignment);
        if (aligned && own >= BLOCK_BYTES)
            slack += own / BLOCK_BYTES - 1;
    }
    const std::uint64_t needed = neededBlocks(logicalDrives);
    const std::uint64_t perDrive = usablePerDrive(*array);
    Capability typeClass = newClass(Interface::StorageMod::ArrayController::ATTR_NAME_SHRINK_TYPE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                    QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    bool offered = false;
    // Plain shrinking is tried first, then removal of parity groups, which needs controller
    // support and at least one multi-group logical drive.
    for (const bool removeGroups : {false, true}) {
        if (removeGroups && !(mpg && hasGroups))
            continue;
        DriveRule rule = arrayRule(logicalDrives, dataDrives, removeGroups);
        const std::uint16_t whole = static_cast<std::uint16_t>(dataDrives / rule.increment * rule.increment);
        // Raises the minimum until that many drives hold the data and the alignment loss. With
        // 3500 blocks needed, 1000 per drive, no slack and a rule of {3, 1} on 6 drives, 3 drives
        // give 3000 and fall short, while 4 give 4000 and stop the loop.
        while (rule.minimum < whole) {
            if (needed + (aligned ? rule.minimum * slack : 0) <= perDrive * rule.minimum)
                break;
            rule.minimum = static_cast<std::uint16_t>(rule.minimum + rule.increment);
        }
        // Reaching whole means that no smaller size fits. The second test makes sure that one full
        // step can leave; it is done in int, so a step larger than the drive count gives a
        // negative bound, not a wrapped one.
        if (!(rule.minimum < whole && static_cast<int>(rule.minimum) <= dataDrives - rule.increment)) {
            // The reason lands on the shared root even if the other type is offered, in which case
            // it is withdrawn at the end.
            setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MINIMUM_PHYSICAL_DRIVES_REACHED);
            continue;
        }
        const char* type = removeGroups ? Interface::ConfigMod::Array::ATTR_VALUE_SHRINK_TYPE_REMOVE_PARITY_GROUPS
                                        : Interface::StorageMod::ArrayController::ATTR_VALUE_SHRINK_TYPE_ORIGINAL;
        // Plain shrinking is the default; group removal takes that place when plain shrinking was
        // not offered.
        Capability instance = newInstance(type, !removeGroups || !offered, false);
        Capability driveClass = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                         QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                         QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE,
                                         QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
        for (const DevicePtr& drive : associated(*array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE))
            driveClass->publishCapability(
                newInstance(drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), false, false));
        // The integer division rounds down to full steps: 8 drives with a rule of {3, 2} give 2 *
        // (5 / 2) = 4, so 4 stay.
        const std::uint16_t maximum =
            static_cast<std::uint16_t>(rule.increment * ((dataDrives - rule.minimum) / rule.increment));
        for (const auto& [name, value] :
             {std::pair<const char*, std::uint64_t>(
                  QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, rule.increment),
              {QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM, maximum},
              {QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT, rule.increment}})
            driveClass->publishAttribute(Core::AttributePair(name, Core::AttributeValue(unsignedText(value))));
        instance->publishCapability(driveClass);
        typeClass->publishCapability(instance);
        offered = true;
    }
    if (offered) {
        // requireCapabilities takes a reason on the root as a refusal, so one left by a type that
        // failed must go once another is offered.
        root->unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
        root->publishCapability(typeClass);
    }
    return root;
}

Core::OperationReturn WriteShrinkArray::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    if (!hasArgument(Interface::StorageMod::ArrayController::ATTR_NAME_SHRINK_TYPE))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::ArrayController::ATTR_NAME_SHRINK_TYPE);
    const DevicePtr owner = findOwningController(self);
    PhysicalDriveMap removed(array);
    for (const Common::string& id : argumentValues(*this, QorlDevice::ATTR_NAME_UNIQUE_ID)) {
        const DevicePtr found = findById(owner, id);
        // A drive that is no data drive of this array would count as taken
        // out while nothing of the array changes: the counts below would
        // then pass for a removal the layout never makes.
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(found.get());
        if (drive == nullptr || !array.getDataDriveMap().isSet(drive->getDriveIndex())) {
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, QorlDevice::ATTR_NAME_UNIQUE_ID);
            continue;
        }
        // The map holds one mark per drive index, so a repeated id counts once in removed.count()
        // below.
        removed.set(drive->getDriveIndex());
    }
    // The alignment handed to removeDrives follows the native block sizes of the drives that stay:
    // 512 and 4096 give 4096. Drives on their way out are left aside, so with only 512-byte drives
    // staying it remains 512.
    std::uint32_t alignment = BLOCK_BYTES;
    if (result.isSuccess() && Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
        for (const DevicePtr& device : associated(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE)) {
            auto* drive = dynamic_cast<Schema::PhysicalDrive*>(device.get());
            if (drive && !removed.isSet(drive->getDriveIndex()))
                alignment = Common::leastCommonMultiple(
                    numberOf<std::uint32_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE),
                    alignment);
        }
    if (!result.isSuccess())
        return result;
    const bool removeGroups = getArgumentString(Interface::StorageMod::ArrayController::ATTR_NAME_SHRINK_TYPE) ==
                              Interface::ConfigMod::Array::ATTR_VALUE_SHRINK_TYPE_REMOVE_PARITY_GROUPS;
    const std::uint16_t dataDrives = static_cast<std::uint16_t>(array.getDataDriveMap().count());
    const std::uint16_t count = static_cast<std::uint16_t>(removed.count());
    const DeviceList logicalDrives = findAll(self, QorlDevice::ATTR_NAME_TYPE,
                                             Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    const DriveRule rule = arrayRule(logicalDrives, dataDrives, removeGroups);
    const std::uint16_t staying = static_cast<std::uint16_t>(dataDrives - count);
    // Signed, because a minimum such as 0xFFFF can exceed the drive count. A negative value would
    // wrap in the cast to removable, but the test of staying refuses that case whatever removable
    // holds.
    const std::int32_t spare = static_cast<std::int32_t>(dataDrives) - rule.minimum;
    const std::uint16_t removable = static_cast<std::uint16_t>(spare / rule.increment * rule.increment);
    // With 8 drives and a rule of {3, 2}, spare is 5 and removable 4: a request for 2 or 4 drives
    // passes, 3 breaks the step and 6 leaves too few.
    if (staying < rule.minimum || removable < count || count % rule.increment != 0)
        return failure(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_NUMBER_OF_DISKS);
    if (usablePerDrive(array) * staying < neededBlocks(logicalDrives))
        return failure(QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_NOT_ENOUGH_SPACE_ON_PHYSICAL_DRIVE);
    // Spares smaller than a drive that stays could not rebuild it: they leave
    // the array with the shrink.
    if (!array.getSpareDriveMap().empty() && !sparesFitRemainingDrives(array, owner, removed)) {
        // A map with no drive set takes out the spares together, including those that would still
        // fit.
        PhysicalDriveMap none(array);
        array.setSpareDriveMap(none);
    }
    return commitChange(self, [&](VirtualArray& staged) { staged.removeDrives(removed, removeGroups, alignment); });
}

}  // namespace Operations
