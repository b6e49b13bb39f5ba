#include "commands/ata_command.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

// Byte ranges of the IDENTIFY DEVICE data whose 16-bit words hold two text
// characters each, high byte first.
struct SwappedRange {
    std::size_t offset;
    std::size_t length;
};
constexpr SwappedRange IDENTIFY_TEXT_RANGES[] = {
    {20, 20},  // serial number
    {46, 8},   // firmware revision
    {54, 40},  // model number
    {216, 8},  // world wide name
};

void swapBytePairs(std::uint8_t* bytes, std::size_t length)
{
    for (std::size_t i = 0; i + 1 < length; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// The register block: only the current sector count, LBA low and command.
void setRegisters(ScsiRequest& request, std::uint8_t sectorCount, std::uint8_t lbaLow, std::uint8_t command)
{
    request.commandArea[AtaRegister::CURRENT + AtaRegister::SECTOR_COUNT] = sectorCount;
    request.commandArea[AtaRegister::CURRENT + AtaRegister::LBA_LOW] = lbaLow;
    request.commandArea[AtaRegister::CURRENT + AtaRegister::COMMAND] = command;
}

}  // namespace

bool ATACommand::execute(VQDevice& device)
{
    ScsiRequest request;
    request.bypassCacheStore = m_bypassCacheStore;
    request.bypassCacheLookup = m_bypassCacheLookup;
    request.mergeIntoCache = m_mergeIntoCache;
    request.timeout = m_timeout;
    const bool sent = send(device, request);
    if (sent)
        finish();
    return sent;
}

ATAIdentify::ATAIdentify() : m_data(new std::uint8_t[DATA_LENGTH]())
{
    setBypassCacheLookup(true);
}

ATAIdentify::~ATAIdentify()
{
    delete[] m_data;
}

bool ATAIdentify::send(VQDevice& device, ScsiRequest& request)
{
    setRegisters(request, 0, 0, COMMAND_IDENTIFY_DEVICE);
    request.direction = ScsiDirection::DATA_IN;
    request.dataBuffer = m_data;
    request.dataLength = DATA_LENGTH;
    return device.send(request) && request.scsiStatus == 0;
}

void ATAIdentify::finish()
{
    for (const auto& range : IDENTIFY_TEXT_RANGES)
        swapBytePairs(m_data + range.offset, range.length);
    // The sector count at byte 200 is little-endian, which is host order on
    // every platform this program runs on.
    static_assert(std::endian::native == std::endian::little);
}

ATAReadLogExt::ATAReadLogExt(std::uint8_t logAddress, std::uint8_t pageCount, std::uint8_t* buffer,
                             const std::uint16_t& length)
    : m_logAddress(logAddress), m_pageCount(pageCount), m_buffer(buffer), m_length(length)
{
    setBypassCacheLookup(true);
}

bool ATAReadLogExt::send(VQDevice& device, ScsiRequest& request)
{
    setRegisters(request, m_pageCount, m_logAddress, COMMAND_READ_LOG_EXT);
    request.direction = ScsiDirection::DATA_IN;
    request.dataBuffer = m_buffer;
    request.dataLength = m_length;
    return device.send(request) && request.scsiStatus == 0;
}
