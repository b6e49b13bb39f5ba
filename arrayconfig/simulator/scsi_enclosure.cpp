#include "scsi_enclosure.h"

#include "byte_layout.h"
#include "scsi_reply.h"

namespace StandIn {

namespace {

namespace Opcode {
constexpr std::uint8_t RECEIVE = 0x08;
constexpr std::uint8_t SEND = 0x0A;
constexpr std::uint8_t RECEIVE_DIAGNOSTIC_RESULTS = 0x1C;
constexpr std::uint8_t WRITE_BUFFER = 0x3B;
constexpr std::uint8_t READ_BUFFER = 0x3C;
}  // namespace Opcode

constexpr std::uint8_t PAGE_CONFIGURATION = 0x01;
constexpr std::uint8_t PAGE_ELEMENT_DESCRIPTOR = 0x07;
constexpr std::uint8_t BUFFER_MODE_VENDOR = 0x01;
constexpr std::uint8_t BUFFER_VERSIONS = 0xD0;
constexpr std::uint8_t BUFFER_SWITCH = 0x01;
constexpr std::size_t VERSIONS_LENGTH = 164;
constexpr std::size_t ASIC_REVISION_LENGTH = 24;
constexpr std::size_t SWITCH_LENGTH = 352;
constexpr std::size_t VERSION_DESCRIPTORS = 20;   // 8-byte descriptors from byte 4 of the 164-byte buffer
constexpr std::uint8_t VERSION_DESCRIPTOR_MARK = 0x10;
constexpr std::size_t TYPE_HEADERS = 22;
constexpr std::uint8_t ENCLOSURE_DESCRIPTOR_LENGTH = 36;   // bytes 4-39 of the descriptor at page byte 8
constexpr std::uint8_t SELECTOR_REVISION_TABLE = 0x90;
constexpr std::uint8_t SELECTOR_CHASSIS_SERIAL = 0x93;
constexpr std::uint8_t SEND_VENDOR_FLAGS = 0xE0;
constexpr std::size_t REVISION_BLOCK_LENGTH = 512;
constexpr std::uint8_t REVISION_MARK = 0x73;

const Json& member(const Json& settings, const char* key) {
    static const Json none;
    return settings.is_object() && settings.contains(key) ? settings[key] : none;
}

void initialise(const ScsiDevice& device, ScsiState& state) {
    if (state.initialised) return;
    state.initialised = true;
    state.switchConfiguration.assign(SWITCH_LENGTH, 0);
    Bytes::putBe(state.switchConfiguration.data(), 2, 2, SWITCH_LENGTH);
    Bytes::putBe(state.switchConfiguration.data(), 16, 2, 1);
    Bytes::putText(state.chassisSerial.data(), 0, state.chassisSerial.size(),
                   memberText(device.settings.is_object() ? device.settings : Json::object(), "chassis_serial", ""),
                   '\0');
    // The revision table: the fixture's bytes, else a mark 73 at byte 8 with
    // revision 5 three places after it.
    const Json& table = member(device.settings, "revision_table");
    if (table.is_string()) {
        const auto bytes = hexBytes(table.get<std::string>(), "revision_table");
        std::copy_n(bytes.begin(), std::min(bytes.size(), state.autoRevTable.size()), state.autoRevTable.begin());
    } else {
        state.autoRevTable[8] = REVISION_MARK;
        state.autoRevTable[11] = 5;
    }
}

std::string enclosureRevision(const ScsiDevice& device) {
    const Json& revision = member(device.settings, "enclosure_revision");
    return revision.is_string() ? revision.get<std::string>() : device.revision;
}

// RECEIVE DIAGNOSTIC RESULTS page 01: one enclosure descriptor, 22 type
// descriptor headers with the fixture's element counts, no texts.
std::vector<std::uint8_t> configurationPage(const ScsiDevice& device) {
    const Json& elements = member(device.settings, "elements");
    const std::size_t headers = 12 + ENCLOSURE_DESCRIPTOR_LENGTH;
    std::vector<std::uint8_t> page(headers + 4 * TYPE_HEADERS, 0);
    page[0] = PAGE_CONFIGURATION;
    Bytes::putBe(page.data(), 2, 2, page.size() - 4);
    Bytes::putBe(page.data(), 4, 4, 1);
    page[10] = TYPE_HEADERS;
    page[11] = ENCLOSURE_DESCRIPTOR_LENGTH;
    Bytes::putText(page.data(), 20, 8, device.vendor, ' ');
    Bytes::putText(page.data(), 28, 16, device.product, ' ');
    Bytes::putText(page.data(), 44, 4, enclosureRevision(device), ' ');
    for (std::size_t k = 0; k < TYPE_HEADERS; ++k) {
        page[headers + 4 * k] = static_cast<std::uint8_t>(k + 1);
        if (elements.is_array() && k < elements.size())
            page[headers + 4 * k + 1] = static_cast<std::uint8_t>(memberNumber(elements[k], "count", 0));
    }
    return page;
}

// Page 07: per type an overall descriptor (its text when the fixture gives
// "overall") and one 8-byte element descriptor per element ("texts").
std::vector<std::uint8_t> elementDescriptorPage(const ScsiDevice& device) {
    const Json& elements = member(device.settings, "elements");
    std::vector<std::uint8_t> page(8, 0);
    page[0] = PAGE_ELEMENT_DESCRIPTOR;
    Bytes::putBe(page.data(), 4, 4, 1);
    for (std::size_t k = 0; k < TYPE_HEADERS; ++k) {
        const Json entry = elements.is_array() && k < elements.size() ? elements[k] : Json::object();
        const std::string overall = memberText(entry, "overall", "");
        const std::size_t start = page.size();
        page.resize(start + 4 + overall.size(), 0);
        page[start + 3] = static_cast<std::uint8_t>(overall.size());
        Bytes::putText(page.data(), start + 4, overall.size(), overall, ' ');
        const auto count = memberNumber(entry, "count", 0);
        const Json texts = entry.contains("texts") ? entry["texts"] : Json::array();
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::size_t at = page.size();
            page.resize(at + 8, 0);
            page[at + 3] = 4;
            const std::string text = i < texts.size() ? texts[i].get<std::string>() : std::string();
            Bytes::putText(page.data(), at + 4, 4, text, ' ');
        }
    }
    Bytes::putBe(page.data(), 2, 2, page.size() - 4);
    return page;
}

std::vector<std::uint8_t> subcomponentVersions(const ScsiDevice& device) {
    std::vector<std::uint8_t> data(VERSIONS_LENGTH, 0);
    Bytes::putBe(data.data(), 2, 2, VERSIONS_LENGTH - 4);
    const Json& versions = member(device.settings, "subcomponent_versions");
    if (!versions.is_array()) return data;
    for (std::size_t i = 0; i < versions.size() && i < VERSION_DESCRIPTORS; ++i) {
        const std::size_t at = 4 + 8 * i;
        data[at] = static_cast<std::uint8_t>(memberNumber(versions[i], "mark", VERSION_DESCRIPTOR_MARK));
        data[at + 2] = static_cast<std::uint8_t>(memberNumber(versions[i], "type", 0));
        Bytes::putText(data.data(), at + 4, 4, memberText(versions[i], "version", ""), ' ');
    }
    return data;
}

}  // namespace

