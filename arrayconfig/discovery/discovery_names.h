// Attribute texts that controller discovery and the discovery switches
// publish or read. Every text is its own name. Those a device class (or the
// operation return) declares are brought in from it, so each text has one
// declaration.
#ifndef ARRAYCONFIG_DISCOVERY_DISCOVERY_NAMES_H
#define ARRAYCONFIG_DISCOVERY_DISCOVERY_NAMES_H

#include "core/attributes.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/storage_system.h"

namespace Operations::DiscoveryNames {

// Root device.
inline constexpr char ATTR_NAME_VEXMAR_VERSION[] = "ATTR_NAME_VEXMAR_VERSION";
inline constexpr char ATTR_NAME_MASK_TYPE[] = "ATTR_NAME_MASK_TYPE";
inline constexpr char ATTR_VALUE_MASK_TYPE_ENABLED[] = "ATTR_VALUE_MASK_TYPE_ENABLED";
inline constexpr char ATTR_VALUE_MASK_TYPE_DISABLED[] = "ATTR_VALUE_MASK_TYPE_DISABLED";
inline constexpr char OPERATION_DISCOVER_ARRAY_CONTROLLERS[] = "OPERATION_DISCOVER_ARRAY_CONTROLLERS";
inline constexpr char OPERATION_DISCOVER_STORAGE_SYSTEMS[] = "OPERATION_DISCOVER_STORAGE_SYSTEMS";
inline constexpr char OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY[] = "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY";
inline constexpr char OPERATION_WRITE_SET_CAPABILITY_MASK[] = "OPERATION_WRITE_SET_CAPABILITY_MASK";

// Array controller.
using Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME;
using Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION;
using Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL;
using Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE;
inline constexpr char ATTR_NAME_BUS_TYPE[] = "ATTR_NAME_BUS_TYPE";
inline constexpr char ATTR_NAME_BLADE_SLOT[] = "ATTR_NAME_BLADE_SLOT";
using Interface::StorageMod::HostBusAdapter::ATTR_NAME_PCI_DOMAIN;
using Interface::StorageMod::HostBusAdapter::ATTR_NAME_PCI_BUS;
using Interface::StorageMod::HostBusAdapter::ATTR_NAME_PCI_DEVICE;
using Interface::StorageMod::HostBusAdapter::ATTR_NAME_PCI_FUNCTION;
using Interface::StorageMod::HostBusAdapter::ATTR_NAME_SLOT;
inline constexpr char ATTR_VALUE_SLOT_UNKNOWN[] = "ATTR_VALUE_SLOT_UNKNOWN";
inline constexpr char ATTR_NAME_CABINET[] = "ATTR_NAME_CABINET";
inline constexpr char ATTR_NAME_CELL[] = "ATTR_NAME_CELL";
inline constexpr char ATTR_NAME_IO_CABINET[] = "ATTR_NAME_IO_CABINET";
inline constexpr char ATTR_NAME_IO_BAY[] = "ATTR_NAME_IO_BAY";
inline constexpr char ATTR_NAME_IO_CHASSIS[] = "ATTR_NAME_IO_CHASSIS";
inline constexpr char ATTR_NAME_SUBSYSTEM_ID[] = "ATTR_NAME_SUBSYSTEM_ID";
using Interface::StorageMod::ArrayController::ATTR_NAME_FIRMWARE_VERSION;
inline constexpr char ATTR_NAME_HBA_PORT[] = "ATTR_NAME_HBA_PORT";
using Interface::StorageMod::StorageSystem::ATTR_VALUE_BUS_TYPE_ISA;
using Interface::StorageMod::StorageSystem::ATTR_VALUE_BUS_TYPE_EISA;
using Interface::StorageMod::StorageSystem::ATTR_VALUE_BUS_TYPE_PCI;
using Interface::StorageMod::StorageSystem::ATTR_VALUE_BUS_TYPE_SCSI;
using Interface::StorageMod::StorageSystem::ATTR_VALUE_BUS_TYPE_FIBRE;

// Storage system.
using Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME;
using Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER;

// Failure reports of discovery itself: a remote device left out because it
// gave no usable chassis serial number, a storage system left without paths.
using Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON;
inline constexpr char ATTR_VALUE_FAILURE_REASON_NO_CHASSIS_SERIAL_NUMBER[] =
    "ATTR_VALUE_FAILURE_REASON_NO_CHASSIS_SERIAL_NUMBER";
inline constexpr char ATTR_VALUE_FAILURE_REASON_NO_CONTROLLER_PATH[] = "ATTR_VALUE_FAILURE_REASON_NO_CONTROLLER_PATH";

} // namespace Operations::DiscoveryNames

#endif
