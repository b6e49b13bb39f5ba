#include "operations/transformation/write_extend_logical_drive.h"

#include <cstdint>

#include "common/size_utils.h"
#include "core/attributes.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/transformation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/filters/creation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;

namespace Operations {

namespace {

using namespace Transformation;

void extendLogicalDriveTests(Core::FilterReturn& result, const DevicePtr& logicalDrive,
                             WriteExtendLogicalDrive& operation)
{
    logicalDriveTransformationTests(result, logicalDrive);
    if (!result.isAvailable())
        return;
    const DevicePtr array = arrayAbove(logicalDrive);
    FilterCreateLogicalDrive space(false, false);
    if (!hasChildren(operation.buildCapabilities(logicalDrive)) || !array || !space.evaluate(array).isAvailable())
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE);
}

}  // namespace

WriteExtendLogicalDrive::WriteExtendLogicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}
WriteExtendLogicalDrive::~WriteExtendLogicalDrive() = default;

Common::string WriteExtendLogicalDrive::getName() const
{
    return Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE;
}

int WriteExtendLogicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteExtendLogicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(
        new OperationFilter<WriteExtendLogicalDrive>(this, &extendLogicalDriveTests));
}

Common::shared_ptr<Core::Capability> WriteExtendLogicalDrive::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Capability root(new Core::Capability());
    const DevicePtr arrayDevice = arrayAbove(device);
    auto* array = dynamic_cast<Schema::Array*>(arrayDevice.get());
    if (array == nullptr || !array->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS) ||
        !device->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS))
        return root;
    const std::uint64_t current =
        numberOf<std::uint64_t>(*device, Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
    const std::uint16_t drives = static_cast<std::uint16_t>(array->getDataDriveMap().count());
    const std::uint8_t sectors =
        numberOf<std::uint8_t>(*device, Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS);
    const std::uint8_t groups =
        numberOf<std::uint8_t>(*device, Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
    const std::uint64_t free = numberOf<std::uint64_t>(*array, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS);
    const std::uint64_t total =
        numberOf<std::uint64_t>(*device, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
    const std::uint16_t stripe = Schema::LogicalDrive::getMaximumRAID6StripeSize(
        device, numberOf<std::uint16_t>(*device, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE));
    std::uint16_t dataDrives = 0;
    Schema::LogicalDrive::computeDataDrives(device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID),
                                            drives, groups, dataDrives);
    std::uint64_t available = total + free;
    if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport &&
        array->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_MAX_LOGICAL_DRIVE_ALIGNMENT_SIZE)) {
        const std::uint32_t alignment =
            numberOf<std::uint32_t>(*array, Interface::StorageMod::Array::ATTR_NAME_MAX_LOGICAL_DRIVE_ALIGNMENT_SIZE);
        const std::uint32_t loss = static_cast<std::uint32_t>(drives * ((alignment >> 9) - 1));
        available = loss < free ? total + (free - loss) : total;
    }
    // No drive or no stripe has no layout to grow into.
    if (drives == 0 || stripe == 0)
        return root;
    const DevicePtr controller = arrayControllerOf(arrayDevice);
    auto* arrayController = dynamic_cast<Schema::ArrayController*>(controller.get());
    const bool large = arrayController && arrayController->isLargeLogicalDriveSupported();
    std::uint64_t maximum = 0;
    Schema::LogicalDrive::limitSizeToGeometry(large, true, false, available, sectors, stripe, drives, dataDrives,
                                              maximum, false);
    if (current >= maximum)
        return root;
    Capability cls = newClass(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS,
                              QorlCapability::ATTR_VALUE_INSTANCE_TYPE_BLOCK,
                              QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE,
                              QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
    cls->publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MAXIMUM_VALUE,
                                              Core::AttributeValue(unsignedText(maximum))));
    cls->publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MINIMUM_VALUE,
                                              Core::AttributeValue(unsignedText(current))));
    cls->publishCapability(newInstance(
        device->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS), false, true));
    cls->publishCapability(newInstance(unsignedText(maximum), true, false));
    root->publishCapability(cls);
    return root;
}

Core::OperationReturn WriteExtendLogicalDrive::visit(Schema::LogicalDrive& logicalDrive)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = logicalDrive.getSharedThis();
    const DevicePtr array = arrayAbove(self);
    const DevicePtr owner = findOwningController(array);
    const Capability range =
        childClass(buildCapabilities(self), Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
    std::uint64_t maximum = 0;
    const bool bounded =
        range && parseDecimal(range->getValueString(QorlCapability::ATTR_NAME_MAXIMUM_VALUE),
                              UINT64_MAX, maximum);
    // A missing, zero or malformed size would read as 0 blocks and cut the
    // drive down to nothing; one above the published maximum cannot fit.
    // Smaller sizes than the current one stay allowed: callers shrink with it.
    std::uint64_t size = 0;
    if (!parseDecimal(getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS), UINT64_MAX,
                      size) ||
        size == 0 || !bounded || size > maximum + (SizeUtils::BLOCKS_PER_MB - 1 - maximum % SizeUtils::BLOCKS_PER_MB)) {
        setArgumentStatus(result, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
        return result;
    }
    if (size / SizeUtils::BLOCKS_PER_MB == maximum / SizeUtils::BLOCKS_PER_MB)
        size = maximum;
    if (!array)
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    const std::int16_t number = static_cast<std::int16_t>(Schema::LogicalDrive::getDriveNumber(logicalDrive));
    result = commitChange(array, [&](VirtualArray& staged) { staged.resizeLogicalDrive(number, size); });
    if (WriteBusRescanType::getBusRescanType())
        if (auto* scsi = dynamic_cast<SCSIDevice*>(owner.get()))
            scsi->rescan();
    return result;
}

}  // namespace Operations