std::optional<Completion> executeEnclosure(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    initialise(device, state);
    switch (cdb[0]) {
    case Opcode::RECEIVE_DIAGNOSTIC_RESULTS: {
        if (call.cdbLength < 6 || !ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
        const std::size_t allocation = Bytes::getBe(cdb, 3, 2);
        if (cdb[2] == PAGE_CONFIGURATION) return ScsiReply::in(configurationPage(device), allocation, call);
        if (cdb[2] == PAGE_ELEMENT_DESCRIPTOR) return ScsiReply::in(elementDescriptorPage(device), allocation, call);
        return ScsiReply::invalidField();
    }
    case Opcode::READ_BUFFER: {
        if (call.cdbLength < 10 || cdb[1] != BUFFER_MODE_VENDOR) return std::nullopt;
        if (!ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
        const std::size_t allocation = Bytes::getBe(cdb, 6, 3);
        if (cdb[2] == BUFFER_SWITCH) return ScsiReply::in(state.switchConfiguration, allocation, call);
        if (cdb[2] != BUFFER_VERSIONS) return std::nullopt;
        if (allocation == ASIC_REVISION_LENGTH) {
            std::vector<std::uint8_t> data(ASIC_REVISION_LENGTH, 0);
            Bytes::putBe(data.data(), 20, 4, memberNumber(device.settings.is_object() ? device.settings : Json::object(),
                                                          "asic_revision", 0x00010002));
            return ScsiReply::in(data, allocation, call);
        }
        return ScsiReply::in(subcomponentVersions(device), allocation, call);
    }
    case Opcode::WRITE_BUFFER: {
        if (call.cdbLength < 10 || cdb[1] != BUFFER_MODE_VENDOR || cdb[2] != BUFFER_SWITCH) return std::nullopt;
        if (!ScsiReply::isDataOut(call.mode)) return Completion::invalidCommand();
        const auto block = ScsiReply::out(call, Bytes::getBe(cdb, 6, 3));
        if (block.size() != SWITCH_LENGTH) return ScsiReply::invalidParameter();
        state.switchConfiguration = block;
        return Completion{};
    }
    case Opcode::RECEIVE: {
        if (call.cdbLength < 6 || !ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
        if (cdb[3] == SELECTOR_CHASSIS_SERIAL)
            return ScsiReply::in({state.chassisSerial.begin(), state.chassisSerial.end()}, cdb[4], call);
        if (cdb[3] == SELECTOR_REVISION_TABLE) {
            std::vector<std::uint8_t> reply(8, 0);
            for (std::size_t i = 0; i < 4 && state.autoRevOffset + i < state.autoRevTable.size(); ++i)
                reply[3 + i] = state.autoRevTable[state.autoRevOffset + i];
            return ScsiReply::in(reply, cdb[4], call);
        }
        return ScsiReply::invalidField();
    }
    case Opcode::SEND: {
        if (call.cdbLength < 6 || !ScsiReply::isDataOut(call.mode) || cdb[1] != SEND_VENDOR_FLAGS)
            return Completion::invalidCommand();
        if (cdb[3] == SELECTOR_CHASSIS_SERIAL) {
            const auto serial = ScsiReply::out(call, cdb[4]);
            if (serial.size() != state.chassisSerial.size()) return ScsiReply::invalidParameter();
            std::copy(serial.begin(), serial.end(), state.chassisSerial.begin());
            return Completion{};
        }
        if (cdb[3] == SELECTOR_REVISION_TABLE) {
            // The block selects four bytes of the table: 90 02 AC <offset>.
            const auto block = ScsiReply::out(call, REVISION_BLOCK_LENGTH);
            if (block.size() < 4 || block[0] != SELECTOR_REVISION_TABLE) return ScsiReply::invalidParameter();
            state.autoRevOffset = block[3];
            return Completion{};
        }
        return ScsiReply::invalidField();
    }
    default:
        return std::nullopt;
    }
}

}  // namespace StandIn
