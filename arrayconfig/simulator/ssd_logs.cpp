/*
 * Answers log reads of a solid-state drive from the numbers in its "ssd" settings, by LOG SENSE or
 * by ATA READ LOG EXT. Both entry points return nullopt when that member is absent or the command
 * is not one of theirs, which keeps "not handled" apart from a refusal. The two ATA forms differ
 * in where the log address and page count sit, and meet in readLog. One function writes the wear
 * fields for the ATA log and the SCSI page, so the two agree. Nothing is kept between calls.
 */
#include "ssd_logs.h"

#include <vector>

#include "byte_layout.h"
#include "scsi_reply.h"

namespace StandIn {

namespace {

constexpr std::uint8_t LOG_SENSE = 0x4D;
constexpr std::uint8_t LOG_SMART = 0x2F;
constexpr std::uint8_t LOG_WEAR = 0x36;
constexpr std::uint8_t ATA_PASS_THROUGH_16 = 0x85;
constexpr std::uint8_t ATA_READ_LOG_EXT = 0x2F;
constexpr std::uint8_t ATA_LOG_DIRECTORY = 0x00;
constexpr std::uint8_t ATA_LOG_WEAR = 0xB6;
constexpr std::size_t ATA_PAGE = 512;
// ATA PASS-THROUGH (16): page count, log address and command bytes.
constexpr std::size_t PASS_THROUGH_COUNT = 6;
constexpr std::size_t PASS_THROUGH_LOG_ADDRESS = 8;
constexpr std::size_t PASS_THROUGH_COMMAND = 14;
// The register block: current sector count, LBA low and command registers.
constexpr std::size_t REGISTER_BLOCK_LENGTH = 16;
constexpr std::size_t REGISTER_COUNT = 9;
constexpr std::size_t REGISTER_LOG_ADDRESS = 10;
constexpr std::size_t REGISTER_COMMAND = 14;
// The wear record, in the ATA log and in LOG SENSE page 36 alike.
constexpr std::size_t WEAR_PAGE_LENGTH = 260;
constexpr std::size_t WEAR_HOURS = 18;
constexpr std::size_t WEAR_USED = 26;
constexpr std::size_t WEAR_LOG_FULL = 28;
// Page 2F parameters: 0000 carries the exception's ASC and ASCQ, 0004 the
// power-cycle count.
constexpr std::uint16_t PARAMETER_EXCEPTION = 0x0000;
constexpr std::uint16_t PARAMETER_POWER_CYCLES = 0x0004;

const Json* ssdOf(const ScsiDevice& device) {
    if (!device.settings.is_object() || !device.settings.contains("ssd") || !device.settings["ssd"].is_object())
        return nullptr;
    return &device.settings["ssd"];
}

// Fields are big-endian even inside the ATA log, unlike the directory's little-endian words. The
// buffer must be zeroed and at least 30 bytes long: when the log is not full, its two bytes at 28
// are left as they came.
void putWearRecord(const Json& ssd, std::uint8_t* data) {
    Bytes::putBe(data, WEAR_HOURS, 2, memberNumber(ssd, "power_on_hours", 0));
    Bytes::putBe(data, WEAR_USED, 2, memberNumber(ssd, "wear_used", 0));
    if (memberFlag(ssd, "log_full", false)) Bytes::putBe(data, WEAR_LOG_FULL, 2, 0xFFFF);
}

bool listsLog(const Json& ssd, std::uint8_t address) {
    if (address == ATA_LOG_DIRECTORY) return true;
    for (std::uint8_t listed : hexBytes(memberText(ssd, "ata_logs", "00 B6"), "ata_logs"))
        if (listed == address) return true;
    return false;
}

std::optional<Completion> readLog(const Json& ssd, std::uint8_t address, std::uint8_t pages, const ScsiCall& call) {
    if (pages == 0 || !listsLog(ssd, address)) return ScsiReply::invalidField();
    // One page is enough for every directory word: address B6 lands at byte 364, and FF at bytes
    // 510 and 511. Pages past the first stay zero, as does a listed log other than the directory
    // and the wear log.
    std::vector<std::uint8_t> data(ATA_PAGE * pages, 0);
    if (address == ATA_LOG_DIRECTORY) {
        // Word i holds the page count of log address i.
        for (std::uint8_t listed : hexBytes(memberText(ssd, "ata_logs", "00 B6"), "ata_logs"))
            Bytes::putLe(data.data(), 2 * std::size_t{listed}, 2, 1);
    } else if (address == ATA_LOG_WEAR) {
        putWearRecord(ssd, data.data());
    }
    // The CDB carries no separate allocation here, so only the transfer length cuts the reply. One
    // page asked with a 1,024-byte transfer copies 512 bytes and reports an underrun.
    return ScsiReply::in(data, data.size(), call);
}

// Parameters from the pointer upwards are appended in ascending order. Pointer 0 gives both, 24
// bytes with a page length of 20; 1 to 4 give the power cycles alone, 12 bytes with length 8;
// anything higher gives the bare header with length 0.
std::vector<std::uint8_t> smartPage(const Json& ssd, std::uint16_t pointer) {
    std::vector<std::uint8_t> data(4, 0);
    data[0] = LOG_SMART;
    if (pointer <= PARAMETER_EXCEPTION) {
        const std::size_t at = data.size();
        data.resize(at + 12, 0);
        Bytes::putBe(data.data(), at, 2, PARAMETER_EXCEPTION);
        // The length counts what follows the four-byte parameter header: 12 - 4 = 8.
        data[at + 3] = 8;
        data[at + 4] = static_cast<std::uint8_t>(memberNumber(ssd, "smart_asc", 0));
        data[at + 5] = static_cast<std::uint8_t>(memberNumber(ssd, "smart_ascq", 0));
    }
    if (pointer <= PARAMETER_POWER_CYCLES) {
        const std::size_t at = data.size();
        data.resize(at + 8, 0);
        Bytes::putBe(data.data(), at, 2, PARAMETER_POWER_CYCLES);
        data[at + 3] = 4;
        Bytes::putBe(data.data(), at + 4, 4, memberNumber(ssd, "power_cycles", 0));
    }
    Bytes::putBe(data.data(), 2, 2, data.size() - 4);
    return data;
}

}  // namespace

std::optional<Completion> executeSsd(const ScsiDevice& device, ScsiState& state, const ScsiCall& call) {
    (void)state;
    const Json* ssd = ssdOf(device);
    if (ssd == nullptr || call.cdb == nullptr) return std::nullopt;
    const std::uint8_t* cdb = call.cdb;
    if (cdb[0] == ATA_PASS_THROUGH_16 && call.cdbLength >= 16 && cdb[PASS_THROUGH_COMMAND] == ATA_READ_LOG_EXT) {
        if (!ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
        return readLog(*ssd, cdb[PASS_THROUGH_LOG_ADDRESS], cdb[PASS_THROUGH_COUNT], call);
    }
    if (cdb[0] != LOG_SENSE || call.cdbLength < 10) return std::nullopt;
    // The top two bits of this byte are the page control, not part of the page code: 0x6F also
    // selects page 2F.
    const std::uint8_t page = cdb[2] & 0x3F;
    if (page != LOG_SMART && page != LOG_WEAR) return std::nullopt;
    if (!ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
    const std::size_t allocation = Bytes::getBe(cdb, 7, 2);
    if (page == LOG_SMART)
        return ScsiReply::in(smartPage(*ssd, static_cast<std::uint16_t>(Bytes::getBe(cdb, 5, 2))), allocation, call);
    std::vector<std::uint8_t> wear(WEAR_PAGE_LENGTH, 0);
    wear[0] = LOG_WEAR;
    Bytes::putBe(wear.data(), 2, 2, WEAR_PAGE_LENGTH - 4);
    putWearRecord(*ssd, wear.data());
    return ScsiReply::in(wear, allocation, call);
}

std::optional<Completion> executeSsdRegisterBlock(const ScsiDevice& device, const ScsiCall& call) {
    const Json* ssd = ssdOf(device);
    if (ssd == nullptr || call.cdb == nullptr || call.cdbLength != REGISTER_BLOCK_LENGTH ||
        call.cdb[REGISTER_COMMAND] != ATA_READ_LOG_EXT)
        return std::nullopt;
    if (!ScsiReply::isDataIn(call.mode)) return Completion::invalidCommand();
    return readLog(*ssd, call.cdb[REGISTER_LOG_ADDRESS], call.cdb[REGISTER_COUNT], call);
}

}  // namespace StandIn
