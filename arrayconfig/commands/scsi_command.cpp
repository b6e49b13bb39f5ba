#include "commands/scsi_command.h"

#include <algorithm>
#include <cstring>

#include "commands/payload_byte_order.h"

namespace ScsiBytes {

unsigned short byteSwap16(unsigned short value) { return ByteOrder::swap16(value); }

// SCSI fields are big-endian and the hosts served are little-endian, so a
// host value stored byte for byte after one reversal is big-endian.
void storeBigEndian16(std::uint8_t* at, std::uint16_t value)
{
    const unsigned short swapped = ByteOrder::swap16(value);
    std::memcpy(at, &swapped, sizeof swapped);
}
void storeBigEndian24(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 16);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value);
}
void storeBigEndian32(std::uint8_t* at, std::uint32_t value)
{
    const unsigned int swapped = ByteOrder::swap32(value);
    std::memcpy(at, &swapped, sizeof swapped);
}
void storeBigEndian64(std::uint8_t* at, std::uint64_t value)
{
    const unsigned long long swapped = ByteOrder::swap64(value);
    std::memcpy(at, &swapped, sizeof swapped);
}
std::uint16_t loadBigEndian16(const std::uint8_t* at)
{
    unsigned short raw = 0;
    std::memcpy(&raw, at, sizeof raw);
    return ByteOrder::swap16(raw);
}
std::uint32_t loadBigEndian32(const std::uint8_t* at)
{
    unsigned int raw = 0;
    std::memcpy(&raw, at, sizeof raw);
    return ByteOrder::swap32(raw);
}
std::uint64_t loadBigEndian64(const std::uint8_t* at)
{
    unsigned long long raw = 0;
    std::memcpy(&raw, at, sizeof raw);
    return ByteOrder::swap64(raw);
}
void toHost16(std::uint8_t* at)
{
    const std::uint16_t value = loadBigEndian16(at);
    std::memcpy(at, &value, sizeof value);
}
void toHost32(std::uint8_t* at)
{
    const std::uint32_t value = loadBigEndian32(at);
    std::memcpy(at, &value, sizeof value);
}
void toHost64(std::uint8_t* at)
{
    const std::uint64_t value = loadBigEndian64(at);
    std::memcpy(at, &value, sizeof value);
}

}  // namespace ScsiBytes

namespace {

namespace Opcode {
constexpr std::uint8_t TEST_UNIT_READY = 0x00;
constexpr std::uint8_t INQUIRY = 0x12;
constexpr std::uint8_t MODE_SELECT_6 = 0x15;
constexpr std::uint8_t READ_CAPACITY_10 = 0x25;
constexpr std::uint8_t READ_10 = 0x28;
constexpr std::uint8_t LOG_SELECT = 0x4C;
constexpr std::uint8_t MODE_SELECT_10 = 0x55;
constexpr std::uint8_t MODE_SENSE_10 = 0x5A;
constexpr std::uint8_t READ_16 = 0x88;
constexpr std::uint8_t SERVICE_ACTION_IN_16 = 0x9E;
}  // namespace Opcode

constexpr std::uint8_t READ_CAPACITY_16_ACTION = 0x10;
constexpr std::uint8_t EVPD = 0x01;
constexpr std::uint8_t PAGE_UNIT_SERIAL = 0x80;
constexpr std::uint8_t PAGE_DEVICE_IDENTIFICATION = 0x83;
constexpr std::uint8_t DISABLE_BLOCK_DESCRIPTORS = 0x08;
constexpr std::uint8_t ALL_PAGES = 0x3F;
constexpr std::uint32_t BLOCK_SIZE = 512;
// Shorter page lengths hold no identifier worth walking.
constexpr std::uint8_t MINIMUM_IDENTIFICATION_PAGE = 27;
constexpr std::uint8_t IDENTIFIER_NAA = 3;
constexpr std::uint8_t IDENTIFIER_VENDOR = 0;
constexpr std::uint8_t NAA_REGISTERED_EXTENDED = 6;
constexpr std::size_t NAA_LENGTH = 16;
constexpr std::size_t VENDOR_IDENTIFIER_LENGTH = 4;

// Walks the identification descriptors of a page 83 reply, calling `visit`
// for each. False when the reply is not page 83, or when the page or one of
// its descriptors claims more bytes than were received: a malformed page is
// rejected rather than read past its end.
template <class Visit>
bool walkIdentificationPage(const std::uint8_t* page, std::size_t received, Visit visit)
{
    if (page[1] != PAGE_DEVICE_IDENTIFICATION)
        return false;
    const std::size_t pageLength = page[3];
    if (pageLength <= MINIMUM_IDENTIFICATION_PAGE)
        return true;
    const std::size_t end = 4 + pageLength;
    if (end > received)
        return false;
    for (std::size_t at = 4; at < end;) {
        if (at + 4 > end || at + 4 + page[at + 3] > end)
            return false;
        visit(page + at);
        at += 4 + page[at + 3];
    }
    return true;
}

}  // namespace

