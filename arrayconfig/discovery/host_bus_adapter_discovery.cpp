#include "discovery/host_bus_adapter_discovery.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>

#include "commands/controller_commands.h"
#include "commands/controller_iterators.h"
#include "commands/vexmar_library.h"
#include "core/attributes.h"
#include "discovery/attribute_text.h"
#include "discovery/device_text.h"
#include "discovery/host_device_location.h"
#include "discovery/host_device_record.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/storage_enclosure.h"
#include "schema/storage_system.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using AttributeText::decimal;
using AttributeText::hexBytes;
using AttributeText::publish;

using namespace HostDeviceRecord;

constexpr std::uint16_t HOST_BUS_ADAPTER_DEFAULT_LOGICAL_DRIVES = 32;
constexpr std::uint16_t HOST_BUS_ADAPTER_DEFAULT_PHYSICAL_DRIVES = 128;
constexpr std::uint32_t HOST_BUS_ADAPTER_VERSION_BUFFER_SIZE = 32;

// Texts of the host-device record that its declared layout keeps in its
// reserved area: offset and width.
constexpr std::size_t SERIAL_NUMBER_OFFSET = 40;
constexpr std::size_t SERIAL_NUMBER_WIDTH = 64;
constexpr std::size_t FIRMWARE_VERSION_OFFSET = 104;
constexpr std::size_t OPTION_ROM_VERSION_OFFSET = 360;
constexpr std::size_t VERSION_TEXT_WIDTH = 256;

// IDENTIFY CONTROLLER's bMoreControllerFlags: the controller is known by its
// ports' SAS addresses.
constexpr std::uint8_t IDENTIFIED_BY_SAS_ADDRESS = 0x20;

// SUBSYSTEM_PARAMETERS: the port counts and the two tables of additional
// port information, eight 32-byte entries each, the SAS address first.
constexpr std::size_t INTERNAL_PORT_COUNT_OFFSET = 492;
constexpr std::size_t EXTERNAL_PORT_COUNT_OFFSET = 493;
constexpr std::size_t INTERNAL_PORT_TABLE_OFFSET = 708;
constexpr std::size_t EXTERNAL_PORT_TABLE_OFFSET = 964;
constexpr std::size_t PORT_ENTRY_SIZE = 32;
constexpr std::size_t PORT_TABLE_ENTRIES = 8;
constexpr std::size_t SAS_ADDRESS_SIZE = 8;

Common::string recordText(const _VEXMAR_HOST_DEVICE_INFO& record, std::size_t offset, std::size_t width)
{
    return DeviceText::field(reinterpret_cast<const char*>(&record) + offset, width);
}

} // namespace

Common::map<unsigned int, Common::string> DiscoverHostBusAdapter::sm_busTypeNames;

DiscoverHostBusAdapter::DiscoverHostBusAdapter() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

DiscoverHostBusAdapter::~DiscoverHostBusAdapter() = default;

Common::string DiscoverHostBusAdapter::getName() const
{
    return Interface::StorageMod::ModRoot::OPERATION_DISCOVER_HOST_BUS_ADAPTERS;
}

int DiscoverHostBusAdapter::getKind() const
{
    return KIND_DISCOVER;
}

void DiscoverHostBusAdapter::publishHostDeviceAttributes(Core::Device& adapter, const _VEXMAR_HOST_DEVICE_INFO& record)
{
    if (sm_busTypeNames.empty()) {
        sm_busTypeNames[0] = StorageArrayController::ATTR_VALUE_BUS_TYPE_ISA;
        sm_busTypeNames[1] = StorageArrayController::ATTR_VALUE_BUS_TYPE_EISA;
        sm_busTypeNames[2] = StorageArrayController::ATTR_VALUE_BUS_TYPE_PCI;
    }
    auto bus = sm_busTypeNames.find(record.busType);
    if (bus != sm_busTypeNames.end())
        publish(adapter, StorageArrayController::ATTR_NAME_BUS_TYPE, bus->second);
    HostDeviceLocation::publishPciAddress(adapter, record);
    HostDeviceLocation::publishSlot(adapter, record);
    const std::uint32_t board = record.busType == BUS_TYPE_PCI    ? record.pciSubsystemId
                                : record.busType == BUS_TYPE_EISA ? record.eisaBoardId
                                                                  : 0;
    publish(adapter, StorageArrayController::ATTR_NAME_SUBSYSTEM_ID, decimal(board));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08" PRIX32, board);
    publish(adapter, StorageArrayController::ATTR_NAME_SUBSYSTEM_ID_HEX, hex);
    if (board == Discovery::ProductTable::SLOT_SUFFIX_BOARD_ID) {
        const Common::string slot = adapter.getValueString(StorageArrayController::ATTR_NAME_SLOT);
        if (slot != StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN)
            publish(adapter, StorageArrayController::ATTR_NAME_SLOT, slot + "b");
    }
    publish(adapter, Interface::StorageMod::Initiator::ATTR_NAME_STATUS,
            Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK);
}

