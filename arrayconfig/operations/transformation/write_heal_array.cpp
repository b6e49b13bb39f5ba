#include "operations/transformation/write_heal_array.h"

#include <limits>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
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
#include "schema/controller_status_filters.h"
#include "schema/filters/deleteable_logical_drive_filters.h"
#include "schema/filters/transformation_filters.h"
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

constexpr std::uint64_t NO_BOUND = std::numeric_limits<std::uint64_t>::max();

DeviceList failedOf(const Core::Device& array, const char* association)
{
    DeviceList failed;
    for (const DevicePtr& drive : associated(array, association))
        if (drive->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                         Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED))
            failed.push_back(drive);
    return failed;
}

std::uint64_t healArrayUsableBlocks(const Core::Device& drive)
{
    return numberOf<std::uint64_t>(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) -
           numberOf<std::uint64_t>(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_RIS_BLOCKS);
}

void healArrayTests(Core::FilterReturn& result, const DevicePtr& array, WriteHealArray& operation)
{
    applyShared<FilterIsNotCaching>(result, array);
    // Runs whatever the caching test found: no transformation memory is the
    // reason that counts.
    const DevicePtr controller = arrayControllerOf(array);
    if (!controller ||
        !controller->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) ||
        controller->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) == "0")
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO);
    if (result.isAvailable() && array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                                             Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_OK);
    if (result.isAvailable())
        requireLogicalDrives(result, *array);
    if (result.isAvailable() && !WriteHealArray::isNotTransforming(dynamic_cast<Schema::Array&>(*array)))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
    applyShared<FilterIsNotBackupLogicalDevice>(result, array);
    applyShared<FilterControllerStatus>(result, array);
    applyShared<FilterCacheStatus>(result, array);
    if (result.isAvailable())
        requireCapabilities(result, operation.buildCapabilities(array));
}

}  // namespace

WriteHealArray::WriteHealArray() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteHealArray::~WriteHealArray() = default;

Common::string WriteHealArray::getName() const
{
    return Interface::ConfigMod::Array::OPERATION_WRITE_HEAL_ARRAY;
}

int WriteHealArray::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteHealArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new OperationFilter<WriteHealArray>(this, &healArrayTests));
}

std::uint64_t WriteHealArray::usedBlocksPerDrive(const Common::shared_ptr<Core::Device>& array)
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

std::uint64_t WriteHealArray::smallestSpareBlocks(const Common::shared_ptr<Core::Device>& array)
{
    std::uint64_t smallest = NO_BOUND;
    for (const DevicePtr& spare : associated(*array, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE)) {
        const std::uint64_t blocks =
            numberOf<std::uint64_t>(*spare, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
        if (spare->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) && blocks != 0 &&
            blocks < smallest)
            smallest = blocks;
    }
    return smallest;
}

bool WriteHealArray::isNotTransforming(Schema::Array& array)
{
    const LogicalDriveMap& map = array.getLogicalDriveMap();
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    for (std::uint64_t number = 0; number < map.byteSize() * 8; ++number) {
        if (!map.isSet(number))
            continue;
        SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> sense(static_cast<std::uint16_t>(number));
        if (!sendCommandPublishStatus(sense, array, result))
            continue;
        const Common::string status = Schema::LogicalDrive::statusText(*sense.payload());
        if (status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RECOVERING ||
            status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_EXPANDING ||
            status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS ||
            status == Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION)
            return false;
    }
    return true;
}

Common::shared_ptr<Core::Capability> WriteHealArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    const std::size_t failed = failedOf(*device, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE).size();
    const DevicePtr owner = findOwningController(device);
    if (failed == 0 || !owner) {
        setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NO_FAILED_DRIVES);
        return root;
    }
    DeviceList candidates;
    for (const DevicePtr& drive : findAll(owner, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        if (drive->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE) ==
            device->getValueString(Interface::StorageMod::Array::ATTR_NAME_INTERFACE))
            candidates.push_back(drive);
    // Smallest first; drives of equal size keep their search order.
    candidates.sort([](const DevicePtr& a, const DevicePtr& b) {
        return numberOf<std::uint64_t>(*a, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) <
               numberOf<std::uint64_t>(*b, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
    });
    const std::uint64_t used = usedBlocksPerDrive(device);
    const std::uint64_t spareBound = smallestSpareBlocks(device);
    Capability driveClass = newClass(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                     QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                     QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE,
                                     QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    driveClass->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM,
                            Core::AttributeValue(unsignedText(failed))));
    driveClass->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM,
                            Core::AttributeValue(unsignedText(failed))));
    const bool predictive = owner->hasPrivateAttributeWithValue(
        Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
        Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    std::size_t offered = 0;
    for (const DevicePtr& drive : candidates) {
        const bool refused = isUnusableDrive(*drive, predictive);
        const std::uint64_t usable = healArrayUsableBlocks(*drive);
        if (refused || usable < used || usable > spareBound ||
            !drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                          Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
            continue;
        const bool chosen = offered < failed;
        driveClass->publishCapability(
            newInstance(drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID), chosen, chosen));
        ++offered;
    }
    if (offered < failed)
        setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVES_FOR_TRANSFORMATION_NOT_AVAILABLE);
    else
        root->publishCapability(driveClass);
    return root;
}

