#include "kept_sep_firmware.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "byte_layout.h"
#include "firmware_flash.h"
#include "scsi_reply.h"

namespace StandIn::KeptSepFirmware {

namespace {

constexpr std::uint8_t SEP_WRITE_BUFFER = 0x3B;
constexpr std::uint8_t SEP_MODE_DOWNLOAD_SAVE = 0x05;
constexpr std::uint8_t SEP_MODE_CHUNKS_SAVE = 0x07;
constexpr std::uint8_t SEP_MODE_CHUNKS_DEFER = 0x0E;
constexpr std::uint8_t SEP_MODE_ACTIVATE = 0x0F;
// Larger than any processor image a test sends; a download past it is
// refused rather than kept growing in the state file.
constexpr std::size_t SEP_MAX_IMAGE = 4u << 20;

std::uint8_t sepWriteBufferMode(const ScsiCall& call) { return call.cdb[1] & 0x1F; }

bool sepAway(const Json& entry, std::uint64_t now) {
    return now < memberNumber(entry["firmware"], "back_at", 0);
}

// A reset restarts the processor; it answers again once its wait has passed.
void sepRestart(Json& entry, std::uint64_t now) {
    Json& firmware = entry["firmware"];
    const std::uint64_t wait = memberNumber(firmware, "reset_seconds", 0);
    if (wait != 0)
        firmware["back_at"] = now + wait;
}

void sepDropDownload(Json& firmware) {
    firmware.erase("pending");
    firmware.erase("pending_mode");
    firmware.erase("deferred_version");
}

SepOutcome sepRefuse(Json& firmware) {
    sepDropDownload(firmware);
    return {FirmwareFlash::flashError(), true};
}

void sepAdopt(Json& entry, const std::string& version) {
    if (!entry.contains("inquiry") || !entry["inquiry"].is_object()) entry["inquiry"] = Json::object();
    entry["inquiry"]["revision"] = version;
    Json& firmware = entry["firmware"];
    firmware["flashes"] = memberNumber(firmware, "flashes", 0) + 1;
}

// Adds one step to the download. A processor collects the chunks of one
// download in the order they come: a step sent at offset 0 continues a
// download of its mode in progress (the chunked transfers name no offset),
// one at the download's end continues it too, any other offset is out of
// place. The image is checked once its header and announced body are in.
SepOutcome sepPlace(Json& entry, std::uint8_t mode, std::size_t offset, const std::uint8_t* data, std::size_t length) {
    Json& firmware = entry["firmware"];
    std::vector<std::uint8_t> received;
    if (mode != SEP_MODE_DOWNLOAD_SAVE && firmware.contains("pending")) {
        if (memberNumber(firmware, "pending_mode", 0) != mode) return sepRefuse(firmware);
        received = hexBytes(firmware["pending"].get<std::string>(), "pending SEP firmware");
    }
    if ((offset != 0 && offset != received.size()) || received.size() + length > SEP_MAX_IMAGE)
        return sepRefuse(firmware);
    received.insert(received.end(), data, data + length);
    namespace H = FirmwareFlash::Header;
    const bool headerIn = received.size() >= H::SIZE;
    const std::size_t announced = headerIn ? H::SIZE + Bytes::getLe(received.data(), H::BODY_LENGTH, 4) : 0;
    if (mode != SEP_MODE_DOWNLOAD_SAVE && (!headerIn || received.size() < announced)) {
        firmware["pending"] = hexText(received.data(), received.size());
        firmware["pending_mode"] = mode;
        return {Completion{}, true};
    }
    sepDropDownload(firmware);
    const auto boardId = static_cast<std::uint32_t>(jsonNumber(firmware["board_id"], "board_id"));
    // Bytes past the announced body make an image of another length, which
    // the check refuses.
    if (!FirmwareFlash::refusal(received, SEP_MAGIC, boardId).empty()) return {FirmwareFlash::flashError(), true};
    const std::string version = FirmwareFlash::imageVersion(received);
    if (mode == SEP_MODE_CHUNKS_DEFER)
        firmware["deferred_version"] = version;
    else
        sepAdopt(entry, version);
    return {Completion{}, true};
}

}  // namespace

Json* addressedEntry(Json& domain, std::uint64_t address) {
    const auto found = domain.find("addressed_devices");
    if (found == domain.end() || !found->is_array()) return nullptr;
    for (auto& device : *found)
        if (device.is_object() && device.contains("address") && jsonNumber(device["address"], "address") == address)
            return &device;
    return nullptr;
}

std::uint64_t clockNow() {
    const char* clock = std::getenv("KRNVXM_CLOCK");
    if (clock != nullptr && *clock != '\0') return std::strtoull(clock, nullptr, 10);
    return static_cast<std::uint64_t>(std::time(nullptr));
}

bool handles(const Json& entry, const ScsiCall& call, std::uint64_t now) {
    if (!entry.is_object() || !entry.contains("firmware")) return false;
    if (sepAway(entry, now)) return true;
    if (call.cdb == nullptr || call.cdbLength < 10 || call.cdb[0] != SEP_WRITE_BUFFER) return false;
    const std::uint8_t mode = sepWriteBufferMode(call);
    return mode == SEP_MODE_DOWNLOAD_SAVE || mode == SEP_MODE_CHUNKS_SAVE || mode == SEP_MODE_CHUNKS_DEFER ||
           mode == SEP_MODE_ACTIVATE;
}

SepOutcome execute(Json& entry, const ScsiCall& call, std::uint64_t now) {
    if (sepAway(entry, now)) return {Completion::invalidCommand(), false};
    Json& firmware = entry["firmware"];
    const std::uint8_t mode = sepWriteBufferMode(call);
    const std::size_t offset = Bytes::getBe(call.cdb, 3, 3);
    const std::size_t length = Bytes::getBe(call.cdb, 6, 3);
    if (mode == SEP_MODE_ACTIVATE) {
        if (length != 0) return {ScsiReply::invalidField(), false};
        // Mode 0F is also how a processor is reset: with nothing deferred it
        // restarts on the firmware it has.
        if (firmware.contains("deferred_version")) {
            const std::string version = firmware["deferred_version"].get<std::string>();
            firmware.erase("deferred_version");
            sepAdopt(entry, version);
        }
        sepRestart(entry, now);
        return {Completion{}, true};
    }
    if (length == 0 || !ScsiReply::isDataOut(call.mode) || call.data == nullptr || call.dataLength < length)
        return {ScsiReply::invalidField(), false};
    if (mode == SEP_MODE_DOWNLOAD_SAVE && offset != 0) return {ScsiReply::invalidField(), false};
    return sepPlace(entry, mode, offset, call.data, length);
}

}  // namespace StandIn::KeptSepFirmware
