#include "operations/creation/write_create_caching_array.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/write_create_caching_logical_drive.h"
#include "operations/creation_support.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

using Creation::DevicePtr;

bool createCachingArrayIsSolidState(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_INTERFACE,
                                       Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD) ||
           drive.hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_INTERFACE,
                                       Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD);
}

class WriteCreateCachingArrayFilter : public FilterCreateArray {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterCreateArray::apply(device);
        if (!result.isAvailable() || !device)
            return result;
        DevicePtr controller = device;
        if (!controller->hasAttributeWithValue(
                Interface::QORLMod::Device::ATTR_NAME_TYPE,
                Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
            controller = findOwningController(device);
            if (controller && !controller->hasAttributeWithValue(
                                  Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                  Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
                controller = Creation::arrayControllerOf(controller);
        }
        // A storage system without an array controller has nothing that
        // could hold a caching array.
        if (!controller) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
            return result;
        }
        if (controller->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_SSD_CACHING_SUPPORTED,
                Interface::StorageMod::ArrayController::ATTR_VALUE_SSD_CACHING_SUPPORTED_FALSE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
            return result;
        }
        FilterCacheStatus cacheStatus;
        result = cacheStatus.apply(device);
        if (!result.isAvailable())
            return result;

        const Creation::DeviceList arrays =
            Creation::findAllOfType(controller, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
        WriteCreateCachingLogicalDrive::loadSupportedAlgorithms();
        WriteCreateLogicalDrive::loadCachingInfo(controller);
        for (const DevicePtr& array : arrays)
            if (array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                                             Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE)) {
                result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
                return result;
            }
        const std::uint64_t maximum = WriteCreateCachingLogicalDrive::maxCacheableBlocks();
        bool cacheable = false;
        for (const DevicePtr& array : arrays) {
            if (array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                             Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE)) {
                result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_ARRAY_EXISTS);
                return result;
            }
            if (cacheable || !array->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                                           Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA))
                continue;
            for (const DevicePtr& drive :
                 Creation::findAllOfType(array, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
                if (isCacheablePrimary(*drive, maximum)) {
                    cacheable = true;
                    break;
                }
        }
        if (!cacheable) {
            result.setUnavailableReason(
                Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES);
            return result;
        }

        const bool predictiveRebuild = controller->hasPrivateAttributeWithValue(
            Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
            Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
        bool solidState = false;
        for (const DevicePtr& drive : Creation::findAllOfType(
                 controller, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
            if (!drive->hasAttributeWithValue(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                              Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
                continue;
            const Common::string status = drive->getValueString(Interface::StorageMod::Array::ATTR_NAME_STATUS);
            const bool usable = status == Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK ||
                                (!predictiveRebuild &&
                                 status == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE);
            solidState = solidState || (usable && createCachingArrayIsSolidState(*drive));
        }
        if (!solidState)
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_SSD_DRIVES_FOR_CREATION_NOT_AVAILABLE);
        return result;
    }

private:
    // The caching array's own rule: the association is not looked at here.
    static bool isCacheablePrimary(const Core::Device& drive, std::uint64_t maximum)
    {
        const std::uint64_t blocks = Schema::parseLeadingNumber<std::uint64_t>(
            drive.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS));
        return !drive.hasAttributeWithValue(
                   Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
                   Interface::StorageMod::ArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS) &&
               drive.hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_STATUS,
                                           Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) &&
               blocks >= WriteCreateCachingLogicalDrive::MIN_PRIMARY_BLOCKS && blocks <= maximum;
    }
};

}  // namespace

WriteCreateCachingArray::WriteCreateCachingArray()
{
    m_cachingArray = true;
}

WriteCreateCachingArray::~WriteCreateCachingArray() = default;

Common::string WriteCreateCachingArray::getName() const
{
    return Common::string(Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_CACHING_ARRAY);
}

Common::shared_ptr<Core::Filter> WriteCreateCachingArray::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteCreateCachingArrayFilter());
}

Common::shared_ptr<Core::Capability> WriteCreateCachingArray::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    return buildDriveCapabilities(device, true);
}

}  // namespace Operations
