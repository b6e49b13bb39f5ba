#include "kept_drive_firmware.h"

#include <algorithm>
#include <string>
#include <vector>

#include "byte_layout.h"
#include "firmware_flash.h"
#include "scsi_reply.h"

namespace StandIn::KeptDriveFirmware {

namespace {

constexpr std::uint8_t WRITE_BUFFER = 0x3B;
constexpr std::uint8_t ATA_PASS_THROUGH_16 = 0x85;
constexpr std::uint8_t ATA_DOWNLOAD_MICROCODE = 0x92;
constexpr std::uint8_t DOWNLOAD_WITH_OFFSETS_AND_SAVE = 0x03;  // ATA FEATURES
constexpr std::uint8_t MODE_DOWNLOAD_SAVE = 0x05;
constexpr std::uint8_t MODE_OFFSETS_SAVE = 0x07;
constexpr std::uint8_t MODE_OFFSETS_DEFER = 0x0E;
constexpr std::uint8_t MODE_ACTIVATE = 0x0F;
constexpr std::size_t ATA_BLOCK = 512;
// Larger than any image a test sends; a download past it is refused.
constexpr std::size_t MAX_IMAGE = 16u << 20;

bool isWriteBuffer(const ScsiCall& call) {
    if (call.cdbLength < 10 || call.cdb[0] != WRITE_BUFFER) return false;
    const std::uint8_t mode = call.cdb[1] & 0x1F;
    return mode == MODE_DOWNLOAD_SAVE || mode == MODE_OFFSETS_SAVE || mode == MODE_OFFSETS_DEFER ||
           mode == MODE_ACTIVATE;
}

bool isDownloadMicrocode(const ScsiCall& call) {
    return call.cdbLength >= 16 && call.cdb[0] == ATA_PASS_THROUGH_16 && call.cdb[14] == ATA_DOWNLOAD_MICROCODE;
}

// The image a download holds once its header says it is whole: the header
// and the body it announces. Zeros after it are the padding of a transfer
// in whole blocks.
std::optional<std::vector<std::uint8_t>> wholeImage(const std::vector<std::uint8_t>& received, bool blocks) {
    namespace H = FirmwareFlash::Header;
    if (received.size() < H::SIZE) return std::nullopt;
    const std::size_t length = H::SIZE + Bytes::getLe(received.data(), H::BODY_LENGTH, 4);
    if (received.size() < length) return std::nullopt;
    std::vector<std::uint8_t> image(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(length));
    const bool padding = blocks && received.size() - length < ATA_BLOCK &&
                         std::all_of(received.begin() + static_cast<std::ptrdiff_t>(length), received.end(),
                                     [](std::uint8_t byte) { return byte == 0; });
    // Bytes past the announced body that are no padding make the image one
    // of another length, which the drive refuses.
    if (received.size() != length && !padding) image = received;
    return image;
}

void adopt(Json& drive, const std::string& version) {
    if (!drive.contains("inquiry") || !drive["inquiry"].is_object()) drive["inquiry"] = Json::object();
    drive["inquiry"]["revision"] = version;
    Json& firmware = drive["firmware"];
    firmware["flashes"] = memberNumber(firmware, "flashes", 0) + 1;
}

Outcome refuse(Json& firmware) {
    firmware.erase("pending");
    firmware.erase("deferred_version");
    return {FirmwareFlash::flashError(), true};
}

// Places one step of a download at its offset; checks and takes the image
// once it is whole (now, or at activation for a deferred download).
Outcome place(Json& drive, std::size_t offset, const std::uint8_t* data, std::size_t length, bool defer, bool blocks) {
    Json& firmware = drive["firmware"];
    std::vector<std::uint8_t> received;
    if (offset != 0 && firmware.contains("pending"))
        received = hexBytes(firmware["pending"].get<std::string>(), "pending firmware");
    // A step must continue the download where it stands.
    if (offset != received.size() || offset + length > MAX_IMAGE) return refuse(firmware);
    received.insert(received.end(), data, data + length);
    const auto image = wholeImage(received, blocks);
    if (!image) {
        firmware["pending"] = hexText(received.data(), received.size());
        return {Completion{}, true};
    }
    firmware.erase("pending");
    const auto boardId = static_cast<std::uint32_t>(jsonNumber(firmware["board_id"], "board_id"));
    if (!FirmwareFlash::refusal(*image, DRIVE_MAGIC, boardId).empty()) return refuse(firmware);
    const std::string version = FirmwareFlash::imageVersion(*image);
    if (defer)
        firmware["deferred_version"] = version;
    else
        adopt(drive, version);
    return {Completion{}, true};
}

}  // namespace

bool handles(const Json& document, const SimObject& target, const ScsiCall& call) {
    if (target.kind != ObjectKind::PhysicalDrive || !document.contains(target.node)) return false;
    const Json& drive = document[target.node];
    return drive.is_object() && drive.contains("firmware") && (isWriteBuffer(call) || isDownloadMicrocode(call));
}

Outcome execute(Json& document, const SimObject& target, const ScsiCall& call) {
    Json& drive = document[target.node];
    Json& firmware = drive["firmware"];
    const std::uint8_t* cdb = call.cdb;
    if (isDownloadMicrocode(call)) {
        const std::size_t blocks = cdb[6] | (static_cast<std::size_t>(cdb[8]) << 8);
        const std::size_t offset = (cdb[10] | (static_cast<std::size_t>(cdb[12]) << 8)) * ATA_BLOCK;
        if (cdb[4] != DOWNLOAD_WITH_OFFSETS_AND_SAVE || !ScsiReply::isDataOut(call.mode) || blocks == 0 ||
            call.data == nullptr || call.dataLength < blocks * ATA_BLOCK)
            return {ScsiReply::invalidField(), false};
        return place(drive, offset, call.data, blocks * ATA_BLOCK, false, true);
    }
    const std::uint8_t mode = cdb[1] & 0x1F;
    const std::size_t offset = Bytes::getBe(cdb, 3, 3);
    const std::size_t length = Bytes::getBe(cdb, 6, 3);
    if (mode == MODE_ACTIVATE) {
        if (length != 0 || !firmware.contains("deferred_version")) return {ScsiReply::invalidField(), false};
        const std::string version = firmware["deferred_version"].get<std::string>();
        firmware.erase("deferred_version");
        adopt(drive, version);
        return {Completion{}, true};
    }
    if (length == 0 || !ScsiReply::isDataOut(call.mode) || call.data == nullptr || call.dataLength < length)
        return {ScsiReply::invalidField(), false};
    if (mode == MODE_DOWNLOAD_SAVE && offset != 0) return {ScsiReply::invalidField(), false};
    return place(drive, offset, call.data, length, mode == MODE_OFFSETS_DEFER, false);
}

}  // namespace StandIn::KeptDriveFirmware
