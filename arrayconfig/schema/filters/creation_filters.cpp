#include "schema/filters/creation_filters.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/filter_support.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

using namespace FilterSupport;

namespace {

// The room of a new logical drive is measured in whole cylinders of the
// 63-sector geometry.
constexpr std::uint32_t SECTORS_PER_TRACK = 63;

bool isRemote(const Common::shared_ptr<Core::Device>& device)
{
    return hasValue(device, StorageArrayController::ATTR_NAME_LOCATION,
                    StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
}

bool isEncryptionLockedOut(const Common::shared_ptr<Core::Device>& device)
{
    return hasValue(device, StorageArrayController::ATTR_NAME_ENCRYPTION_CONFIG_LOCKOUT,
                    StorageArrayController::ATTR_VALUE_ENCRYPTION_CONFIG_LOCKOUT_TRUE);
}

// The unassigned drives of the given status at or below the controller,
// appended to the list.
void collectUnassignedDrives(Core::DeviceFinder& finder, const char* status, DeviceList& drives)
{
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, status));
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
}

}  // namespace

// The most logical drives the controller's BMIC access allows; a device
// without that access allows none (only a host bus adapter, which the
// controller tests have refused before).
std::uint64_t maxLogicalDrivesOf(const Common::shared_ptr<Core::Device>& controller)
{
    const BMICDevice* access = dynamic_cast<const BMICDevice*>(controller.get());
    return access != nullptr ? access->maxLogicalDrives() : 0;
}

Core::FilterReturn FilterIsDataLogicalDevice::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    if (isOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        const char* wanted = m_caching ? Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE
                                       : Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA;
        if (text(device, Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE) != wanted)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE);
    } else if (isOfType(device, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        if (text(device, Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE) !=
            Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNSUPPORTED_FOR_THIS_DRIVE_TYPE);
    }
    return result;
}

Core::FilterReturn FilterControllerStatusHBAMode::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const DeviceList controllers = Operations::owningArrayControllers(device, result);
    if (controllers.empty())
        return result;
    for (const Common::shared_ptr<Core::Device>& controller : controllers) {
        if (hasValue(controller, StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                     StorageArrayController::ATTR_VALUE_HBA_MODE_ENABLED_TRUE)) {
            result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_IN_HBA_MODE);
            break;
        }
    }
    return result;
}

