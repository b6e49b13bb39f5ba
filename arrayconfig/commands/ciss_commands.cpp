#include "commands/ciss_commands.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t CISS_SCAN = 0x02;
constexpr std::uint8_t REPORT_PHYSICAL_LUNS = 0xC3;
constexpr std::uint8_t EXTENDED_REPORT = 0x02;
constexpr std::uint32_t LUN_HEADER = 8;
constexpr std::uint8_t READ_BUFFER = 0x3C;
constexpr std::uint8_t SOB_MODE = 0x05;
constexpr std::uint8_t SOB_SIGNATURE[4] = {0xA5, 0xA5, 0x5A, 0x5A};
constexpr std::uint32_t SOB_CONVERTED_FIELDS = 256;  // of a buffer whose format field is 2 or more
constexpr std::uint32_t SOB_SIZE_FIELD = 8;
constexpr std::uint8_t ATA_PASS_THROUGH_16 = 0x85;
constexpr std::uint8_t PIO_DATA_IN = 0x08;                    // protocol 4
constexpr std::uint8_t FROM_DEVICE_BLOCKS_IN_COUNT = 0x0E;
constexpr std::uint8_t ATA_READ_LOG_EXT = 0x2F;
constexpr std::uint32_t ATA_LOG_PAGE_BYTES = 512;
constexpr std::uint8_t ATA_IDENTIFY_DEVICE = 0xEC;
constexpr unsigned int IDENTIFY_TIMEOUT = 15;
constexpr std::uint8_t LOG_SENSE = 0x4D;
constexpr std::uint8_t CUMULATIVE_WEAR_PAGE = 0x76;   // page control 01, page 36
constexpr std::uint8_t CUMULATIVE_SMART_PAGE = 0x6F;  // page control 01, page 2F
constexpr std::uint8_t SUPPORTED_PAGES = 0x00;
constexpr std::uint32_t WEAR_ALLOCATION = 0x1000;
constexpr std::uint32_t SMART_PARAMETER_0_ALLOCATION = 0x10;
constexpr std::uint32_t SMART_PARAMETER_4_ALLOCATION = 0x100;
constexpr std::uint32_t SUPPORTED_ALLOCATION = 0x100;
// Word-swapped ATA strings of IDENTIFY DEVICE: serial number, firmware
// revision, model number, world wide name.
constexpr std::pair<std::size_t, std::size_t> ATA_STRINGS[] = {{20, 40}, {46, 54}, {54, 94}, {216, 224}};

// The page's usual allocation length, but never more than the buffer that
// takes the reply: a device may send all it was allowed to.
bool logSense(SCSIDevice& device, ScsiRequest& request, std::uint8_t page, std::uint16_t pointer,
              std::uint32_t allocation, std::uint8_t* buffer, std::uint32_t length)
{
    std::uint8_t cdb[10] = {LOG_SENSE, 0, page};
    ScsiBytes::storeBigEndian16(cdb + 5, pointer);
    ScsiBytes::storeBigEndian16(cdb + 7, static_cast<std::uint16_t>(std::min(allocation, length)));
    return ScsiCommand::transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, buffer, length);
}

}  // namespace

bool CISSScan::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[16] = {CISS_SCAN};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::EXTENDED_DATA_OUT, nullptr, 0);
}

bool ReportPhysicalLunsType2::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t header[LUN_HEADER] = {};
    std::uint8_t cdb[12] = {REPORT_PHYSICAL_LUNS, EXTENDED_REPORT};
    ScsiBytes::storeBigEndian32(cdb + 6, LUN_HEADER);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, header, sizeof header))
        return false;
    if (header[4] != EXTENDED_REPORT) {
        rejectReply();
        return false;
    }
    const std::uint64_t total = std::min<std::uint64_t>(static_cast<std::uint64_t>(ScsiBytes::loadBigEndian32(header)) + LUN_HEADER,
                                                        LUN_HEADER + static_cast<std::uint64_t>(ENTRY_LENGTH) * MAX_ENTRIES);
    std::vector<std::uint8_t> reply(total, 0);
    ScsiBytes::storeBigEndian32(cdb + 6, static_cast<std::uint32_t>(total));
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, reply.data(), static_cast<std::uint32_t>(total)))
        return false;
    // Entries only as far as both the new length and the buffer reach: a
    // list that grew between the passes is read as far as it was received.
    const std::uint64_t listed = ScsiBytes::loadBigEndian32(reply.data());
    const std::uint64_t count = std::min<std::uint64_t>(listed, total - LUN_HEADER) / ENTRY_LENGTH;
    for (std::uint64_t i = 0; i < count; ++i) {
        Entry entry;
        std::memcpy(entry.data(), reply.data() + LUN_HEADER + ENTRY_LENGTH * i, ENTRY_LENGTH);
        m_entries.push_back(entry);
    }
    return true;
}