bool ScsiCommand::execute(SCSIDevice& device)
{
    resetStatus();
    std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
    ScsiRequest request;
    request.senseBuffer = sense;
    request.senseLength = SENSE_BUFFER_SIZE;
    request.timeout = m_timeout;
    request.bypassCacheStore = m_bypassCacheStore;
    request.bypassCacheLookup = m_bypassCacheLookup;
    request.mergeIntoCache = m_mergeIntoCache;
    m_replyRejected = false;
    const bool result = send(device, request);
    const bool outcome = recordOutcome(request.direction == ScsiDirection::DATA_OUT, request.lowLevelStatus, request.commandStatus,
                         request.scsiStatus, request.senseBuffer, request.senseLength, result);
    return outcome && !m_replyRejected;
}

bool ScsiCommand::transfer(SCSIDevice& device, ScsiRequest& request, const std::uint8_t* cdb, std::uint8_t cdbLength,
                           std::int32_t direction, void* data, std::uint32_t dataLength)
{
    request.direction = direction;
    request.setCdb(cdb, cdbLength);
    request.dataBuffer = data;
    request.dataLength = dataLength;
    // A later pass must not be judged by an earlier one's completion.
    request.lowLevelStatus = 0;
    request.commandStatus = 0;
    request.scsiStatus = 0;
    request.senseLength = request.senseBuffer != nullptr ? SENSE_BUFFER_SIZE : 0;
    if (request.senseBuffer != nullptr)
        std::memset(request.senseBuffer, 0, SENSE_BUFFER_SIZE);
    // A device that cannot carry the request (no extended modes on the
    // controller, no controller handle) answers false and leaves every status
    // zero: that is a failure, not a clean completion.
    if (!device.send(request) && request.lowLevelStatus == 0 && request.commandStatus == 0 && request.scsiStatus == 0)
        return false;
    return isGood(request);
}

bool TestUnitReady::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[6] = {Opcode::TEST_UNIT_READY};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::NO_DATA, nullptr, 0);
}

bool ReportStandardInquiry::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[6] = {Opcode::INQUIRY, 0, 0, 0, LENGTH, 0};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH);
}

bool SCSIIdentify::send(SCSIDevice& device, ScsiRequest& request)
{
    // Only the low byte of the length fits the allocation byte; the
    // transfer still asks for the full length.
    const std::uint8_t cdb[6] = {Opcode::INQUIRY, 0, 0, 0, static_cast<std::uint8_t>(m_length), 0};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, m_length);
}

bool SCSIReadVPDPage::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[6] = {Opcode::INQUIRY, EVPD, m_page, 0, static_cast<std::uint8_t>(m_length), 0};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, m_length);
}

bool VPDPage80::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[6] = {Opcode::INQUIRY, EVPD, PAGE_UNIT_SERIAL, 0, LENGTH, 0};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH);
}

bool VPDPage83::send(SCSIDevice& device, ScsiRequest& request)
{
    m_descriptors.clear();
    std::uint8_t page[LENGTH] = {};
    const std::uint8_t cdb[6] = {Opcode::INQUIRY, EVPD, PAGE_DEVICE_IDENTIFICATION, 0, LENGTH, 0};
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, page, LENGTH))
        return false;
    Common::list<IdentificationDescriptor> found;
    const bool wellFormed = walkIdentificationPage(page, LENGTH, [&found](const std::uint8_t* descriptor) {
        IdentificationDescriptor entry;
        entry.codeSet = descriptor[0] & 0x0F;
        entry.identifierType = descriptor[1] & 0x0F;
        entry.association = (descriptor[1] >> 4) & 0x03;
        entry.identifierLength = descriptor[3];
        entry.identifier = Common::string(reinterpret_cast<const char*>(descriptor + 4), descriptor[3]);
        found.push_back(entry);
    });
    if (!wellFormed) {
        rejectReply();
        return false;
    }
    m_descriptors = found;
    return true;
}

bool VolumeIdentification::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t page[VPDPage83::LENGTH] = {};
    const std::uint8_t cdb[6] = {Opcode::INQUIRY, EVPD, PAGE_DEVICE_IDENTIFICATION, 0, VPDPage83::LENGTH, 0};
    if (transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, page, VPDPage83::LENGTH)) {
        const bool wellFormed = walkIdentificationPage(page, VPDPage83::LENGTH, [this](const std::uint8_t* descriptor) {
            const std::uint8_t type = descriptor[1] & 0x0F;
            const std::uint8_t length = descriptor[3];
            if (type == IDENTIFIER_NAA && length == NAA_LENGTH && (descriptor[4] >> 4) == NAA_REGISTERED_EXTENDED)
                std::memcpy(m_output, descriptor + 4, NAA_LENGTH);
            else if (type == IDENTIFIER_VENDOR && length == VENDOR_IDENTIFIER_LENGTH)
                std::memcpy(m_output + NAA_LENGTH, descriptor + 4, VENDOR_IDENTIFIER_LENGTH);
        });
        if (!wellFormed)
            rejectReply();
    }
    // A caller that pre-filled the output gets its stored identifier back.
    if (std::any_of(m_output, m_output + NAA_LENGTH, [](std::uint8_t byte) { return byte != 0; }))
        return true;
    rejectReply();
    return false;
}

