// The base of every BMIC command: prepare once, send until the retry rule is
// satisfied, finish once, and turn the last attempt into the status part and
// a result. Subclasses (the typed commands) fill the request in send.
#ifndef ARRAYCONFIG_COMMANDS_BMIC_COMMAND_H
#define ARRAYCONFIG_COMMANDS_BMIC_COMMAND_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/scsi_status.h"

class BmicCommand : public SCSIStatus {
public:
    static constexpr std::uint8_t DEFAULT_RETRY_COUNT = 60;
    static constexpr unsigned RETRY_PAUSE_MILLISECONDS = 2000;

    // The pause between attempts; tests replace it so that retries cost no
    // time. Null restores the real sleep.
    using RetryPause = void (*)(unsigned milliseconds);
    static void setRetryPause(RetryPause pause);

    BmicCommand() = default;
    ~BmicCommand() override = default;

    void setBypassCacheStore(bool bypass) { m_bypassCacheStore = bypass; }
    void setBypassCacheLookup(bool bypass) { m_bypassCacheLookup = bypass; }
    void setMergeIntoCache(bool merge) { m_mergeIntoCache = merge; }
    void setTimeout(std::uint32_t timeout) { m_timeout = timeout; }
    // Further sends the retry rule allows: at most retryCount + 1 sends.
    void setRetryCount(std::uint8_t retryCount) { m_retryCount = retryCount; }

    bool bypassCacheStore() const { return m_bypassCacheStore; }
    bool bypassCacheLookup() const { return m_bypassCacheLookup; }
    bool mergeIntoCache() const { return m_mergeIntoCache; }
    std::uint32_t timeout() const { return m_timeout; }
    std::uint8_t retryCount() const { return m_retryCount; }

    // Resets the status part, so a command can be executed again. Retries on
    // CHECK CONDITION with UNIT ATTENTION, or NOT READY / ILLEGAL REQUEST with
    // ASC 4, after a pause. The request's completion fields are cleared before
    // every attempt, so only the last attempt's answer decides.
    bool execute(BMICDevice& device);

    // The retry rule on one attempt's completion.
    static bool qualifiesForRetry(std::uint8_t scsiStatus, const std::uint8_t* senseBuffer);

protected:
    // Before the first send; Set commands convert their payload to the
    // controller's byte order here.
    virtual void prepare() {}
    // Fills opcode, parameter, unit, direction, payload buffer and length and
    // sends through device.send, returning its result.
    virtual bool send(BMICDevice& device, BmicRequest& request) = 0;
    // After the last send, whatever its outcome; Sense commands convert their
    // payload to host byte order here.
    virtual void finish() {}

private:
    bool m_bypassCacheStore = false;
    bool m_bypassCacheLookup = false;
    bool m_mergeIntoCache = false;
    std::uint32_t m_timeout = 0;
    std::uint8_t m_retryCount = DEFAULT_RETRY_COUNT;
};

#endif