bool ReadSOB::read(SCSIDevice& device, ScsiRequest& request, std::uint32_t length)
{
    m_buffer.assign(length, 0);
    std::uint8_t cdb[10] = {READ_BUFFER, SOB_MODE};
    ScsiBytes::storeBigEndian24(cdb + 6, length);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer.data(), length)) {
        m_buffer.clear();
        return false;
    }
    if (std::memcmp(m_buffer.data() + 4, SOB_SIGNATURE, sizeof SOB_SIGNATURE) != 0) {
        m_buffer.clear();
        rejectReply();
        return false;
    }
    const std::uint32_t fields =
        ScsiBytes::loadBigEndian32(m_buffer.data()) >= 2 ? std::min(SOB_CONVERTED_FIELDS, length / 4) : length / 4;
    for (std::uint32_t i = 0; i < fields; ++i)
        ScsiBytes::toHost32(m_buffer.data() + 4 * i);
    return true;
}

bool ReadSOB::send(SCSIDevice& device, ScsiRequest& request)
{
    m_buffer.clear();
    m_size = 0;
    if (!read(device, request, FIRST_READ))
        return false;
    std::uint32_t size = 0;
    std::memcpy(&size, m_buffer.data() + SOB_SIZE_FIELD, sizeof size);
    // The size is the device's: it must hold the fields read here and stay
    // within what is allocated, and a size that never settles ends the reads.
    for (int reads = 0; reads < MAX_READS; ++reads) {
        if (size < SOB_SIZE_FIELD + 4 || size > MAX_SIZE) {
            m_buffer.clear();
            rejectReply();
            return false;
        }
        if (!read(device, request, size))
            return false;
        std::uint32_t again = 0;
        std::memcpy(&again, m_buffer.data() + SOB_SIZE_FIELD, sizeof again);
        if (again == size)
            return true;
        size = again;
    }
    m_buffer.clear();
    rejectReply();
    return false;
}

bool SCSIATAPassThrough::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[16] = {ATA_PASS_THROUGH_16};
    buildCommand(cdb, request);
    const std::int32_t direction = request.direction;
    return transfer(device, request, cdb, sizeof cdb, direction, m_buffer, m_length);
}

void SCSIATAReadLogExt::buildCommand(std::uint8_t* cdb, ScsiRequest& request)
{
    cdb[1] = PIO_DATA_IN;
    cdb[2] = FROM_DEVICE_BLOCKS_IN_COUNT;
    // Ask for no more 512-byte log pages than the buffer holds.
    cdb[6] = static_cast<std::uint8_t>(std::min<std::uint32_t>(m_pageCount, m_length / ATA_LOG_PAGE_BYTES));
    cdb[8] = m_logAddress;
    cdb[14] = ATA_READ_LOG_EXT;
    request.direction = ScsiDirection::DATA_IN;
}

SCSIATAIdentifyDevice::SCSIATAIdentifyDevice()
{
    setBypassCacheLookup(true);
    setTimeout(IDENTIFY_TIMEOUT);
}

bool SCSIATAIdentifyDevice::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[16] = {ATA_PASS_THROUGH_16, PIO_DATA_IN, FROM_DEVICE_BLOCKS_IN_COUNT, 0, 0, 0, 1,
                                  0, 0, 0, 0, 0, 0, 0, ATA_IDENTIFY_DEVICE};
    std::uint8_t* data = m_data.get();
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, data, LENGTH))
        return false;
    for (const auto& [first, last] : ATA_STRINGS)
        for (std::size_t at = first; at < last; at += 2)
            std::swap(data[at], data[at + 1]);
    return true;
}

bool ReadWLLPage::send(SCSIDevice& device, ScsiRequest& request)
{
    return logSense(device, request, CUMULATIVE_WEAR_PAGE, 0, WEAR_ALLOCATION, m_buffer, LENGTH);
}

bool ReadWLLSmartPageParam0::send(SCSIDevice& device, ScsiRequest& request)
{
    return logSense(device, request, CUMULATIVE_SMART_PAGE, 0, SMART_PARAMETER_0_ALLOCATION, m_buffer, LENGTH);
}

bool ReadWLLSmartPageParam4::send(SCSIDevice& device, ScsiRequest& request)
{
    return logSense(device, request, CUMULATIVE_SMART_PAGE, 4, SMART_PARAMETER_4_ALLOCATION, m_buffer, LENGTH);
}

bool ReadSupportedLogPages::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t reply[LENGTH] = {};
    const bool good = logSense(device, request, SUPPORTED_PAGES, 0, SUPPORTED_ALLOCATION, reply, LENGTH);
    // Read whatever the delivery gave: a failed one leaves the buffer zeroed.
    const std::uint32_t count = std::min<std::uint32_t>(reply[3], LENGTH - 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t code = reply[4 + i];
        m_bitmap[code / 8] |= static_cast<std::uint8_t>(1u << (code & 7));
    }
    return good;
}
