#include "discovery/host_device_location.h"

#include "discovery/attribute_text.h"
#include "discovery/host_device_record.h"
#include "discovery/product_table.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations::HostDeviceLocation {

namespace {

using AttributeText::decimal;
using AttributeText::publish;

using namespace HostDeviceRecord;

} // namespace

void publishPciAddress(Core::Device& device, const _VEXMAR_HOST_DEVICE_INFO& record)
{
    if (record.busType != BUS_TYPE_PCI)
        return;
    if (record.pciDomain != NO_PCI_DOMAIN)
        publish(device, Interface::StorageMod::HostBusAdapter::ATTR_NAME_PCI_DOMAIN, decimal(record.pciDomain));
    if (record.pciBus != NO_PCI_PART)
        publish(device, StorageArrayController::ATTR_NAME_PCI_BUS, decimal(record.pciBus));
    if (record.pciDevice != NO_PCI_PART)
        publish(device, StorageArrayController::ATTR_NAME_PCI_DEVICE, decimal(record.pciDevice));
    if (record.pciFunction != NO_PCI_PART)
        publish(device, StorageArrayController::ATTR_NAME_PCI_FUNCTION, decimal(record.pciFunction));
}

void publishSlot(Core::Device& device, const _VEXMAR_HOST_DEVICE_INFO& record)
{
    if (record.locationForm == LOCATION_FORM_CABINET) {
        publish(device, StorageArrayController::ATTR_NAME_SLOT, decimal(record.slot));
        publish(device, StorageArrayController::ATTR_NAME_CABINET, decimal(record.cabinet));
        publish(device, StorageArrayController::ATTR_NAME_CELL, decimal(record.cell));
        publish(device, StorageArrayController::ATTR_NAME_IO_CABINET, decimal(record.ioCabinet));
        publish(device, StorageArrayController::ATTR_NAME_IO_BAY, decimal(record.ioBay));
        publish(device, StorageArrayController::ATTR_NAME_IO_CHASSIS, decimal(record.ioChassis));
    } else if (record.locationForm == LOCATION_FORM_PLAIN_SLOT) {
        publish(device, StorageArrayController::ATTR_NAME_SLOT,
                record.slot == NO_SLOT ? Common::string(StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN)
                                       : decimal(record.slot));
    }
}

void publishControllerLocation(Core::Device& controller, const _VEXMAR_HOST_DEVICE_INFO& record)
{
    if (record.bladeSlot != NOT_A_BLADE)
        publish(controller, StorageArrayController::ATTR_NAME_BLADE_SLOT, decimal(record.bladeSlot));
    publishPciAddress(controller, record);
    publishSlot(controller, record);
}

void publishSubsystemId(Core::Device& controller, std::uint32_t board)
{
    publish(controller, StorageArrayController::ATTR_NAME_SUBSYSTEM_ID, decimal(board));
    const Common::string slot = controller.getValueString(StorageArrayController::ATTR_NAME_SLOT);
    if (board == Discovery::ProductTable::SLOT_SUFFIX_BOARD_ID &&
        slot != StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN)
        publish(controller, StorageArrayController::ATTR_NAME_SLOT, slot + "b");
}

} // namespace Operations::HostDeviceLocation
