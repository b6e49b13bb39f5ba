#include "operations/transformation/write_expand_array.h"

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

namespace ConfigArray = Interface::ConfigMod::Array;
namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using namespace Transformation;

std::uint16_t privateCount(const Core::Device& device, const char* name)
{
    const Common::Any value = device.getPrivateAttribute(name);
    const unsigned short* held = value.get<unsigned short>();
    return held ? *held : 0;
}

std::uint64_t privateLimit(const Core::Device& device, const char* name)
{
    const Common::Any value = device.getPrivateAttribute(name);
    if (const unsigned long long* held = value.get<unsigned long long>())
        return *held;
    if (const unsigned long* held = value.get<unsigned long>())
        return *held;
    return 0;
}

std::uint16_t lcm16(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::uint16_t>(Common::leastCommonMultiple(a, b));
}

// A drive that may join the array: unassigned, of the array's interface, no
// smaller than its drives, neither erasing nor failed (a failed drive would
// leave the array degraded the moment it joined), and not predicted to fail
// when the controller rebuilds ahead of such failures.
bool isCandidate(const Core::Device& drive, const Core::Device& array, bool predictiveRebuild)
{
    if (!drive.hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                     Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) ||
        !(drive.getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE) ==
          array.getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE)) ||
        isUnusableDrive(drive, predictiveRebuild))
        return false;
    return numberOf<std::uint64_t>(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) >=
           numberOf<std::uint64_t>(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE);
}

// An expansion writes the array's logical drives one command each; when the
// controller refuses a later one, the drives before it span the new drives
// and the rest do not (total blocks / blocks per drive is a logical drive's
// own drive count, the array's data drives the union of them all). Such an
// array is no longer OK (its logical drives are not contiguous), so the
// status test would keep it so for good: the expansion with no new drive is
// offered to finish it.
bool isPartlyExpanded(const DevicePtr& array)
{
    const auto* device = dynamic_cast<const Schema::Array*>(array.get());
    if (device == nullptr)
        return false;
    const std::uint64_t arrayDrives = device->getDataDriveMap().count();
    for (const DevicePtr& drive : findAll(array, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        const std::uint64_t perDrive =
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE);
        if (perDrive != 0 &&
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) / perDrive <
                arrayDrives)
            return true;
    }
    return false;
}

void expandArrayTests(Core::FilterReturn& result, const DevicePtr& array, WriteExpandArray& operation)
{
    if (isPartlyExpanded(array)) {
        // Finishing takes no candidate and adds no drive, so neither the
        // candidates nor the drive limit can refuse it.
        arrayTransformationTests(result, array, false, [] { return Capability(new Core::Capability()); });
        return;
    }
    arrayTransformationTests(result, array, true, [&] { return operation.buildCapabilities(array); });
    auto* device = dynamic_cast<Schema::Array*>(array.get());
    const DevicePtr controller = arrayControllerOf(array);
    if (result.isAvailable() && device && controller &&
        privateCount(*controller, StorageArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY) ==
            device->getDataDriveMap().count())
        result.setUnavailableReason(
            ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_REACHED_MAXIMUM_PHYSICAL_DRIVES);
}

}  // namespace

WriteExpandArray::WriteExpandArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteExpandArray::~WriteExpandArray() = default;

Common::string WriteExpandArray::getName() const
{
    return ConfigArray::OPERATION_WRITE_EXPAND_ARRAY;
}

int WriteExpandArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteExpandArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(
        new OperationFilter<WriteExpandArray>(this, &expandArrayTests));
}

