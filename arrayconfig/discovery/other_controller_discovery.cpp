#include "discovery/other_controller_discovery.h"

#include <cinttypes>
#include <cstdio>

#include "commands/command_cache.h"
#include "core/attributes.h"
#include "discovery/attribute_text.h"
#include "discovery/bounded_enumeration.h"
#include "discovery/device_text.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "schema/controller_devices.h"

namespace Operations {

namespace {

using AttributeText::decimal;
using AttributeText::publish;

constexpr std::uint32_t ROOT_OTHER_CONTROLLERS = 5;
constexpr std::uint32_t OTHER_CONTROLLER = 0x800C;
constexpr std::uint32_t CONTROLLER_INFO_CLASS = 16;
// What a driver writes into a text it has no value for.
const char EMPTY_MARK[] = "<empty>";

void otherControllerPublishText(Core::AttributeSubscriber& target, const char* name, const Common::string& text)
{
    if (text.empty() || text == EMPTY_MARK)
        return;
    Core::AttributePublisher::publishAttribute(target, Core::AttributePair(name, Core::AttributeValue(text)));
}

} // namespace

DiscoverNonBrivaneController::DiscoverNonBrivaneController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

DiscoverNonBrivaneController::~DiscoverNonBrivaneController() = default;

Common::string DiscoverNonBrivaneController::getName() const
{
    return Interface::StorageMod::ModRoot::OPERATION_DISCOVER_NON_BRIVANE_CONTROLLERS;
}

int DiscoverNonBrivaneController::getKind() const
{
    return KIND_DISCOVER;
}

Common::string DiscoverNonBrivaneController::handleToHex(void* handle)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIX64,
                  static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
}

void DiscoverNonBrivaneController::discoverController(Core::Device& root, const VexmarControllerInfo& record,
                                                      void* handle)
{
    const Common::string description = DeviceText::trimmedField(record.description);
    const Common::string deviceName = DeviceText::trimmedField(record.deviceName);
    if (Common::toUpper(description).find("USB") != Common::string::npos ||
        Common::toUpper(deviceName).find("USB") != Common::string::npos)
        return;
    Common::string name = handleToHex(handle);
    if (record.pciBus != 0 || record.pciDevice != 0 || record.pciFunction != 0) {
        char location[7];
        std::snprintf(location, sizeof location, "%02X%02X%02X", record.pciBus, record.pciDevice, record.pciFunction);
        name = location;
    }
    Common::shared_ptr<Core::Device> device(new Schema::NonBrivaneController(handle, name));
    otherControllerPublishText(*device, Interface::StorageMod::NonBrivaneController::ATTR_NAME_CONTROLLER_DESCRIPTION,
                               description);
    otherControllerPublishText(*device, Interface::StorageMod::NonBrivaneController::ATTR_NAME_CONTROLLER_DEVICE_NAME,
                               deviceName);
    publish(*device, Interface::StorageMod::ArrayController::ATTR_NAME_PCI_BUS, decimal(record.pciBus));
    publish(*device, Interface::StorageMod::ArrayController::ATTR_NAME_PCI_DEVICE, decimal(record.pciDevice));
    publish(*device, Interface::StorageMod::ArrayController::ATTR_NAME_PCI_FUNCTION, decimal(record.pciFunction));
    if (record.subsystemId != 0)
        publish(*device, Interface::StorageMod::ArrayController::ATTR_NAME_SUBSYSTEM_ID, decimal(record.subsystemId));
    root.publishDevice(device);
}

Core::OperationReturn DiscoverNonBrivaneController::visit(Schema::ModRoot& root)
{
    BoundedEnumeration::forEachChild(ROOT_OTHER_CONTROLLERS, OTHER_CONTROLLER, [&root](void* child) {
        VexmarControllerInfo record{};
        std::uint32_t length = sizeof record;
        if (CacheMod::getObjectInfo(child, CONTROLLER_INFO_CLASS, 0, &record, &length) == 0 && record.listed != 0)
            discoverController(root, record, child);
    });
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

} // namespace Operations
