#include "operations/creation/write_align_logical_drives.h"

#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation_support.h"
#include "operations/staged/virtual_array.h"
#include "schema/array.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlReason = Interface::QORLMod::UnavailableOperationReason;

namespace Operations {

namespace {

using Creation::DevicePtr;

class WriteAlignLogicalDrivesFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        auto* array = dynamic_cast<Schema::Array*>(device.get());
        if (array == nullptr)
            return result;
        FilterIsDataLogicalDevice dataDevice;
        result = dataDevice.apply(device);
        if (!result.isAvailable())
            return result;
        FilterIsNotCaching notCaching;
        result = notCaching.apply(device);
        if (!result.isAvailable())
            return result;
        if (!Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
            result.setUnavailableReason(
                QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
            return result;
        }
        if (array->getLogicalDriveMap().count() == 0) {
            result.setUnavailableReason(
                QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
            return result;
        }
        result.unpublishAttribute(QorlReason::ATTR_NAME_UNAVAILABLE_REASON);
        FilterControllerStatus controllerStatus;
        FilterTransformationCapable transformationCapable;
        FilterCacheStatus cacheStatus;
        for (Core::Filter* filter : {static_cast<Core::Filter*>(&controllerStatus),
                                     static_cast<Core::Filter*>(&transformationCapable),
                                     static_cast<Core::Filter*>(&cacheStatus)}) {
            result = filter->apply(device);
            if (!result.isAvailable())
                return result;
        }
        if (!device->hasAttributeWithValue(
                Interface::StorageMod::Array::ATTR_NAME_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES,
                Interface::StorageMod::Array::ATTR_VALUE_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES_TRUE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NO_UNALIGNED_LOGICAL_DRIVES);
            return result;
        }
        if (!device->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT) ||
            !device->hasAttribute(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS)) {
            result.setUnavailableReason(
                QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
            return result;
        }
        const std::uint64_t needed = Schema::parseLeadingNumber<std::uint64_t>(
            device->getValueString(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT));
        const std::uint64_t free = Schema::parseLeadingNumber<std::uint64_t>(
            device->getValueString(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS));
        if (needed > free) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NO_ENOUGH_SPACE_FOR_ALIGNMENT);
            return result;
        }
        if (!device->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                           Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
            return result;
        }
        for (const DevicePtr& drive :
             Creation::findAllOfType(device, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            if (drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                             Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED)) {
                result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE);
                return result;
            }
        return result;
    }
};

}  // namespace

WriteAlignLogicalDrives::WriteAlignLogicalDrives() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteAlignLogicalDrives::~WriteAlignLogicalDrives() = default;

Common::string WriteAlignLogicalDrives::getName() const
{
    return Common::string(Interface::ConfigMod::Array::OPERATION_WRITE_ALIGN_LOGICAL_DRIVES);
}

int WriteAlignLogicalDrives::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteAlignLogicalDrives::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteAlignLogicalDrivesFilter());
}

Core::OperationReturn WriteAlignLogicalDrives::visit(Schema::Array& array)
{
    // The staged model is released whatever the commit answers, so the next
    // staged change of the array starts from the tree again.
    const Common::shared_ptr<VirtualArray> staged = VirtualArrayFactory::getVirtualArray(array.getSharedThis());
    staged->alignLogicalDrives();
    const Core::OperationReturn result = staged->commit(false);
    VirtualArrayFactory::releaseVirtualArray(staged);
    return result;
}

}  // namespace Operations
