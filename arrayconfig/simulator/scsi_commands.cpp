#include "scsi_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "byte_layout.h"
#include "configuration.h"
#include "kept_sep_firmware.h"
#include "scsi_access_control.h"
#include "scsi_ciss.h"
#include "scsi_enclosure.h"
#include "scsi_firmware.h"
#include "scsi_reply.h"
#include "scsi_state.h"
#include "ssd_logs.h"

namespace StandIn {

namespace {

namespace Opcode {
constexpr std::uint8_t TEST_UNIT_READY = 0x00;
constexpr std::uint8_t INQUIRY = 0x12;
constexpr std::uint8_t READ_CAPACITY_10 = 0x25;
constexpr std::uint8_t SERVICE_ACTION_IN_16 = 0x9E;
constexpr std::uint8_t READ_CAPACITY_16 = 0x10;  // service action of SERVICE ACTION IN (16)
constexpr std::uint8_t READ_10 = 0x28;
constexpr std::uint8_t READ_16 = 0x88;
constexpr std::uint8_t MODE_SELECT_6 = 0x15;
constexpr std::uint8_t MODE_SELECT_10 = 0x55;
constexpr std::uint8_t MODE_SENSE_10 = 0x5A;
constexpr std::uint8_t LOG_SELECT = 0x4C;
constexpr std::uint8_t RECEIVE_DIAGNOSTIC_RESULTS = 0x1C;
constexpr std::uint8_t LOG_SENSE = 0x4D;
constexpr std::uint8_t ACCESS_CONTROL_IN = 0x86;
constexpr std::uint8_t WRAPPED = 0xC5;  // vendor block carrying a CDB to an enclosure behind a storage system
}  // namespace Opcode

constexpr std::uint8_t ASC_LBA_OUT_OF_RANGE = 0x21;
constexpr std::uint8_t ALL_PAGES = 0x3F;
constexpr std::uint8_t DISABLE_BLOCK_DESCRIPTORS = 0x08;
constexpr std::size_t MODE_HEADER_10 = 8;
constexpr std::size_t MODE_HEADER_6 = 4;
constexpr std::size_t BLOCK_DESCRIPTOR = 8;
// A 16-byte wrapped block leaves 13 bytes for the inner CDB, so inner commands that require 16
// bytes are refused by their own length checks.
constexpr std::size_t WRAPPED_CDB_START = 3;
constexpr std::size_t KEY_FIRST = 2, KEY_LAST = 9;  // management key in ACCESS CONTROL IN

constexpr std::uint8_t PERIPHERAL_DISK = 0x00;
constexpr std::uint8_t PERIPHERAL_TAPE = 0x01;
constexpr std::uint8_t PERIPHERAL_STORAGE_ARRAY_CONTROLLER = 0x0C;
constexpr std::uint8_t PERIPHERAL_ENCLOSURE_SERVICES = 0x0D;
constexpr std::uint8_t VERSION_SPC3 = 0x05;
constexpr std::uint8_t RESPONSE_FORMAT_2 = 0x02;
constexpr std::size_t STANDARD_INQUIRY_LENGTH = 96;
constexpr std::uint8_t PAGE_SUPPORTED = 0x00;
constexpr std::uint8_t PAGE_UNIT_SERIAL_NUMBER = 0x80;
constexpr std::uint8_t PAGE_DEVICE_IDENTIFICATION = 0x83;
constexpr std::uint8_t CODE_SET_BINARY = 0x01;
constexpr std::uint8_t IDENTIFIER_TYPE_NAA = 0x03;

using ScsiReply::isDataIn;

Completion replyIn(const std::vector<std::uint8_t>& reply, std::size_t allocation, const ScsiCall& call) {
    return ScsiReply::in(reply, allocation, call);
}

std::vector<std::uint8_t> standardInquiry(const ScsiDevice& device) {
    std::vector<std::uint8_t> data(STANDARD_INQUIRY_LENGTH, 0);
    data[0] = device.peripheralType;
    data[1] = device.removable ? 0x80 : 0x00;
    data[2] = VERSION_SPC3;
    data[3] = RESPONSE_FORMAT_2;
    // The additional length counts the bytes after byte 4, so 96 bytes state 91.
    data[4] = static_cast<std::uint8_t>(STANDARD_INQUIRY_LENGTH - 5);
    Bytes::putText(data.data(), 8, 8, device.vendor, ' ');
    Bytes::putText(data.data(), 16, 16, device.product, ' ');
    Bytes::putText(data.data(), 32, 4, device.revision, ' ');
    return data;
}

// Puts the 4-byte header before a page body. The length in bytes 2-3 counts the body alone: the
// list of three supported pages is 7 bytes long and states 3.
std::vector<std::uint8_t> vpdPage(std::uint8_t page, const std::vector<std::uint8_t>& body, const ScsiDevice& device) {
    std::vector<std::uint8_t> data(4 + body.size(), 0);
    data[0] = device.peripheralType;
    data[1] = page;
    Bytes::putBe(data.data(), 2, 2, body.size());
    std::copy(body.begin(), body.end(), data.begin() + 4);
    return data;
}

// An empty result means the page is not supported, which executeStandard reports as an invalid
// field in the CDB. A new page has to be added both as a case and to the supported-pages list.
std::optional<std::vector<std::uint8_t>> inquiryPage(std::uint8_t page, const ScsiDevice& device) {
    switch (page) {
    case PAGE_SUPPORTED:
        return vpdPage(page, {PAGE_SUPPORTED, PAGE_UNIT_SERIAL_NUMBER, PAGE_DEVICE_IDENTIFICATION}, device);
    case PAGE_UNIT_SERIAL_NUMBER:
        return vpdPage(page, std::vector<std::uint8_t>(device.serial.begin(), device.serial.end()), device);
    case PAGE_DEVICE_IDENTIFICATION: {
        std::vector<std::uint8_t> body;
        // A device without a name still answers this page, with just the header and a length of 0.
        if (!device.naa.empty()) {
            body.assign(4 + device.naa.size(), 0);
            body[0] = CODE_SET_BINARY;
            body[1] = IDENTIFIER_TYPE_NAA;
            body[3] = static_cast<std::uint8_t>(device.naa.size());
            std::copy(device.naa.begin(), device.naa.end(), body.begin() + 4);
            // A relative target port and a 4-byte vendor identifier follow,
            // as a drive's page lists them.
            const std::vector<std::uint8_t> port = {CODE_SET_BINARY, 0x14, 0, 4, 0, 0, 0, 1};
            const std::vector<std::uint8_t> vendor = {CODE_SET_BINARY, 0x00, 0, 4, 'V', 'X', 'W', '1'};
            // An 8-byte name gives a body of 12 + 8 + 8 = 28 bytes.
            body.insert(body.end(), port.begin(), port.end());
            body.insert(body.end(), vendor.begin(), vendor.end());
        }
        return vpdPage(page, body, device);
    }
    default:
        return std::nullopt;
    }
}

// Extended report entries: drives by their index (bytes 0-1), then the
// addressed devices by their 8-byte address, device type at byte 16.
std::vector<std::vector<std::uint8_t>> physicalLunEntries(const Json& domain) {
    std::vector<std::vector<std::uint8_t>> entries;
    // An enclosure processor restarting after a reset is not there to list.
    const std::uint64_t now = KeptSepFirmware::clockNow();
    // The time was read once above, so all drives and devices in one report are judged at the same
    // moment.
    if (domain.contains("physical_drives"))
        for (const auto& drive : domain["physical_drives"]) {
            if (KeptSepFirmware::awayFromLists(domain, drive, now)) continue;
            std::vector<std::uint8_t> entry(24, 0);
            // The byte order differs between the two kinds of entry: drive index 258 is stored
            // here as 01 02, while an address of 258 below starts 02 01.
            Bytes::putBe(entry.data(), 0, 2, memberNumber(drive, "index", 0));
            entry[16] = PERIPHERAL_DISK;
            entries.push_back(entry);
        }
    if (domain.contains("addressed_devices"))
        for (const auto& device : domain["addressed_devices"]) {
            if (KeptSepFirmware::awayFromLists(domain, device, now)) continue;
            std::vector<std::uint8_t> entry(24, 0);
            Bytes::putLe(entry.data(), 0, 8, memberNumber(device, "address", 0));
            const Json empty = Json::object();
            // An addressed device counts as an enclosure processor unless its inquiry entry names
            // another type.
            entry[16] = static_cast<std::uint8_t>(
                memberNumber(device.contains("inquiry") ? device["inquiry"] : empty, "peripheral_type", PERIPHERAL_ENCLOSURE_SERVICES));
            entries.push_back(entry);
        }
    return entries;
}

}  // namespace

// Builds the SCSI view of an object in two layers: defaults by kind, then the members of its
// "inquiry" entry. Kinds outside the switch have no SCSI view and give an empty result.
std::optional<ScsiDevice> scsiDevice(const Json& document, const SimObject& object) {
    const Json& node = document[object.node];
    ScsiDevice device;
    const Json empty = Json::object();
    const Json& inquiry = node.contains("inquiry") ? node["inquiry"] : empty;
    switch (object.kind) {
    case ObjectKind::Controller:
    case ObjectKind::RemoteController:
        device.peripheralType = PERIPHERAL_STORAGE_ARRAY_CONTROLLER;
        break;
    case ObjectKind::LogicalDrive: {
        device.peripheralType = PERIPHERAL_DISK;
        device.product = "LOGICAL VOLUME";
        // A block count marks the device as readable by block. Controllers and tape drives leave
        // it unset, and the read and capacity commands refuse them for that reason.
        device.blocks = memberNumber(node, "blocks", 0);
        if (node.contains("unique_id")) device.naa = hexBytes(memberText(node, "unique_id", ""), "unique_id");
        break;
    }
    case ObjectKind::PhysicalDrive:
        device.peripheralType = PERIPHERAL_DISK;
        device.blocks = memberNumber(node, "blocks", 0);
        device.blockSize = static_cast<std::uint32_t>(memberNumber(node, "block_size", Configuration::BLOCK_SIZE));
        break;
    case ObjectKind::TapeDrive:
        device.peripheralType = PERIPHERAL_TAPE;
        device.removable = true;
        break;
    default:
        return std::nullopt;
    }
    // Each override takes the value set by the switch as its default, so this has to come after
    // it. A logical drive keeps the product "LOGICAL VOLUME" unless the fixture names one.
    device.peripheralType = static_cast<std::uint8_t>(memberNumber(inquiry, "peripheral_type", device.peripheralType));
    device.removable = memberFlag(inquiry, "removable", device.removable);
    device.vendor = memberText(inquiry, "vendor", device.vendor);
    device.product = memberText(inquiry, "product", device.product);
    device.revision = memberText(inquiry, "revision", device.revision);
    device.serial = memberText(inquiry, "serial", device.serial);
    // Comes after the logical drive's "unique_id", so an explicit "naa" wins over it.
    if (inquiry.contains("naa")) device.naa = hexBytes(memberText(inquiry, "naa", ""), "naa");
    // The object's id keys its ScsiState, so a device rebuilt for the next command finds the mode
    // pages and counters again.
    device.stateKey = object.id;
    if (node.contains("scsi")) device.settings = node["scsi"];
    // Only controllers report physical LUNs. The list comes from the whole domain, not from the
    // controller's own node.
    if (object.kind == ObjectKind::Controller || object.kind == ObjectKind::RemoteController)
        device.physicalLuns = physicalLunEntries(document[object.domain]);
    return device;
}

namespace {

// Default mode pages: caching (08), control (0A), informational exceptions (1C).
void initialiseModePages(const ScsiDevice& device, ScsiState& state) {
    // Filled on first use only; doing it again would throw away pages that MODE SELECT has stored.
    if (!state.modePages.empty()) return;
    std::vector<std::uint8_t> caching(20, 0), control(12, 0), exceptions(12, 0);
    caching[0] = 0x08;
    // The length byte leaves out the page's first two bytes: 18 for a 20-byte page, 10 for a
    // 12-byte one. modeSelect relies on the same rule when it splits a list.
    caching[1] = 18;
    caching[2] = 0x04;  // write cache enabled
    control[0] = 0x0A;
    control[1] = 10;
    exceptions[0] = 0x1C;
    exceptions[1] = 10;
    state.modePages = {{0x08, caching}, {0x0A, control}, {0x1C, exceptions}};
    (void)device;
}

Completion modeSense(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    if (call.cdbLength < 10 || !isDataIn(call.mode)) return Completion::invalidCommand();
    initialiseModePages(device, state);
    const bool blockDescriptor = (cdb[1] & DISABLE_BLOCK_DESCRIPTORS) == 0;
    std::vector<std::uint8_t> data(MODE_HEADER_10 + (blockDescriptor ? BLOCK_DESCRIPTOR : 0), 0);
    if (blockDescriptor) {
        Bytes::putBe(data.data(), 6, 2, BLOCK_DESCRIPTOR);
        // The block length takes the last three bytes of the descriptor, bytes 13-15 of the reply.
        // The descriptor's other fields stay zero.
        Bytes::putBe(data.data(), MODE_HEADER_10 + 5, 3, device.blockSize);
    }
    const std::uint8_t page = cdb[2] & ALL_PAGES;
    bool found = false;
    for (const auto& [code, bytes] : state.modePages) {
        // Page 3F asks for all pages. Any other code must match a kept page, which includes codes
        // that an earlier MODE SELECT added.
        if (page != ALL_PAGES && code != page) continue;
        data.insert(data.end(), bytes.begin(), bytes.end());
        found = true;
    }
    if (!found) return ScsiReply::invalidField();
    // The length does not count its own two bytes: the 8-byte header, the descriptor and the
    // caching page make 36 bytes and state 34.
    Bytes::putBe(data.data(), 0, 2, data.size() - 2);
    return replyIn(data, Bytes::getBe(cdb, 7, 2), call);
}

// Replaces the pages of the parameter list, each checked against its own
// length and the bytes sent.
Completion modeSelect(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    const bool ten = cdb[0] == Opcode::MODE_SELECT_10;
    if (call.cdbLength < (ten ? 10 : 6) || !ScsiReply::isDataOut(call.mode)) return Completion::invalidCommand();
    initialiseModePages(device, state);
    // The list length sits in CDB bytes 7-8 of the 10-byte form and in byte 4 of the 6-byte form.
    // The header size and the descriptor-length field in the list differ in the same way.
    const auto list = ScsiReply::out(call, ten ? Bytes::getBe(cdb, 7, 2) : cdb[4]);
    const std::size_t header = ten ? MODE_HEADER_10 : MODE_HEADER_6;
    if (list.size() < header) return ScsiReply::invalidParameter();
    const std::size_t descriptors = ten ? Bytes::getBe(list.data(), 6, 2) : list[3];
    // Block descriptors are skipped, not applied, so MODE SELECT cannot change the block size.
    std::size_t at = header + descriptors;
    std::map<std::uint8_t, std::vector<std::uint8_t>> pages;
    while (at < list.size()) {
        // The first test makes sure the page's length byte exists before the second one reads it.
        // A page that claims more bytes than were sent fails the whole command.
        if (at + 2 > list.size() || at + 2 + list[at + 1] > list.size()) return ScsiReply::invalidParameter();
        const std::size_t size = 2 + list[at + 1];
        // Pages are gathered in a local map first, so a bad page later in the list leaves the kept
        // ones unchanged. If a code appears twice, the last one wins.
        pages[list[at] & ALL_PAGES] = std::vector<std::uint8_t>(list.begin() + static_cast<std::ptrdiff_t>(at),
                                                                list.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    // Reached with a position past the end when the stated descriptor length is larger than the
    // list; the loop never runs in that case.
    if (at > list.size()) return ScsiReply::invalidParameter();
    for (auto& [code, bytes] : pages) {
        bytes[0] &= ALL_PAGES;  // the PS bit is the device's to set
        state.modePages[code] = bytes;
    }
    return {};
}

Completion read(const ScsiDevice& device, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    const bool sixteen = cdb[0] == Opcode::READ_16;
    if (!device.blocks || call.cdbLength < (sixteen ? 16 : 10) || !isDataIn(call.mode)) return Completion::invalidCommand();
    const std::uint64_t block = sixteen ? Bytes::getBe(cdb, 2, 8) : Bytes::getBe(cdb, 2, 4);
    const std::uint64_t count = sixteen ? Bytes::getBe(cdb, 10, 4) : Bytes::getBe(cdb, 7, 2);
    // The end of the range may equal the capacity: on 100 blocks, block 98 with count 2 is read,
    // while count 3 reaches 101 and is refused.
    if (block + count > *device.blocks) return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_LBA_OUT_OF_RANGE, 0);
    // Every byte of a block holds the low byte of its block address.
    std::vector<std::uint8_t> data(count * device.blockSize, 0);
    // Dividing by the block size finds the block that byte i belongs to. A two-block read at 0x1FF
    // returns one block of FF and then one of 00.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(block + i / device.blockSize);
    return replyIn(data, data.size(), call);
}

// The key under which a fixture's "raw_replies" holds a data-in reply: the
// operation code, with the page or service action that selects the reply.
std::string rawReplyKey(const std::uint8_t* cdb, std::uint8_t length) {
    std::string key = hexText(cdb, 1);
    // A CDB shorter than three bytes may not hold the selector, so the operation code alone is the
    // key.
    if (length < 3) return key;
    std::uint8_t selector = 0;
    switch (cdb[0]) {
    case Opcode::INQUIRY:
        // A standard INQUIRY has the key "12", while vital product data page 83 has "12.83".
        if ((cdb[1] & 0x01) == 0) return key;
        selector = cdb[2];
        break;
    case Opcode::RECEIVE_DIAGNOSTIC_RESULTS: selector = cdb[2]; break;
    case Opcode::LOG_SENSE:
    // The page-control bits are masked off, so a LOG SENSE with 6F in byte 2 looks for "4D.2F".
    case Opcode::MODE_SENSE_10: selector = cdb[2] & ALL_PAGES; break;
    case Opcode::ACCESS_CONTROL_IN: selector = cdb[1] & 0x1F; break;
    default: return key;
    }
    return key + "." + hexText(&selector, 1);
}

// Lets a fixture replace the reply to a data-in command. It is asked before any handler, so a
// match also skips that command's own checks, such as the management key, and leaves the state
// counters alone.
std::optional<Completion> rawReply(const ScsiDevice& device, const ScsiCall& call) {
    if (!isDataIn(call.mode) || !device.settings.is_object() || !device.settings.contains("raw_replies")) return std::nullopt;
    const Json& replies = device.settings["raw_replies"];
    const auto key = rawReplyKey(call.cdb, call.cdbLength);
    for (const auto& [name, value] : replies.items()) {
        std::string upper = name;
        // Fixture names match in either letter case. The parameter is an unsigned char because
        // toupper is undefined for negative values.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        // The reply is offered against the caller's buffer length, not the allocation length in
        // the CDB.
        if (upper == key) return replyIn(hexBytes(value.get<std::string>(), "raw_replies"), call.dataLength, call);
    }
    return std::nullopt;
}

// Devices not built from a document object have no state key, so one is made from name and serial,
// as in "addressed:5001:S1". Two such devices with the same name and serial share their state.
std::string stateKeyOf(const ScsiDevice& device) {
    if (!device.stateKey.empty()) return device.stateKey;
    return "addressed:" + hexText(device.naa.data(), device.naa.size()) + ":" + device.serial;
}

Completion executeStandard(const ScsiDevice& device, const ScsiCall& call);

}  // namespace

Completion executeScsi(const ScsiDevice& device, const ScsiCall& call) {
    if (call.cdb == nullptr || call.cdbLength == 0) return Completion::invalidCommand();
    if (call.cdb[0] == Opcode::WRAPPED) {
        // C5 <enclosure> 00 <CDB>: the enclosure answers with its own state.
        if (call.cdbLength != 16) return Completion::invalidCommand();
        // Works on a copy: the enclosure keeps the outer device's settings, including its raw
        // replies, but gets its own type and state.
        ScsiDevice enclosure = device;
        // The number in byte 1 becomes part of the key, so enclosures 1 and 2 behind one system,
        // or the same number behind two systems, keep separate state.
        enclosure.stateKey = stateKeyOf(device) + ":enclosure" + std::to_string(call.cdb[1]);
        enclosure.peripheralType = PERIPHERAL_ENCLOSURE_SERVICES;
        ScsiCall inner = call;
        // Points into the caller's CDB without copying it, so that buffer has to stay valid during
        // the inner call.
        inner.cdb = call.cdb + WRAPPED_CDB_START;
        inner.cdbLength = static_cast<std::uint8_t>(call.cdbLength - WRAPPED_CDB_START);
        // A block inside a block is refused, which limits the recursion to one level.
        if (inner.cdb[0] == Opcode::WRAPPED) return Completion::invalidCommand();
        return executeScsi(enclosure, inner);
    }
    if (auto raw = rawReply(device, call)) return *raw;
    ScsiState& state = scsiState(stateKeyOf(device));
    switch (call.cdb[0]) {
    case Opcode::READ_10:
    case Opcode::READ_16: return read(device, call);
    case Opcode::MODE_SENSE_10: return modeSense(device, state, call);
    case Opcode::MODE_SELECT_6:
    case Opcode::MODE_SELECT_10: return modeSelect(device, state, call);
    // Only the count and the CDB are kept, for a later look at what was sent. The parameter list
    // is not read and no log page changes.
    case Opcode::LOG_SELECT:
        if (call.cdbLength < 10 || isDataIn(call.mode)) return Completion::invalidCommand();
        ++state.logSelects;
        state.lastLogSelect.assign(call.cdb, call.cdb + call.cdbLength);
        return {};
    default: break;
    }
    // The first module to return a completion, even a failing one, ends the search, so the order
    // matters if two of them accept the same operation code. The loop takes their addresses in one
    // list, which requires the same signature for all.
    for (auto* module : {&executeEnclosure, &executeAccessControl, &executeFirmware, &executeSsd, &executeCiss})
        if (auto completion = module(device, state, call)) return *completion;
    return executeStandard(device, call);
}

std::string maskedCdbText(const std::uint8_t* cdb, std::uint32_t length) {
    if (cdb == nullptr) return "none";
    std::string text = hexText(cdb, length);
    // Also inside a C5 block, where the CDB starts at byte 3.
    std::size_t start = 0;
    // Needs more than three bytes, so that the inner operation code exists before the next test
    // reads it.
    if (length > WRAPPED_CDB_START && cdb[0] == Opcode::WRAPPED) start = WRAPPED_CDB_START;
    // The text has two digits per byte, so byte i starts at character 2 * i. A plain CDB has bytes
    // 2-9 masked, which are characters 4-19, and a wrapped one has bytes 5-12; the length test
    // keeps a short CDB within the text.
    if (cdb[start] == Opcode::ACCESS_CONTROL_IN)
        for (std::size_t i = start + KEY_FIRST; i <= start + KEY_LAST && i < length; ++i) text.replace(2 * i, 2, "**");
    return text;
}

namespace {

// The last resort of executeScsi. It takes no ScsiState, so these replies depend only on the
// device and the call, and whatever breaks out of the switch is answered as an unknown operation
// code.
Completion executeStandard(const ScsiDevice& device, const ScsiCall& call) {
    if (call.cdb == nullptr || call.cdbLength == 0) return Completion::invalidCommand();
    const std::uint8_t* cdb = call.cdb;
    switch (cdb[0]) {
    case Opcode::TEST_UNIT_READY:
        if (call.mode != Mode::NO_DATA) return Completion::invalidCommand();
        return {};
    case Opcode::INQUIRY: {
        if (call.cdbLength < 6) return Completion::invalidCommand();
        if (!isDataIn(call.mode)) return Completion::invalidCommand();
        const std::size_t allocation = Bytes::getBe(cdb, 3, 2);
        if ((cdb[1] & 0x01) == 0) {
            // Byte 2 may name a page only when the page bit in byte 1 is set; a standard INQUIRY
            // with a page code is an invalid field.
            if (cdb[2] != 0) return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_CDB, 0);
            return replyIn(standardInquiry(device), allocation, call);
        }
        const auto page = inquiryPage(cdb[2], device);
        if (!page) return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_CDB, 0);
        return replyIn(*page, allocation, call);
    }
    case Opcode::READ_CAPACITY_10: {
        // A device without a block count does not know this command, so it gets the
        // unknown-operation answer before the length and direction are checked.
        if (!device.blocks) break;
        if (call.cdbLength < 10 || !isDataIn(call.mode)) return Completion::invalidCommand();
        std::vector<std::uint8_t> data(8, 0);
        // A capacity beyond 32 bits reads as 0xFFFFFFFF: ask READ CAPACITY (16).
        const std::uint64_t last = *device.blocks == 0 ? 0 : *device.blocks - 1;
        // The field holds the last block address, not the count: 1000 blocks read as 999. A drive
        // of 0 blocks reads as 0, since subtracting one would wrap.
        Bytes::putBe(data.data(), 0, 4, std::min<std::uint64_t>(last, 0xFFFFFFFFu));
        Bytes::putBe(data.data(), 4, 4, device.blockSize);
        return replyIn(data, data.size(), call);
    }
    case Opcode::SERVICE_ACTION_IN_16: {
        // Service actions other than READ CAPACITY (16) end as an unknown operation code as well.
        if (!device.blocks || call.cdbLength < 16 || (cdb[1] & 0x1F) != Opcode::READ_CAPACITY_16) break;
        if (!isDataIn(call.mode)) return Completion::invalidCommand();
        std::vector<std::uint8_t> data(32, 0);
        // With eight bytes for the last address, no cap is needed here, unlike in the 10-byte
        // command.
        Bytes::putBe(data.data(), 0, 8, *device.blocks == 0 ? 0 : *device.blocks - 1);
        Bytes::putBe(data.data(), 8, 4, device.blockSize);
        return replyIn(data, Bytes::getBe(cdb, 10, 4), call);
    }
    default:
        break;
    }
    return Completion::checkCondition(SENSE_ILLEGAL_REQUEST, ASC_INVALID_COMMAND_OPERATION_CODE, 0);
}

}  // namespace

}  // namespace StandIn
