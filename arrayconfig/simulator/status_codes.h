#pragma once
#include <cstdint>

// Status words the stand-in answers. 0, 3, 0x80000003, 0x8000000C and
// 0x8000000D have the meanings the program gives them; the others are the
// stand-in's own and only need to be non-zero and distinct.
namespace StandIn::Status {
constexpr std::uint32_t SUCCESS = 0;
constexpr std::uint32_t NO_SUCH_OBJECT = 3;
constexpr std::uint32_t INIT_FAILED = 0x80000003;
constexpr std::uint32_t NOT_AVAILABLE = 0x80000004;
constexpr std::uint32_t INVALID_HANDLE = 0x80000005;
constexpr std::uint32_t INVALID_PARAMETER = 0x80000006;
constexpr std::uint32_t NOT_FOUND = 0x80000007;
constexpr std::uint32_t NOT_SUPPORTED = 0x80000008;
constexpr std::uint32_t NOT_INITIALISED = 0x80000009;
constexpr std::uint32_t STATE_NOT_SAVED = 0x8000000A;
}  // namespace StandIn::Status

// Completion codes of a delivered request (the command-status word).
namespace StandIn::CommandStatus {
constexpr std::uint16_t SUCCESS = 0;
constexpr std::uint16_t TARGET_STATUS = 1;  // the SCSI status and sense data say why
constexpr std::uint16_t DATA_UNDERRUN = 2;
constexpr std::uint16_t DATA_OVERRUN = 3;
constexpr std::uint16_t INVALID = 4;  // unknown command, or sent in the wrong direction
}  // namespace StandIn::CommandStatus
