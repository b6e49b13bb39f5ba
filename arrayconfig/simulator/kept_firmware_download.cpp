/*
 * Collects the pieces of a firmware image in the device's JSON entry, checks the image once it is
 * whole and records its version. writeBuffer() decodes and checks the command, then hands the
 * piece to place(), which either stores it as pending, refuses the download or takes the image. A
 * taken image is adopted at once or left as a deferred version for a later activation. All state
 * lives in the entry's `firmware` member, so the caller must keep the document whenever an outcome
 * says it changed.
 */
#include "kept_firmware_download.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "byte_layout.h"
#include "firmware_flash.h"
#include "firmware_opcodes.h"
#include "scsi_reply.h"

namespace StandIn::KeptFirmwareDownload {

namespace {

namespace Op = FirmwareOpcodes;

void dropDownload(Json& firmware) {
    firmware.erase("pending");
    firmware.erase("pending_mode");
    firmware.erase("deferred_version");
}

Outcome refuseDownload(Json& firmware) {
    dropDownload(firmware);
    return {FirmwareFlash::flashError(), true};
}

void adoptVersion(Json& entry, const std::string& version) {
    if (!entry.contains("inquiry") || !entry["inquiry"].is_object()) entry["inquiry"] = Json::object();
    entry["inquiry"]["revision"] = version;
    Json& firmware = entry["firmware"];
    // Counts adopted versions, not downloads: a deferred image adds one when it is activated, and
    // the first adoption gives 1.
    firmware["flashes"] = memberNumber(firmware, "flashes", 0) + 1;
}

// The image a download holds once its header says it is whole: the header
// and the body it announces. Zeros after it are the padding of a transfer
// in whole blocks; any other bytes past the announced body make the image
// one of another length, which the check refuses.
std::optional<std::vector<std::uint8_t>> wholeImage(const std::vector<std::uint8_t>& received, bool blocks) {
    namespace H = FirmwareFlash::Header;
    // The announced length can be read only when the full header is in; until then the download
    // just goes on.
    if (received.size() < H::SIZE) return std::nullopt;
    const std::size_t length = H::SIZE + Bytes::getLe(received.data(), H::BODY_LENGTH, 4);
    if (received.size() < length) return std::nullopt;
    // With blocks allowed, an image of 1000 bytes in all may arrive as 1024: the 24 extra bytes
    // are fewer than a block and must be zero. They are cut off below, so the check sees exactly
    // 1000 bytes.
    const bool padding = blocks && received.size() - length < Op::ATA_BLOCK &&
                         std::all_of(received.begin() + static_cast<std::ptrdiff_t>(length), received.end(),
                                     [](std::uint8_t byte) { return byte == 0; });
    if (received.size() != length && !padding) return received;
    return std::vector<std::uint8_t>(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

bool isWriteBuffer(const ScsiCall& call) {
    return call.cdb != nullptr && call.cdbLength >= 10 && call.cdb[0] == Op::WRITE_BUFFER &&
           Op::isDownloadMode(Op::bufferMode(call.cdb));
}

Outcome place(Json& entry, const Rules& rules, const Piece& piece) {
    Json& firmware = entry["firmware"];
    // When this is false the pending bytes are ignored and `received` starts empty, which is how a
    // piece at offset 0 begins a new download.
    const bool continues = piece.offset != 0 || (rules.stepsInOrder && piece.mode == Op::MODE_OFFSETS_SAVE);
    std::vector<std::uint8_t> received;
    if (continues && firmware.contains("pending")) {
        // Steps of different modes cannot be mixed where order counts; the mode stored with the
        // first step must match the later ones.
        if (rules.stepsInOrder && memberNumber(firmware, "pending_mode", 0) != piece.mode)
            return refuseDownload(firmware);
        received = hexBytes(firmware["pending"].get<std::string>(), "pending firmware");
    }
    // A piece continues the download where it stands; in-order steps may
    // also name no offset.
    const bool inPlace = piece.offset == received.size() || (rules.stepsInOrder && piece.offset == 0);
    // With 4096 bytes pending, a piece at offset 4096 fits, while one at 2048 or 8192 drops the
    // download. A total of exactly maxImage is still accepted.
    if (!inPlace || received.size() + piece.length > rules.maxImage) return refuseDownload(firmware);
    received.insert(received.end(), piece.data, piece.data + piece.length);
    const bool checkedAsItStands = rules.stepsInOrder && piece.mode == Op::MODE_DOWNLOAD_SAVE;
    const auto image = checkedAsItStands ? std::optional(received) : wholeImage(received, piece.blocks);
    // An unfinished image is no error: the bytes so far are stored as hex text and the step
    // answers good.
    if (!image) {
        firmware["pending"] = hexText(received.data(), received.size());
        firmware["pending_mode"] = piece.mode;
        return {Completion{}, true};
    }
    // The pending bytes go before the image is judged, so a refused image cannot be continued. An
    // older deferred version goes with them.
    dropDownload(firmware);
    const auto boardId = static_cast<std::uint32_t>(jsonNumber(firmware["board_id"], "board_id"));
    if (!FirmwareFlash::refusal(*image, rules.magic, boardId).empty()) return {FirmwareFlash::flashError(), true};
    const std::string version = FirmwareFlash::imageVersion(*image);
    if (piece.mode == Op::MODE_OFFSETS_DEFER)
        firmware["deferred_version"] = version;
    else
        adoptVersion(entry, version);
    return {Completion{}, true};
}

Outcome writeBuffer(Json& entry, const Rules& rules, const ScsiCall& call, bool nothingDeferredIsGood) {
    Json& firmware = entry["firmware"];
    const std::uint8_t mode = Op::bufferMode(call.cdb);
    // Offset and length are three-byte big-endian numbers at CDB bytes 3 and 6; the bytes 00 10 00
    // mean 4096.
    const std::size_t offset = Bytes::getBe(call.cdb, 3, 3);
    const std::size_t length = Bytes::getBe(call.cdb, 6, 3);
    if (mode == Op::MODE_ACTIVATE) {
        if (length != 0) return {ScsiReply::invalidField(), false};
        if (!firmware.contains("deferred_version"))
            return {nothingDeferredIsGood ? Completion{} : ScsiReply::invalidField(), false};
        // The version is copied out first because the erase destroys the stored text.
        const std::string version = firmware["deferred_version"].get<std::string>();
        firmware.erase("deferred_version");
        adoptVersion(entry, version);
        return {Completion{}, true};
    }
    // These refusals report no change and leave a pending download as it was, so the caller can
    // send the step again.
    if (length == 0 || !ScsiReply::isDataOut(call.mode) || call.data == nullptr || call.dataLength < length)
        return {ScsiReply::invalidField(), false};
    if (mode == Op::MODE_DOWNLOAD_SAVE && offset != 0) return {ScsiReply::invalidField(), false};
    return place(entry, rules, {mode, offset, call.data, length});
}

}  // namespace StandIn::KeptFirmwareDownload
