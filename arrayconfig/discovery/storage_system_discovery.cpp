#include "discovery/storage_system_discovery.h"

#include <cstring>

#include "commands/controller_commands.h"
#include "commands/controller_iterators.h"
#include "commands/scsi_status.h"
#include "commands/vexmar_library.h"
#include "core/attributes.h"
#include "discovery/allowed_controller_discovery.h"
#include "discovery/attribute_text.h"
#include "discovery/device_text.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/storage_system.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using AttributeText::publish;

constexpr std::uint16_t STORAGE_SYSTEM_DEFAULT_LOGICAL_DRIVES = 32;
constexpr std::uint16_t STORAGE_SYSTEM_DEFAULT_PHYSICAL_DRIVES = 128;
constexpr std::uint32_t STORAGE_SYSTEM_VERSION_BUFFER_SIZE = 32;
constexpr std::size_t STORAGE_SYSTEM_PRODUCT_ID_LENGTH = 16;

// bCurrentControllerMode bits.
constexpr std::uint8_t MODE_ACTIVE_STANDBY = 0x01;
constexpr std::uint8_t MODE_PRIMARY_SECONDARY = 0x02;
constexpr std::uint8_t MODE_ASYMMETRIC_ACTIVE_ACTIVE = 0x08;
constexpr std::uint8_t MODE_SYMMETRIC_ACTIVE_ACTIVE = 0x10;
// bControllerStatus: this controller is the active one of its pair.
constexpr std::uint8_t STATUS_ACTIVE = 0x04;
constexpr std::uint8_t SLOT_FLAG = 0x01;

bool isBoxRefinedName(const Common::string& name)
{
    for (const char* refined : Discovery::ProductTable::BOX_REFINED_STORAGE_SYSTEM_NAMES)
        if (name == refined)
            return true;
    return false;
}

// Product ids are compared with their trailing blanks, exactly 16 bytes.
Common::string productIdText(const char* bytes)
{
    return Common::string(bytes, STORAGE_SYSTEM_PRODUCT_ID_LENGTH);
}

std::uint16_t storageSystemOrDefault(std::uint16_t value, std::uint16_t fallback)
{
    return value == 0 ? fallback : value;
}

void scan(Common::map<Common::string, Schema::StorageSystem*>& systems, Core::OperationReturn* report)
{
    Common::list<void*> localHandles;
    {
        HostDeviceIterator hostDevices;
        for (void* handle : hostDevices)
            localHandles.push_back(handle);
        ArrayControllerIterator controllers;
        for (void* handle : controllers)
            localHandles.push_back(handle);
    }
    for (void* localHandle : localHandles) {
        RemoteDeviceIterator remotes(localHandle);
        for (void* remoteHandle : remotes) {
            const _VEXMAR_REMOTE_DEVICE_INFO info = remotes.info(remoteHandle);
            ConcreteBMICDevice access(remoteHandle, true, STORAGE_SYSTEM_DEFAULT_LOGICAL_DRIVES, STORAGE_SYSTEM_DEFAULT_PHYSICAL_DRIVES);
            Schema::StorageSystem::ControllerPath path;
            path.handle = remoteHandle;
            path.hostHandle = localHandle;
            path.busType = info.busType;
            path.port = info.busType == Schema::StorageSystem::BUS_TYPE_SCSI
                            ? info.port
                            : Schema::StorageSystem::HBA_PORT_NOT_APPLICABLE;
            bool isActive = true;
            bool slotFlag = false;
            DiscoverStorageSystem::senseRedundancyState(access, isActive, slotFlag);
            path.active = isActive ? 1 : 0;
            path.slot = slotFlag ? 1 : 0;

            const Common::string busText = WriteAllowedControllerDiscovery::busTypeName(info.busType);
            const Common::string productId = productIdText(info.productId);
            Common::string name = WriteAllowedControllerDiscovery::storageSystemNameForProductId(productId);
            if (isBoxRefinedName(name)) {
                SenseControllerCommand<SenseExternalBoxParametersTrait> box;
                if (box.execute(access))
                    name = WriteAllowedControllerDiscovery::storageSystemNameForProductId(
                        productIdText(box.payload()->boxInquiryData.sProductID));
            }
            if (name.empty() || !WriteAllowedControllerDiscovery::isStorageSystemAllowed(name))
                continue;

            // Without a chassis serial number the path cannot be told apart
            // from any other system's: two enclosures would merge under the
            // empty key and one box's commands could reach another's
            // controller. Such a device is left out and the run reports it.
            SenseControllerCommand<SenseSubsystemInformationTrait> subsystem;
            Core::OperationReturn sent(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
            const bool answered = sendCommandPublishStatus(subsystem, access, sent);
            const SUBSYSTEM_PARAMETERS& parameters = *subsystem.payload();
            const Common::string serial = DeviceText::field(parameters.sChassisSerialNumber);
            if (!answered || Common::trim(serial).empty()) {
                if (report != nullptr && report->isSuccess()) {
                    if (answered)
                        publish(sent, Interface::StorageMod::StorageSystem::ATTR_NAME_STATUS,
                                QorlReturn::ATTR_VALUE_STATUS_FAILURE);
                    publish(sent, QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
                            Interface::StorageMod::ArrayController::ATTR_VALUE_FAILURE_REASON_NO_CHASSIS_SERIAL_NUMBER);
                    *report = sent;
                }
                continue;
            }
            path.controllerSerialNumber = DeviceText::field(parameters.sControllerSerialNumber);

            auto found = systems.find(serial);
            if (found != systems.end()) {
                found->second->addControllerPath(path);
                continue;
            }
            SenseControllerCommand<IdentifyControllerTrait> identify;
            identify.execute(access);
            const IDENTIFY_CONTROLLER& identified = *identify.payload();
            Schema::StorageSystem* system = new Schema::StorageSystem(
                path,
                static_cast<std::int16_t>(
                    storageSystemOrDefault(identified.wMaximumLogicalDevicesSupported, STORAGE_SYSTEM_DEFAULT_LOGICAL_DRIVES)),
                static_cast<std::int16_t>(
                    storageSystemOrDefault(identified.wMaximumPhysicalDevicesSupported, STORAGE_SYSTEM_DEFAULT_PHYSICAL_DRIVES)),
                serial, productId, busText);
            publish(*system, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, name);
            systems[serial] = system;
        }
    }
}

} // namespace

