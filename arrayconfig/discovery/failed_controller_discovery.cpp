#include "discovery/failed_controller_discovery.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "commands/command_cache.h"
#include "common/rom_variables.h"
#include "core/attributes.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery/attribute_text.h"
#include "discovery/bounded_enumeration.h"
#include "discovery/host_device_location.h"
#include "discovery/host_device_record.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/failed_array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"

namespace Operations {

namespace {

using AttributeText::decimal;
using AttributeText::publish;

constexpr std::uint32_t ROOT_ARRAY_CONTROLLERS = 0x4002;
constexpr std::uint32_t FAILED_HOST_DEVICE = 0x800B;
constexpr std::uint32_t HOST_DEVICE_INFO_CLASS = 1;
using namespace HostDeviceRecord;
// The lockup code sits in the record's tail, behind the blade slot.
constexpr std::size_t LOCKUP_CODE_OFFSET = 618;

} // namespace

DiscoverFailedArrayController::DiscoverFailedArrayController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

DiscoverFailedArrayController::~DiscoverFailedArrayController() = default;

Common::string DiscoverFailedArrayController::getName() const
{
    return Interface::StorageMod::ModRoot::OPERATION_DISCOVER_FAILED_ARRAY_CONTROLLERS;
}

int DiscoverFailedArrayController::getKind() const
{
    return KIND_DISCOVER;
}

void DiscoverFailedArrayController::discoverFailedController(Core::Device& root, const _VEXMAR_HOST_DEVICE_INFO& record,
                                                             void* handle)
{
    Common::shared_ptr<Core::Device> device(
        new Schema::FailedArrayController(decimal(reinterpret_cast<std::uintptr_t>(handle))));
    Core::Device& controller = *device;
    const std::uint32_t board = record.busType == BUS_TYPE_EISA ? record.eisaBoardId : record.pciSubsystemId;
    HostDeviceLocation::publishControllerLocation(controller, record);
    if (record.locationForm == LOCATION_FORM_PLAIN_SLOT && Common::romVariablesSupported()) {
        const bool boot = Common::BootUtils::isFirstRecord(static_cast<std::uint8_t>(record.slot & 0xFF), board);
        publish(controller, Interface::StorageMod::ArrayController::ATTR_NAME_IS_BOOT_CONTROLLER,
                boot ? Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE
                     : Interface::StorageMod::ArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_FALSE);
    }
    HostDeviceLocation::publishSubsystemId(controller, board);
    const Common::string model = WriteAllowedControllerDiscovery::controllerNameForBoardId(
        controller.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_SUBSYSTEM_ID));
    if (!model.empty() && WriteAllowedControllerDiscovery::isControllerAllowed(model))
        publish(controller, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, model);
    std::uint16_t lockup = 0;
    std::memcpy(&lockup, reinterpret_cast<const unsigned char*>(&record) + LOCKUP_CODE_OFFSET, sizeof lockup);
    if (lockup != 0)
        publish(controller, Interface::StorageMod::FailedArrayController::ATTR_NAME_FAILED_ARRAY_CONTROLLER_LOCKUP_CODE,
                decimal(lockup));
    root.publishDevice(device);
}

Core::OperationReturn DiscoverFailedArrayController::visit(Schema::ModRoot& root)
{
    BoundedEnumeration::forEachChild(ROOT_ARRAY_CONTROLLERS, FAILED_HOST_DEVICE, [&root](void* child) {
        _VEXMAR_HOST_DEVICE_INFO record{};
        std::uint32_t length = sizeof record;
        if (CacheMod::getObjectInfo(child, HOST_DEVICE_INFO_CLASS, 0, &record, &length) == 0)
            discoverFailedController(root, record, child);
    });
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

} // namespace Operations
