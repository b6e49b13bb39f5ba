/*
 * Serves raw block reads and writes on a simulated logical drive, with the JSON document as the
 * disk. A call passes the opcode, target, mode and length checks, then the unit lookup and range
 * check, before a block is touched, so a refused transfer copies nothing. Writes store each block
 * as hexadecimal text under its decimal number, and reads turn that text back into bytes.
 */
#include "logical_drive_blocks.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"

namespace StandIn {

namespace {

constexpr std::uint8_t READ_LOGICAL_DRIVE = 0x20;
constexpr std::uint8_t WRITE_LOGICAL_DRIVE = 0x30;
constexpr std::uint32_t BLOCK_SIZE = Configuration::BLOCK_SIZE;
// Blocks of one transfer; the program moves one at a time.
constexpr std::uint32_t MAX_TRANSFER_BLOCKS = 128;
// Sense of an address past the logical drive's end.
constexpr std::uint8_t ASC_LBA_OUT_OF_RANGE = 0x21;

// The lookup yields a pointer to const, so this walks the domain again and matches by address, not
// by content. The domain must not change in between, or the address may no longer match.
Json* mutableLogicalDrive(Json& domain, const Json* wanted) {
    if (!domain.contains("arrays")) return nullptr;
    for (auto& array : domain["arrays"]) {
        if (!array.contains("logical_drives")) continue;
        for (auto& logicalDrive : array["logical_drives"])
            if (&logicalDrive == wanted) return &logicalDrive;
    }
    return nullptr;
}

std::vector<std::uint8_t> storedBlock(const Json& logicalDrive, std::uint64_t block) {
    const auto key = std::to_string(block);
    if (logicalDrive.contains("block_data") && logicalDrive["block_data"].contains(key) &&
        logicalDrive["block_data"][key].is_string()) {
        try {
            auto bytes = hexBytes(logicalDrive["block_data"][key].get<std::string>(), "block_data " + key);
            // Short text is padded with zeros and long text cut, so the caller can copy a full
            // block.
            bytes.resize(BLOCK_SIZE, 0);
            return bytes;
        } catch (const FixtureError&) {
            // A block the fixture spelt wrongly reads as never written.
        }
    }
    return std::vector<std::uint8_t>(BLOCK_SIZE, 0);
}

}  // namespace

std::optional<BmicResult> executeLogicalDriveBlocks(Json& document, const SimObject& target, const BmicCall& call) {
    if (call.opcode != READ_LOGICAL_DRIVE && call.opcode != WRITE_LOGICAL_DRIVE) return std::nullopt;
    const bool arrayController = (target.kind == ObjectKind::Controller && target.controllerKind == "array_controller") ||
                                 target.kind == ObjectKind::RemoteController;
    const bool reading = call.opcode == READ_LOGICAL_DRIVE;
    const std::uint32_t wantedMode = reading ? Mode::DATA_IN : Mode::DATA_OUT;
    if (!arrayController || call.mode != wantedMode || call.dataLength == 0 || call.dataLength % BLOCK_SIZE != 0 ||
        call.dataLength / BLOCK_SIZE > MAX_TRANSFER_BLOCKS)
        return BmicResult{Completion::invalidCommand(), false};
    Json& domain = document[target.domain];
    const auto view = Configuration::findLogicalDrive(domain, call.unit);
    if (!view) return BmicResult{Completion::invalidCommand(), false};
    const std::uint32_t count = call.dataLength / BLOCK_SIZE;
    // The sum is taken in 64 bits because a 32-bit one could wrap past the check. With 100 blocks,
    // parameter 99 and count 1 pass, while count 2 gives 101 and is refused.
    if (std::uint64_t{call.parameter} + count > view->blocks)
        return BmicResult{Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_LBA_OUT_OF_RANGE, 0), false};
    Json* logicalDrive = mutableLogicalDrive(domain, view->logicalDrive);
    if (logicalDrive == nullptr) return BmicResult{Completion::invalidCommand(), false};

    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t block = std::uint64_t{call.parameter} + i;
        std::uint8_t* bytes = call.data + std::size_t{i} * BLOCK_SIZE;
        if (reading) {
            const auto stored = storedBlock(*logicalDrive, block);
            std::memcpy(bytes, stored.data(), BLOCK_SIZE);
        } else {
            (*logicalDrive)["block_data"][std::to_string(block)] = hexText(bytes, BLOCK_SIZE);
        }
    }
    // The flag is true after a write and false after a read.
    return BmicResult{Completion{}, !reading};
}

}  // namespace StandIn
