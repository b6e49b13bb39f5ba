#include "bmic_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "payload_fields.h"
#include "replies.h"

namespace StandIn {

namespace {

namespace Opcode {
constexpr std::uint8_t IDENTIFY_LOGICAL_DRIVE = 0x10;
constexpr std::uint8_t IDENTIFY_CONTROLLER = 0x11;
constexpr std::uint8_t SENSE_LOGICAL_DRIVE_CONFIGURATION = 0x50;
constexpr std::uint8_t SET_CONTROLLER_PARAMETERS = 0x63;
constexpr std::uint8_t SENSE_CONTROLLER_PARAMETERS = 0x64;
constexpr std::uint8_t SENSE_SUBSYSTEM_INFORMATION = 0x66;
constexpr std::uint8_t SENSE_REDUNDANT_PARAMETERS = 0x82;
}  // namespace Opcode

Completion replyIn(const std::vector<std::uint8_t>& reply, const BmicCall& call) {
    const auto count = std::min<std::size_t>(reply.size(), call.dataLength);
    if (count > 0 && call.data != nullptr) std::memcpy(call.data, reply.data(), count);
    Completion completion;
    if (call.dataLength < reply.size()) completion.commandStatus = CommandStatus::DATA_OVERRUN;
    if (call.dataLength > reply.size()) completion.commandStatus = CommandStatus::DATA_UNDERRUN;
    return completion;
}

// The payload of a data-out command, zero-extended to the layout's size.
std::vector<std::uint8_t> payloadOut(const PayloadLayout& layout, const BmicCall& call) {
    std::vector<std::uint8_t> payload(layout.size, 0);
    const auto count = std::min<std::size_t>(layout.size, call.dataLength);
    if (count > 0 && call.data != nullptr) std::memcpy(payload.data(), call.data, count);
    return payload;
}

}  // namespace

BmicResult executeBmic(Json& document, const SimObject& target, const BmicCall& call) {
    const bool arrayController = (target.kind == ObjectKind::Controller && target.controllerKind == "array_controller") ||
                                 target.kind == ObjectKind::RemoteController;
    if (!arrayController) return {Completion::invalidCommand(), false};
    Json& domain = document[target.domain];
    Json& head = document[target.head];

    auto senseIn = [&](const std::vector<std::uint8_t>& reply) -> BmicResult {
        if (call.mode != Mode::DATA_IN) return {Completion::invalidCommand(), false};
        return {replyIn(reply, call), false};
    };

    switch (call.opcode) {
    case Opcode::IDENTIFY_CONTROLLER:
        return senseIn(Replies::identifyController(domain, head));
    case Opcode::SENSE_CONTROLLER_PARAMETERS:
        return senseIn(Replies::controllerParameters(domain, head));
    case Opcode::SENSE_SUBSYSTEM_INFORMATION:
        return senseIn(Replies::subsystemParameters(domain, head));
    case Opcode::SENSE_REDUNDANT_PARAMETERS:
        return senseIn(Replies::redundantParameters(domain, head));
    case Opcode::SENSE_LOGICAL_DRIVE_CONFIGURATION:
        return senseIn(Replies::logicalDriveConfig(domain, call.unit));
    case Opcode::IDENTIFY_LOGICAL_DRIVE:
        return senseIn(Replies::identifyLogicalDrive(domain, call.unit));
    case Opcode::SET_CONTROLLER_PARAMETERS: {
        if (call.mode != Mode::DATA_OUT) return {Completion::invalidCommand(), false};
        const auto& layout = controllerParametersLayout();
        // The parameters belong to the whole domain: both controllers of a
        // storage system answer the new values.
        domain["controller_parameters"] = readFields(layout, payloadOut(layout, call).data());
        if (&head != &domain) head.erase("controller_parameters");
        return {Completion{}, true};
    }
    default:
        return {Completion::invalidCommand(), false};
    }
}

}  // namespace StandIn
