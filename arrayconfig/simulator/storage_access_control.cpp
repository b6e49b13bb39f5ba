/*
 * Answers the access-control commands for a storage system out of one JSON object, the domain's
 * "access_control" member. execute takes a call that handles has accepted, fetches that object
 * through stateOf, which builds it from the fixture on first use, and checks the key before a
 * report or change runs. The reports turn stored entries into byte records and the OUT functions
 * parse the same layouts back, so the two sides must stay in step. Access list and host attributes
 * have separate generation counters; MANAGE ACL and the attribute write must name the current one.
 * renumberLuns edits the same entries outside any command.
 */
#include "storage_access_control.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "byte_layout.h"
#include "scsi_reply.h"

namespace StandIn::StorageAccessControl {

namespace {

constexpr std::uint8_t ACCESS_CONTROL_IN = 0x86;
constexpr std::uint8_t ACCESS_CONTROL_OUT = 0x87;
constexpr std::uint8_t REPORT_ACL = 0x00;
constexpr std::uint8_t MANAGE_ACL = 0x00;
constexpr std::uint8_t DISABLE = 0x01;
constexpr std::uint8_t HOST_MODES = 0x18;
constexpr std::uint8_t HOST_ATTRIBUTES = 0x19;
constexpr std::size_t KEY_LENGTH = 8;
constexpr std::size_t DISABLE_LENGTH = 12;
// The caller's key is in bytes 4-11 of this header, the new key in 12-19 and the generation in
// 24-27; pages or attribute records start at byte 28.
constexpr std::size_t MANAGE_HEADER = 28;
constexpr std::size_t PAGE_HEAD = 32;
// The length in page bytes 2-3 counts what follows byte 3, so the 32-byte head contributes 28.
constexpr std::size_t PAGE_FIXED_LENGTH = 28;
constexpr std::size_t LUN_DESCRIPTOR = 20;
constexpr std::size_t HOST_MODE_RECORD = 20;
constexpr std::size_t HOST_MODE_NAME = 16;
constexpr std::size_t ATTRIBUTE_RECORD = 40;
constexpr std::uint8_t PAGE_GRANT_ALL = 0x01;
constexpr std::uint8_t TRANSPORT_ID = 1;
constexpr std::uint8_t PROTOCOL_SAS = 6;
constexpr std::uint8_t NO_ACCESS = 0x80;
constexpr std::uint8_t FLAT_SPACE_LUN = 0x40;
constexpr std::size_t ACCESS_IDENTIFIER_LENGTH = 24;

std::string keyText(const std::uint8_t* key) { return hexText(key, KEY_LENGTH); }

// A member of the fixture's "scsi" settings: the storage system's, else
// those of the controller the command went to.
Json fixtureMember(const Json& domain, const Json& head, const char* name, const Json& fallback) {
    for (const Json* owner : {&domain, &head})
        if (owner->is_object() && owner->contains("scsi") && (*owner)["scsi"].contains(name))
            return (*owner)["scsi"][name];
    return fallback;
}

// Returns a reference into the domain, so callers edit the stored state directly. The new object
// is completed in a local first: if get throws on a fixture value of the wrong type, the domain
// stays as it was.
Json& stateOf(Json& domain, const Json& head) {
    if (domain.contains("access_control")) return domain["access_control"];
    std::array<std::uint8_t, KEY_LENGTH> key{};
    Bytes::putText(key.data(), 0, KEY_LENGTH, fixtureMember(domain, head, "management_key", "").get<std::string>(), '\0');
    Json state = Json::object();
    state["enabled"] = fixtureMember(domain, head, "access_control_enabled", true);
    state["key"] = keyText(key.data());
    state["generation"] = 1;
    state["aces"] = fixtureMember(domain, head, "aces", Json::array());
    state["host_modes"] = fixtureMember(domain, head, "host_modes",
                                        Json::array({{{"number", 0}, {"name", "DEFAULT"}},
                                                     {{"number", 1}, {"name", "WINDOWS"}},
                                                     {{"number", 2}, {"name", "LINUX"}}}));
    state["host_attributes"] = fixtureMember(domain, head, "host_attributes", Json::array());
    state["attribute_generation"] = 1;
    domain["access_control"] = state;
    return domain["access_control"];
}

bool keyAccepted(const Json& state, const std::uint8_t* key) {
    return !state["enabled"].get<bool>() || state["key"].get<std::string>() == keyText(key);
}

// An entry's identity: the kind of identifier and its bytes.
Json identityOfPage(const std::uint8_t* page) {
    Json identity = Json::object();
    // Byte 5 separates transport identifiers from access IDs; the low four bits of byte 8 then
    // select SAS (8 bytes from 12) or fibre (8 bytes from 16). pageOf writes the same positions.
    if (page[5] == TRANSPORT_ID) {
        const bool sas = (page[8] & 0x0F) == PROTOCOL_SAS;
        identity[sas ? "sas" : "fibre"] = hexText(page + (sas ? 12 : 16), 8);
    } else {
        std::string text(reinterpret_cast<const char*>(page + 8), 16);
        // find gives npos when all 16 bytes are in use; min then keeps the full size.
        text.resize(std::min(text.find('\0'), text.size()));
        identity["access_id"] = text;
    }
    return identity;
}

bool sameIdentity(const Json& entry, const Json& identity) {
    for (const char* kind : {"fibre", "sas", "access_id"})
        if (identity.contains(kind))
            return entry.contains(kind) && entry[kind].get<std::string>() == identity[kind].get<std::string>();
    return false;
}

// The page takes 32 bytes plus 20 for each distinct unit: with units 0 and 2 it is 72 bytes long
// and its length field holds 28 + 40 = 68. A grant-all entry goes out without descriptors even if
// units are stored with it. An entry without an access ID must hold "sas" or "fibre".
std::vector<std::uint8_t> pageOf(const Json& entry) {
    const bool grantAll = entry.value("grant_all", false);
    std::set<std::uint64_t> luns;
    if (!grantAll && entry.contains("luns"))
        for (const auto& lun : entry["luns"]) luns.insert(jsonNumber(lun, "luns"));
    std::vector<std::uint8_t> page(PAGE_HEAD + LUN_DESCRIPTOR * luns.size(), 0);
    page[0] = grantAll ? PAGE_GRANT_ALL : 0;
    Bytes::putBe(page.data(), 2, 2, PAGE_FIXED_LENGTH + LUN_DESCRIPTOR * luns.size());
    Bytes::putBe(page.data(), 6, 2, ACCESS_IDENTIFIER_LENGTH);
    if (entry.contains("access_id")) {
        page[4] = NO_ACCESS;
        Bytes::putText(page.data(), 8, 16, entry["access_id"].get<std::string>(), '\0');
    } else {
        const bool sas = entry.contains("sas");
        page[5] = TRANSPORT_ID;
        page[8] = sas ? PROTOCOL_SAS : 0;
        const auto id = hexBytes(entry[sas ? "sas" : "fibre"].get<std::string>(), "aces");
        // A longer identifier is cut at 8 bytes so that it cannot run into what follows; a shorter
        // one leaves zeros behind it.
        std::copy_n(id.begin(), std::min<std::size_t>(id.size(), 8), page.begin() + (sas ? 12 : 16));
    }
    std::size_t at = PAGE_HEAD;
    for (const std::uint64_t lun : luns) {
        // Unit numbers are 14 bits wide: six bits under the 0x40 mark, then eight. Unit 300
        // (0x012C) becomes 41 2C, and manageAcl masks the mark off to get 300 again.
        page[at + 4] = static_cast<std::uint8_t>(FLAT_SPACE_LUN | ((lun >> 8) & 0x3F));
        page[at + 5] = static_cast<std::uint8_t>(lun & 0xFF);
        page[at + 12] = page[at + 4];
        page[at + 13] = page[at + 5];
        at += LUN_DESCRIPTOR;
    }
    return page;
}

Completion reportAcl(const Json& state, std::size_t allocation, const ScsiCall& call) {
    std::vector<std::uint8_t> reply(8, 0);
    for (const auto& entry : state["aces"]) {
        const auto page = pageOf(entry);
        reply.insert(reply.end(), page.begin(), page.end());
    }
    // Filled in last, when the size is known. The field leaves out its own 4 bytes, so an empty
    // list reports 4.
    Bytes::putBe(reply.data(), 0, 4, reply.size() - 4);
    Bytes::putBe(reply.data(), 4, 4, state["generation"].get<std::uint64_t>());
    return ScsiReply::in(reply, allocation, call);
}

Completion reportHostModes(const Json& state, std::size_t allocation, const ScsiCall& call) {
    const Json& modes = state["host_modes"];
    std::vector<std::uint8_t> reply(8 + HOST_MODE_RECORD * modes.size(), 0);
    Bytes::putBe(reply.data(), 0, 4, reply.size() - 4);
    Bytes::putBe(reply.data(), 4, 4, state["attribute_generation"].get<std::uint64_t>());
    for (std::size_t i = 0; i < modes.size(); ++i) {
        // The number is in byte 0 and the name starts at byte 4, filling the 20-byte record. The
        // three default modes give 8 + 60 = 68 bytes and a length field of 64.
        reply[8 + HOST_MODE_RECORD * i] = static_cast<std::uint8_t>(memberNumber(modes[i], "number", 0));
        Bytes::putText(reply.data(), 8 + HOST_MODE_RECORD * i + 4, HOST_MODE_NAME, memberText(modes[i], "name", ""),
                       '\0');
    }
    return ScsiReply::in(reply, allocation, call);
}

Completion reportHostAttributes(const Json& state, std::size_t allocation, const ScsiCall& call) {
    std::vector<std::uint8_t> reply(8, 0);
    for (const auto& text : state["host_attributes"]) {
        auto record = hexBytes(text.get<std::string>(), "host_attributes");
        record.resize(ATTRIBUTE_RECORD, 0);
        reply.insert(reply.end(), record.begin(), record.end());
    }
    Bytes::putBe(reply.data(), 0, 4, reply.size() - 4);
    Bytes::putBe(reply.data(), 4, 4, state["attribute_generation"].get<std::uint64_t>());
    return ScsiReply::in(reply, allocation, call);
}

// Parses the pages into a local list, then merges them; key, enabled flag and generation change
// after the last check. A list of just the 28-byte header is valid and still sets the key, enables
// access control and raises the generation.
Outcome manageAcl(Json& state, const std::vector<std::uint8_t>& parameters) {
    // The size test must come first, because the generation is read from bytes 24-27. Each
    // accepted change raises the generation, so a writer working from an older report is refused.
    if (parameters.size() < MANAGE_HEADER || Bytes::getBe(parameters.data(), 24, 4) != state["generation"])
        return {ScsiReply::invalidParameter(), false};
    // Every page is checked before any is taken: a malformed list changes
    // nothing.
    Json pages = Json::array();
    std::size_t at = MANAGE_HEADER;
    while (at < parameters.size()) {
        if (at + PAGE_HEAD > parameters.size()) return {ScsiReply::invalidParameter(), false};
        const std::uint8_t* page = parameters.data() + at;
        const std::size_t length = Bytes::getBe(page, 2, 2);
        // The part after the head must be whole 20-byte descriptors, and the page must end inside
        // the list. A length of 68 leaves 40 bytes, two descriptors; a length of 70 leaves a
        // remainder of 2 and is refused.
        if (page[0] > PAGE_GRANT_ALL || length < PAGE_FIXED_LENGTH || (length - PAGE_FIXED_LENGTH) % LUN_DESCRIPTOR != 0 ||
            at + length + 4 > parameters.size())
            return {ScsiReply::invalidParameter(), false};
        Json entry = identityOfPage(page);
        entry["grant_all"] = page[0] == PAGE_GRANT_ALL;
        Json luns = Json::array();
        for (std::size_t d = PAGE_HEAD; d < length + 4; d += LUN_DESCRIPTOR)
            luns.push_back(((page[d + 4] & 0x3F) << 8) | page[d + 5]);
        entry["luns"] = luns;
        pages.push_back(entry);
        at += length + 4;
    }
    Json& aces = state["aces"];
    for (const auto& entry : pages) {
        // The search also covers entries merged a moment ago, so when one list names an identity
        // twice the later page wins. A page without units is stored with an empty list, not
        // removed.
        auto same = std::find_if(aces.begin(), aces.end(), [&](const Json& old) { return sameIdentity(old, entry); });
        if (same != aces.end())
            *same = entry;
        else
            aces.push_back(entry);
    }
    state["key"] = keyText(parameters.data() + 12);
    state["enabled"] = true;
    state["generation"] = state["generation"].get<std::uint64_t>() + 1;
    return {Completion{}, true};
}

Outcome maintainHostAttributes(Json& state, const std::vector<std::uint8_t>& parameters) {
    // The whole list is checked before a record is touched: 28 header bytes and a multiple of 40,
    // so two records make 108 bytes.
    if (parameters.size() < MANAGE_HEADER || (parameters.size() - MANAGE_HEADER) % ATTRIBUTE_RECORD != 0 ||
        Bytes::getBe(parameters.data(), 24, 4) != state["attribute_generation"])
        return {ScsiReply::invalidParameter(), false};
    Json& records = state["host_attributes"];
    for (std::size_t at = MANAGE_HEADER; at < parameters.size(); at += ATTRIBUTE_RECORD) {
        const std::string record = hexText(parameters.data() + at, ATTRIBUTE_RECORD);
        // Two digits per byte: digits 16-31 are record bytes 8-15, the port identifier.
        const std::string port = record.substr(16, 16);
        auto same = std::find_if(records.begin(), records.end(), [&](const Json& old) {
            // Stored text is decoded and encoded again so that both sides have hexText's spelling.
            // Records too short to hold the identifier are passed over.
            const auto bytes = hexBytes(old.get<std::string>(), "host_attributes");
            return bytes.size() >= 16 && hexText(bytes.data() + 8, 8) == port;
        });
        if (same != records.end())
            *same = record;
        else
            records.push_back(record);
    }
    state["attribute_generation"] = state["attribute_generation"].get<std::uint64_t>() + 1;
    return {Completion{}, true};
}

}  // namespace

// Pointer and length are tested before byte 0 is read. execute relies on this, as it checks the
// length but not the pointer.
bool handles(const SimObject& target, const ScsiCall& call) {
    return call.cdb != nullptr && call.cdbLength > 0 &&
           (call.cdb[0] == ACCESS_CONTROL_IN || call.cdb[0] == ACCESS_CONTROL_OUT) &&
           target.kind == ObjectKind::RemoteController && !target.domain.empty();
}

Outcome execute(Json& document, const SimObject& target, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    if (call.cdbLength < 16) return {Completion::invalidCommand(), false};
    Json& domain = document[target.domain];
    const Json& head = target.head.empty() ? domain : document[target.head];
    const bool existed = domain.contains("access_control");
    Json& state = stateOf(domain, head);
    const std::uint8_t action = cdb[1] & 0x1F;
    const std::size_t length = Bytes::getBe(cdb, 10, 4);
    Outcome outcome;
    if (cdb[0] == ACCESS_CONTROL_IN) {
        if (!ScsiReply::isDataIn(call.mode)) return {Completion::invalidCommand(), false};
        if (!keyAccepted(state, cdb + 2)) {
            outcome.completion = ScsiReply::invalidField();
        } else {
            switch (action) {
            case REPORT_ACL: outcome.completion = reportAcl(state, length, call); break;
            case HOST_MODES: outcome.completion = reportHostModes(state, length, call); break;
            case HOST_ATTRIBUTES: outcome.completion = reportHostAttributes(state, length, call); break;
            default: outcome.completion = ScsiReply::invalidField(); break;
            }
        }
    } else {
        if (!ScsiReply::isDataOut(call.mode)) return {Completion::invalidCommand(), false};
        const auto parameters = ScsiReply::out(call, length);
        // The order matters: the key sits in bytes 4-11, so it must not be read from fewer than 12
        // bytes. A transfer whose size differs from the length in the CDB is refused too.
        if (parameters.size() != length || parameters.size() < DISABLE_LENGTH ||
            !keyAccepted(state, parameters.data() + 4)) {
            outcome.completion = ScsiReply::invalidParameter();
        } else if (action == MANAGE_ACL) {
            outcome = manageAcl(state, parameters);
        } else if (action == DISABLE && length == DISABLE_LENGTH) {
            // Host attributes and their counter are left alone. The raised generation makes a
            // MANAGE ACL prepared from an earlier report fail.
            state["enabled"] = false;
            state["aces"] = Json::array();
            state["key"] = std::string(2 * KEY_LENGTH, '0');
            state["generation"] = state["generation"].get<std::uint64_t>() + 1;
            outcome.changed = true;
        } else if (action == HOST_ATTRIBUTES) {
            outcome = maintainHostAttributes(state, parameters);
        } else {
            outcome.completion = ScsiReply::invalidField();
        }
    }
    // The state made from the fixture on first use is kept only with a change.
    if (!outcome.changed && !existed) domain.erase("access_control");
    return outcome;
}

// The state that stateOf builds here stays in the domain, and key and generation are not changed.
// The units keep their list order; pageOf sorts them when it reports.
void renumberLuns(Json& domain, const Json& head, const std::vector<std::uint64_t>& permutation) {
    Json& state = stateOf(domain, head);
    for (auto& entry : state["aces"]) {
        if (!entry.is_object() || !entry.contains("luns")) continue;
        Json renumbered = Json::array();
        for (const auto& lun : entry["luns"]) {
            const auto unit = jsonNumber(lun, "luns");
            // Units past the end of the permutation keep their number: with {1, 0, 2}, the list
            // [0, 5] becomes [1, 5].
            renumbered.push_back(unit < permutation.size() ? permutation[unit] : unit);
        }
        entry["luns"] = renumbered;
    }
}

}  // namespace StandIn::StorageAccessControl
