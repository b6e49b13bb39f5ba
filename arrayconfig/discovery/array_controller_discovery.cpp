#include "discovery/array_controller_discovery.h"

#include <cinttypes>
#include <cstdio>

#include "commands/controller_commands.h"
#include "commands/controller_iterators.h"
#include "commands/scsi_status.h"
#include "commands/vexmar_library.h"
#include "core/attributes.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery/attribute_text.h"
#include "discovery/device_text.h"
#include "discovery/host_device_location.h"
#include "discovery/host_device_record.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using AttributeText::decimal;
using AttributeText::publish;

using namespace HostDeviceRecord;

// The command layer's fixed-form limits stand for a controller that reports
// none.
constexpr std::uint16_t DEFAULT_LOGICAL_DRIVES = 32;
constexpr std::uint16_t DEFAULT_PHYSICAL_DRIVES = 128;

// The version text the library may give: 32 bytes, read to the first NUL.
constexpr std::uint32_t VERSION_BUFFER_SIZE = 32;

// The revision field is four characters wide.
constexpr std::size_t REVISION_LENGTH = 4;

std::uint16_t orDefault(std::uint16_t value, std::uint16_t fallback)
{
    return value == 0 ? fallback : value;
}

// The reply sizes the discovery's own access has just learnt for this
// controller. Without them the controller's first IDENTIFY CONTROLLER is a
// size probe again, and a probe that fails reports no completion values, so
// a failed firmware read would lose its diagnostics.
void adoptTransferSizes(BMICDevice& learnt, BMICDevice& controller)
{
    for (const std::uint8_t opcode : {IdentifyControllerTrait::OPCODE, SenseSubsystemInformationTrait::OPCODE}) {
        const std::uint32_t size = learnt.transferSize(opcode);
        if (size != 0)
            controller.setTransferSize(opcode, size);
    }
}

// A visit reports the first failure among its controllers: a later
// controller that succeeds must not turn an earlier failure into success.
void keepFirstFailure(Core::OperationReturn& result, const Core::OperationReturn& latest)
{
    if (result.isSuccess())
        result = latest;
}

// The name under which the parent already holds the controller of this
// driver handle; empty when it holds none.
Common::string knownControllerName(Core::Device& parent, void* handle)
{
    for (auto child = parent.childrenBegin(); child != parent.childrenEnd(); ++child) {
        auto* controller = dynamic_cast<Schema::ArrayController*>(child->get());
        if (controller != nullptr && controller->ConcreteBMICDevice::handle() == handle)
            return controller->getKey();
    }
    return Common::string();
}

void publishLibraryVersion(Schema::ModRoot& root)
{
    char buffer[VERSION_BUFFER_SIZE] = {};
    if (!VexmarLibrary::getVersion(buffer, VERSION_BUFFER_SIZE))
        return;
    publish(root, Interface::StorageMod::ModRoot::ATTR_NAME_VEXMAR_VERSION,
            DeviceText::field(buffer, VERSION_BUFFER_SIZE));
}

} // namespace

DiscoverArrayController::DiscoverArrayController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

DiscoverArrayController::~DiscoverArrayController() = default;

Common::string DiscoverArrayController::getName() const
{
    return Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_ARRAY_CONTROLLERS;
}

int DiscoverArrayController::getKind() const
{
    return KIND_DISCOVER;
}

std::uint32_t DiscoverArrayController::boardId(const _VEXMAR_HOST_DEVICE_INFO& record)
{
    if (record.busType == BUS_TYPE_PCI)
        return record.pciSubsystemId;
    if (record.busType == BUS_TYPE_EISA)
        return record.eisaBoardId;
    return 0;
}

