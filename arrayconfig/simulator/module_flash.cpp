#include "module_flash.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "firmware_flash.h"
#include "replies.h"
#include "status_codes.h"

namespace StandIn::ModuleFlash {

namespace {

namespace Opcode {
constexpr std::uint8_t NVRAM_PASS_THROUGH = 0x46;
constexpr std::uint8_t SENSE_BUS_PARAMETERS = 0x65;
constexpr std::uint8_t FLASH_IMAGE = 0x6C;
}  // namespace Opcode

constexpr std::uint32_t CARRIER_IMAGE_BIT = 0x10000;
constexpr std::uint32_t NVRAM_WRITE_BIT = 0x10000;
constexpr std::size_t NVRAM_BYTES = 256;
constexpr std::size_t BAY_COUNT_OFFSET = 266;
// The I2C id of the NVRAM on bus 0; bus n's is this plus n.
constexpr std::uint32_t FIRST_NVRAM_ID = 4;

// The drive the parameter's top byte and the unit's high byte name.
Json* addressedDrive(Json& domain, const BmicCall& call) {
    const std::uint64_t index = (call.parameter >> 24) | (call.unit & 0xFF00);
    if (!domain.contains("physical_drives")) return nullptr;
    for (auto& drive : domain["physical_drives"])
        if (memberNumber(drive, "index", ~std::uint64_t{0}) == index) return &drive;
    return nullptr;
}

// The reply of one bus: the controller's page with that bus's bay count.
BmicResult busParameters(const Json& domain, const Json& head, const BmicCall& call) {
    const Json& bays = domain["bus_bay_counts"];
    if (call.mode != Mode::DATA_IN || call.parameter >= bays.size()) return {Completion::invalidCommand(), false};
    std::vector<std::uint8_t> reply = Replies::busParameters(domain, head);
    reply[BAY_COUNT_OFFSET] = static_cast<std::uint8_t>(jsonNumber(bays[call.parameter], "bus_bay_counts"));
    std::memcpy(call.data, reply.data(), std::min<std::size_t>(reply.size(), call.dataLength));
    Completion completion;
    if (call.dataLength != reply.size())
        completion.commandStatus = call.dataLength < reply.size() ? CommandStatus::DATA_OVERRUN : CommandStatus::DATA_UNDERRUN;
    return {completion, false};
}

// An NVRAM device answers only at the id of a bus with bays; an image
// longer than the device holds is refused whole.
std::optional<BmicResult> checkNvram(const Json& domain, const BmicCall& call) {
    if (domain.contains("bus_bay_counts")) {
        const Json& bays = domain["bus_bay_counts"];
        const std::uint32_t id = call.parameter >> 24;
        if (id < FIRST_NVRAM_ID || id - FIRST_NVRAM_ID >= bays.size() ||
            jsonNumber(bays[id - FIRST_NVRAM_ID], "bus_bay_counts") == 0)
            return BmicResult{Completion::invalidCommand(), false};
    }
    if ((call.parameter & NVRAM_WRITE_BIT) != 0 && call.dataLength > NVRAM_BYTES)
        return BmicResult{FirmwareFlash::flashError(), false};
    return std::nullopt;
}

// Checks the image against the part's board and, when it fits, makes its
// version the part's.
BmicResult flash(Json& part, const char* magic, const BmicCall& call) {
    const std::vector<std::uint8_t> image(call.data, call.data + call.dataLength);
    const auto boardId = static_cast<std::uint32_t>(jsonNumber(part["board_id"], "board_id"));
    if (!FirmwareFlash::refusal(image, magic, boardId).empty()) return {FirmwareFlash::flashError(), false};
    part["version"] = FirmwareFlash::imageVersion(image);
    part["flashes"] = memberNumber(part, "flashes", 0) + 1;
    return {Completion{}, true};
}

}  // namespace

std::optional<BmicResult> execute(Json& domain, Json& head, const BmicCall& call) {
    const BmicResult invalid{Completion::invalidCommand(), false};
    switch (call.opcode) {
    case Opcode::SENSE_BUS_PARAMETERS:
        if (!domain.contains("bus_bay_counts")) return std::nullopt;
        return busParameters(domain, head, call);
    case Opcode::NVRAM_PASS_THROUGH:
        return checkNvram(domain, call);
    case Opcode::FLASH_IMAGE: {
        if (call.mode != Mode::DATA_OUT || call.data == nullptr) return invalid;
        // A part the fixture does not describe is left to the dispatcher's
        // byte counters.
        if (call.parameter & CARRIER_IMAGE_BIT) {
            Json* drive = addressedDrive(domain, call);
            if (drive == nullptr || !drive->contains("carrier")) return std::nullopt;
            return flash((*drive)["carrier"], CARRIER_MAGIC, call);
        }
        if (!domain.contains("cache_module")) return std::nullopt;
        return flash(domain["cache_module"], CACHE_MODULE_MAGIC, call);
    }
    default:
        return std::nullopt;
    }
}

}  // namespace StandIn::ModuleFlash