Common::shared_ptr<Core::Capability> WriteExpandArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr owner = findOwningController(device);
    const DevicePtr controller = arrayControllerOf(device);
    if (array == nullptr || !owner || !controller)
        return root;
    const bool predictive = controller->hasPrivateAttributeWithValue(
        StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
        StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    DeviceList candidates;
    for (const DevicePtr& drive : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        if (isCandidate(*drive, *device, predictive))
            candidates.push_back(drive);
    const DeviceList logicalDrives = findAll(device, QorlDevice::ATTR_NAME_TYPE,
                                             Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    bool hasGroups = false;
    for (const DevicePtr& drive : logicalDrives)
        hasGroups = hasGroups || Schema::LogicalDrive::isMultiGroupLevel(
                                     drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID));
    const bool mpg =
        controller->hasPrivateAttributeWithValue(StorageArrayController::ATTR_NAME_MPG_SUPPORTED,
                                                 StorageArrayController::ATTR_VALUE_MPG_SUPPORTED_TRUE);
    const std::uint16_t dataDrives = static_cast<std::uint16_t>(array->getDataDriveMap().count());
    const std::uint16_t n = static_cast<std::uint16_t>(candidates.size());

    Capability typeClass = newClass(ConfigArray::ATTR_NAME_EXPAND_TYPE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                    QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    bool offered = false;
    for (const char* type : {StorageArrayController::ATTR_VALUE_EXPAND_TYPE_ORIGINAL,
                             ConfigArray::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS}) {
        const bool addGroups = type == ConfigArray::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS;
        if (addGroups && !(mpg && hasGroups))
            continue;
        if (n == 0) {
            setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE);
            continue;
        }
        Capability instance = newInstance(type, !addGroups || !offered, false);
        Capability driveClass = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                         QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                         QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE,
                                         QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
        for (const DevicePtr& drive : candidates)
            driveClass->publishCapability(
                newInstance(drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), false, false));
        std::uint16_t unit = 1, multipleA = 1, multipleB = 1, bestStripe = 0, bestGroups = 1;
        bool striped = false;
        for (const DevicePtr& drive : logicalDrives) {
            const Common::string raid = drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
            if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0 ||
                raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1 ||
                raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10 ||
                raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1E)
                continue;
            striped = true;
            const std::uint16_t stripe =
                numberOf<std::uint16_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE);
            std::uint16_t groups = 1;
            if (drive->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT)) {
                groups =
                    numberOf<std::uint16_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
                // No groups give no group size; one group stands in for them.
                const std::uint16_t perGroup = groups != 0 ? static_cast<std::uint16_t>(dataDrives / groups) : dataDrives;
                multipleA = lcm16(multipleA, groups);
                multipleB = lcm16(multipleB, perGroup);
                unit = addGroups ? lcm16(perGroup, unit) : lcm16(groups, unit);
            } else if (raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM ||
                       raid == Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM) {
                groups = 3;
                multipleA = lcm16(multipleA, 3);
                multipleB = lcm16(multipleB, 3);
                unit = lcm16(3, unit);
            }
            if (groups != 0 && bestGroups != 0 && stripe / groups > bestStripe / bestGroups) {
                bestStripe = stripe;
                bestGroups = groups;
            }
        }
        std::uint16_t room = n;
        if (striped &&
            owner->hasPrivateAttribute(StorageArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE)) {
            const std::uint64_t limit =
                privateLimit(*owner, StorageArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE);
            std::int32_t total = dataDrives + n;
            while (room > 0 && static_cast<std::uint64_t>(static_cast<std::int64_t>(total) * bestStripe /
                                                          (bestGroups != 0 ? bestGroups : 1)) > limit) {
                --total;
                --room;
            }
        }
        const std::uint16_t wholeCandidates = static_cast<std::uint16_t>(unit != 0 ? n / unit * unit : n);
        const std::uint16_t wholeRoom = static_cast<std::uint16_t>(unit != 0 ? room / unit * unit : room);
        if (wholeCandidates < unit) {
            setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ENOUGH_DRIVES_FOR_PARITY_GROUPS);
            continue;
        }
        if (wholeRoom < unit) {
            setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_PHYSICAL_DRIVE_AND_STRIPE_SIZE_REACHED);
            continue;
        }
        const std::uint16_t left = static_cast<std::uint16_t>(
            privateCount(*controller, StorageArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY) -
            dataDrives);
        auto publishCount = [&](const char* name, std::uint64_t value) {
            driveClass->publishAttribute(Core::AttributePair(name, Core::AttributeValue(unsignedText(value))));
        };
        publishCount(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, unit <= 1 ? 1 : unit);
        publishCount(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM,
                     left < wholeCandidates ? left : wholeCandidates);
        publishCount(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT, addGroups ? multipleB : multipleA);
        instance->publishCapability(driveClass);
        typeClass->publishCapability(instance);
        offered = true;
    }
    if (offered) {
        root->unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
        root->publishCapability(typeClass);
    }
    return root;
}

Core::OperationReturn WriteExpandArray::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    if (!hasArgument(ConfigArray::ATTR_NAME_EXPAND_TYPE))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          ConfigArray::ATTR_NAME_EXPAND_TYPE);
    const DevicePtr owner = findOwningController(self);
    const DevicePtr controller = arrayControllerOf(self);
    PhysicalDriveMap added(array);
    std::uint32_t alignment = 512;
    const bool aligned = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport;
    if (aligned)
        alignment = numberOf<std::uint32_t>(array, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE);
    const Common::list<Common::string> ids = argumentValues(*this, QorlDevice::ATTR_NAME_UNIQUE_ID);
    for (const Common::string& id : ids) {
        const DevicePtr found = findById(owner, id);
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(found.get());
        if (drive == nullptr) {
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, QorlDevice::ATTR_NAME_UNIQUE_ID);
            continue;
        }
        if (aligned)
            alignment = Common::leastCommonMultiple(
                numberOf<std::uint32_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE),
                alignment);
        added.set(drive->getDriveIndex());
    }
    const std::uint16_t limit =
        controller ? privateCount(*controller, StorageArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY)
                   : 0;
    if (limit < array.getDataDriveMap().count() + added.count())
        return failure(ConfigArray::ATTR_VALUE_OPERATION_FAILURE_REASON_EXCEEDED_MAXIMUM_PHYSICAL_DRIVES_PER_ARRAY);
    const Common::string typeText = getArgumentString(ConfigArray::ATTR_NAME_EXPAND_TYPE);
    const bool addGroups = typeText == ConfigArray::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS;
    if (isPartlyExpanded(self)) {
        // A new expansion must not start from a layout that is neither the
        // old one nor the new one: only the unfinished one is completed.
        if (!ids.empty())
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                              QorlDevice::ATTR_NAME_UNIQUE_ID);
        if (!result.isSuccess())
            return result;
        return commitChange(self, [&](VirtualArray& staged) { staged.addDrives(added, false, alignment); });
    }
    // The drives are the caller's choice, resolved without regard to their
    // use: a drive of another array, a failed one or a count the layout
    // cannot take would be restriped into this array. Only what the
    // capabilities offer goes on.
    if (result.isSuccess() &&
        !drivesOffered(
            driveClassOf(buildCapabilities(self), ConfigArray::ATTR_NAME_EXPAND_TYPE,
                         addGroups ? ConfigArray::ATTR_VALUE_EXPAND_TYPE_ADD_PARITY_GROUPS
                                   : StorageArrayController::ATTR_VALUE_EXPAND_TYPE_ORIGINAL),
            ids))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (!result.isSuccess())
        return result;
    return commitChange(self, [&](VirtualArray& staged) { staged.addDrives(added, addGroups, alignment); });
}

}  // namespace Operations
