#include "operations/transformation/write_move_array.h"

#include <limits>

#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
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

namespace Operations {

namespace {

using namespace Transformation;

// The end of the highest logical drive on every drive of the array.
std::uint64_t requiredBlocksPerDrive(const DevicePtr& array)
{
    std::uint64_t offset = 0, blocks = 0;
    for (const DevicePtr& drive : findAll(array, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        const std::uint64_t own =
            numberOf<std::uint64_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET);
        if (own >= offset) {
            offset = own;
            blocks = numberOf<std::uint64_t>(*drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE);
        }
    }
    return offset + blocks;
}

void moveArrayTests(Core::FilterReturn& result, const DevicePtr& array, WriteMoveArray& operation)
{
    // A spare too small for the drives does not keep the array from moving.
    const bool status =
        !array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                      Interface::StorageMod::Array::ATTR_VALUE_STATUS_SPARE_DRIVE_SIZE_TOO_SMALL);
    arrayTransformationTests(result, array, status, [&] { return operation.buildCapabilities(array); });
}

}  // namespace

WriteMoveArray::WriteMoveArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteMoveArray::~WriteMoveArray() = default;

Common::string WriteMoveArray::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_MOVE_ARRAY;
}

int WriteMoveArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteMoveArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(
        new OperationFilter<WriteMoveArray>(this, &moveArrayTests));
}

Common::shared_ptr<Core::Capability> WriteMoveArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr owner = findOwningController(device);
    if (array == nullptr || !owner)
        return root;
    const std::uint64_t required = requiredBlocksPerDrive(device);
    const std::uint64_t dataDrives = array->getDataDriveMap().count();
    Capability driveClass = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                     QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                     QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE,
                                     QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    driveClass->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM,
                            Core::AttributeValue(unsignedText(dataDrives))));
    driveClass->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM,
                            Core::AttributeValue(unsignedText(dataDrives))));
    const bool predictive = owner->hasPrivateAttributeWithValue(
        Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
        Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    bool available = false;
    for (const DevicePtr& device : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                           Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(device.get());
        if (drive == nullptr || !(drive->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE) ==
                                  array->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE)))
            continue;
        // Failed drives are left out here too: they could never take the data.
        if (isUnusableDrive(*drive, predictive))
            continue;
        const Common::string id = drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID);
        if (array->getDataDriveMap().isSet(drive->getDriveIndex())) {
            driveClass->publishCapability(newInstance(id, true, true));
            continue;
        }
        if (usableDriveBlocks(*drive) >= required &&
            drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                         Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)) {
            driveClass->publishCapability(newInstance(id, false, false));
            available = true;
        }
    }
    if (!available)
        setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE);
    else
        root->publishCapability(driveClass);
    return root;
}

Core::OperationReturn WriteMoveArray::visit(Schema::Array& array)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = findOwningController(self);
    const std::uint64_t required = requiredBlocksPerDrive(self);
    PhysicalDriveMap targets(array);
    PhysicalDriveMap spares(array);
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    std::uint32_t alignment = 512;
    const Common::list<Common::string> ids = argumentValues(*this, QorlDevice::ATTR_NAME_UNIQUE_ID);
    for (const Common::string& id : ids) {
        const DevicePtr found = findById(owner, id);
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(found.get());
        if (drive == nullptr) {
            setArgumentStatus(result, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                              QorlDevice::ATTR_NAME_UNIQUE_ID);
            return result;
        }
        const std::uint64_t usable = usableDriveBlocks(*drive);
        if (usable != 0 && usable < smallest)
            smallest = usable;
        const bool own = array.getDataDriveMap().isSet(drive->getDriveIndex());
        if (!own && usable != 0 && usable < required)
            return failure(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_DRIVE_SIZE_TOO_SMALL);
        if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
            alignment = Common::leastCommonMultiple(
                numberOf<std::uint32_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE),
                alignment);
        targets.set(drive->getDriveIndex());
    }
    if (targets.count() != array.getDataDriveMap().count())
        return failure(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_NUMBER_OF_DISKS);
    // The drives are resolved without regard to their use: a drive of another
    // array, a failed one or one of another interface would take the data.
    // Only drives the capabilities offer go on.
    if (!drivesOffered(childClass(buildCapabilities(self), QorlDevice::ATTR_NAME_UNIQUE_ID), ids)) {
        setArgumentStatus(result, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
        return result;
    }
    return commitChange(self, [&](VirtualArray& staged) { staged.replaceDrives(targets, spares, alignment, smallest); });
}

}  // namespace Operations
