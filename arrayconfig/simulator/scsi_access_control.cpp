/*
 * Plays the target side of ACCESS CONTROL IN and OUT on one device's ScsiState.
 * executeAccessControl seeds that state on first use, checks the management key and picks a
 * handler by service action. The report handlers lay out the kept ACE pages, host modes and host
 * attributes, and the manage handlers check their parameter list before they replace any of it.
 * Lists with the 28-byte header must also quote the current generation number, which each accepted
 * change raises, so a list built from an outdated report is refused.
 */
#include "scsi_access_control.h"

#include <algorithm>

#include "byte_layout.h"
#include "scsi_reply.h"

namespace StandIn {

namespace {

constexpr std::uint8_t ACCESS_CONTROL_IN = 0x86;
constexpr std::uint8_t ACCESS_CONTROL_OUT = 0x87;
constexpr std::uint8_t REPORT_ACL = 0x00;
constexpr std::uint8_t MANAGE_ACL = 0x00;
constexpr std::uint8_t DISABLE_OR_FIRST_GENERATION_MANAGE = 0x01;
constexpr std::uint8_t HOST_MODES = 0x18;
constexpr std::uint8_t HOST_ATTRIBUTES = 0x19;
constexpr std::size_t KEY_LENGTH = 8;
constexpr std::size_t DISABLE_LENGTH = 12;
constexpr std::size_t MANAGE_HEADER = 28;
constexpr std::size_t ACE_PAGE_HEAD = 32;
constexpr std::size_t HOST_MODE_RECORD = 20;
constexpr std::size_t HOST_MODE_NAME = 16;
constexpr std::size_t ATTRIBUTE_RECORD = 40;
// The first-generation layout, told apart by its fixed allocation length.
constexpr std::size_t FIRST_GENERATION_REPORT_LENGTH = 2568;
constexpr std::size_t FIRST_GENERATION_HEADER = 20;
constexpr std::size_t FIRST_GENERATION_RECORD = 40;
constexpr std::size_t FIRST_GENERATION_REPORT_START = 32;

// Runs its body once per state. A second pass would append the fixture's modes and attributes
// again and undo a management key that a manage command has set since.
void initialise(const ScsiDevice& device, ScsiState& state) {
    static const Json none = Json::object();
    const Json& settings = device.settings.is_object() ? device.settings : none;
    if (state.accessInitialised) return;
    state.accessInitialised = true;
    Bytes::putText(state.managementKey.data(), 0, KEY_LENGTH, memberText(settings, "management_key", ""), '\0');
    if (settings.contains("host_modes")) {
        for (const auto& mode : settings["host_modes"])
            state.hostModes.emplace_back(static_cast<std::uint8_t>(memberNumber(mode, "number", 0)),
                                         memberText(mode, "name", ""));
    } else {
        state.hostModes = {{0, "DEFAULT"}, {1, "WINDOWS"}, {2, "LINUX"}};
    }
    if (settings.contains("host_attributes")) {
        for (const auto& text : settings["host_attributes"]) {
            const auto bytes = hexBytes(text.get<std::string>(), "host_attributes");
            std::array<std::uint8_t, ATTRIBUTE_RECORD> record{};
            // A short fixture record is padded with zeros to 40 bytes and a longer one is cut
            // there.
            std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
            state.hostAttributes.push_back(record);
        }
    }
}

// Reads as many bytes from key as the kept key holds, so the caller must have checked the length
// first: the IN key sits at CDB byte 2, the OUT key at parameter byte 4, and the first-generation
// one at parameter byte 0.
bool keyMatches(const ScsiState& state, const std::uint8_t* key) {
    return std::equal(state.managementKey.begin(), state.managementKey.end(), key);
}

// The allocation length alone selects the layout: exactly 2568 gets the first-generation report,
// and any other value gets an 8-byte header followed by the ACE pages as they are kept.
Completion reportAcl(ScsiState& state, std::size_t allocation, const ScsiCall& call) {
    if (allocation == FIRST_GENERATION_REPORT_LENGTH) {
        // First generation: enabled flag in byte 1, count in 2-3, 40-byte
        // records from byte 32 (second identifier 0-7, first 8-15).
        std::vector<std::uint8_t> reply(FIRST_GENERATION_REPORT_LENGTH, 0);
        reply[1] = state.accessControlEnabled ? 1 : 0;
        // A first-generation entry is kept in 17 bytes, so 51 kept bytes count as 3 entries.
        const std::size_t count = state.acePages.size() / 17;
        Bytes::putBe(reply.data(), 2, 2, count);
        // Stops before a record that would cross the end of the fixed reply: record 63 ends at 32
        // + 63 * 40 = 2552, and a 64th would end at 2592.
        for (std::size_t i = 0; i < count && FIRST_GENERATION_REPORT_START + (i + 1) * 40 <= reply.size(); ++i) {
            const std::uint8_t* entry = state.acePages.data() + 17 * i;
            std::copy_n(entry + 8, 8, reply.begin() + FIRST_GENERATION_REPORT_START + 40 * i);
            std::copy_n(entry, 8, reply.begin() + FIRST_GENERATION_REPORT_START + 40 * i + 8);
        }
        return ScsiReply::in(reply, allocation, call);
    }
    std::vector<std::uint8_t> reply(8, 0);
    reply.insert(reply.end(), state.acePages.begin(), state.acePages.end());
    // The length field does not count its own four bytes but does count the generation: one
    // 32-byte page makes a 40-byte reply that states 36, and no pages state 4.
    Bytes::putBe(reply.data(), 0, 4, reply.size() - 4);
    Bytes::putBe(reply.data(), 4, 4, state.aclGeneration);
    return ScsiReply::in(reply, allocation, call);
}

// Checks the ACE pages by their own lengths and keeps them as sent.
Completion manageAcl(ScsiState& state, const std::vector<std::uint8_t>& parameters) {
    if (parameters.size() < MANAGE_HEADER) return ScsiReply::invalidParameter();
    // Bytes 24-27 carry the generation the sender last saw. A mismatch means the list was changed
    // in between, so nothing is replaced.
    if (Bytes::getBe(parameters.data(), 24, 4) != state.aclGeneration) return ScsiReply::invalidParameter();
    std::size_t at = MANAGE_HEADER;
    std::uint32_t count = 0;
    while (at + ACE_PAGE_HEAD <= parameters.size()) {
        // The page's length field leaves out its first four bytes, so a stated 28 is a 32-byte
        // page. The size is checked against both the fixed head and the bytes that remain before
        // the walk moves on.
        const std::size_t size = Bytes::getBe(parameters.data(), at + 2, 2) + 4;
        if (parameters[at] > 1 || size < ACE_PAGE_HEAD || at + size > parameters.size())
            return ScsiReply::invalidParameter();
        at += size;
        ++count;
    }
    // Fewer than 32 bytes left over also end the loop, so the walk must land exactly on the end
    // for the list to be accepted.
    if (at != parameters.size()) return ScsiReply::invalidParameter();
    // State changes only from here on, after every page has passed. A list of just the 28-byte
    // header removes all pages and still enables access control.
    state.acePages.assign(parameters.begin() + MANAGE_HEADER, parameters.end());
    state.aceCount = count;
    std::copy_n(parameters.begin() + 12, KEY_LENGTH, state.managementKey.begin());
    state.accessControlEnabled = true;
    ++state.aclGeneration;
    return {};
}

Completion manageFirstGeneration(ScsiState& state, const std::vector<std::uint8_t>& parameters) {
    if (parameters.size() < FIRST_GENERATION_HEADER || !keyMatches(state, parameters.data()))
        return ScsiReply::invalidParameter();
    // Kept as 17-byte entries: first identifier, second identifier, flag.
    std::vector<std::uint8_t> entries;
    // Records follow the 20-byte header, and a trailing part shorter than 40 bytes is ignored: a
    // 100-byte list gives (100 - 20) / 40 = 2 entries.
    for (std::size_t at = FIRST_GENERATION_HEADER; at + FIRST_GENERATION_RECORD <= parameters.size();
         at += FIRST_GENERATION_RECORD) {
        entries.insert(entries.end(), parameters.begin() + at + 32, parameters.begin() + at + 40);
        entries.insert(entries.end(), parameters.begin() + at + 24, parameters.begin() + at + 32);
        entries.push_back(parameters[at + 2] & 0x01);
    }
    state.acePages = entries;
    // Only the value 01 in the low two bits of byte 17 enables access control; 00, 10 and 11 turn
    // it off.
    state.accessControlEnabled = (parameters[17] & 0x03) == 0x01;
    std::copy_n(parameters.begin() + 8, KEY_LENGTH, state.managementKey.begin());
    return {};
}

Completion reportHostModes(const ScsiState& state, std::size_t allocation, const ScsiCall& call) {
    // Each record has the mode number at byte 0 and its name at bytes 4-19. The three default
    // modes give 8 + 3 * 20 = 68 bytes and a stated length of 64.
    std::vector<std::uint8_t> reply(8 + HOST_MODE_RECORD * state.hostModes.size(), 0);
    Bytes::putBe(reply.data(), 0, 4, reply.size() - 4);
    Bytes::putBe(reply.data(), 4, 4, state.attributeGeneration);
    for (std::size_t i = 0; i < state.hostModes.size(); ++i) {
        reply[8 + HOST_MODE_RECORD * i] = state.hostModes[i].first;
        const auto& name = state.hostModes[i].second;
        Bytes::putText(reply.data(), 8 + HOST_MODE_RECORD * i + 4, HOST_MODE_NAME, name, '\0');
    }
    return ScsiReply::in(reply, allocation, call);
}

Completion reportHostAttributes(const ScsiState& state, std::size_t allocation, const ScsiCall& call) {
    std::vector<std::uint8_t> reply(8, 0);
    for (const auto& record : state.hostAttributes) reply.insert(reply.end(), record.begin(), record.end());
    Bytes::putBe(reply.data(), 0, 4, reply.size() - 4);
    Bytes::putBe(reply.data(), 4, 4, state.attributeGeneration);
    return ScsiReply::in(reply, allocation, call);
}

Completion maintainHostAttributes(ScsiState& state, const std::vector<std::uint8_t>& parameters) {
    // The list must be the header plus whole 40-byte records, for example 108 bytes for two. The
    // header alone is valid and leaves no attributes.
    if (parameters.size() < MANAGE_HEADER || (parameters.size() - MANAGE_HEADER) % ATTRIBUTE_RECORD != 0)
        return ScsiReply::invalidParameter();
    if (Bytes::getBe(parameters.data(), 24, 4) != state.attributeGeneration) return ScsiReply::invalidParameter();
    state.hostAttributes.clear();
    for (std::size_t at = MANAGE_HEADER; at < parameters.size(); at += ATTRIBUTE_RECORD) {
        std::array<std::uint8_t, ATTRIBUTE_RECORD> record{};
        std::copy_n(parameters.begin() + at, ATTRIBUTE_RECORD, record.begin());
        state.hostAttributes.push_back(record);
    }
    std::copy_n(parameters.begin() + 12, KEY_LENGTH, state.managementKey.begin());
    ++state.attributeGeneration;
    return {};
}

}  // namespace

std::optional<Completion> executeAccessControl(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    // An empty result tells executeScsi that the command is not handled here, so it tries the next
    // module.
    if (cdb[0] != ACCESS_CONTROL_IN && cdb[0] != ACCESS_CONTROL_OUT) return std::nullopt;
    if (call.cdbLength < 16) return Completion::invalidCommand();
    initialise(device, state);
    const std::uint8_t action = cdb[1] & 0x1F;
    const std::size_t length = Bytes::getBe(cdb, 10, 4);
    if (cdb[0] == ACCESS_CONTROL_IN) {
        if (!ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
        if (!keyMatches(state, cdb + 2)) return ScsiReply::invalidField();
        switch (action) {
        case REPORT_ACL: return reportAcl(state, length, call);
        case HOST_MODES: return reportHostModes(state, length, call);
        case HOST_ATTRIBUTES: return reportHostAttributes(state, length, call);
        default: return ScsiReply::invalidField();
        }
    }
    if (!ScsiReply::isDataOut(call.mode)) return Completion::invalidCommand();
    // The bytes received must match the length in CDB bytes 10-13 exactly, since the handlers take
    // the list size as the stated length.
    const auto parameters = ScsiReply::out(call, length);
    if (parameters.size() != length) return ScsiReply::invalidParameter();
    // Service action 01 has two meanings, told apart by length: 12 bytes disable access control,
    // anything else is a first-generation list. This must come before the common key check because
    // that list has its key at byte 0, not byte 4.
    if (action == DISABLE_OR_FIRST_GENERATION_MANAGE && length != DISABLE_LENGTH)
        return manageFirstGeneration(state, parameters);
    if (parameters.size() < DISABLE_LENGTH || !keyMatches(state, parameters.data() + 4))
        return ScsiReply::invalidParameter();
    switch (action) {
    case MANAGE_ACL: return manageAcl(state, parameters);
    case DISABLE_OR_FIRST_GENERATION_MANAGE:
        state.accessControlEnabled = false;
        state.acePages.clear();
        state.aceCount = 0;
        // Disabling counts as a change too, so a MANAGE ACL list prepared before it is refused.
        // The management key stays as it was.
        ++state.aclGeneration;
        return Completion{};
    case HOST_ATTRIBUTES: return maintainHostAttributes(state, parameters);
    default: return ScsiReply::invalidField();
    }
}

}  // namespace StandIn
