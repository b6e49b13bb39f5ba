#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "completion.h"
#include "scsi_commands.h"

// Shared by the stand-in's SCSI modules: how a reply or a parameter list
// meets the caller's buffer.
namespace StandIn::ScsiReply {

inline bool isDataIn(std::uint32_t mode) { return mode == Mode::DATA_IN || mode == Mode::EXTENDED_DATA_IN; }
inline bool isDataOut(std::uint32_t mode) { return mode == Mode::DATA_OUT || mode == Mode::EXTENDED_DATA_OUT; }

// Copies at most the allocation and the transfer length; a reply shorter
// than the transfer is a data underrun, as a controller reports it.
inline Completion in(const std::vector<std::uint8_t>& reply, std::size_t allocation, const ScsiCall& call) {
    const auto count = std::min({reply.size(), allocation, static_cast<std::size_t>(call.dataLength)});
    if (count > 0 && call.data != nullptr) std::memcpy(call.data, reply.data(), count);
    Completion completion;
    if (count < call.dataLength) completion.commandStatus = CommandStatus::DATA_UNDERRUN;
    return completion;
}

// The parameter list of a data-out command: the bytes the CDB announces, at
// most the bytes transferred.
inline std::vector<std::uint8_t> out(const ScsiCall& call, std::size_t announced) {
    const auto count = std::min<std::size_t>(announced, call.dataLength);
    if (call.data == nullptr || count == 0) return {};
    return std::vector<std::uint8_t>(call.data, call.data + count);
}

inline Completion invalidField() { return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_CDB, 0); }
constexpr std::uint8_t ASC_INVALID_FIELD_IN_PARAMETER_LIST = 0x26;
inline Completion invalidParameter() {
    return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_PARAMETER_LIST, 0);
}

}  // namespace StandIn::ScsiReply
