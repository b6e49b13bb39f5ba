#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "completion.h"
#include "json_values.h"
#include "scsi_commands.h"

// Drives behind a controller outside the RAID family: the library lists them
// below the controller as object type 0x800D, each with a 629-byte record of
// information class 15 whose byte 6 names the device kind (1 SAS, 2 or 3
// SATA). A controller's fixture entry lists them in `adapter_devices`:
// {"id", "device_kind", and the drive members "blocks", "block_size",
// "inquiry" that answer their SCSI and ATA commands}.
namespace StandIn::DeviceDiscovery {

constexpr std::uint32_t ADAPTER_DEVICE_OBJECT_TYPE = 0x800D;
constexpr std::uint32_t ADAPTER_DEVICE_INFO_CLASS = 15;
constexpr std::size_t ADAPTER_DEVICE_RECORD_SIZE = 629;

std::vector<std::uint8_t> adapterDeviceRecord(const Json& device);

// A SATA adapter device takes its commands as a 16-byte ATA register block
// (command register at byte 14), not as a CDB, and answers IDENTIFY DEVICE
// only. Nullopt for every other object, whose commands are SCSI.
std::optional<Completion> executeAdapterDevice(const Json& node, const ScsiDevice& device, const ScsiCall& call);

}  // namespace StandIn::DeviceDiscovery