DiscoverStorageSystem::DiscoverStorageSystem() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

DiscoverStorageSystem::~DiscoverStorageSystem() = default;

Common::string DiscoverStorageSystem::getName() const
{
    return Interface::StorageMod::ModRoot::OPERATION_DISCOVER_STORAGE_SYSTEMS;
}

int DiscoverStorageSystem::getKind() const
{
    return KIND_DISCOVER;
}

void DiscoverStorageSystem::senseRedundancyState(BMICDevice& device, bool& isActive, bool& slotFlag)
{
    isActive = true;
    SenseControllerCommand<SenseRedundantParameterTrait> redundant;
    redundant.execute(device);
    const REDUNDANT_CONTROLLER_PARAMETERS& parameters = *redundant.payload();
    slotFlag = (parameters.bSlotControlFlags & SLOT_FLAG) != 0;
    const std::uint8_t mode = parameters.bCurrentControllerMode;
    if (mode == 0)
        return;
    if ((mode & (MODE_ASYMMETRIC_ACTIVE_ACTIVE | MODE_SYMMETRIC_ACTIVE_ACTIVE)) != 0)
        isActive = true;
    else if ((mode & (MODE_ACTIVE_STANDBY | MODE_PRIMARY_SECONDARY)) != 0)
        isActive = (parameters.bControllerStatus & STATUS_ACTIVE) != 0;
    else
        isActive = false;
}

void DiscoverStorageSystem::discoverStorageSystems(Common::map<Common::string, Schema::StorageSystem*>& systems)
{
    scan(systems, nullptr);
}

void DiscoverStorageSystem::discoverStorageSystems(Common::map<Common::string, Schema::StorageSystem*>& systems,
                                                   Core::OperationReturn& report)
{
    scan(systems, &report);
}

Core::OperationReturn DiscoverStorageSystem::visit(Schema::ModRoot& root)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    Common::map<Common::string, Schema::StorageSystem*> systems;
    discoverStorageSystems(systems, result);

    char buffer[STORAGE_SYSTEM_VERSION_BUFFER_SIZE] = {};
    if (VexmarLibrary::getVersion(buffer, STORAGE_SYSTEM_VERSION_BUFFER_SIZE))
        publish(root, Interface::StorageMod::ModRoot::ATTR_NAME_VEXMAR_VERSION,
                DeviceText::field(buffer, STORAGE_SYSTEM_VERSION_BUFFER_SIZE));

    for (auto& entry : systems)
        root.publishDevice(Common::shared_ptr<Core::Device>(entry.second));

    // A failed result also tells the re-enumeration that this run was
    // incomplete: it keeps the systems it did not see again instead of
    // dropping them with all they hold.
    return result;
}

} // namespace Operations
