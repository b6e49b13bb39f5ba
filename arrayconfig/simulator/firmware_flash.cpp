#include "firmware_flash.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "module_flash.h"
#include "payload_fields.h"
#include "replies.h"

namespace StandIn::FirmwareFlash {

namespace {

namespace Opcode {
constexpr std::uint8_t SOFT_RESET = 0x40;
constexpr std::uint8_t COLLECT_BUFFER = 0xD2;
constexpr std::uint8_t FREE_COLLECTED_BUFFER = 0xD3;
constexpr std::uint8_t FLASH_CONTROLLER_FIRMWARE = 0xF7;
}  // namespace Opcode

// How a controller refuses an image: its own command status with CHECK
// CONDITION, ILLEGAL REQUEST and ASC 0x2C.
constexpr std::uint16_t FLASH_ERROR_COMMAND_STATUS = 0x00FF;
constexpr std::uint8_t ASC_FLASH_ERROR = 0x2C;
constexpr std::size_t BANK_COUNT = 2;
constexpr std::uint32_t CHUNK_BYTES = 16384;

const char BANK_EMPTY[] = "empty";
const char BANK_COMPLETE[] = "complete";
const char BANK_INCOMPLETE[] = "incomplete";

std::uint32_t le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// What IDENTIFY CONTROLLER answers now, fixture members and derived values.
Json identified(const Json& domain, const Json& head) {
    return readFields(identifyControllerLayout(), Replies::identifyController(domain, head).data());
}

// The firmware member, made on first use: bank 0 holds what the controller
// runs and is marked to boot, bank 1 is empty.
Json& firmware(Json& domain, Json& head) {
    if (!domain.contains("firmware") || !domain["firmware"].is_object()) {
        const Json identify = identified(domain, head);
        Json banks = Json::array();
        banks.push_back({{"state", BANK_COMPLETE},
                         {"version", identify["sRAMFirmwareRev"]},
                         {"board_id", identify["dwBoardID"]}});
        banks.push_back({{"state", BANK_EMPTY}});
        domain["firmware"] = {{"banks", banks}, {"running_bank", 0}, {"boot_bank", 0}, {"collected", Json::array()}};
    }
    return domain["firmware"];
}

// The image the chunks make, when they are chunks 1 to n of one transfer of
// n, in order, each but the last a whole chunk; empty otherwise.
std::vector<std::uint8_t> assembled(const Json& collected) {
    std::vector<std::uint8_t> image;
    const std::size_t count = collected.size();
    for (std::size_t n = 0; n < count; ++n) {
        const auto parameter = static_cast<std::uint32_t>(jsonNumber(collected[n]["parameter"], "parameter"));
        const std::uint32_t index = (parameter & 0xFF) | ((parameter >> 16) & 0xFF) << 8;
        const std::uint32_t total = ((parameter >> 8) & 0xFF) | ((parameter >> 24) & 0xFF) << 8;
        const auto chunk = hexBytes(collected[n]["data"].get<std::string>(), "chunk");
        if (index != n + 1 || total != count || chunk.empty() || (n + 1 < count && chunk.size() != CHUNK_BYTES))
            return {};
        image.insert(image.end(), chunk.begin(), chunk.end());
    }
    return image;
}

// Makes the bank the running one: IDENTIFY CONTROLLER reports its version.
void boot(Json& domain, Json& head, Json& state, std::size_t bank) {
    state["running_bank"] = bank;
    Json& identify = domain["identify_controller"];
    if (!identify.is_object()) identify = Json::object();
    identify["sRAMFirmwareRev"] = state["banks"][bank]["version"];
    if (&head != &domain && head.contains("identify_controller")) head["identify_controller"].erase("sRAMFirmwareRev");
}

// Boots the marked bank; false when it is incomplete or already running.
bool bootMarked(Json& domain, Json& head) {
    Json& state = firmware(domain, head);
    const auto marked = static_cast<std::size_t>(jsonNumber(state["boot_bank"], "boot_bank"));
    if (marked >= BANK_COUNT || memberText(state["banks"][marked], "state", BANK_EMPTY) != BANK_COMPLETE) return false;
    if (jsonNumber(state["running_bank"], "running_bank") == marked) return false;
    boot(domain, head, state, marked);
    return true;
}

}  // namespace

Completion flashError(std::uint8_t qualifier) {
    Completion completion = Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_FLASH_ERROR, qualifier);
    completion.commandStatus = FLASH_ERROR_COMMAND_STATUS;
    return completion;
}