Common::list<Core::AttributeValue> DiscoverHostBusAdapter::sasAddresses(const unsigned char* reply, std::size_t length)
{
    Common::list<Core::AttributeValue> addresses;
    if (length <= EXTERNAL_PORT_COUNT_OFFSET)
        return addresses;
    const std::size_t tables[2][2] = {{reply[INTERNAL_PORT_COUNT_OFFSET], INTERNAL_PORT_TABLE_OFFSET},
                                      {reply[EXTERNAL_PORT_COUNT_OFFSET], EXTERNAL_PORT_TABLE_OFFSET}};
    const Common::string zero("0000000000000000");
    for (const auto& table : tables) {
        for (std::size_t i = 0; i < table[0] && i < PORT_TABLE_ENTRIES; ++i) {
            const std::size_t offset = table[1] + PORT_ENTRY_SIZE * i;
            if (offset + SAS_ADDRESS_SIZE > length)
                break;
            const Common::string address = hexBytes(reply + offset, SAS_ADDRESS_SIZE);
            if (address != zero)
                addresses.push_back(Core::AttributeValue(address));
        }
    }
    return addresses;
}

Core::OperationReturn DiscoverHostBusAdapter::visit(Schema::ModRoot& root)
{
    HostDeviceIterator hostDevices;
    char version[HOST_BUS_ADAPTER_VERSION_BUFFER_SIZE] = {};
    if (VexmarLibrary::getVersion(version, HOST_BUS_ADAPTER_VERSION_BUFFER_SIZE))
        publish(root, Interface::StorageMod::ModRoot::ATTR_NAME_VEXMAR_VERSION,
                DeviceText::field(version, HOST_BUS_ADAPTER_VERSION_BUFFER_SIZE - 1));

    for (void* handle : hostDevices) {
        const _VEXMAR_FIBRE_DEVICE_INFO fibre = hostDevices.fibreDeviceInfo(handle);
        const _VEXMAR_HOST_DEVICE_INFO record = hostDevices.hostDeviceInfo(handle);
        Common::shared_ptr<Core::Device> adapter(new Schema::HostBusAdapter(handle));
        publish(*adapter, StorageArrayController::ATTR_NAME_WWN_NODE,
                hexBytes(fibre.nodeWorldWideName, sizeof fibre.nodeWorldWideName));
        publish(*adapter, Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT,
                hexBytes(fibre.portWorldWideName, sizeof fibre.portWorldWideName));
        publishHostDeviceAttributes(*adapter, record);
        if (adapter->hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT))
            root.publishDevice(adapter);
    }

    HostBusAdapterIterator listed;
    for (void* handle : listed) {
        const _VEXMAR_HOST_DEVICE_INFO record = listed.hostDeviceInfo(handle);
        Common::shared_ptr<Core::Device> adapter(new Schema::HostBusAdapter(handle));
        publishHostDeviceAttributes(*adapter, record);
        publish(*adapter, StorageArrayController::ATTR_NAME_FIRMWARE_VERSION,
                recordText(record, FIRMWARE_VERSION_OFFSET, VERSION_TEXT_WIDTH));
        publish(*adapter, StorageArrayController::ATTR_NAME_OPTION_ROM_VERSION,
                recordText(record, OPTION_ROM_VERSION_OFFSET, VERSION_TEXT_WIDTH));
        publish(*adapter, Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER,
                recordText(record, SERIAL_NUMBER_OFFSET, SERIAL_NUMBER_WIDTH));
        root.publishDevice(adapter);
    }

    ArrayControllerIterator controllers;
    for (void* handle : controllers) {
        const _VEXMAR_HOST_DEVICE_INFO record = controllers.hostDeviceInfo(handle);
        Common::shared_ptr<Core::Device> adapter(new Schema::HostBusAdapter(handle));
        ConcreteBMICDevice access(handle, false, HOST_BUS_ADAPTER_DEFAULT_LOGICAL_DRIVES, HOST_BUS_ADAPTER_DEFAULT_PHYSICAL_DRIVES);
        SenseControllerCommand<IdentifyControllerTrait> identify;
        identify.execute(access);
        const bool bySasAddress = (identify.payload()->bMoreControllerFlags & IDENTIFIED_BY_SAS_ADDRESS) != 0;
        publishHostDeviceAttributes(*adapter, record);
        if (bySasAddress) {
            SenseControllerCommand<SenseSubsystemInformationTrait> subsystem;
            if (subsystem.execute(access)) {
                const Common::list<Core::AttributeValue> addresses = sasAddresses(
                    reinterpret_cast<const unsigned char*>(subsystem.payload()), subsystem.m_payload.size());
                if (!addresses.empty())
                    Core::AttributePublisher::publishAttribute(
                        *adapter, Core::AttributePair(Interface::StorageMod::HostBusAdapter::ATTR_NAME_SAS_ADDRESS,
                                                      Core::AttributeValue(addresses)));
            }
            if (!adapter->hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_SAS_ADDRESS))
                publish(*adapter, Interface::StorageMod::Initiator::ATTR_NAME_STATUS,
                        StorageArrayController::ATTR_VALUE_STATUS_WARNING_NO_SAS_ADDRESS);
        } else {
            publish(*adapter, Interface::StorageMod::HostBusAdapter::ATTR_NAME_ACCESS_ID,
                    DeviceText::field(controllers.accessID(handle).c_str(), controllers.accessID(handle).length()));
            if (!adapter->hasAttribute(Interface::StorageMod::HostBusAdapter::ATTR_NAME_ACCESS_ID))
                publish(*adapter, Interface::StorageMod::Initiator::ATTR_NAME_STATUS,
                        StorageArrayController::ATTR_VALUE_STATUS_WARNING_NO_ACCESS_ID);
        }
        root.publishDevice(adapter);
    }
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

} // namespace Operations
