// Commands to the drives of controllers outside the RAID family, sent as an
// ATA register block through a VQDevice. One send, no retry and no status
// part: the caller sees only true or false.
#ifndef ARRAYCONFIG_COMMANDS_ATA_COMMAND_H
#define ARRAYCONFIG_COMMANDS_ATA_COMMAND_H

#include <cstdint>

#include "commands/device_access.h"

class ATACommand {
public:
    ATACommand() = default;
    virtual ~ATACommand() = default;

    void setBypassCacheStore(bool bypass) { m_bypassCacheStore = bypass; }
    void setBypassCacheLookup(bool bypass) { m_bypassCacheLookup = bypass; }
    void setMergeIntoCache(bool merge) { m_mergeIntoCache = merge; }
    void setTimeout(std::uint32_t timeout) { m_timeout = timeout; }

    bool bypassCacheLookup() const { return m_bypassCacheLookup; }

    // finish runs only after a successful send.
    bool execute(VQDevice& device);

protected:
    virtual void finish() {}
    virtual bool send(VQDevice& device, ScsiRequest& request) = 0;

private:
    bool m_bypassCacheStore = false;
    bool m_bypassCacheLookup = false;
    bool m_mergeIntoCache = false;
    std::uint32_t m_timeout = 0;
};

// IDENTIFY DEVICE into an owned 512-byte buffer, whose texts read in order
// after a successful execute.
class ATAIdentify : public ATACommand {
public:
    static constexpr std::uint32_t DATA_LENGTH = 512;
    static constexpr std::uint8_t COMMAND_IDENTIFY_DEVICE = 0xEC;

    ATAIdentify();
    ATAIdentify(const ATAIdentify&) = delete;
    ATAIdentify& operator=(const ATAIdentify&) = delete;
    ~ATAIdentify() override;

    const std::uint8_t* data() const { return m_data; }

protected:
    bool send(VQDevice& device, ScsiRequest& request) override;
    void finish() override;

private:
    std::uint8_t* m_data;
};

// READ LOG EXT of pageCount pages at logAddress into the caller's buffer.
class ATAReadLogExt : public ATACommand {
public:
    static constexpr std::uint8_t COMMAND_READ_LOG_EXT = 0x2F;

    ATAReadLogExt(std::uint8_t logAddress, std::uint8_t pageCount, std::uint8_t* buffer, const std::uint16_t& length);

protected:
    bool send(VQDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t m_logAddress;
    std::uint8_t m_pageCount;
    std::uint8_t* m_buffer;
    std::uint16_t m_length;
};

#endif