bool SCSIReadCapacity10::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {Opcode::READ_CAPACITY_10};
    ScsiBytes::storeBigEndian32(cdb + 2, m_address);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH))
        return false;
    ScsiBytes::toHost32(m_buffer);
    ScsiBytes::toHost32(m_buffer + 4);
    return true;
}

bool SCSIReadCapacity16::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[16] = {Opcode::SERVICE_ACTION_IN_16, READ_CAPACITY_16_ACTION};
    ScsiBytes::storeBigEndian64(cdb + 2, m_address);
    ScsiBytes::storeBigEndian32(cdb + 10, LENGTH);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH))
        return false;
    ScsiBytes::toHost64(m_buffer);
    ScsiBytes::toHost32(m_buffer + 8);
    return true;
}

bool SCSIRead10::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {Opcode::READ_10};
    ScsiBytes::storeBigEndian32(cdb + 2, m_address);
    ScsiBytes::storeBigEndian16(cdb + 7, static_cast<std::uint16_t>(m_byteCount / BLOCK_SIZE));
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, m_byteCount);
}

bool SCSIRead16::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[16] = {Opcode::READ_16};
    ScsiBytes::storeBigEndian64(cdb + 2, m_address);
    ScsiBytes::storeBigEndian32(cdb + 10, m_byteCount / BLOCK_SIZE);
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, m_byteCount);
}

bool SCSIModeSense::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {Opcode::MODE_SENSE_10, DISABLE_BLOCK_DESCRIPTORS, m_page, m_subpage};
    ScsiBytes::storeBigEndian16(cdb + 7, static_cast<std::uint16_t>(m_length));
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, m_length);
}

bool ModeSense10::send(SCSIDevice& device, ScsiRequest& request)
{
    m_header = Common::string();
    m_pages.clear();
    std::vector<std::uint8_t> buffer(LENGTH, 0);
    std::uint8_t cdb[10] = {Opcode::MODE_SENSE_10, 0, ALL_PAGES};
    ScsiBytes::storeBigEndian16(cdb + 7, static_cast<std::uint16_t>(LENGTH));
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, buffer.data(), LENGTH))
        return false;
    const std::uint8_t* data = buffer.data();
    if (data[0] == 0 && data[1] == 0 && data[6] == 0 && data[7] == 0) {
        rejectReply();
        return false;
    }
    // Neither length may take the walk past the buffer.
    const std::size_t modeDataLength = std::min<std::size_t>(ScsiBytes::loadBigEndian16(data) + 2u, LENGTH);
    const std::size_t headerLength = ScsiBytes::loadBigEndian16(data + 6) + 8u;
    if (headerLength >= modeDataLength) {
        rejectReply();
        return false;
    }
    m_header = Common::string(reinterpret_cast<const char*>(data), headerLength);
    for (std::size_t at = headerLength; at + 2 <= modeDataLength;) {
        const std::size_t pageSize = data[at + 1] + 2u;
        if (at + pageSize > modeDataLength)
            break;
        m_pages[data[at] & ALL_PAGES] = Common::string(reinterpret_cast<const char*>(data + at), pageSize);
        at += pageSize;
    }
    return true;
}

bool ModeSelect6::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[6] = {Opcode::MODE_SELECT_6, 0, 0, 0, m_length, 0};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, m_buffer, m_length);
}

bool SCSIModeSelect::send(SCSIDevice& device, ScsiRequest& request)
{
    constexpr std::uint8_t PAGE_FORMAT = 0x10;
    constexpr std::uint8_t SAVE_PAGES = 0x01;
    std::uint8_t cdb[10] = {Opcode::MODE_SELECT_10,
                            static_cast<std::uint8_t>((m_pageFormat ? PAGE_FORMAT : 0) | (m_savePages ? SAVE_PAGES : 0))};
    ScsiBytes::storeBigEndian16(cdb + 7, static_cast<std::uint16_t>(m_length));
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, m_buffer, m_length);
}

bool SCSILogSelect::send(SCSIDevice& device, ScsiRequest& request)
{
    constexpr std::uint8_t PARAMETER_CODE_RESET = 0x02;
    constexpr std::uint8_t SAVE_PARAMETERS = 0x01;
    std::uint8_t cdb[10] = {
        Opcode::LOG_SELECT,
        static_cast<std::uint8_t>((m_parameterCodeReset ? PARAMETER_CODE_RESET : 0) |
                                  (m_saveParameters ? SAVE_PARAMETERS : 0)),
        static_cast<std::uint8_t>((m_pageControl << 6) | (m_pageCode & ALL_PAGES)), m_subpageCode};
    // A page-addressed LOG SELECT carries no parameter list length.
    if (m_pageCode == 0 && m_subpageCode == 0)
        ScsiBytes::storeBigEndian16(cdb + 7, static_cast<std::uint16_t>(m_length));
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, m_buffer, m_length);
}
