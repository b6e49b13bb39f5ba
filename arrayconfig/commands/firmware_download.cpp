#include "commands/firmware_download.h"

#include <cstring>

#include "common/log.h"

Common::Synchronization::ProcessMutex SEPFlashMutex;

namespace {

constexpr std::uint8_t WRITE_BUFFER = 0x3B;
constexpr std::uint8_t MODE_DOWNLOAD_SAVE = 0x05;
constexpr std::uint8_t MODE_OFFSETS_SAVE = 0x07;
constexpr std::uint8_t MODE_OFFSETS_DEFER = 0x0E;
constexpr std::uint8_t MODE_ACTIVATE_DEFERRED = 0x0F;
constexpr std::uint8_t ATA_PASS_THROUGH_16 = 0x85;
constexpr std::uint8_t PIO_DATA_OUT = 0x0A;                // protocol 5, no extension
constexpr std::uint8_t TO_DEVICE_BLOCKS_IN_COUNT = 0x06;
constexpr std::uint8_t DOWNLOAD_WITH_OFFSETS_AND_SAVE = 0x03;
constexpr std::uint8_t ATA_DOWNLOAD_MICROCODE = 0x92;
constexpr std::uint32_t ATA_BLOCK = 512;
constexpr std::uint32_t MAX_24_BIT = 0xFFFFFF;
constexpr std::uint8_t SENSE_UNIT_ATTENTION = 6;
constexpr std::uint8_t STATUS_TASK_SET_FULL = 0x28;
constexpr int MAX_UNIT_ATTENTIONS = 10;
constexpr int MAX_QUEUE_FULLS = 12000;
constexpr int PAUSE_MILLISECONDS = 50;
// A batch is closed once it holds more than this many bytes.
constexpr std::uint32_t SRECORD_BATCH_LIMIT = 0x2BFF;
constexpr std::size_t SENSE_INFORMATION = 3;

void sleepPause(int milliseconds) { Common::sleepMilliseconds(milliseconds); }
FlashSEPFirmware::Pause pauseFunction = &sleepPause;

bool isLineEnd(std::uint8_t c) { return c == '\r' || c == '\n'; }

int hexDigit(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Sends the chunks of a chunked transfer: full chunks, then the remainder.
// False when a step fails; nothing is sent after it.
template <class Step>
bool sendInChunks(std::uint32_t length, std::uint32_t chunkSize, Step step)
{
    std::uint32_t offset = 0;
    while (length - offset >= chunkSize) {
        if (!step(offset, chunkSize, true))
            return false;
        offset += chunkSize;
    }
    if (offset < length)
        return step(offset, length - offset, false);
    return true;
}

}  // namespace

bool FlashPhysicalDriveFirmware::step(SCSIDevice& device, ScsiRequest& request, std::uint32_t offset,
                                      std::uint32_t length)
{
    std::uint8_t cdb[10] = {WRITE_BUFFER, m_mode == MODE_CHUNKED ? MODE_OFFSETS_SAVE : MODE_DOWNLOAD_SAVE};
    ScsiBytes::storeBigEndian24(cdb + 3, offset);
    ScsiBytes::storeBigEndian24(cdb + 6, length);
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, const_cast<std::uint8_t*>(m_image + offset),
                    length);
}

bool FlashPhysicalDriveFirmware::send(SCSIDevice& device, ScsiRequest& request)
{
    // WRITE BUFFER carries 24-bit offsets and lengths; a larger image cannot
    // be described and an empty one would report a flash that never happened.
    if (m_image == nullptr || m_length == 0 || m_length > MAX_24_BIT)
        return false;
    if (m_mode == MODE_WHOLE)
        return step(device, request, 0, m_length);
    if (m_mode != MODE_CHUNKED || m_chunkSize == 0)
        return false;
    return sendInChunks(m_length, m_chunkSize, [&](std::uint32_t offset, std::uint32_t length, bool) {
        return step(device, request, offset, length);
    });
}

bool SCSIATADownloadMicrocode::step(SCSIDevice& device, ScsiRequest& request, std::uint32_t offset,
                                    std::uint32_t length)
{
    const std::uint32_t blocks = length / ATA_BLOCK;
    const std::uint32_t blockOffset = offset / ATA_BLOCK;
    std::uint8_t cdb[16] = {ATA_PASS_THROUGH_16, PIO_DATA_OUT, TO_DEVICE_BLOCKS_IN_COUNT};
    cdb[4] = DOWNLOAD_WITH_OFFSETS_AND_SAVE;
    cdb[6] = static_cast<std::uint8_t>(blocks);
    cdb[8] = static_cast<std::uint8_t>(blocks >> 8);
    cdb[10] = static_cast<std::uint8_t>(blockOffset);
    cdb[12] = static_cast<std::uint8_t>(blockOffset >> 8);
    cdb[14] = ATA_DOWNLOAD_MICROCODE;
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, const_cast<std::uint8_t*>(m_image + offset),
                    length);
}

bool SCSIATADownloadMicrocode::send(SCSIDevice& device, ScsiRequest& request)
{
    // Counts and offsets are 16-bit block numbers in the command.
    constexpr std::uint64_t MAX_BLOCKS = 0xFFFF;
    if (m_image == nullptr || m_length == 0 || m_chunkSize == 0 || m_length % ATA_BLOCK != 0 ||
        m_chunkSize % ATA_BLOCK != 0 || m_chunkSize / ATA_BLOCK > MAX_BLOCKS || m_length / ATA_BLOCK > MAX_BLOCKS + 1)
        return false;
    return sendInChunks(m_length, m_chunkSize, [&](std::uint32_t offset, std::uint32_t length, bool) {
        return step(device, request, offset, length);
    });
}