std::uint8_t refusalQualifier(const std::string& why) {
    static const char* const CHECKS[] = {
        "chunks missing or out of order", "no whole header", "not an image",  "header damaged",
        "unknown format",                 "wrong length",    "body damaged",  "another board's image",
    };
    for (std::size_t n = 0; n < std::size(CHECKS); ++n)
        if (why == CHECKS[n]) return static_cast<std::uint8_t>(n + 1);
    return 0;
}

std::string refusal(const std::vector<std::uint8_t>& image, const char* magic, std::uint32_t boardId) {
    if (image.size() < Header::SIZE) return "no whole header";
    if (std::memcmp(image.data() + Header::MAGIC, magic, Header::FORMAT_VERSION - Header::MAGIC) != 0)
        return "not an image";
    if (crc32(image.data(), Header::HEADER_CRC) != le32(image.data() + Header::HEADER_CRC)) return "header damaged";
    if (le32(image.data() + Header::FORMAT_VERSION) != FORMAT_VERSION) return "unknown format";
    if (image.size() - Header::SIZE != le32(image.data() + Header::BODY_LENGTH)) return "wrong length";
    if (crc32(image.data() + Header::SIZE, image.size() - Header::SIZE) != le32(image.data() + Header::BODY_CRC))
        return "body damaged";
    if (le32(image.data() + Header::BOARD_ID) != boardId) return "another board's image";
    return "";
}

std::string imageVersion(const std::vector<std::uint8_t>& image) {
    char version[5] = {};
    std::memcpy(version, image.data() + Header::VERSION, 4);
    return version;
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < entries.size(); ++n) {
            std::uint32_t value = n;
            for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            entries[n] = value;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t n = 0; n < count; ++n) crc = table[(crc ^ bytes[n]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::optional<BmicResult> execute(Json& domain, Json& head, const BmicCall& call, bool powerLoss) {
    const BmicResult invalid{Completion::invalidCommand(), false};
    const BmicResult done{Completion{}, true};
    switch (call.opcode) {
    case Opcode::COLLECT_BUFFER: {
        if (call.mode != Mode::DATA_OUT || call.dataLength == 0 || call.dataLength > CHUNK_BYTES) return invalid;
        Json& state = firmware(domain, head);
        state["collected"].push_back({{"parameter", call.parameter}, {"data", hexText(call.data, call.dataLength)}});
        return done;
    }
    case Opcode::FREE_COLLECTED_BUFFER: {
        if (call.mode != Mode::NO_DATA) return invalid;
        firmware(domain, head)["collected"] = Json::array();
        return done;
    }
    case Opcode::FLASH_CONTROLLER_FIRMWARE: {
        if (call.mode != Mode::NO_DATA) return invalid;
        Json& state = firmware(domain, head);
        const auto running = static_cast<std::size_t>(jsonNumber(state["running_bank"], "running_bank"));
        const std::size_t target = running == 0 ? 1 : 0;
        if (powerLoss) {
            // The old contents of the bank are gone and the new ones never
            // arrived; the mark stays on the bank the controller runs.
            state["banks"][target] = {{"state", BANK_INCOMPLETE}};
            return done;
        }
        const auto image = assembled(state["collected"]);
        const auto boardId = static_cast<std::uint32_t>(jsonNumber(identified(domain, head)["dwBoardID"], "board"));
        const std::string why = image.empty() ? "chunks missing or out of order" : refusal(image, MAGIC_TEXT, boardId);
        // A refused image changes nothing: what was collected stays until
        // the next free, and both banks keep what they held.
        if (!why.empty()) return BmicResult{flashError(refusalQualifier(why)), false};
        state["banks"][target] = {{"state", BANK_COMPLETE}, {"version", imageVersion(image)}, {"board_id", boardId}};
        state["boot_bank"] = target;
        state["collected"] = Json::array();
        return done;
    }
    case Opcode::SOFT_RESET: {
        if (call.mode != Mode::NO_DATA) return invalid;
        Json& counters = domain["controller_state"];
        if (!counters.is_object()) counters = Json::object();
        counters["soft_resets"] = memberNumber(counters, "soft_resets", 0) + 1;
        bootMarked(domain, head);
        return done;
    }
    default:
        return ModuleFlash::execute(domain, head, call);
    }
}

bool powerCycle(Json& document) {
    bool changed = false;
    auto cycle = [&](Json& domain, Json& head) {
        if (domain.contains("firmware")) changed = bootMarked(domain, head) || changed;
    };
    if (document.contains("controllers"))
        for (auto& controller : document["controllers"]) cycle(controller, controller);
    if (document.contains("storage_systems"))
        for (auto& system : document["storage_systems"]) cycle(system, system);
    return changed;
}

}  // namespace StandIn::FirmwareFlash
