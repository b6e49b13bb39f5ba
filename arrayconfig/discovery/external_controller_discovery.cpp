#include "discovery/external_controller_discovery.h"

#include <cstdio>
#include <cstring>

#include "commands/ciss_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/attribute_text.h"
#include "discovery/device_text.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/physical_drive.h"
#include "schema/sep.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using AttributeText::hexBytes;
using AttributeText::publish;

const auto& EXTERNAL_CONTROLLER_ATTR_NAME_VENDOR_ID = Interface::StorageMod::StorageEnclosure::ATTR_NAME_VENDOR_ID;
const auto& EXTERNAL_CONTROLLER_ATTR_NAME_PRODUCT_ID = Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID;
const auto& EXTERNAL_CONTROLLER_ATTR_NAME_WWID = Interface::StorageMod::Expander::ATTR_NAME_WWID;
const auto& EXTERNAL_CONTROLLER_ATTR_NAME_LOCATION = StorageArrayController::ATTR_NAME_LOCATION;
const auto& EXTERNAL_CONTROLLER_ATTR_VALUE_LOCATION_LOCAL =
    StorageArrayController::ATTR_VALUE_LOCATION_LOCAL;

// REPORT PHYSICAL LUNS entries: the LUN address and the device type that
// marks an external array controller.
constexpr std::size_t LUN_ADDRESS_SIZE = 8;
constexpr std::size_t DEVICE_TYPE_OFFSET = 16;
constexpr std::uint8_t EXTERNAL_ARRAY_CONTROLLER = 7;

// IDENTIFY PHYSICAL DRIVE reply layout as read here.
constexpr std::size_t IDENTIFY_BUFFER_SIZE = 2048;
constexpr std::size_t VENDOR_OFFSET = 12, VENDOR_WIDTH = 8;
constexpr std::size_t PRODUCT_OFFSET = 20, PRODUCT_WIDTH = 16;
constexpr std::size_t REVISION_OFFSET = 92, REVISION_WIDTH = 8;
constexpr std::size_t PORT_OFFSET = 112, PORT_WIDTH = 2;
constexpr std::size_t WWID_OFFSET = 142, WWID_SIZE = 8;
constexpr std::size_t PATH_FLAGS_OFFSET = 1736;
constexpr std::size_t ACTIVE_PATH_OFFSET = 1738;
constexpr std::size_t PATH_PORTS_OFFSET = 1739;
constexpr std::size_t EXTERNAL_CONTROLLER_PATH_COUNT = 8;

// Identification descriptors.
constexpr std::uint8_t VENDOR_SPECIFIC = 0;
constexpr std::uint8_t NAA = 3;
constexpr std::size_t TBM_ADDRESS_OFFSET = 16;
constexpr std::size_t TBM_ADDRESS_SIZE = 4;
constexpr std::size_t NAA_SIZE = 8;

const char* const OWNER_TYPES[] = {Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
                                   StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                   Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA};

Common::string replyText(const unsigned char* reply, std::size_t length, std::size_t offset, std::size_t width)
{
    if (offset + width > length)
        return Common::string();
    return DeviceText::field(reinterpret_cast<const char*>(reply) + offset, width);
}

class DiscoverExternalArrayControllerFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> controller) override
    {
        Core::FilterReturn result;
        if (!controller->hasAttribute(EXTERNAL_CONTROLLER_ATTR_NAME_LOCATION) ||
            controller->getValueString(EXTERNAL_CONTROLLER_ATTR_NAME_LOCATION) != EXTERNAL_CONTROLLER_ATTR_VALUE_LOCATION_LOCAL) {
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
            return result;
        }
        FilterSASControllerFeatures features;
        return features.apply(controller);
    }
};

Common::shared_ptr<Core::Device> commandPathDevice(const Common::shared_ptr<Core::Device>& controller)
{
    for (const char* type : OWNER_TYPES) {
        Core::DeviceFinder finder(controller);
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
        const Common::shared_ptr<Core::Device> found = finder.findFirst(Core::DeviceFinder::SEARCH_UP);
        if (!found.isNull())
            return found;
    }
    return Common::shared_ptr<Core::Device>();
}

} // namespace

DiscoverExternalArrayController::DiscoverExternalArrayController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

DiscoverExternalArrayController::~DiscoverExternalArrayController() = default;

Common::string DiscoverExternalArrayController::getName() const
{
    return StorageArrayController::OPERATION_DISCOVER_EXTERNAL_ARRAY_CONTROLLERS;
}

int DiscoverExternalArrayController::getKind() const
{
    return KIND_DISCOVER;
}

Common::shared_ptr<Core::Filter> DiscoverExternalArrayController::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverExternalArrayControllerFilter());
}