Common::string DiscoverArrayController::localControllerName(BMICDevice& access, void* handle,
                                                            const _VEXMAR_HOST_DEVICE_INFO& record)
{
    Core::OperationReturn ignored(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    return localControllerName(access, handle, record, ignored);
}

Common::string DiscoverArrayController::localControllerName(BMICDevice& access, void* handle,
                                                            const _VEXMAR_HOST_DEVICE_INFO& record,
                                                            Core::OperationReturn& report)
{
    SenseControllerCommand<SenseSubsystemInformationTrait> subsystem;
    if (sendCommandPublishStatus(subsystem, access, report)) {
        const SUBSYSTEM_PARAMETERS& parameters = *subsystem.payload();
        Common::string name = DeviceText::trimmedField(parameters.sControllerSerialNumber);
        if (name.empty())
            name = DeviceText::trimmedField(parameters.sCacheSerialNumber);
        if (!name.empty())
            return name;
    }
    const bool slotSuffix = boardId(record) == Discovery::ProductTable::SLOT_SUFFIX_BOARD_ID;
    if (record.locationForm == LOCATION_FORM_PLAIN_SLOT && record.slot != NO_SLOT)
        return "slot_" + decimal(record.slot) + (slotSuffix ? "b" : "");
    if (record.locationForm == LOCATION_FORM_CABINET)
        return "slot_" + decimal(record.slot) + "_" + decimal(record.cabinet) + "_" + decimal(record.cell) + "_" +
               decimal(record.ioCabinet) + "_" + decimal(record.ioBay) + "_" + decimal(record.ioChassis) +
               (slotSuffix ? "b" : "");
    if (record.busType == BUS_TYPE_PCI) {
        Common::string location;
        if (record.pciDomain != NO_PCI_DOMAIN)
            location += decimal(record.pciDomain) + "_";
        if (record.pciBus != NO_PCI_PART)
            location += decimal(record.pciBus) + "_";
        if (record.pciDevice != NO_PCI_PART)
            location += decimal(record.pciDevice) + "_";
        if (record.pciFunction != NO_PCI_PART)
            location += decimal(record.pciFunction);
        if (!location.empty())
            return location;
    }
    return decimal(reinterpret_cast<std::uintptr_t>(handle));
}

void DiscoverArrayController::publishLocalAttributes(Core::Device& controller, const _VEXMAR_HOST_DEVICE_INFO& record)
{
    publish(controller, StorageArrayController::ATTR_NAME_LOCATION,
            StorageArrayController::ATTR_VALUE_LOCATION_LOCAL);
    publish(controller, StorageArrayController::ATTR_NAME_BUS_TYPE,
            WriteAllowedControllerDiscovery::busTypeName(record.busType));
    HostDeviceLocation::publishControllerLocation(controller, record);
    HostDeviceLocation::publishSubsystemId(controller, boardId(record));
}

Common::string DiscoverArrayController::dottedRevision(const Common::string& version)
{
    const Common::string trimmed = Common::trim(version);
    if (trimmed.length() != REVISION_LENGTH)
        return version;
    Common::string dotted;
    if (trimmed[0] != '0')
        dotted += Common::string(trimmed[0]);
    dotted += Common::string(trimmed[1]);
    dotted += ".";
    dotted += Common::string(trimmed.c_str() + 2, 2);
    return dotted;
}

Core::OperationReturn DiscoverArrayController::readFirmwareVersion(Schema::ArrayController& controller)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<IdentifyControllerTrait> identify;
    if (!sendCommandPublishStatus(identify, controller, result))
        return result;
    Common::string version = DeviceText::field(identify.payload()->sRAMFirmwareRev);
    const Common::string family = WriteAllowedControllerDiscovery::firmwareFamilyForControllerName(
        controller.getValueString(StorageArrayController::ATTR_NAME_CONTROLLER_NAME));
    if (family == Discovery::ProductTable::DOTTED_REVISION_FAMILY)
        version = dottedRevision(version);
    publish(controller, StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, version);
    return result;
}

