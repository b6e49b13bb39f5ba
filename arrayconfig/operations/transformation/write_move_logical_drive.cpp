#include "operations/transformation/write_move_logical_drive.h"

#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/transformation/transformation_targets.h"
#include "schema/array.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

using namespace Transformation;

constexpr std::uint32_t MOVE_LOGICAL_DRIVE_BLOCK_BYTES = 512;

bool hasFailedLogicalDrive(const DevicePtr& array)
{
    Core::FilterReturn probe;
    requireNoFailedLogicalDrive(probe, array);
    return !probe.isAvailable();
}

void moveLogicalDriveTests(Core::FilterReturn& result, const DevicePtr& logicalDrive, WriteMoveLogicalDrive& operation)
{
    applyShared<FilterIsDataLogicalDevice>(result, logicalDrive, false);
    applyShared<FilterIsNotCaching>(result, logicalDrive);
    const DevicePtr source = arrayAbove(logicalDrive);
    const DevicePtr controller = arrayControllerOf(source);
    applyShared<FilterControllerStatus>(result, logicalDrive);
    applyShared<FilterTransformationCapable>(result, logicalDrive);
    applyShared<FilterCacheStatus>(result, logicalDrive);
    if (result.isAvailable() && source)
        requireArrayStatusOk(result, *source, true);
    if (result.isAvailable() &&
        !(controller && controller->hasPrivateAttributeWithValue(
                            Interface::StorageMod::ArrayController::ATTR_NAME_MOVE_LUN_SUPPORTED,
                            Interface::StorageMod::ArrayController::ATTR_VALUE_MOVE_LUN_SUPPORTED_TRUE)))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
    requireNoFailedLogicalDrive(result, source);
    if (result.isAvailable())
        requireCapabilities(result, operation.buildCapabilities(logicalDrive));
}

// The free blocks of a candidate less what aligning every drive would take.
std::uint64_t freeBlocks(const Core::Device& array, const Core::Device& logicalDrive, std::uint64_t dataDrives)
{
    std::uint64_t free = numberOf<std::uint64_t>(array, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS);
    if (!array.hasAttribute(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT))
        return free;
    const std::uint32_t alignment =
        std::max(numberOf<std::uint32_t>(array, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE),
                 numberOf<std::uint32_t>(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_ALIGNMENT_SIZE));
    // An alignment below one block reserves nothing rather than wrapping.
    const std::uint32_t perDrive = alignment >= MOVE_LOGICAL_DRIVE_BLOCK_BYTES ? alignment / MOVE_LOGICAL_DRIVE_BLOCK_BYTES - 1 : 0;
    const std::uint64_t reserve =
        numberOf<std::uint64_t>(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT) +
        static_cast<std::uint32_t>(perDrive * static_cast<std::uint32_t>(dataDrives));
    return reserve < free ? free - reserve : 0;
}

}  // namespace

WriteMoveLogicalDrive::WriteMoveLogicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteMoveLogicalDrive::~WriteMoveLogicalDrive() = default;

Common::string WriteMoveLogicalDrive::getName() const
{
    return Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MOVE_LOGICAL_DRIVE;
}

int WriteMoveLogicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteMoveLogicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(
        new OperationFilter<WriteMoveLogicalDrive>(this, &moveLogicalDriveTests));
}

Common::shared_ptr<Core::Capability> WriteMoveLogicalDrive::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    const DevicePtr source = arrayAbove(device);
    auto* sourceArray = dynamic_cast<Schema::Array*>(source.get());
    const DevicePtr owner = findOwningController(source);
    if (sourceArray == nullptr || !owner) {
        setReason(*root, ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_VALID_TARGET_ARRAY_NOT_AVAILABLE);
        return root;
    }
    const DevicePtr controller = arrayControllerOf(source);
    const bool predictive =
        controller && controller->hasPrivateAttributeWithValue(
                          Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                          Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    const std::uint64_t size =
        numberOf<std::uint64_t>(*device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
    const std::uint64_t perDrive =
        numberOf<std::uint64_t>(*device, Interface::StorageMod::LogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE);
    const std::uint64_t count = sourceArray->getDataDriveMap().count();
    const bool raid0 = device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                                     Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0);

    Capability targets = newClass(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID,
                                  Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
                                  Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE,
                                  Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    for (const DevicePtr& candidate : findAll(owner, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                              Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        auto* array = dynamic_cast<Schema::Array*>(candidate.get());
        if (array == nullptr || candidate.get() == source.get() || array->getDataDriveMap().count() != count)
            continue;
        if (!candidate->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                              Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) ||
            !candidate->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                              Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA))
            continue;
        // A RAID 0 drive could not be rebuilt onto a roaming spare unless
        // the controller rebuilds ahead of predicted failures.
        if (raid0 && !predictive &&
            candidate->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE,
                                             Interface::StorageMod::Array::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING))
            continue;
        if (hasFailedLogicalDrive(candidate) || size > freeBlocks(*candidate, *device, count))
            continue;
        targets->publishCapability(
            newInstance(candidate->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID), false, false));
    }
    return targetChoice(Interface::ConfigMod::LogicalDrive::ATTR_NAME_MOVE_TYPE,
                        Interface::ConfigMod::LogicalDrive::ATTR_VALUE_MOVE_TYPE_EXISTING_ARRAY,
                        Interface::ConfigMod::LogicalDrive::ATTR_VALUE_MOVE_TYPE_NEW_ARRAY, targets,
                        newArrayInterfaces(owner, perDrive, count),
                        ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_VALID_TARGET_ARRAY_NOT_AVAILABLE);
}

Core::OperationReturn WriteMoveLogicalDrive::visit(Schema::LogicalDrive& logicalDrive)
{
    const DevicePtr self = logicalDrive.getSharedThis();
    const DevicePtr source = arrayAbove(self);
    auto* sourceArray = dynamic_cast<Schema::Array*>(source.get());
    // Only targets the capabilities offer are taken: a device that is no
    // array, an array of another drive count, the source itself, or a mode
    // the tree does not name would lay the drive out where it cannot live.
    DevicePtr target;
    Core::OperationReturn result = resolveTarget(*this, Interface::ConfigMod::LogicalDrive::ATTR_NAME_MOVE_TYPE,
                                                 Interface::ConfigMod::LogicalDrive::ATTR_VALUE_MOVE_TYPE_NEW_ARRAY,
                                                 buildCapabilities(self), findOwningController(source), target);
    if (!result.isSuccess() || sourceArray == nullptr)
        return result;
    const DevicePtr owner = findOwningController(source);
    const std::uint64_t before = sourceArray->getLogicalDriveMap().count();

    const std::uint16_t physicalDrives =
        numberOf<std::uint16_t>(*owner, Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT);
    VirtualLogicalDrive moved(self);
    moved.setDriveMap(sourceArray->getDataDriveMap(), physicalDrives);
    result = commitChange(target, [&](VirtualArray& staged) { staged.moveLogicalDrive(moved); });
    if (!result.isSuccess())
        return result;

    sourceArray->removeLogicalDrive(Schema::LogicalDrive::getDriveNumber(logicalDrive));
    // The last deletable logical drive leaves no gap behind it.
    if (!(source->getValueString(Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE) ==
          self->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)))
        result = commitChange(source, [&](VirtualArray& staged) {
            staged.deleteLogicalDrive(
                numberOf<std::int16_t>(*self, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
        });
    if (result.isSuccess() && before == 1)
        sourceArray->setDeleted(true);
    return result;
}

}  // namespace Operations
