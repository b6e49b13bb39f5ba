#include "kept_device_settings.h"

#include <string>
#include <vector>

#include "byte_layout.h"
#include "replies.h"
#include "scsi_reply.h"

namespace StandIn::KeptDeviceSettings {

namespace {

constexpr std::uint8_t MODE_SELECT_6 = 0x15;
constexpr std::uint8_t WRAPPED = 0xC5;
constexpr std::uint8_t RECEIVE = 0x08;
constexpr std::uint8_t SEND = 0x0A;
constexpr std::uint8_t SELECTOR_CHASSIS_SERIAL = 0x93;
constexpr std::size_t WRAPPED_LENGTH = 16;
constexpr std::size_t WRAPPED_CDB_START = 3;
constexpr std::size_t CHASSIS_SERIAL_LENGTH = 32;
constexpr std::size_t MODE_HEADER_6 = 4;
constexpr std::uint8_t OBDR_PAGE = 0x3E;
constexpr std::uint8_t OBDR_PAGE_LENGTH = 2;
constexpr std::uint8_t OBDR_SWITCH = 0x01;
constexpr std::uint8_t PAGE_CODE_MASK = 0x3F;
constexpr std::uint8_t SEP_REGISTER_READ = 0x26;
constexpr std::uint8_t SEP_REGISTER_WRITE = 0x27;
constexpr std::uint8_t SEP_READ_SELECTOR = 0x11;
constexpr std::uint8_t SEP_WRITE_SELECTOR = 0x10;
constexpr std::size_t SEP_REGISTER_LENGTH = 4;
constexpr std::size_t SEP_CDB_LENGTH = 10;

bool isChassisSerial(const SimObject& target, const ScsiCall& call) {
    if (target.kind != ObjectKind::RemoteController || call.cdbLength != WRAPPED_LENGTH || call.cdb[0] != WRAPPED)
        return false;
    const std::uint8_t* inner = call.cdb + WRAPPED_CDB_START;
    return (inner[0] == RECEIVE || inner[0] == SEND) && inner[3] == SELECTOR_CHASSIS_SERIAL;
}

// The page 0x3E of a MODE SELECT (6) list, or none.
std::optional<std::vector<std::uint8_t>> obdrPage(const std::vector<std::uint8_t>& list) {
    if (list.size() < MODE_HEADER_6) return std::nullopt;
    std::size_t at = MODE_HEADER_6 + list[3];
    while (at + 2 <= list.size()) {
        const std::size_t size = 2 + list[at + 1];
        if ((list[at] & PAGE_CODE_MASK) == OBDR_PAGE)
            return std::vector<std::uint8_t>(list.begin() + static_cast<std::ptrdiff_t>(at),
                                             list.begin() + static_cast<std::ptrdiff_t>(std::min(at + size, list.size())));
        at += size;
    }
    return std::nullopt;
}

bool carriesObdrPage(const ScsiCall& call) {
    if (call.cdbLength < 6 || !ScsiReply::isDataOut(call.mode)) return false;
    return obdrPage(ScsiReply::out(call, call.cdb[4])).has_value();
}

Outcome switchObdr(Json& document, const SimObject& target, const ScsiCall& call) {
    const auto page = *obdrPage(ScsiReply::out(call, call.cdb[4]));
    if (page.size() != 2u + OBDR_PAGE_LENGTH || page[1] != OBDR_PAGE_LENGTH || (page[2] & ~OBDR_SWITCH) != 0 ||
        page[3] != 0)
        return {ScsiReply::invalidParameter(), false};
    Json& drive = document[target.node];
    const bool enable = (page[2] & OBDR_SWITCH) != 0;
    const bool changed = !drive.contains("obdr_enabled") || drive["obdr_enabled"] != enable;
    drive["obdr_enabled"] = enable;
    return {Completion{}, changed};
}

Outcome keptChassisSerial(Json& document, const SimObject& target, const ScsiCall& call) {
    const std::uint8_t* inner = call.cdb + WRAPPED_CDB_START;
    Json& domain = document[target.domain];
    Json& serials = domain["enclosure_serials"];
    if (!serials.is_object()) serials = Json::object();
    const std::string box = std::to_string(call.cdb[1]);
    std::vector<std::uint8_t> block(CHASSIS_SERIAL_LENGTH, 0);
    if (serials.contains(box)) {
        block = hexBytes(serials[box].get<std::string>(), "enclosure_serials");
    } else if (const auto device = scsiDevice(document, target)) {
        const Json settings = device->settings.is_object() ? device->settings : Json::object();
        Bytes::putText(block.data(), 0, block.size(), memberText(settings, "chassis_serial", ""), '\0');
    }
    if (inner[0] == RECEIVE) {
        if (!ScsiReply::isDataIn(call.mode)) return {Completion::invalidCommand(), false};
        return {ScsiReply::in(block, inner[4], call), false};
    }
    if (!ScsiReply::isDataOut(call.mode)) return {Completion::invalidCommand(), false};
    const auto written = ScsiReply::out(call, inner[4]);
    if (written.size() != CHASSIS_SERIAL_LENGTH) return {ScsiReply::invalidParameter(), false};
    serials[box] = hexText(written.data(), written.size());
    return {Completion{}, true};
}

// Where the special inquiry reply holds what a tape drive in OBDR mode
// changes: the standard inquiry data's device type and its vendor-specific
// bytes 44-46, and the device information's device type.
constexpr std::size_t SPECIAL_STANDARD_TYPE = 14;
constexpr std::size_t SPECIAL_OBDR_MARK = 14 + 44;
constexpr std::size_t SPECIAL_DEVICE_TYPE = 280;
constexpr std::uint8_t SEQUENTIAL_ACCESS = 1;
constexpr std::uint8_t CD_DVD = 5;
constexpr std::uint8_t STANDARD_TYPE_MASK = 0x1F;
constexpr std::uint8_t DEVICE_TYPE_MASK = 0x7F;

const Json* tapeObjectOf(const Json& domain, const Json& drive) {
    if (!drive.is_object() || !drive.contains("index") || !domain.contains("tape_drives") ||
        !domain["tape_drives"].is_array())
        return nullptr;
    const auto index = jsonNumber(drive["index"], "physical drive index");
    const Json& tapes = domain["tape_drives"];
    for (std::size_t t = 0; t < tapes.size(); ++t)
        if (tapes[t].is_object() && memberNumber(tapes[t], "object_number", t) == index) return &tapes[t];
    return nullptr;
}

}  // namespace

std::vector<std::uint8_t> specialInquiry(const Json& domain, const Json& drive) {
    auto reply = Replies::specialInquiry(drive);
    const Json* tape = tapeObjectOf(domain, drive);
    if (tape == nullptr || !memberFlag(*tape, "obdr_capable", false)) return reply;
    const std::uint8_t type = memberFlag(*tape, "obdr_enabled", false) ? CD_DVD : SEQUENTIAL_ACCESS;
    reply[SPECIAL_STANDARD_TYPE] = static_cast<std::uint8_t>((reply[SPECIAL_STANDARD_TYPE] & ~STANDARD_TYPE_MASK) | type);
    reply[SPECIAL_DEVICE_TYPE] = static_cast<std::uint8_t>((reply[SPECIAL_DEVICE_TYPE] & ~DEVICE_TYPE_MASK) | type);
    Bytes::putText(reply.data(), SPECIAL_OBDR_MARK, 3, "DR-", ' ');
    return reply;
}

bool handles(const SimObject& target, const ScsiCall& call) {
    if (call.cdb == nullptr || call.cdbLength == 0) return false;
    if (target.kind == ObjectKind::TapeDrive && call.cdb[0] == MODE_SELECT_6) return carriesObdrPage(call);
    return isChassisSerial(target, call);
}

bool handlesSepRegister(const ScsiCall& call) {
    return call.cdb != nullptr && call.cdbLength > 0 &&
           (call.cdb[0] == SEP_REGISTER_READ || call.cdb[0] == SEP_REGISTER_WRITE);
}

Outcome sepRegister(Json& entry, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    const bool read = cdb[0] == SEP_REGISTER_READ;
    if (call.cdbLength < SEP_CDB_LENGTH || cdb[6] != (read ? SEP_READ_SELECTOR : SEP_WRITE_SELECTOR))
        return {ScsiReply::invalidField(), false};
    if (read) {
        if (!ScsiReply::isDataIn(call.mode)) return {Completion::invalidCommand(), false};
        std::vector<std::uint8_t> value(SEP_REGISTER_LENGTH, 0);
        value[0] = static_cast<std::uint8_t>(memberNumber(entry, "sep_saved_mode", 0));
        return {ScsiReply::in(value, Bytes::getBe(cdb, 7, 2), call), false};
    }
    if (ScsiReply::isDataIn(call.mode)) return {Completion::invalidCommand(), false};
    const bool changed = memberNumber(entry, "sep_saved_mode", 0) != cdb[2] || !entry.contains("sep_saved_mode");
    entry["sep_saved_mode"] = cdb[2];
    return {Completion{}, changed};
}

Outcome execute(Json& document, const SimObject& target, const ScsiCall& call) {
    if (target.kind == ObjectKind::TapeDrive) return switchObdr(document, target, call);
    return keptChassisSerial(document, target, call);
}

}  // namespace StandIn::KeptDeviceSettings
