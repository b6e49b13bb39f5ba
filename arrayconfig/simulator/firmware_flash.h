#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bmic_commands.h"
#include "json_values.h"

// Controller firmware in the stand-in: two ROM banks per controller, the
// collect-buffer transfer of an image, the flash into the inactive bank and
// the boot of the marked bank at a soft reset or a simulated power cycle.
// Images are of the stand-in's own test format (see
// docs/controller-firmware.md); anything else is refused the way a
// controller refuses an image.
namespace StandIn::FirmwareFlash {

// The test image header, 64 bytes, numbers little-endian.
namespace Header {
constexpr std::size_t MAGIC = 0;             // 8 bytes
constexpr std::size_t FORMAT_VERSION = 8;    // u32
constexpr std::size_t VERSION = 12;          // 4 characters, as IDENTIFY CONTROLLER reports them
constexpr std::size_t BOARD_ID = 16;         // u32, dwBoardID of the controllers it fits
constexpr std::size_t BODY_LENGTH = 20;      // u32, bytes after the header
constexpr std::size_t BODY_CRC = 24;         // u32, CRC-32 of the body
constexpr std::size_t HEADER_CRC = 60;       // u32, CRC-32 of bytes 0 to 59
constexpr std::size_t SIZE = 64;
}  // namespace Header
inline constexpr char MAGIC_TEXT[] = "KVFWIMG1";  // 8 bytes, no terminator in the image
constexpr std::uint32_t FORMAT_VERSION = 1;

// Why an image of the test format with this magic (8 characters) does not
// fit the board, or empty when it does.
std::string refusal(const std::vector<std::uint8_t>& image, const char* magic, std::uint32_t boardId);

// The version text (4 characters) of an image refusal() accepted.
std::string imageVersion(const std::vector<std::uint8_t>& image);

// The answer to an image a target refuses: command status 0x00FF, CHECK
// CONDITION, ILLEGAL REQUEST, ASC 0x2C, and the qualifier given.
Completion flashError(std::uint8_t qualifier = 0);

// The qualifier a controller's flash error carries for a refusal() reason
// (or "chunks missing or out of order"): which of its checks the image
// failed, 1 to 8 in the order they are made; 0 for any other text.
std::uint8_t refusalQualifier(const std::string& why);

// CRC-32 (reflected polynomial 0xEDB88320, initial and final inversion).
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count);

// Collect (0xD2), free (0xD3), flash (0xF7) and soft reset (0x40) sent to
// the controller whose domain this is; nullopt for any other opcode.
// With powerLoss the flash starts writing and never finishes: the bank it
// wrote is left incomplete, and the caller ends the process.
std::optional<BmicResult> execute(Json& domain, Json& head, const BmicCall& call, bool powerLoss);

// A restart of the machine: every controller boots the bank marked to boot
// unless that bank is incomplete. True when the document changed.
bool powerCycle(Json& document);

}  // namespace StandIn::FirmwareFlash
