/*
 * Compares the block a data-out command carries with the current state, and stores written blocks
 * as hex text in the JSON document for later replies to start from. The order matters:
 * changedOffsets has to run before the command is executed, because execution can alter the answer
 * it compares with, and keep runs after the command is accepted. Controller pages are stored in
 * the target's domain and logical drive records in the drive's own entry. startFromWritten then
 * lays a stored block under a reply, before the named members are written over it.
 */
#include "written_blocks.h"

#include <algorithm>
#include <cstring>

#include "configuration.h"
#include "drive_erase.h"
#include "payload_fields.h"
#include "replies.h"

namespace StandIn::WrittenBlocks {

namespace {

constexpr std::uint8_t SET_LOGICAL_DRIVE_CONFIGURATION = 0x51;
constexpr std::uint8_t CHANGE_LOGICAL_DRIVE_CONFIGURATION = 0x54;
constexpr std::uint8_t JOIN_SPLIT_LOGICAL_DRIVE = 0x5E;
constexpr std::uint8_t SET_SURFACE = 0x60;
constexpr std::uint8_t SET_CONTROLLER_PARAMETERS = 0x63;
constexpr std::uint8_t SET_REDUNDANT_PARAMETERS = 0x81;
constexpr std::uint8_t SET_CACHE_CONFIGURATION = 0xC0;
constexpr std::uint8_t ERASE_DRIVE = 0xE4;
// The caching logical-unit commands share 0xC0 and carry a 1 in the unit's
// low byte; they are no cache-configuration page.
constexpr std::uint16_t CACHE_UNIT_LOW_BYTE = 0x0001;

// Both pointers are borrowed: the layout functions return references and the keys are string
// literals. A Page is filled only when writtenPage returns true.
struct Page {
    const PayloadLayout* layout;
    const char* key;
};

// The controller page a data-out command replaces, if it is one.
bool writtenPage(const BmicCall& call, Page& page) {
    switch (call.opcode) {
    case SET_CONTROLLER_PARAMETERS: page = {&controllerParametersLayout(), "controller_parameters"}; return true;
    case SET_REDUNDANT_PARAMETERS: page = {&redundantParametersLayout(), "redundant_parameters"}; return true;
    case SET_CACHE_CONFIGURATION:
        // Only the low byte counts: unit 0x0301 is a caching command, unit 0x0100 a page.
        if ((call.unit & 0xFF) == CACHE_UNIT_LOW_BYTE) return false;
        page = {&cacheConfigStatusLayout(), "cache_config_status"};
        return true;
    case SET_SURFACE:
        // The delay record shares the opcode; only the whole status is a page.
        if (call.dataLength < surfaceStatusLayout().size) return false;
        page = {&surfaceStatusLayout(), "surface_status"};
        return true;
    default: return false;
    }
}

// What the matching sense command answers now; zeros for a command without one.
std::vector<std::uint8_t> senseBefore(const Json& document, const SimObject& target, const BmicCall& call) {
    const Json& domain = document[target.domain];
    const Json& head = document[target.head];
    Page page{};
    if (call.opcode == SET_CONTROLLER_PARAMETERS) return Replies::controllerParameters(domain, head);
    if (call.opcode == SET_REDUNDANT_PARAMETERS) return Replies::redundantParameters(domain, head);
    // A caching logical-unit command fails this test and the next one, so it ends up compared with
    // zeros.
    if (call.opcode == SET_CACHE_CONFIGURATION && writtenPage(call, page))
        return Replies::cacheConfigStatus(domain, head);
    // Only a full-length surface status gets this far as a page; the other page opcodes have
    // returned above.
    if (writtenPage(call, page)) return Replies::lengthStatedPayload(*page.layout, domain, head, page.key);
    if (call.opcode == ERASE_DRIVE) return DriveErase::progressBlock(domain, head);
    // Join/split is compared with the drive's configuration too, though keep stores no block for
    // it.
    if (call.opcode == SET_LOGICAL_DRIVE_CONFIGURATION || call.opcode == CHANGE_LOGICAL_DRIVE_CONFIGURATION ||
        call.opcode == JOIN_SPLIT_LOGICAL_DRIVE)
        return Replies::logicalDriveConfig(domain, call.unit);
    return {};
}

}  // namespace

// Writers and reader build the key here so that they agree: "surface_status" gives
// "surface_status_bytes", which leaves the page's named members under their own key.
std::string bytesKey(const char* pageKey) { return std::string(pageKey) + "_bytes"; }

const char* const LOGICAL_DRIVE_RECORD = "logical_drive_config";

std::string changedOffsets(const Json& document, const SimObject& target, const BmicCall& call) {
    std::vector<std::uint8_t> before;
    try {
        before = senseBefore(document, target, call);
    } catch (const std::exception&) {
        before.clear();  // a target without a document entry compares with zeros
    }
    // The longer side sets the range and the shorter one reads as zeros, so nonzero sense bytes
    // past the end of a short payload are listed as changed.
    const std::size_t length = std::max<std::size_t>(before.size(), call.dataLength);
    std::string text;
    std::size_t offset = 0;
    while (offset < length) {
        const auto differs = [&](std::size_t at) {
            const std::uint8_t old = at < before.size() ? before[at] : 0;
            const std::uint8_t now = at < call.dataLength && call.data != nullptr ? call.data[at] : 0;
            return old != now;
        };
        if (!differs(offset)) {
            ++offset;
            continue;
        }
        // Stretches the run to its last differing byte. Differences at 3, 4, 5 and 9 give "3-5",
        // then the scan resumes at 6 and adds ",9".
        std::size_t last = offset;
        while (last + 1 < length && differs(last + 1)) ++last;
        if (!text.empty()) text += ",";
        text += std::to_string(offset);
        if (last != offset) {
            text += '-';
            text += std::to_string(last);
        }
        offset = last + 1;
    }
    return text.empty() ? "none" : text;
}

// After an accepted configuration record of a logical drive that still
// exists: the whole record as written, and the named members the fixture
// sets for the drive take their written values, so neither hides a write.
void keepLogicalDriveRecord(Json& document, const SimObject& target, const BmicCall& call) {
    Json* entry = Configuration::logicalDriveEntry(document[target.domain], call.unit);
    if (entry == nullptr) return;
    const auto& layout = logicalDriveConfigLayout();
    // A short record is padded with zeros to the layout's size and a long one is cut there, so the
    // stored text has a fixed length.
    std::vector<std::uint8_t> block(layout.size, 0);
    if (call.data != nullptr) std::memcpy(block.data(), call.data, std::min<std::size_t>(block.size(), call.dataLength));
    (*entry)[bytesKey(LOGICAL_DRIVE_RECORD)] = hexText(block.data(), block.size());
    const auto named = entry->find(LOGICAL_DRIVE_RECORD);
    if (named == entry->end() || !named->is_object()) return;
    const Json written = readFields(layout, block.data());
    // Only fields the entry already lists are updated and none are added; the rest of the record
    // lives on in the stored bytes alone.
    for (auto& [field, value] : named->items())
        if (written.contains(field)) value = written[field];
}

void keep(Json& document, const SimObject& target, const BmicCall& call) {
    Page page{};
    // Drive records are handled first because writtenPage does not know their opcodes and would
    // drop them.
    if (call.mode == Mode::DATA_OUT &&
        (call.opcode == SET_LOGICAL_DRIVE_CONFIGURATION || call.opcode == CHANGE_LOGICAL_DRIVE_CONFIGURATION)) {
        keepLogicalDriveRecord(document, target, call);
        return;
    }
    if (call.mode != Mode::DATA_OUT || !writtenPage(call, page)) return;
    std::vector<std::uint8_t> block(page.layout->size, 0);
    if (call.data != nullptr) std::memcpy(block.data(), call.data, std::min<std::size_t>(block.size(), call.dataLength));
    // Replaces any block stored earlier for the same page.
    document[target.domain][bytesKey(page.key)] = hexText(block.data(), block.size());
}

void startFromWritten(std::vector<std::uint8_t>& payload, const Json& domain, const char* pageKey) {
    if (!domain.is_object()) return;
    const auto found = domain.find(bytesKey(pageKey));
    if (found == domain.end() || !found->is_string()) return;
    const auto written = hexBytes(found->get<std::string>(), bytesKey(pageKey));
    // The payload must already have its final size, as the copy never grows it. A 256-byte block
    // in a 512-byte payload leaves bytes 256 to 511 as they were.
    std::memcpy(payload.data(), written.data(), std::min(payload.size(), written.size()));
}

}  // namespace StandIn::WrittenBlocks
