#include "scsi_firmware.h"

#include <algorithm>

#include "byte_layout.h"
#include "firmware_opcodes.h"
#include "scsi_reply.h"

namespace StandIn {

namespace {

constexpr std::uint8_t MODE_DATA = 0x02;
constexpr std::uint8_t MODE_VENDOR = 0x01;
constexpr std::uint8_t BUFFER_DOWNLOAD_RECORD = 0xF0;
constexpr std::size_t DOWNLOAD_RECORD_LENGTH = 16;
constexpr std::uint8_t PERIPHERAL_ENCLOSURE_SERVICES = 0x0D;
// Larger than any image a test sends; a bigger offset is a fault of the sender.
constexpr std::size_t MAX_IMAGE = 16u << 20;

Completion place(ScsiState& state, std::size_t offset, const std::uint8_t* data, std::size_t length,
                 std::uint8_t mode) {
    if (offset + length > MAX_IMAGE) return ScsiReply::invalidField();
    auto& image = state.image.bytes;
    if (image.size() < offset + length) image.resize(offset + length, 0);
    if (length > 0) std::copy_n(data, length, image.begin() + static_cast<std::ptrdiff_t>(offset));
    if (length > 0) ++state.image.steps;
    state.image.lastMode = mode;
    return {};
}

Completion writeBuffer(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    const std::uint8_t mode = FirmwareOpcodes::bufferMode(cdb);
    const std::size_t offset = Bytes::getBe(cdb, 3, 3);
    const std::size_t length = Bytes::getBe(cdb, 6, 3);
    if (mode == FirmwareOpcodes::MODE_ACTIVATE) {
        if (length != 0) return ScsiReply::invalidField();
        state.image.activated = true;
        state.image.lastMode = mode;
        return {};
    }
    if (length == 0 || !ScsiReply::isDataOut(call.mode) || call.dataLength < length || call.data == nullptr)
        return ScsiReply::invalidField();
    switch (mode) {
    case FirmwareOpcodes::MODE_DOWNLOAD_SAVE:
        if (offset != 0) return ScsiReply::invalidField();
        state.image = {};
        state.image.activated = true;
        return place(state, 0, call.data, length, mode);
    case FirmwareOpcodes::MODE_OFFSETS_SAVE:
    case FirmwareOpcodes::MODE_OFFSETS_DEFER: {
        // Enclosure processors take every step at offset 0 and append it to
        // the download in progress; other targets place it at its offset.
        std::size_t at = offset;
        if (offset == 0) {
            // A download in progress is one of the same mode; any other
            // mode in between starts a new one.
            const bool appending = device.peripheralType == PERIPHERAL_ENCLOSURE_SERVICES &&
                                   state.image.steps > 0 && state.image.lastMode == mode;
            if (appending) {
                at = state.image.bytes.size();
            } else {
                state.image = {};
            }
        }
        const auto completion = place(state, at, call.data, length, mode);
        state.image.activated = mode == FirmwareOpcodes::MODE_OFFSETS_SAVE;
        return completion;
    }
    default:
        return ScsiReply::invalidField();
    }
}

Completion readBuffer(const ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    const std::size_t allocation = Bytes::getBe(cdb, 6, 3);
    if (!ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
    if ((cdb[1] & 0x1F) == MODE_DATA) {
        const std::size_t offset = Bytes::getBe(cdb, 3, 3);
        if (offset > state.image.bytes.size()) return ScsiReply::invalidField();
        return ScsiReply::in({state.image.bytes.begin() + static_cast<std::ptrdiff_t>(offset), state.image.bytes.end()},
                             allocation, call);
    }
    std::vector<std::uint8_t> record(DOWNLOAD_RECORD_LENGTH, 0);
    Bytes::putBe(record.data(), 0, 4, state.image.bytes.size());
    Bytes::putBe(record.data(), 4, 4, state.image.steps);
    record[8] = state.image.lastMode;
    record[9] = state.image.activated ? 1 : 0;
    return ScsiReply::in(record, allocation, call);
}

Completion downloadMicrocode(ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    if (cdb[4] != FirmwareOpcodes::DOWNLOAD_WITH_OFFSETS_AND_SAVE || !ScsiReply::isDataOut(call.mode))
        return ScsiReply::invalidField();
    const std::size_t blocks = FirmwareOpcodes::ataBlocks(cdb);
    const std::size_t offset = FirmwareOpcodes::ataOffsetBytes(cdb);
    const std::size_t length = blocks * FirmwareOpcodes::ATA_BLOCK;
    if (blocks == 0 || call.data == nullptr || call.dataLength < length) return ScsiReply::invalidField();
    if (offset == 0) state.image = {};
    const auto completion = place(state, offset, call.data, length, FirmwareOpcodes::ATA_DOWNLOAD_MICROCODE);
    state.image.activated = true;
    return completion;
}

}  // namespace

std::optional<Completion> executeFirmware(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    if (cdb[0] == FirmwareOpcodes::WRITE_BUFFER && call.cdbLength >= 10 && (cdb[1] & 0x1F) != MODE_VENDOR)
        return writeBuffer(device, state, call);
    if (cdb[0] == FirmwareOpcodes::READ_BUFFER && call.cdbLength >= 10 &&
        ((cdb[1] & 0x1F) == MODE_DATA || ((cdb[1] & 0x1F) == MODE_VENDOR && cdb[2] == BUFFER_DOWNLOAD_RECORD)))
        return readBuffer(state, call);
    if (FirmwareOpcodes::isDownloadMicrocode(cdb, call.cdbLength))
        return downloadMicrocode(state, call);
    return std::nullopt;
}

}  // namespace StandIn
