/*
 * Routes firmware downloads aimed at a simulated physical drive into the shared download code,
 * whether they arrive as WRITE BUFFER or as ATA DOWNLOAD MICROCODE. The caller asks handles()
 * first and calls execute() only when it answers true, since execute() indexes the drive's entry
 * without checking it again. Both command forms feed the same pending download in that entry.
 */
#include "kept_drive_firmware.h"

#include "firmware_opcodes.h"
#include "scsi_reply.h"

namespace StandIn::KeptDriveFirmware {

namespace {

// Larger than any image a test sends; a download past it is refused.
const KeptFirmwareDownload::Rules DRIVE_DOWNLOAD{DRIVE_MAGIC, 16u << 20, false};

bool isDriveMicrocode(const ScsiCall& call) {
    return call.cdb != nullptr && FirmwareOpcodes::isDownloadMicrocode(call.cdb, call.cdbLength);
}

}  // namespace

bool handles(const Json& document, const SimObject& target, const ScsiCall& call) {
    if (target.kind != ObjectKind::PhysicalDrive || !document.contains(target.node)) return false;
    const Json& drive = document[target.node];
    return drive.is_object() && drive.contains("firmware") &&
           (KeptFirmwareDownload::isWriteBuffer(call) || isDriveMicrocode(call));
}

Outcome execute(Json& document, const SimObject& target, const ScsiCall& call) {
    Json& drive = document[target.node];
    if (!isDriveMicrocode(call)) return KeptFirmwareDownload::writeBuffer(drive, DRIVE_DOWNLOAD, call, false);
    const std::uint8_t* cdb = call.cdb;
    // The command counts its transfer in blocks, so two blocks make 1024 bytes. The last member of
    // the piece below is true so that zeros may fill up the final block.
    const std::size_t length = FirmwareOpcodes::ataBlocks(cdb) * FirmwareOpcodes::ATA_BLOCK;
    if (cdb[4] != FirmwareOpcodes::DOWNLOAD_WITH_OFFSETS_AND_SAVE || !ScsiReply::isDataOut(call.mode) || length == 0 ||
        call.data == nullptr || call.dataLength < length)
        return {ScsiReply::invalidField(), false};
    return KeptFirmwareDownload::place(
        drive, DRIVE_DOWNLOAD,
        {FirmwareOpcodes::ATA_DOWNLOAD_MICROCODE, FirmwareOpcodes::ataOffsetBytes(cdb), call.data, length, true});
}

}  // namespace StandIn::KeptDriveFirmware