void DiscoverExternalArrayController::publishIdentity(Core::Device& external, const unsigned char* reply,
                                                      std::size_t length)
{
    publish(external, EXTERNAL_CONTROLLER_ATTR_NAME_VENDOR_ID, replyText(reply, length, VENDOR_OFFSET, VENDOR_WIDTH));
    publish(external, EXTERNAL_CONTROLLER_ATTR_NAME_PRODUCT_ID, replyText(reply, length, PRODUCT_OFFSET, PRODUCT_WIDTH));
    publish(external, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION,
            replyText(reply, length, REVISION_OFFSET, REVISION_WIDTH));
    const Common::string port = replyText(reply, length, PORT_OFFSET, PORT_WIDTH);
    if (port == "??")
        publish(external, StorageArrayController::ATTR_NAME_CONTROLLER_PORT,
                StorageArrayController::ATTR_VALUE_CONTROLLER_PORT_UNKNOWN);
    else if (!port.empty() && port != "  ")
        publish(external, StorageArrayController::ATTR_NAME_CONTROLLER_PORT, port);
    if (WWID_OFFSET + WWID_SIZE <= length)
        publish(external, EXTERNAL_CONTROLLER_ATTR_NAME_WWID, hexBytes(reply + WWID_OFFSET, WWID_SIZE));
    if (PATH_PORTS_OFFSET + 2 * EXTERNAL_CONTROLLER_PATH_COUNT <= length) {
        const std::uint8_t activePath = reply[ACTIVE_PATH_OFFSET];
        if (activePath < EXTERNAL_CONTROLLER_PATH_COUNT && (reply[PATH_FLAGS_OFFSET] & (1u << activePath)) != 0)
            publish(external, StorageArrayController::ATTR_NAME_ACTIVE_PORT,
                    replyText(reply, length, PATH_PORTS_OFFSET + 2u * activePath, 2));
    }
}

void DiscoverExternalArrayController::publishAddresses(Core::Device& external,
                                                       const Common::list<IdentificationDescriptor>& descriptors)
{
    bool firstNaaToCome = true;
    for (const IdentificationDescriptor& descriptor : descriptors) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(descriptor.identifier.c_str());
        // The length byte is the device's word; the bytes kept bound it.
        const std::size_t length = std::min<std::size_t>(descriptor.identifierLength, descriptor.identifier.length());
        if (descriptor.identifierType == VENDOR_SPECIFIC && length > TBM_ADDRESS_OFFSET + TBM_ADDRESS_SIZE - 1) {
            char text[16];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[16], bytes[17], bytes[18], bytes[19]);
            publish(external, StorageArrayController::ATTR_NAME_TBM_ADDRESS, text);
        } else if (descriptor.identifierType == NAA && length == NAA_SIZE) {
            if (firstNaaToCome)
                firstNaaToCome = false;
            else
                publish(external, StorageArrayController::ATTR_NAME_ENCLOSURE_ADDRESS,
                        hexBytes(bytes, NAA_SIZE));
        }
    }
}

Core::OperationReturn DiscoverExternalArrayController::visit(Schema::ArrayController& controller)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::shared_ptr<Core::Device> self = controller.getSharedThis();
    const Common::shared_ptr<Core::Device> commandPath = commandPathDevice(self);
    ReportPhysicalLunsType2 report;
    if (!report.execute(static_cast<SCSIDevice&>(static_cast<ConcreteSCSIDevice&>(controller))))
        return result;
    for (const ReportPhysicalLunsType2::Entry& entry : report) {
        if (!result.isSuccess())
            break;
        if (entry[DEVICE_TYPE_OFFSET] != EXTERNAL_ARRAY_CONTROLLER)
            continue;
        ConcretePassThruDevice::Target target;
        target.controllerHandle = static_cast<ConcreteSCSIDevice&>(controller).handle();
        std::memcpy(&target.address, entry.data(), LUN_ADDRESS_SIZE);
        Common::shared_ptr<Core::Device> device(new Schema::ExternalArrayController(target));
        auto& external = static_cast<Schema::ExternalArrayController&>(*device);
        Common::copy_ptr<PHYSICAL_DRIVE_STATUS> reply(1, true, IDENTIFY_BUFFER_SIZE);
        result = Schema::PhysicalDrive::identifyPhysicalDrive(commandPath, static_cast<BMICDevice&>(controller),
                                                              external.getDeviceNumber(), reply);
        if (!result.isSuccess())
            break;
        publishIdentity(external, reinterpret_cast<const unsigned char*>(reply.get()), reply.size());
        VPDPage83 page;
        if (page.execute(static_cast<SCSIDevice&>(static_cast<ConcretePassThruDevice&>(external)))) {
            Common::list<IdentificationDescriptor> descriptors(page.begin(), page.end());
            publishAddresses(external, descriptors);
        }
        controller.publishDevice(device);
    }
    return result;
}

} // namespace Operations
