#include "scsi_commands.h"

#include <algorithm>
#include <cstring>

#include "byte_layout.h"
#include "configuration.h"

namespace StandIn {

namespace {

namespace Opcode {
constexpr std::uint8_t TEST_UNIT_READY = 0x00;
constexpr std::uint8_t INQUIRY = 0x12;
constexpr std::uint8_t READ_CAPACITY_10 = 0x25;
constexpr std::uint8_t SERVICE_ACTION_IN_16 = 0x9E;
constexpr std::uint8_t READ_CAPACITY_16 = 0x10;  // service action of SERVICE ACTION IN (16)
}  // namespace Opcode

constexpr std::uint8_t PERIPHERAL_DISK = 0x00;
constexpr std::uint8_t PERIPHERAL_TAPE = 0x01;
constexpr std::uint8_t PERIPHERAL_STORAGE_ARRAY_CONTROLLER = 0x0C;
constexpr std::uint8_t VERSION_SPC3 = 0x05;
constexpr std::uint8_t RESPONSE_FORMAT_2 = 0x02;
constexpr std::size_t STANDARD_INQUIRY_LENGTH = 96;
constexpr std::uint8_t PAGE_SUPPORTED = 0x00;
constexpr std::uint8_t PAGE_UNIT_SERIAL_NUMBER = 0x80;
constexpr std::uint8_t PAGE_DEVICE_IDENTIFICATION = 0x83;
constexpr std::uint8_t CODE_SET_BINARY = 0x01;
constexpr std::uint8_t IDENTIFIER_TYPE_NAA = 0x03;

bool isDataIn(std::uint32_t mode) { return mode == Mode::DATA_IN || mode == Mode::EXTENDED_DATA_IN; }

Completion replyIn(const std::vector<std::uint8_t>& reply, std::size_t allocation, const ScsiCall& call) {
    const auto count = std::min({reply.size(), allocation, static_cast<std::size_t>(call.dataLength)});
    if (count > 0 && call.data != nullptr) std::memcpy(call.data, reply.data(), count);
    Completion completion;
    if (count < call.dataLength) completion.commandStatus = CommandStatus::DATA_UNDERRUN;
    return completion;
}

std::vector<std::uint8_t> standardInquiry(const ScsiDevice& device) {
    std::vector<std::uint8_t> data(STANDARD_INQUIRY_LENGTH, 0);
    data[0] = device.peripheralType;
    data[1] = device.removable ? 0x80 : 0x00;
    data[2] = VERSION_SPC3;
    data[3] = RESPONSE_FORMAT_2;
    data[4] = static_cast<std::uint8_t>(STANDARD_INQUIRY_LENGTH - 5);
    Bytes::putText(data.data(), 8, 8, device.vendor, ' ');
    Bytes::putText(data.data(), 16, 16, device.product, ' ');
    Bytes::putText(data.data(), 32, 4, device.revision, ' ');
    return data;
}

std::vector<std::uint8_t> vpdPage(std::uint8_t page, const std::vector<std::uint8_t>& body, const ScsiDevice& device) {
    std::vector<std::uint8_t> data(4 + body.size(), 0);
    data[0] = device.peripheralType;
    data[1] = page;
    Bytes::putBe(data.data(), 2, 2, body.size());
    std::copy(body.begin(), body.end(), data.begin() + 4);
    return data;
}

std::optional<std::vector<std::uint8_t>> inquiryPage(std::uint8_t page, const ScsiDevice& device) {
    switch (page) {
    case PAGE_SUPPORTED:
        return vpdPage(page, {PAGE_SUPPORTED, PAGE_UNIT_SERIAL_NUMBER, PAGE_DEVICE_IDENTIFICATION}, device);
    case PAGE_UNIT_SERIAL_NUMBER:
        return vpdPage(page, std::vector<std::uint8_t>(device.serial.begin(), device.serial.end()), device);
    case PAGE_DEVICE_IDENTIFICATION: {
        std::vector<std::uint8_t> body;
        if (!device.naa.empty()) {
            body.assign(4 + device.naa.size(), 0);
            body[0] = CODE_SET_BINARY;
            body[1] = IDENTIFIER_TYPE_NAA;
            body[3] = static_cast<std::uint8_t>(device.naa.size());
            std::copy(device.naa.begin(), device.naa.end(), body.begin() + 4);
        }
        return vpdPage(page, body, device);
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<ScsiDevice> scsiDevice(const Json& document, const SimObject& object) {
    const Json& node = document[object.node];
    ScsiDevice device;
    const Json empty = Json::object();
    const Json& inquiry = node.contains("inquiry") ? node["inquiry"] : empty;
    switch (object.kind) {
    case ObjectKind::Controller:
    case ObjectKind::RemoteController:
        device.peripheralType = PERIPHERAL_STORAGE_ARRAY_CONTROLLER;
        break;
    case ObjectKind::LogicalDrive: {
        device.peripheralType = PERIPHERAL_DISK;
        device.product = "LOGICAL VOLUME";
        device.blocks = memberNumber(node, "blocks", 0);
        if (node.contains("unique_id")) device.naa = hexBytes(memberText(node, "unique_id", ""), "unique_id");
        break;
    }
    case ObjectKind::PhysicalDrive:
        device.peripheralType = PERIPHERAL_DISK;
        device.blocks = memberNumber(node, "blocks", 0);
        device.blockSize = static_cast<std::uint32_t>(memberNumber(node, "block_size", Configuration::BLOCK_SIZE));
        break;
    case ObjectKind::TapeDrive:
        device.peripheralType = PERIPHERAL_TAPE;
        device.removable = true;
        break;
    default:
        return std::nullopt;
    }
    device.peripheralType = static_cast<std::uint8_t>(memberNumber(inquiry, "peripheral_type", device.peripheralType));
    device.removable = memberFlag(inquiry, "removable", device.removable);
    device.vendor = memberText(inquiry, "vendor", device.vendor);
    device.product = memberText(inquiry, "product", device.product);
    device.revision = memberText(inquiry, "revision", device.revision);
    device.serial = memberText(inquiry, "serial", device.serial);
    if (inquiry.contains("naa")) device.naa = hexBytes(memberText(inquiry, "naa", ""), "naa");
    return device;
}

Completion executeScsi(const ScsiDevice& device, const ScsiCall& call) {
    if (call.cdb == nullptr || call.cdbLength == 0) return Completion::invalidCommand();
    const std::uint8_t* cdb = call.cdb;
    switch (cdb[0]) {
    case Opcode::TEST_UNIT_READY:
        if (call.mode != Mode::NO_DATA) return Completion::invalidCommand();
        return {};
    case Opcode::INQUIRY: {
        if (call.cdbLength < 6) return Completion::invalidCommand();
        if (!isDataIn(call.mode)) return Completion::invalidCommand();
        const std::size_t allocation = Bytes::getBe(cdb, 3, 2);
        if ((cdb[1] & 0x01) == 0) {
            if (cdb[2] != 0) return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_CDB, 0);
            return replyIn(standardInquiry(device), allocation, call);
        }
        const auto page = inquiryPage(cdb[2], device);
        if (!page) return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_CDB, 0);
        return replyIn(*page, allocation, call);
    }
    case Opcode::READ_CAPACITY_10: {
        if (!device.blocks) break;
        if (call.cdbLength < 10 || !isDataIn(call.mode)) return Completion::invalidCommand();
        std::vector<std::uint8_t> data(8, 0);
        // A capacity beyond 32 bits reads as 0xFFFFFFFF: ask READ CAPACITY (16).
        const std::uint64_t last = *device.blocks == 0 ? 0 : *device.blocks - 1;
        Bytes::putBe(data.data(), 0, 4, std::min<std::uint64_t>(last, 0xFFFFFFFFu));
        Bytes::putBe(data.data(), 4, 4, device.blockSize);
        return replyIn(data, data.size(), call);
    }
    case Opcode::SERVICE_ACTION_IN_16: {
        if (!device.blocks || call.cdbLength < 16 || (cdb[1] & 0x1F) != Opcode::READ_CAPACITY_16) break;
        if (!isDataIn(call.mode)) return Completion::invalidCommand();
        std::vector<std::uint8_t> data(32, 0);
        Bytes::putBe(data.data(), 0, 8, *device.blocks == 0 ? 0 : *device.blocks - 1);
        Bytes::putBe(data.data(), 8, 4, device.blockSize);
        return replyIn(data, Bytes::getBe(cdb, 10, 4), call);
    }
    default:
        break;
    }
    return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_COMMAND_OPERATION_CODE, 0);
}

}  // namespace StandIn
