/*
 * Keeps each drive's erase state in the domain document and converts it to and from a block of
 * 16-bit words. A sense request builds the block from the kept entries. An erase request is
 * unpacked into words, which are all checked before the first one is applied. Both directions take
 * the array positions from the same layout calculation, so a caller can send a request in the form
 * it read. A started erase stays in the erasing state until it is stopped or `advance` completes
 * it.
 */
#include "drive_erase.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "byte_layout.h"
#include "configuration.h"
#include "payload_fields.h"
#include "replies.h"

namespace StandIn::DriveErase {

namespace {

constexpr std::uint8_t ERASE_DRIVE = 0xE4;
constexpr std::uint8_t SENSE_ERASE_PROGRESS = 0xE5;
constexpr std::size_t BLOCK_SIZE = 512;
constexpr std::size_t FIXED_FIELDS = 22;
constexpr std::uint64_t FIXED_FORM_PHYSICAL_DRIVES = 128;
constexpr std::uint64_t FIXED_FORM_LOGICAL_DRIVES = 32;
constexpr std::uint16_t ACTION_MASK = 0x0007;
constexpr std::uint16_t ACTION_START = 1;
constexpr std::uint16_t ACTION_STOP = 2;
constexpr std::uint16_t PATTERN_MASK = 0x00F8;
constexpr std::uint16_t LOGICAL_DRIVE_BIT = 0x8000;
constexpr std::uint16_t KNOWN_PATTERNS[] = {0x00, 0x20, 0x40, 0x60, 0x80, 0x88, 0x90};
// IDENTIFY PHYSICAL DRIVE's flag that tells the program to read the erase word.
constexpr std::uint64_t EXTRA_ERASE_REPORTED = 0x10;

// Shape of the block for one controller. The defaults describe a controller without arrays, whose
// block is a plain 512 bytes.
struct EraseLayout {
    std::uint64_t maxPhysical = FIXED_FORM_PHYSICAL_DRIVES;
    std::uint64_t maxLogical = FIXED_FORM_LOGICAL_DRIVES;
    std::uint64_t physicalOffset = 0;  // 0: no array
    std::uint64_t logicalOffset = 0;
    std::uint64_t size = BLOCK_SIZE;
};

// Places the arrays one behind the other, two bytes per drive. With limits of 200 physical and 64
// logical drives, the physical array starts at 24, the logical one at 24 + 400 = 424, and the size
// is 424 + 128 = 552. With 128 and 32 there is no array and the size stays 512.
EraseLayout eraseLayoutOf(const Json& domain) {
    EraseLayout layout;
    const auto identify = domain.find("identify_controller");
    if (identify != domain.end() && identify->is_object()) {
        layout.maxPhysical = memberNumber(*identify, "wMaximumPhysicalDevicesSupported", layout.maxPhysical);
        layout.maxLogical = memberNumber(*identify, "wMaximumLogicalDevicesSupported", layout.maxLogical);
    }
    std::uint64_t end = FIRST_ARRAY_OFFSET;
    if (layout.maxPhysical > FIXED_FORM_PHYSICAL_DRIVES) {
        layout.physicalOffset = end;
        end += 2 * layout.maxPhysical;
    }
    if (layout.maxLogical > FIXED_FORM_LOGICAL_DRIVES) {
        layout.logicalOffset = end;
        end += 2 * layout.maxLogical;
    }
    layout.size = std::max<std::uint64_t>(BLOCK_SIZE, end);
    return layout;
}

// Creates the members on the way, replacing any that are not objects, so it is meant for requests
// that have already been accepted. `keptEntry` is the lookup that changes nothing.
Json& keptErases(Json& domain, const char* kind) {
    Json& erase = domain["drive_erase"];
    if (!erase.is_object()) erase = Json::object();
    Json& entries = erase[kind];
    if (!entries.is_object()) entries = Json::object();
    return entries;
}

const Json* keptEntry(const Json& domain, const char* kind, std::uint64_t index) {
    const auto erase = domain.find("drive_erase");
    if (erase == domain.end() || !erase->is_object()) return nullptr;
    const auto entries = erase->find(kind);
    if (entries == erase->end() || !entries->is_object()) return nullptr;
    const auto entry = entries->find(std::to_string(index));
    return entry == entries->end() ? nullptr : &*entry;
}

// State and pattern share the word without overlapping: erasing (2) with pattern 0x88 gives 0x8A.
std::uint16_t reportedWord(const Json& entry) {
    return static_cast<std::uint16_t>(memberNumber(entry, "state", 0) | memberNumber(entry, "pattern", 0));
}

Json* physicalDriveEntry(Json& domain, std::uint64_t index) {
    if (!domain.contains("physical_drives")) return nullptr;
    // The all-ones default keeps a drive without an index from being taken for drive 0.
    for (auto& drive : domain["physical_drives"])
        if (memberNumber(drive, "index", ~std::uint64_t{0}) == index) return &drive;
    return nullptr;
}

bool inAnArray(const Json& domain, std::uint64_t index) {
    for (const auto& view : Configuration::logicalDrives(domain)) {
        if (std::find(view.drives.begin(), view.drives.end(), index) != view.drives.end()) return true;
        if (std::find(view.spares.begin(), view.spares.end(), index) != view.spares.end()) return true;
    }
    return false;
}

// The program reads a physical drive's word only when IDENTIFY PHYSICAL
// DRIVE reports an erase.
void markReported(Json& domain, std::uint64_t index, bool reported) {
    Json* drive = physicalDriveEntry(domain, index);
    // A stop needs only a kept erase entry, so the drive itself may no longer be listed; then
    // there is no flag to update.
    if (drive == nullptr) return;
    Json& identify = (*drive)["identify_physical_drive"];
    if (!identify.is_object()) identify = Json::object();
    const auto flags = memberNumber(identify, "wExtraDeviceFlags", 0);
    // Changes this one bit and keeps the others: clearing it in 0x12 leaves 0x02.
    identify["wExtraDeviceFlags"] = reported ? (flags | EXTRA_ERASE_REPORTED) : (flags & ~EXTRA_ERASE_REPORTED);
}

// One non-zero word of a request. `logical` tells which array the word stood in, not what its top
// bit says; `requestAllowed` compares the two.
struct EraseRequest {
    bool logical = false;
    std::uint64_t index = 0;
    std::uint16_t word = 0;
};

// Checks one request word against what the drive's erase state allows.
bool requestAllowed(Json& domain, const EraseRequest& request) {
    const std::uint16_t action = request.word & ACTION_MASK;
    const bool logicalBit = (request.word & LOGICAL_DRIVE_BIT) != 0;
    // A refused request must leave the document as it was: looked up, never
    // made.
    const Json* entry = keptEntry(domain, request.logical ? "logical" : "physical", request.index);
    const bool hasState = entry != nullptr;
    const auto state = hasState ? memberNumber(*entry, "state", 0) : 0;
    // A stop is the bare value 2, so a pattern or the logical-drive bit beside it is refused. The
    // entry may be in any state.
    if (action == ACTION_STOP) return hasState && (request.word & ~ACTION_MASK) == 0;
    // A start must carry the logical-drive bit exactly when it stands in the logical array. 0x8021
    // starts pattern 0x20 on a logical drive and is refused in the physical array.
    if (action != ACTION_START || logicalBit != request.logical) return false;
    const std::uint16_t pattern = request.word & PATTERN_MASK;
    if (std::find(std::begin(KNOWN_PATTERNS), std::end(KNOWN_PATTERNS), pattern) == std::end(KNOWN_PATTERNS))
        return false;
    // Only a failed or aborted erase can be started over directly. A completed one must first be
    // removed by a stop.
    if (hasState && state != STATE_FAILED && state != STATE_ABORTED) return false;
    if (request.logical) return Configuration::logicalDriveEntry(domain, request.index) != nullptr;
    const Json* drive = physicalDriveEntry(domain, request.index);
    return drive != nullptr && !memberFlag(*drive, "failed", false) && !inAnArray(domain, request.index);
}

// Expects a request that `requestAllowed` has passed, so a stop finds its entry here. Two stops
// take a running erase away completely: the first makes it aborted, the second removes the entry.
void applyRequest(Json& domain, const EraseRequest& request) {
    const std::string key = std::to_string(request.index);
    Json& entries = keptErases(domain, request.logical ? "logical" : "physical");
    if ((request.word & ACTION_MASK) == ACTION_START) {
        entries[key] = {{"state", STATE_ERASING}, {"pattern", request.word & PATTERN_MASK}};
    } else if (memberNumber(entries[key], "state", 0) == STATE_ERASING) {
        entries[key]["state"] = STATE_ABORTED;
    } else {
        entries.erase(key);
    }
    // The flag follows the entry, not the running state, so it stays set after an abort and is
    // cleared once the entry is gone.
    if (!request.logical) markReported(domain, request.index, entries.contains(key));
}

BmicResult takeRequest(Json& domain, Json& head, const BmicCall& call) {
    const BmicResult invalid{Completion::invalidCommand(), false};
    const EraseLayout layout = eraseLayoutOf(domain);
    // Sized for the larger of the layout and the caller's data, so the copy fits and the offsets
    // can be read even from a request that is too short.
    std::vector<std::uint8_t> block(std::max<std::uint64_t>(layout.size, call.dataLength), 0);
    if (call.dataLength > 0 && call.data != nullptr) std::memcpy(block.data(), call.data, call.dataLength);
    // The arrays must stand where this controller keeps them.
    if (call.dataLength < layout.size || Bytes::getLe(block.data(), 0, 4) != layout.physicalOffset ||
        Bytes::getLe(block.data(), 4, 4) != layout.logicalOffset)
        return invalid;
    std::vector<EraseRequest> requests;
    for (const auto& [logical, offset, limit] : {std::tuple{false, layout.physicalOffset, layout.maxPhysical},
                                                 std::tuple{true, layout.logicalOffset, layout.maxLogical}}) {
        // Offset 0 stands for no array; reading words from there would take the block's header for
        // requests.
        if (offset == 0) continue;
        for (std::uint64_t index = 0; index < limit; ++index) {
            const auto word = static_cast<std::uint16_t>(Bytes::getLe(block.data(), offset + 2 * index, 2));
            // A zero word asks nothing of its drive, but its position still counts, since the
            // index is the drive number.
            if (word != 0) requests.push_back({logical, index, word});
        }
    }
    // This pass must finish before the next one starts, or a refused word could follow others that
    // had already been applied.
    for (const EraseRequest& each : requests)
        if (!requestAllowed(domain, each)) return invalid;
    for (const EraseRequest& each : requests) applyRequest(domain, each);
    const Json written = readFields(eraseStateLayout(), block.data());
    domain["erase_state"] = {{"bSupportFlags", written["bSupportFlags"]}, {"bOptionFlags", written["bOptionFlags"]}};
    // When `head` is the domain itself, erasing here would drop the flags just stored.
    if (&head != &domain) head.erase("erase_state");
    return {Completion{}, true};
}

}  // namespace

std::vector<std::uint8_t> progressBlock(const Json& domain, const Json& head) {
    const EraseLayout layout = eraseLayoutOf(domain);
    auto block = Replies::lengthStatedPayload(eraseStateLayout(), domain, head, "erase_state");
    // Gives the block the exact size of the layout, so the array words written below stay inside
    // it. The header fields are written after the fixture's members and override them.
    block.resize(layout.size, 0);
    Bytes::putLe(block.data(), 0, 4, layout.physicalOffset);
    Bytes::putLe(block.data(), 4, 4, layout.logicalOffset);
    Bytes::putLe(block.data(), 8, 2, layout.maxPhysical);
    Bytes::putLe(block.data(), 10, 2, layout.maxLogical);
    Bytes::putLe(block.data(), 12, 4, layout.size);
    Bytes::putLe(block.data(), 16, 4, FIXED_FIELDS);
    const auto erase = domain.find("drive_erase");
    if (erase == domain.end() || !erase->is_object()) return block;
    for (const auto& [kind, offset, limit] :
         {std::tuple{"physical", layout.physicalOffset, layout.maxPhysical},
          std::tuple{"logical", layout.logicalOffset, layout.maxLogical}}) {
        const auto entries = erase->find(kind);
        if (offset == 0 || entries == erase->end() || !entries->is_object()) continue;
        for (const auto& [key, entry] : entries->items()) {
            const auto index = std::stoull(key);
            // An entry kept for a drive beyond the controller's limit is left out, as its word
            // would fall outside the array.
            if (index < limit) Bytes::putLe(block.data(), offset + 2 * index, 2, reportedWord(entry));
        }
    }
    return block;
}

std::optional<BmicResult> execute(Json& domain, Json& head, const BmicCall& call) {
    if (call.opcode == SENSE_ERASE_PROGRESS) {
        if (call.mode != Mode::DATA_IN) return BmicResult{Completion::invalidCommand(), false};
        const auto block = progressBlock(domain, head);
        const auto count = std::min<std::size_t>(block.size(), call.dataLength);
        // Copies only what both sides can hold. A 256-byte buffer for a 512-byte block gets the
        // first 256 bytes and an overrun status; a larger buffer gets the whole block and an
        // underrun status.
        if (count > 0 && call.data != nullptr) std::memcpy(call.data, block.data(), count);
        Completion completion;
        if (call.dataLength < block.size()) completion.commandStatus = CommandStatus::DATA_OVERRUN;
        if (call.dataLength > block.size()) completion.commandStatus = CommandStatus::DATA_UNDERRUN;
        return BmicResult{completion, false};
    }
    if (call.opcode == ERASE_DRIVE) {
        if (call.mode != Mode::DATA_OUT) return BmicResult{Completion::invalidCommand(), false};
        return takeRequest(domain, head, call);
    }
    return std::nullopt;
}

// Moves only running erases on; failed and aborted ones stay as they are. The pattern is kept, so
// a completed erase still reports it.
bool advance(Json& document) {
    bool changed = false;
    for (const char* domains : {"controllers", "storage_systems"}) {
        if (!document.contains(domains) || !document[domains].is_array()) continue;
        for (auto& domain : document[domains]) {
            if (!domain.contains("drive_erase") || !domain["drive_erase"].is_object()) continue;
            for (auto& [kind, entries] : domain["drive_erase"].items())
                for (auto& [key, entry] : entries.items())
                    if (memberNumber(entry, "state", 0) == STATE_ERASING) {
                        entry["state"] = STATE_COMPLETED;
                        changed = true;
                    }
        }
    }
    return changed;
}

}  // namespace StandIn::DriveErase
