/*
 * Builds the information record of a drive behind an adapter and answers the commands sent to it.
 * The device kind in the fixture node decides first: SATA kinds are answered here from a register
 * block, and any other kind is handed back to the caller as nullopt.
 */
#include "device_discovery_adapter_devices.h"

#include <utility>

#include "byte_layout.h"
#include "scsi_reply.h"
#include "ssd_logs.h"

namespace StandIn::DeviceDiscovery {

namespace {

constexpr std::size_t DEVICE_KIND_OFFSET = 6;
constexpr std::uint64_t KIND_SATA = 2;
constexpr std::uint64_t KIND_SATA_OTHER = 3;
constexpr std::size_t REGISTER_BLOCK_LENGTH = 16;
constexpr std::size_t COMMAND_REGISTER = 14;
constexpr std::uint8_t IDENTIFY_DEVICE = 0xEC;
constexpr std::size_t ATA_BLOCK = 512;

// IDENTIFY DEVICE data as a drive sends it: text and name words high byte
// first.
std::vector<std::uint8_t> identifyDevice(const ScsiDevice& device)
{
    std::vector<std::uint8_t> data(ATA_BLOCK, 0);
    Bytes::putText(data.data(), 20, 20, device.serial, ' ');
    Bytes::putText(data.data(), 46, 8, device.revision, ' ');
    Bytes::putText(data.data(), 54, 40, device.product, ' ');
    // The block count stays low byte first, so its range is missing from the swaps below.
    Bytes::putLe(data.data(), 200, 8, device.blocks.value_or(0));
    for (std::size_t i = 0; i < 8 && i < device.naa.size(); ++i)
        data[216 + i] = device.naa[i];
    // Each range matches a field filled above, such as 20 + 20 = 40 for the serial. Swapping the
    // bytes of each word turns "AB12" into "BA21".
    for (const auto& [first, last] : {std::pair{20, 40}, {46, 54}, {54, 94}, {216, 224}})
        for (int at = first; at < last; at += 2)
            std::swap(data[at], data[at + 1]);
    return data;
}

}  // namespace

std::vector<std::uint8_t> adapterDeviceRecord(const Json& device)
{
    std::vector<std::uint8_t> record(ADAPTER_DEVICE_RECORD_SIZE, 0);
    record[DEVICE_KIND_OFFSET] = static_cast<std::uint8_t>(memberNumber(device, "device_kind", 0));
    return record;
}

std::optional<Completion> executeAdapterDevice(const Json& node, const ScsiDevice& device, const ScsiCall& call)
{
    const std::uint64_t kind = memberNumber(node, "device_kind", 0);
    if (kind != KIND_SATA && kind != KIND_SATA_OTHER)
        return std::nullopt;
    // Asked before the check below, which would refuse a register block that is not IDENTIFY
    // DEVICE.
    if (auto ssd = executeSsdRegisterBlock(device, call)) return *ssd;
    if (call.cdbLength != REGISTER_BLOCK_LENGTH || call.cdb[COMMAND_REGISTER] != IDENTIFY_DEVICE ||
        !ScsiReply::isDataIn(call.mode))
        return Completion::invalidCommand();
    return ScsiReply::in(identifyDevice(device), ATA_BLOCK, call);
}

}  // namespace StandIn::DeviceDiscovery
