#include "operations/creation/write_create_caching_array.h"

#include "commands/command_names.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "operations/caching_names.h"
#include "operations/creation/creation_names.h"
#include "operations/creation_support.h"
#include "operations/creation/write_create_caching_logical_drive.h"
#include "reads/logical_drive_read_names.h"
#include "reads/read_names.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/device_types.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"
#include "schema/unavailable_reasons.h"

namespace Operations {

namespace {

using Creation::DevicePtr;

bool createCachingArrayIsSolidState(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(Core::ATTR_NAME_INTERFACE, Core::ATTR_VALUE_INTERFACE_SAS_SSD) ||
           drive.hasAttributeWithValue(Core::ATTR_NAME_INTERFACE, Core::ATTR_VALUE_INTERFACE_SATA_SSD);
}

class WriteCreateCachingArrayFilter : public FilterCreateArray {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterCreateArray::apply(device);
        if (!result.isAvailable() || !device)
            return result;
        DevicePtr controller = device;
        if (!controller->hasAttributeWithValue(Core::ATTR_NAME_TYPE, Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
            controller = findOwningController(device);
            if (controller && !controller->hasAttributeWithValue(Core::ATTR_NAME_TYPE, Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
                controller = Creation::arrayControllerOf(controller);
        }
        // A storage system without an array controller has nothing that
        // could hold a caching array.
        if (!controller) {
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
            return result;
        }
        if (controller->hasPrivateAttributeWithValue(Core::ATTR_NAME_SSD_CACHING_SUPPORTED,
                                                     Core::ATTR_VALUE_SSD_CACHING_SUPPORTED_FALSE)) {
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
            return result;
        }
        FilterCacheStatus cacheStatus;
        result = cacheStatus.apply(device);
        if (!result.isAvailable())
            return result;

        const Creation::DeviceList arrays = Creation::findAllOfType(controller, Core::ATTR_VALUE_TYPE_ARRAY);
        WriteCreateCachingLogicalDrive::loadSupportedAlgorithms();
        WriteCreateLogicalDrive::loadCachingInfo(controller);
        for (const DevicePtr& array : arrays)
            if (array->hasAttributeWithValue(Core::ATTR_NAME_IS_ARRAY_TRANSFORMING, Core::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE)) {
                result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
                return result;
            }
        const std::uint64_t maximum = WriteCreateCachingLogicalDrive::maxCacheableBlocks();
        bool cacheable = false;
        for (const DevicePtr& array : arrays) {
            if (array->hasAttributeWithValue(Core::ATTR_NAME_ARRAY_TYPE, Core::ATTR_VALUE_ARRAY_TYPE_CACHE)) {
                result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_ARRAY_EXISTS);
                return result;
            }
            if (cacheable || !array->hasAttributeWithValue(Core::ATTR_NAME_ARRAY_TYPE, Core::ATTR_VALUE_ARRAY_TYPE_DATA))
                continue;
            for (const DevicePtr& drive : Creation::findAllOfType(array, Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
                if (isCacheablePrimary(*drive, maximum)) {
                    cacheable = true;
                    break;
                }
        }
        if (!cacheable) {
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES);
            return result;
        }

        const bool predictiveRebuild = controller->hasPrivateAttributeWithValue(
            Core::ATTR_NAME_PREDICTIVE_SPARE_REBUILD, Core::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
        bool solidState = false;
        for (const DevicePtr& drive : Creation::findAllOfType(controller, Core::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
            if (!drive->hasAttributeWithValue(Core::ATTR_NAME_DRIVE_TYPE, Core::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
                continue;
            const Common::string status = drive->getValueString(Core::ATTR_NAME_STATUS);
            const bool usable = status == Core::ATTR_VALUE_STATUS_OK ||
                                (!predictiveRebuild && status == Core::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE);
            solidState = solidState || (usable && createCachingArrayIsSolidState(*drive));
        }
        if (!solidState)
            result.setUnavailableReason(Core::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_SSD_DRIVES_FOR_CREATION_NOT_AVAILABLE);
        return result;
    }

private:
    // The caching array's own rule: the association is not looked at here.
    static bool isCacheablePrimary(const Core::Device& drive, std::uint64_t maximum)
    {
        const std::uint64_t blocks =
            Schema::parseLeadingNumber<std::uint64_t>(drive.getValueString(Core::ATTR_NAME_USEABLE_BLOCKS));
        return !drive.hasAttributeWithValue(Core::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
                                            Core::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS) &&
               drive.hasAttributeWithValue(Core::ATTR_NAME_STATUS, Core::ATTR_VALUE_STATUS_OK) &&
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
    return Common::string(Core::OPERATION_WRITE_CREATE_CACHING_ARRAY);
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