Core::OperationReturn DiscoverArrayController::visit(Schema::ModRoot& root)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    ArrayControllerIterator controllers;
    publishLibraryVersion(root);
    for (void* handle : controllers) {
        const _VEXMAR_HOST_DEVICE_INFO record = controllers.hostDeviceInfo(handle);
        ConcreteBMICDevice access(handle, false, DEFAULT_LOGICAL_DRIVES, DEFAULT_PHYSICAL_DRIVES);
        Core::OperationReturn naming(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
        Common::string name = localControllerName(access, handle, record, naming);
        if (!naming.isSuccess()) {
            // A controller that answered before and fails now only for the
            // moment would come back under its slot or PCI name, and the
            // controller the tree holds would go with everything below it.
            // It keeps its name; the run reports the failure.
            const Common::string known = knownControllerName(root, handle);
            if (!known.empty())
                name = known;
            keepFirstFailure(result, naming);
        }
        // A failed identify leaves zeros: the default limits and no
        // capability flags.
        SenseControllerCommand<IdentifyControllerTrait> identify;
        identify.execute(access);
        const IDENTIFY_CONTROLLER& identified = *identify.payload();
        Common::shared_ptr<Core::Device> device(new Schema::ArrayController(
            handle, false, orDefault(identified.wMaximumLogicalDevicesSupported, DEFAULT_LOGICAL_DRIVES),
            orDefault(identified.wMaximumPhysicalDevicesSupported, DEFAULT_PHYSICAL_DRIVES), name));
        Schema::ArrayController& controller = static_cast<Schema::ArrayController&>(*device);
        controller.updateIdentifyFlags(identified);
        adoptTransferSizes(access, controller);
        publishLocalAttributes(controller, record);
        const Common::string model = WriteAllowedControllerDiscovery::controllerNameForBoardId(
            controller.getValueString(StorageArrayController::ATTR_NAME_SUBSYSTEM_ID));
        if (!model.empty() && WriteAllowedControllerDiscovery::isControllerAllowed(model))
            publish(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, model);
        if (!controller.hasAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_NAME))
            continue;
        keepFirstFailure(result, readFirmwareVersion(controller));
        root.publishDevice(device);
    }
    return result;
}

Core::OperationReturn DiscoverArrayController::visit(Schema::StorageSystem& system)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::string model = WriteAllowedControllerDiscovery::controllerNameForBoardId(system.getProductId());
    // The list is copied: publishing a controller may not change the paths,
    // but nothing here should depend on that.
    const Schema::StorageSystem::ControllerPathList paths = system.getControllerPaths();
    // A system that lost every path (its chassis serial number could not be
    // read on any of them just now) cannot be asked about its controllers.
    // That is no proof that they are gone: the run says it could not look,
    // and the controllers the tree holds stay.
    if (paths.empty()) {
        Core::OperationReturn unreachable(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        publish(unreachable, QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
                StorageArrayController::ATTR_VALUE_FAILURE_REASON_NO_CONTROLLER_PATH);
        return unreachable;
    }
    for (const Schema::StorageSystem::ControllerPath& path : paths) {
        SenseControllerCommand<IdentifyControllerTrait> identify;
        identify.execute(static_cast<BMICDevice&>(system));
        Common::string name = path.controllerSerialNumber;
        if (path.port != Schema::StorageSystem::HBA_PORT_NOT_APPLICABLE)
            name += "_P" + decimal(path.port);
        Common::shared_ptr<Core::Device> device(new Schema::ArrayController(
            path.handle, true, system.maxLogicalDrives(), system.maxPhysicalDrives(), name));
        Schema::ArrayController& controller = static_cast<Schema::ArrayController&>(*device);
        controller.updateIdentifyFlags(*identify.payload());
        adoptTransferSizes(system, controller);
        publish(controller, StorageArrayController::ATTR_NAME_LOCATION,
                StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
        publish(controller, StorageArrayController::ATTR_NAME_BUS_TYPE, system.getBusType());
        if (!model.empty() && WriteAllowedControllerDiscovery::isControllerAllowed(model))
            publish(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, model);
        if (!controller.hasAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_NAME))
            continue;
        keepFirstFailure(result, readFirmwareVersion(controller));
        if (path.port != Schema::StorageSystem::HBA_PORT_NOT_APPLICABLE)
            publish(controller, StorageArrayController::ATTR_NAME_HBA_PORT, decimal(path.port));
        system.publishDevice(device);
    }
    return result;
}

} // namespace Operations