Core::OperationReturn WriteHealArray::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    PhysicalDriveMap data(array);
    data |= array.getDataDriveMap();
    PhysicalDriveMap spares(array);
    spares |= array.getSpareDriveMap();
    const DevicePtr owner = findOwningController(self);
    const std::uint64_t used = usedBlocksPerDrive(self);
    std::uint32_t alignment = 512;
    std::size_t failedCount = 0, replacements = 0, removedSpares = 0;
    std::uint64_t smallest = NO_BOUND;
    for (const DevicePtr& device : failedOf(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE))
        if (auto* drive = dynamic_cast<Schema::PhysicalDrive*>(device.get())) {
            data.set(drive->getDriveIndex(), false);
            ++failedCount;
        }
    // A degraded array publishes no size per drive (its failed drive has
    // none), so the drives that stay bound the layout as the replacements do.
    for (const DevicePtr& device : associated(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE))
        if (!device->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED) &&
            usableDriveBlocks(*device) != 0)
            smallest = std::min(smallest, usableDriveBlocks(*device));
    for (const DevicePtr& device : failedOf(array, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE))
        if (auto* drive = dynamic_cast<Schema::PhysicalDrive*>(device.get())) {
            spares.set(drive->getDriveIndex(), false);
            ++removedSpares;
        }
    const Common::list<Common::string> ids = argumentValues(*this, QorlDevice::ATTR_NAME_UNIQUE_ID);
    for (const Common::string& id : ids) {
        if (!result.isSuccess())
            break;
        const DevicePtr found = findById(owner, id);
        auto* drive = dynamic_cast<Schema::PhysicalDrive*>(found.get());
        if (drive == nullptr) {
            setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID, QorlDevice::ATTR_NAME_UNIQUE_ID);
            break;
        }
        const std::uint64_t usable = usableDriveBlocks(*drive);
        if (usable != 0)
            smallest = std::min(smallest, usable);
        if (usable != 0 && usable < used)
            result = failure(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_DRIVE_SIZE_TOO_SMALL);
        if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport)
            alignment = Common::leastCommonMultiple(
                numberOf<std::uint32_t>(*drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_NATIVE_BLOCK_SIZE),
                alignment);
        data.set(drive->getDriveIndex());
        ++replacements;
    }
    if (result.isSuccess() && replacements != failedCount)
        return failure(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_NUMBER_OF_DISKS);
    // The drives are resolved without regard to their use: a drive of another
    // array, a failed one or one of another interface would be written into
    // this array. Only drives the capabilities offer go on.
    if (result.isSuccess() &&
        !drivesOffered(childClass(buildCapabilities(self), QorlDevice::ATTR_NAME_UNIQUE_ID), ids))
        setArgumentStatus(result, QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (!result.isSuccess())
        return result;
    result = commitChange(
        self,
        [&](VirtualArray& staged) {
            staged.replaceDrives(data, spares, alignment, smallest);
            // The layout must fit the drives it will lie on, the smallest of
            // which now bounds every drive of the array; an array that
            // published no size takes theirs.
            if (smallest != NO_BOUND && (staged.m_totalBlocksPerDrive == 0 ||
                                         smallest + staged.m_risBlocksPerDrive < staged.m_totalBlocksPerDrive))
                staged.m_totalBlocksPerDrive = smallest + staged.m_risBlocksPerDrive;
        },
        true);
    if (result.isSuccess() && removedSpares != 0)
        result.publishAttribute(Core::AttributePair(
            QorlReturn::ATTR_NAME_OPERATION_EXTENDED_INFO,
            Core::AttributeValue(
                QorlReturn::ATTR_VALUE_OPERATION_EXTENDED_INFO_SPARE_REMOVED)));
    return result;
}

}  // namespace Operations
