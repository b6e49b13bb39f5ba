#include "scsi_ciss.h"

#include "byte_layout.h"
#include "scsi_reply.h"

namespace StandIn {

namespace {

constexpr std::uint8_t CISS_SCAN = 0x02;
constexpr std::uint8_t REPORT_PHYSICAL_LUNS = 0xC3;
constexpr std::uint8_t EXTENDED_FORMAT = 0x02;
constexpr std::size_t LUN_ENTRY = 24;
constexpr std::uint8_t READ_BUFFER = 0x3C;
constexpr std::uint8_t SOB_MODE = 0x05;
constexpr std::uint32_t SOB_SIGNATURE = 0xA5A55A5A;
constexpr std::uint32_t SOB_DEFAULT_SIZE = 2048;
constexpr std::uint8_t ATA_PASS_THROUGH_16 = 0x85;
constexpr std::uint8_t ATA_READ_LOG_EXT = 0x2F;
constexpr std::uint8_t ATA_IDENTIFY_DEVICE = 0xEC;
constexpr std::size_t ATA_BLOCK = 512;
constexpr std::uint8_t LOG_SENSE = 0x4D;
constexpr std::uint8_t LOG_SUPPORTED = 0x00;
constexpr std::uint8_t LOG_SMART = 0x2F;
constexpr std::uint8_t LOG_WEAR = 0x36;
constexpr std::size_t WEAR_PAGE_LENGTH = 260;

// Returns a reference, so the substitute for settings that are not an object has to be static to
// outlive the call.
const Json& settingsOf(const ScsiDevice& device) {
    static const Json none = Json::object();
    return device.settings.is_object() ? device.settings : none;
}

Completion reportPhysicalLuns(const ScsiDevice& device, const ScsiCall& call) {
    if (call.cdbLength < 12 || !ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
    const auto format = static_cast<std::uint8_t>(memberNumber(settingsOf(device), "physical_lun_format", EXTENDED_FORMAT));
    std::vector<std::uint8_t> reply(8, 0);
    for (const auto& entry : device.physicalLuns) reply.insert(reply.end(), entry.begin(), entry.end());
    // The list length leaves out the 8-byte header: three devices state 72 in an 80-byte reply.
    Bytes::putBe(reply.data(), 0, 4, LUN_ENTRY * device.physicalLuns.size());
    // The format byte comes from the fixture, extended by default, and not from the CDB, so a test
    // can present a controller that answers in another format.
    reply[4] = format;
    return ScsiReply::in(reply, Bytes::getBe(call.cdb, 6, 4), call);
}

// The vendor buffer: format 2, signature, size, then a count pattern, all
// 32-bit fields big-endian. "sob_sizes" gives the size field of successive
// reads (the last one repeats).
Completion readSob(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    if (!ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
    const Json& settings = settingsOf(device);
    std::uint32_t size = SOB_DEFAULT_SIZE;
    if (settings.contains("sob_sizes") && !settings["sob_sizes"].empty()) {
        const auto& sizes = settings["sob_sizes"];
        // With two sizes, the first read takes entry 0 and the second and later reads take entry
        // 1. The emptiness test above is needed because size() - 1 would wrap on an empty list.
        size = static_cast<std::uint32_t>(jsonNumber(sizes[std::min<std::size_t>(state.sobReads, sizes.size() - 1)], "sob_sizes"));
    }
    ++state.sobReads;
    const std::size_t allocation = Bytes::getBe(call.cdb, 6, 3);
    // At least the three header fields are built, and the length is rounded down to whole 32-bit
    // fields: an allocation of 18 gives 16 bytes, and one of 4 gives 12.
    std::vector<std::uint8_t> reply(std::max<std::size_t>(allocation, 12) / 4 * 4, 0);
    // From the fourth field on, each field holds its own index, so the field at byte 12 reads 3
    // and the one at byte 16 reads 4.
    for (std::size_t field = 3; field < reply.size() / 4; ++field) Bytes::putBe(reply.data(), 4 * field, 4, field);
    Bytes::putBe(reply.data(), 0, 4, 2);
    Bytes::putBe(reply.data(), 4, 4, SOB_SIGNATURE);
    Bytes::putBe(reply.data(), 8, 4, size);
    return ScsiReply::in(reply, allocation, call);
}

// IDENTIFY DEVICE data with its strings word-swapped, as a drive sends them.
std::vector<std::uint8_t> identifyDevice(const ScsiDevice& device) {
    std::vector<std::uint8_t> data(ATA_BLOCK, 0);
    Bytes::putText(data.data(), 20, 20, device.serial, ' ');
    Bytes::putText(data.data(), 46, 8, device.revision, ' ');
    Bytes::putText(data.data(), 54, 40, device.product, ' ');
    for (std::size_t i = 0; i < 8 && i < device.naa.size(); ++i) data[216 + i] = device.naa[i];
    Bytes::putLe(data.data(), 200, 8, device.blocks.value_or(0));
    // The swap has to follow the fills, which write in reading order: a serial starting "AB12" is
    // sent as "BA21". The block count at byte 200 is a little-endian number and is left out of the
    // swap.
    for (const auto& [first, last] : {std::pair{20, 40}, {46, 54}, {54, 94}, {216, 224}})
        for (int at = first; at < last; at += 2) std::swap(data[at], data[at + 1]);
    return data;
}

Completion ataPassThrough(const ScsiDevice& device, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    if (call.cdbLength < 16 || !ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
    // In this 16-byte CDB, byte 14 is the ATA command, byte 6 the count of 512-byte blocks and
    // byte 8 the log address.
    if (cdb[14] == ATA_IDENTIFY_DEVICE) return ScsiReply::in(identifyDevice(device), ATA_BLOCK, call);
    if (cdb[14] != ATA_READ_LOG_EXT) return ScsiReply::invalidField();
    // Log pages: byte i of log address a holds a + i.
    std::vector<std::uint8_t> data(ATA_BLOCK * cdb[6], 0);
    // The sum is cut to one byte, so log address 0x10 starts 10 11 12 and wraps to 00 at offset
    // 240. A count of 0 sends no data.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(cdb[8] + i);
    return ScsiReply::in(data, data.size(), call);
}

// Builds the whole page, whatever the caller's allocation length. The pointer affects only page
// 2F.
std::vector<std::uint8_t> logPage(const ScsiDevice& device, std::uint8_t page, std::uint16_t pointer) {
    std::vector<std::uint8_t> data(4, 0);
    data[0] = page;
    if (page == LOG_SUPPORTED) {
        const auto codes = hexBytes(memberText(settingsOf(device), "log_pages", "00 2F 36"), "log_pages");
        data.insert(data.end(), codes.begin(), codes.end());
    } else if (page == LOG_SMART) {
        // Parameters 0000 and 0004, eight bytes each: their code repeated.
        for (std::uint16_t code : {std::uint16_t{0}, std::uint16_t{4}}) {
            // Parameters below the requested pointer are left out: pointer 1 keeps only 0004, and
            // pointer 5 leaves just the page header.
            if (code < pointer) continue;
            const std::size_t at = data.size();
            data.resize(at + 12, 0);
            Bytes::putBe(data.data(), at, 2, code);
            // The length byte counts the 8 value bytes after the 4-byte parameter header, hence
            // the 12 bytes added for each parameter.
            data[at + 3] = 8;
            for (std::size_t i = 0; i < 8; ++i) data[at + 4 + i] = static_cast<std::uint8_t>(code + i);
        }
    } else {
        data.resize(WEAR_PAGE_LENGTH, 0);
        // Starts after the header so that the page code survives; each byte holds its offset,
        // wrapping to 0 at offset 256.
        for (std::size_t i = 4; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    }
    // Set last, when the size is final, and without the 4-byte header: 24 for both parameters of
    // page 2F, 256 for page 36.
    Bytes::putBe(data.data(), 2, 2, data.size() - 4);
    return data;
}

}  // namespace

std::optional<Completion> executeCiss(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    const std::uint8_t* cdb = call.cdb;
    switch (cdb[0]) {
    case CISS_SCAN:
        // A scan carries no data, so a read direction or a non-empty buffer is refused and not
        // counted.
        if (ScsiReply::isDataIn(call.mode) || call.dataLength != 0) return Completion::invalidCommand();
        ++state.scans;
        return Completion{};
    case REPORT_PHYSICAL_LUNS:
        return reportPhysicalLuns(device, call);
    case READ_BUFFER:
        // Other READ BUFFER modes are passed on, not refused, which leaves the final answer to the
        // caller.
        if (call.cdbLength < 10 || (cdb[1] & 0x1F) != SOB_MODE) return std::nullopt;
        return readSob(device, state, call);
    case ATA_PASS_THROUGH_16:
        return ataPassThrough(device, call);
    case LOG_SENSE: {
        if (call.cdbLength < 10 || !ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
        // Drops the top two bits, the page control, so current and cumulative values get the same
        // page.
        const std::uint8_t page = cdb[2] & 0x3F;
        if (page != LOG_SUPPORTED && page != LOG_SMART && page != LOG_WEAR) return ScsiReply::invalidField();
        return ScsiReply::in(logPage(device, page, static_cast<std::uint16_t>(Bytes::getBe(cdb, 5, 2))),
                             Bytes::getBe(cdb, 7, 2), call);
    }
    default:
        return std::nullopt;
    }
}

}  // namespace StandIn
