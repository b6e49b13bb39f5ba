#pragma once
#include <cstddef>
#include <cstdint>

// The commands that carry firmware to a SCSI target: WRITE BUFFER in its
// download modes, READ BUFFER, and ATA DOWNLOAD MICROCODE inside ATA
// PASS-THROUGH (16), whose counts and offsets are in 512-byte blocks.
namespace StandIn::FirmwareOpcodes {

constexpr std::uint8_t WRITE_BUFFER = 0x3B;
constexpr std::uint8_t READ_BUFFER = 0x3C;
constexpr std::uint8_t ATA_PASS_THROUGH_16 = 0x85;
constexpr std::uint8_t ATA_DOWNLOAD_MICROCODE = 0x92;
constexpr std::uint8_t DOWNLOAD_WITH_OFFSETS_AND_SAVE = 0x03;  // ATA FEATURES
constexpr std::size_t ATA_BLOCK = 512;

// WRITE BUFFER modes (CDB byte 1, low five bits).
constexpr std::uint8_t MODE_DOWNLOAD_SAVE = 0x05;
constexpr std::uint8_t MODE_OFFSETS_SAVE = 0x07;
constexpr std::uint8_t MODE_OFFSETS_DEFER = 0x0E;
constexpr std::uint8_t MODE_ACTIVATE = 0x0F;

// ATA DOWNLOAD MICROCODE: the block count (FEATURES high, SECTOR COUNT) and
// the block offset (LBA low and mid) as the 16-byte CDB carries them.
inline std::size_t ataBlocks(const std::uint8_t* cdb) { return cdb[6] | (static_cast<std::size_t>(cdb[8]) << 8); }
inline std::size_t ataOffsetBytes(const std::uint8_t* cdb) {
    return (cdb[10] | (static_cast<std::size_t>(cdb[12]) << 8)) * ATA_BLOCK;
}

inline bool isDownloadMicrocode(const std::uint8_t* cdb, std::size_t cdbLength) {
    return cdbLength >= 16 && cdb[0] == ATA_PASS_THROUGH_16 && cdb[14] == ATA_DOWNLOAD_MICROCODE;
}

inline std::uint8_t bufferMode(const std::uint8_t* cdb) { return cdb[1] & 0x1F; }

inline bool isDownloadMode(std::uint8_t mode) {
    return mode == MODE_DOWNLOAD_SAVE || mode == MODE_OFFSETS_SAVE || mode == MODE_OFFSETS_DEFER ||
           mode == MODE_ACTIVATE;
}

}  // namespace StandIn::FirmwareOpcodes