void FlashSEPFirmware::setPause(Pause pause) { pauseFunction = pause != nullptr ? pause : &sleepPause; }

bool FlashSEPFirmware::step(SCSIDevice& device, ScsiRequest& request, std::uint32_t offset, std::uint32_t length)
{
    std::uint8_t mode = MODE_DOWNLOAD_SAVE;
    switch (m_flashType) {
    case TYPE_CHUNKS:
    case TYPE_SRECORDS: mode = MODE_OFFSETS_SAVE; break;
    case TYPE_SRECORDS_DEFERRED:
    case TYPE_CHUNKS_DEFERRED: mode = MODE_OFFSETS_DEFER; break;
    case TYPE_ACTIVATE: mode = MODE_ACTIVATE_DEFERRED; break;
    default: break;
    }
    std::uint8_t cdb[10] = {WRITE_BUFFER, mode};
    if (m_flashType == TYPE_CHUNKS_DEFERRED)
        ScsiBytes::storeBigEndian24(cdb + 3, offset);
    ScsiBytes::storeBigEndian24(cdb + 6, length);
    int unitAttentions = 0;
    int queueFulls = 0;
    for (;;) {
        const std::int32_t direction = length != 0 ? ScsiDirection::DATA_OUT : ScsiDirection::NO_DATA;
        std::uint8_t* data = length != 0 ? const_cast<std::uint8_t*>(m_image + offset) : nullptr;
        if (transfer(device, request, cdb, sizeof cdb, direction, data, length & MAX_24_BIT))
            return true;
        const std::uint8_t senseKey = request.senseBuffer[SCSIStatus::SENSE_KEY_BYTE] & SCSIStatus::SENSE_KEY_MASK;
        const bool delivered = request.lowLevelStatus == 0;
        if (delivered && senseKey == SENSE_UNIT_ATTENTION && request.senseLength > SCSIStatus::SENSE_KEY_BYTE) {
            ++unitAttentions;
            Common::Log::writeFormatted("Unit Attention %d Retrying Command\n", unitAttentions);
        } else if (delivered && request.scsiStatus == STATUS_TASK_SET_FULL) {
            ++queueFulls;
            Common::Log::writeFormatted("Queue Full %d Retrying Command\n", queueFulls);
            pauseFunction(PAUSE_MILLISECONDS);
        } else {
            break;
        }
        if (unitAttentions > MAX_UNIT_ATTENTIONS || queueFulls > MAX_QUEUE_FULLS)
            break;
    }
    m_reportedOffset = ScsiBytes::loadBigEndian32(request.senseBuffer + SENSE_INFORMATION);
    return false;
}

bool FlashSEPFirmware::sendChunks(SCSIDevice& device, ScsiRequest& request)
{
    return sendInChunks(m_length, m_chunkSize, [&](std::uint32_t offset, std::uint32_t length, bool fullChunk) {
        bool good = false;
        {
            Common::Synchronization::ScopedMutexLock<Common::Synchronization::ProcessMutex> lock(SEPFlashMutex);
            good = step(device, request, offset, length);
        }
        if (good && fullChunk)
            pauseFunction(PAUSE_MILLISECONDS);
        return good;
    });
}

// Motorola S-record text, sent in batches of whole records; see the header
// of each record for its length. A batch never splits a record.
bool FlashSEPFirmware::sendSRecords(SCSIDevice& device, ScsiRequest& request)
{
    std::uint32_t at = 0;
    for (int skipped = 0; skipped < 2 && at < m_length && isLineEnd(m_image[at]); ++skipped)
        ++at;
    std::uint32_t batchStart = at;
    bool sentAny = false;
    while (at < m_length) {
        if (m_image[at] != 'S')
            // Records gathered since the last batch are not sent: the image
            // is not what it claims to be, and flashing part of it is worse.
            return false;
        int high = at + 3 < m_length ? hexDigit(m_image[at + 2]) : -1;
        int low = at + 3 < m_length ? hexDigit(m_image[at + 3]) : -1;
        if (high < 0 || low < 0)
            return false;
        const std::uint32_t recordLength = 4 + 2 * static_cast<std::uint32_t>(high * 16 + low);
        at = recordLength > m_length - at ? m_length : at + recordLength;
        for (int ends = 0; ends < 2 && at < m_length && isLineEnd(m_image[at]); ++ends)
            ++at;
        if (at - batchStart > SRECORD_BATCH_LIMIT || at >= m_length) {
            if (!step(device, request, batchStart, at - batchStart))
                return false;
            sentAny = true;
            batchStart = at;
        }
    }
    return sentAny;
}

bool FlashSEPFirmware::send(SCSIDevice& device, ScsiRequest& request)
{
    switch (m_flashType) {
    case TYPE_ACTIVATE:
        return step(device, request, 0, m_image != nullptr ? m_length : 0);
    case TYPE_WHOLE:
        if (m_image == nullptr || m_length == 0 || m_length > MAX_24_BIT)
            return false;
        return step(device, request, 0, m_length);
    case TYPE_CHUNKS:
    case TYPE_CHUNKS_DEFERRED:
        if (m_image == nullptr || m_length == 0 || m_chunkSize == 0 || m_length > MAX_24_BIT)
            return false;
        return sendChunks(device, request);
    case TYPE_SRECORDS:
    case TYPE_SRECORDS_DEFERRED:
        if (m_image == nullptr || m_length == 0)
            return false;
        return sendSRecords(device, request);
    default:
        return false;
    }
}
