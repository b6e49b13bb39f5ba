#include "commands/bmic_command.h"

#include <cstring>

#include "common/log.h"
#include "common/synchronization.h"

namespace {

// Sense keys and the additional sense code of the retry rule.
constexpr std::uint8_t SENSE_KEY_NOT_READY = 0x2;
constexpr std::uint8_t SENSE_KEY_ILLEGAL_REQUEST = 0x5;
constexpr std::uint8_t SENSE_KEY_UNIT_ATTENTION = 0x6;
constexpr std::uint8_t ASC_NOT_READY_TO_ACCESS = 0x04;

void sleepPause(unsigned milliseconds)
{
    Common::sleepMilliseconds(static_cast<int>(milliseconds));
}

BmicCommand::RetryPause g_retryPause = sleepPause;

// Only the completion of the attempt about to be made may decide it: the
// device writes the low-level status only on a failed call and the
// completion only on a delivered one, so an earlier attempt's values would
// otherwise survive into this one.
void clearCompletion(BmicRequest& request, std::uint8_t* senseBuffer)
{
    request.lowLevelStatus = 0;
    request.commandStatus = 0;
    request.scsiStatus = 0;
    std::memset(senseBuffer, 0, SENSE_BUFFER_SIZE);
    request.senseBuffer = senseBuffer;
    request.senseLength = SENSE_BUFFER_SIZE;
}

}  // namespace

void BmicCommand::setRetryPause(RetryPause pause)
{
    g_retryPause = pause != nullptr ? pause : sleepPause;
}

bool BmicCommand::qualifiesForRetry(std::uint8_t scsiStatus, const std::uint8_t* senseBuffer)
{
    if (scsiStatus != SCSI_STATUS_CHECK_CONDITION)
        return false;
    const std::uint8_t key = senseBuffer[SENSE_KEY_BYTE] & SENSE_KEY_MASK;
    const std::uint8_t asc = senseBuffer[SENSE_ASC_BYTE];
    return key == SENSE_KEY_UNIT_ATTENTION ||
           ((key == SENSE_KEY_NOT_READY || key == SENSE_KEY_ILLEGAL_REQUEST) && asc == ASC_NOT_READY_TO_ACCESS);
}

bool BmicCommand::execute(BMICDevice& device)
{
    resetStatus();

    std::uint8_t sense[SENSE_BUFFER_SIZE];
    BmicRequest request;
    request.timeout = m_timeout;
    request.bypassCacheStore = m_bypassCacheStore;
    request.bypassCacheLookup = m_bypassCacheLookup;
    request.mergeIntoCache = m_mergeIntoCache;

    prepare();

    unsigned sends = 0;
    bool sent = false;
    for (;;) {
        clearCompletion(request, sense);
        ++sends;
        sent = send(device, request);
        const bool retry = qualifiesForRetry(request.scsiStatus, sense);
        // The pause follows every qualifying attempt, the last allowed one
        // included, as the controller may still be settling for the caller.
        if (retry && m_retryCount != 0) {
            Common::Log::writeFormatted("BMIC COMMAND RETRY");
            g_retryPause(RETRY_PAUSE_MILLISECONDS);
        }
        if (!retry || sends > m_retryCount)
            break;
    }

    finish();

    return recordOutcome(request.direction == BmicDirection::DATA_OUT, request.lowLevelStatus, request.commandStatus,
                         request.scsiStatus, sense, request.senseLength, sent);
}
