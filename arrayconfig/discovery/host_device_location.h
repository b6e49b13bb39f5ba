// Where a host device sits, as the driver library's host-device record tells
// it, published the one way every discovery of a host device publishes it.
#ifndef ARRAYCONFIG_DISCOVERY_HOST_DEVICE_LOCATION_H
#define ARRAYCONFIG_DISCOVERY_HOST_DEVICE_LOCATION_H

#include <cstdint>

#include "commands/vexmar_records.h"
#include "core/device.h"

namespace Operations::HostDeviceLocation {

// The PCI domain, bus, device and function of a PCI device, each part the
// record knows.
void publishPciAddress(Core::Device& device, const _VEXMAR_HOST_DEVICE_INFO& record);

// The slot, and in a cabinet the cabinet, cell, I/O cabinet, bay and chassis.
void publishSlot(Core::Device& device, const _VEXMAR_HOST_DEVICE_INFO& record);

// A controller's whole location: its blade slot, PCI address and slot, in
// that order.
void publishControllerLocation(Core::Device& controller, const _VEXMAR_HOST_DEVICE_INFO& record);

// The controller's board id as its subsystem id; a board of the product
// table's slot-suffix kind shows its known slot with a "b" behind it.
void publishSubsystemId(Core::Device& controller, std::uint32_t board);

} // namespace Operations::HostDeviceLocation

#endif