Core::FilterReturn FilterCreateArray::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    FilterControllerStatusHBAMode hbaMode;
    adopt(result, hbaMode, device);
    if (result.isAvailable() && isRemote(device))
        result.setUnavailableReason(
            Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    if (result.isAvailable()) {
        FilterControllerStatus controllerStatus;
        adopt(result, controllerStatus, device);
    }

    const Common::shared_ptr<Core::Device> owner = owningController(device);
    if (result.isAvailable()) {
        // One limit bounds both: every array carries at least one logical
        // drive, and logical drives are numbered within the same limit.
        const std::uint64_t limit = maxLogicalDrivesOf(owner);
        if (limit <= countOfType(owner, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY) ||
            limit <= countOfType(owner, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED);
    }
    if (result.isAvailable()) {
        DeviceList drives;
        if (owner) {
            Core::DeviceFinder finder(owner);
            finder.addCriterion(
                Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
            finder.addCriterion(
                Core::AttributePair(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
            collectUnassignedDrives(finder, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK, drives);
            // A drive in predictive failure is building material only while the
            // controller would not rebuild it onto a spare anyway.
            if (!hasPrivateValue(owner, StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                                 StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED))
                collectUnassignedDrives(
                    finder, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE, drives);
        }
        if (drives.empty())
            result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE);
    }
    if (result.isAvailable() && isEncryptionLockedOut(device))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ENCRYPTION_CONFIG_LOCKOUT);
    return result;
}

Core::FilterReturn FilterCreateLogicalDrive::apply(Common::shared_ptr<Core::Device> array)
{
    FilterIsDataLogicalDevice dataDevice(m_caching);
    Core::FilterReturn result = dataDevice.apply(array);
    if (!result.isAvailable())
        return result;

    const Common::shared_ptr<Core::Device> owner = owningController(array);
    const Common::shared_ptr<Core::Device> controller =
        findFirstOfType(owner, StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    const bool bigDrives = hasPrivateValue(
        controller, StorageArrayController::ATTR_NAME_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED,
        StorageArrayController::ATTR_VALUE_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED_TRUE);
    const bool rapidParityInit =
        hasPrivateValue(controller, StorageArrayController::ATTR_NAME_ENHANCED_RPI_SUPPORTED,
                        StorageArrayController::ATTR_VALUE_ENHANCED_RPI_SUPPORTED_TRUE);

    if (!owner) {
        result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED);
        return result;
    }
    FilterControllerStatus controllerStatus;
    adopt(result, controllerStatus, owner);
    if (result.isAvailable()) {
        FilterControllerStatusHBAMode hbaMode;
        adopt(result, hbaMode, owner);
    }

    if (result.isAvailable()) {
        Common::string status = text(array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS);
        if (!hasAttribute(array, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS))
            status = Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK;
        if (status == Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE) {
            // Enhanced rapid parity initialisation lets new logical drives be
            // carved while another one still initialises.
            if (!rapidParityInit)
                result.setUnavailableReason(
                    ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
        } else if (status != Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        }
    }
    if (result.isAvailable() && (!hasAttribute(array, Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET) ||
                                 !hasAttribute(array, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS)))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
    if (result.isAvailable() && !m_ignoreLogicalDriveLimit &&
        countOfType(owner, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE) >=
            maxLogicalDrivesOf(owner))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED);
    if (result.isAvailable()) {
        const std::uint64_t offsetLimit = bigDrives ? ~0ull : SMALL_DRIVE_OFFSET_LIMIT;
        if (toUnsigned64(text(array, Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET)) > offsetLimit)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_CREATEABLE_OFFSET_REACHED);
    }
    if (result.isAvailable()) {
        const Schema::Array* arrayObject = dynamic_cast<const Schema::Array*>(array.get());
        const std::uint64_t dataDrives = arrayObject != nullptr ? arrayObject->getDataDriveMap().count() : 0;
        std::uint64_t usable = 0;
        if (dataDrives != 0) {
            const std::uint16_t stripe = Schema::LogicalDrive::getMaximumRAID6StripeSize(array, DEFAULT_STRIPE_SIZE);
            std::uint64_t freeBlocks = toUnsigned64(text(array, Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS));
            if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
                const std::uint64_t alignment =
                    toUnsigned64(text(array, Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT));
                freeBlocks = alignment >= freeBlocks ? 0 : freeBlocks - alignment;
            }
            // Large-drive support set: neither the logical-drive boundary nor
            // the cylinder cap applies to a new drive's room.
            Schema::LogicalDrive::limitSizeToGeometry(true, true, m_caching, freeBlocks, SECTORS_PER_TRACK, stripe,
                                                      static_cast<std::uint16_t>(dataDrives),
                                                      static_cast<std::uint16_t>(dataDrives), usable, false);
        }
        if (usable < MIN_CREATABLE_BLOCKS)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE);
    }
    if (result.isAvailable() && isEncryptionLockedOut(controller))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ENCRYPTION_CONFIG_LOCKOUT);
    return result;
}

Core::FilterReturn FilterConfigureUnusedSpace::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE);
    for (const Common::shared_ptr<Core::Device>& array :
         findAllOfType(device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)) {
        FilterCreateLogicalDrive createLogicalDrive(false, false);
        adopt(result, createLogicalDrive, array);
        if (result.isAvailable())
            break;
    }
    return result;
}

Core::FilterReturn FilterConfigureUnassignedPhysicalDrive::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    result.setUnavailableReason(
        Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    if (isRemote(device))
        return result;
    FilterCreateArray createArray;
    adopt(result, createArray, owningController(device));
    return result;
}
