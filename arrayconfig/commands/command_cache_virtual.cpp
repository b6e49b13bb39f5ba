// BMIC configuration writes made virtually while the virtual state is on:
// each write is queued for a later save, and the cached reply of the read that
// reports what it changes is patched, so that the program reads the
// configuration back as the controller will hold it once the queue is sent.
#include <algorithm>
#include <cstring>

#include "commands/command_cache_internal.h"

namespace CacheMod {

namespace {

// Write opcodes and the reads that report what they change.
constexpr std::uint8_t IDENTIFY_LOGICAL_DRIVE = 0x10;
constexpr std::uint8_t IDENTIFY_CONTROLLER = 0x11;
constexpr std::uint8_t SENSE_LOGICAL_DRIVE_STATUS = 0x12;
constexpr std::uint8_t IDENTIFY_PHYSICAL_DRIVE = 0x15;
constexpr std::uint8_t READ_LOGICAL_DRIVE = 0x20;
constexpr std::uint8_t WRITE_LOGICAL_DRIVE = 0x30;
constexpr std::uint8_t SENSE_CONFIGURATION = 0x50;
constexpr std::uint8_t SET_CONFIGURATION = 0x51;
constexpr std::uint8_t BYPASS_VOLUME_STATE = 0x52;
constexpr std::uint8_t CHANGE_CONFIGURATION = 0x54;
constexpr std::uint8_t LABEL_LOGICAL_DRIVE = 0x57;
constexpr std::uint8_t JOIN_SPLIT = 0x5E;
constexpr std::uint8_t SET_SURFACE_DELAY = 0x60;
constexpr std::uint8_t SET_MNP_DELAY = 0x62;
constexpr std::uint8_t SET_CONTROLLER_PARAMETERS = 0x63;
constexpr std::uint8_t SENSE_CONTROLLER_PARAMETERS = 0x64;
constexpr std::uint8_t SENSE_SURFACE_STATUS = 0x70;
constexpr std::uint8_t SENSE_MNP_STATUS = 0x72;
constexpr std::uint8_t SET_REDUNDANT_PARAMETERS = 0x81;
constexpr std::uint8_t SENSE_REDUNDANT_PARAMETERS = 0x82;
constexpr std::uint8_t SET_CACHE_CONFIGURATION = 0xC0;
constexpr std::uint8_t SENSE_CACHE_CONFIGURATION = 0xC1;
constexpr std::uint8_t WRITE_SERVER_NAME = 0xD6;
constexpr std::uint8_t READ_SERVER_NAME = 0xD7;
constexpr std::uint8_t ACCEPT_MEDIA_EXCHANGE = 0xE0;

// Writes whose virtual form is a copy of the payload as the reply of a
// controller-wide read.
struct CopiedPage {
    std::uint8_t writeOpcode;
    std::uint8_t readOpcode;
};
constexpr CopiedPage kCopiedPages[] = {
    {SET_CONTROLLER_PARAMETERS, SENSE_CONTROLLER_PARAMETERS},
    {SET_REDUNDANT_PARAMETERS, SENSE_REDUNDANT_PARAMETERS},
    {WRITE_SERVER_NAME, READ_SERVER_NAME},
};

// Controller-wide writes whose virtual form sets one 16-bit delay of a read
// reply from the payload's first word.
struct DelayField {
    std::uint8_t writeOpcode;
    std::uint8_t readOpcode;
    std::size_t offset;
};
constexpr DelayField kDelayFields[] = {
    {SET_SURFACE_DELAY, SENSE_SURFACE_STATUS, 100},  // wSurfaceDelay
    {SET_MNP_DELAY, SENSE_MNP_STATUS, 4},            // wMNPDelay
};

// The surface-analysis write carries either the delay record or the whole
// status record, told apart by length as a controller does. The two are
// separate writes: each keeps a queue entry of its own, the status record's
// marked in key bits 56-63, which no request fills and the replay does not
// read back, so it still goes out as opcode 0x60, parameter 0, unit 0.
constexpr std::size_t SURFACE_STATUS_SIZE = 1536;
constexpr std::uint64_t SURFACE_STATUS_RECORD_KEY_MARK = std::uint64_t{1} << 56;

// LOGICAL_DRIVE_CONFIG
constexpr std::size_t CONFIG_DISTRIBUTION_MODE = 6;
constexpr std::size_t CONFIG_ASSIGNED_DRIVES = 10;
constexpr std::size_t CONFIG_FAULT_TOLERANCE = 12;
constexpr std::size_t CONFIG_BIG_BLOCKS = 16;
constexpr std::size_t CONFIG_PARITY_GROUPS = 29;
constexpr std::size_t CONFIG_PARAM_TABLE = 30;  // wMaxCylinders first
constexpr std::size_t CONFIG_PARAM_TABLE_SIZE = 16;
constexpr std::size_t CONFIG_HEADS = 32;
constexpr std::size_t CONFIG_SECTORS = 44;
constexpr std::size_t CONFIG_STRIPE = 50;
constexpr std::size_t CONFIG_BLOCKS_ON_VOLUME = 74;
constexpr std::size_t CONFIG_BLOCKS_PER_DRIVE = 78;
constexpr std::size_t CONFIG_DRIVE_MAP = 98;
constexpr std::size_t CONFIG_SPARE_MAP = 114;
constexpr std::size_t CONFIG_MAP_SIZE = 16;
constexpr std::size_t CONFIG_MAX_PHYSICAL_DEVICES = 260;
// IDENTIFY_LOGICAL_DRIVE
constexpr std::size_t IDENTIFY_BLOCKS_ON_VOLUME = 2;
constexpr std::size_t IDENTIFY_PARAM_TABLE = 6;
constexpr std::size_t IDENTIFY_FAULT_TOLERANCE = 22;
constexpr std::size_t IDENTIFY_VOLUME_IDENTIFIER = 26;
constexpr std::size_t IDENTIFY_VOLUME_LABEL = 30;
constexpr std::size_t IDENTIFY_BIG_BLOCKS = 94;
// LABEL_LOGICAL_DRIVE
constexpr std::size_t LABEL_IDENTIFIER = 0;
constexpr std::size_t LABEL_TEXT = 4;
constexpr std::size_t LABEL_TEXT_SIZE = 64;
// PHYSICAL_DRIVE_STATUS and IDENTIFY_CONTROLLER
constexpr std::size_t DRIVE_MORE_FLAGS = 104;
constexpr std::uint8_t DRIVE_DATA_ROLE = 0x20;
constexpr std::uint8_t DRIVE_SPARE_ROLE = 0x40;
constexpr std::size_t CONTROLLER_MORE_FLAGS = 145;
constexpr std::uint8_t CONTROLLER_WIDE_DRIVE_NUMBERS = 0x20;
// CACHE_CONFIG_STATUS
constexpr std::size_t CACHE_READ_SIZE = 4;
constexpr std::size_t CACHE_WRITE_SIZE = 6;
constexpr std::size_t CACHE_TOTAL_SIZE = 38;
constexpr std::size_t CACHE_SHIFT = 217;
constexpr std::size_t CACHE_READ_PERCENT = 224;
constexpr std::size_t CACHE_WRITE_PERCENT = 225;

std::uint64_t g_writeSequence = 0;

// Little-endian fields of a byte range; a field beyond its end is absent,
// and a patch that needs one is skipped rather than written past the end.
class FieldBytes {
public:
    FieldBytes(void* data, std::size_t size) : m_data(static_cast<std::uint8_t*>(data)), m_size(size) {}
    explicit FieldBytes(std::string& bytes) : FieldBytes(bytes.data(), bytes.size()) {}

    bool has(std::size_t offset, std::size_t width) const { return m_data != nullptr && offset + width <= m_size; }
    std::uint64_t get(std::size_t offset, std::size_t width) const
    {
        std::uint64_t value = 0;
        for (std::size_t i = width; i-- > 0;)
            value = (value << 8) | m_data[offset + i];
        return value;
    }
    void set(std::size_t offset, std::size_t width, std::uint64_t value)
    {
        for (std::size_t i = 0; i < width; ++i, value >>= 8)
            m_data[offset + i] = static_cast<std::uint8_t>(value);
    }
    void copy(std::size_t offset, const FieldBytes& from, std::size_t fromOffset, std::size_t width)
    {
        std::memcpy(m_data + offset, from.m_data + fromOffset, width);
    }

private:
    std::uint8_t* m_data;
    std::size_t m_size;
};

std::uint64_t bmicKey(std::uint8_t opcode, std::uint32_t parameter, std::uint16_t unit)
{
    std::uint64_t key = 0;
    makeBMICCacheKey(key, opcode, parameter, unit);
    return key;
}

std::string payloadOf(const VexmarBmicRequest& request)
{
    if (request.dataLength == 0)
        return std::string();
    return std::string(static_cast<const char*>(request.dataBuffer), request.dataLength);
}

void queueWrite(CacheState& state, std::uint64_t key, const VexmarBmicRequest& request, std::uint32_t mode)
{
    WriteEntry& entry = state.bmicWriteCache[key];
    if (entry.sequence == 0)
        entry.sequence = ++g_writeSequence;
    entry.payload = payloadOf(request);
    entry.extraWord = request.extraWord;
    entry.mode = mode;
}

std::string* cachedReply(CacheState& state, std::uint64_t key)
{
    const auto found = state.bmicReadCache.find(key);
    return found == state.bmicReadCache.end() ? nullptr : &found->second.reply;
}

// Data drives of a logical drive by its fault tolerance; 0 where a parity
// group count the level needs is 0.
std::uint16_t dataDriveCount(const FieldBytes& config)
{
    const auto n = static_cast<std::uint16_t>(config.get(CONFIG_ASSIGNED_DRIVES, 2));
    const auto groups = static_cast<std::uint16_t>(config.get(CONFIG_PARITY_GROUPS, 1));
    const bool distributed = config.get(CONFIG_DISTRIBUTION_MODE, 1) == 2;
    switch (config.get(CONFIG_FAULT_TOLERANCE, 2)) {
    case 1: return static_cast<std::uint16_t>(n - 1);
    case 2: return static_cast<std::uint16_t>(n / 2);
    case 3:
        if (distributed)
            return static_cast<std::uint16_t>(n - 1);
        return groups == 0 ? 0 : static_cast<std::uint16_t>(n - n / groups);
    case 4: return static_cast<std::uint16_t>(n / 2 - 1);
    case 5:
        if (distributed)
            return static_cast<std::uint16_t>(n - 2);
        return groups == 0 ? 0 : static_cast<std::uint16_t>(n - 2 * (n / groups));
    default: return n;
    }
}

// The sizes a controller derives from a changed configuration, written into
// the sender's record. A divisor of 0 (no stripe, no data drive, no parity
// group) leaves the per-drive size as the sender gave it.
void deriveConfigurationSizes(FieldBytes& config)
{
    std::uint64_t total = 0;
    if (config.get(CONFIG_PARAM_TABLE, 2) == 0xFFFF) {
        total = config.get(CONFIG_BIG_BLOCKS, 8);
        config.set(CONFIG_BLOCKS_ON_VOLUME, 4, 0xFFFFFFFF);
    } else {
        total = static_cast<std::uint32_t>(config.get(CONFIG_PARAM_TABLE, 2) * config.get(CONFIG_HEADS, 1) *
                                           config.get(CONFIG_SECTORS, 1));
        config.set(CONFIG_BIG_BLOCKS, 8, 0);
        config.set(CONFIG_BLOCKS_ON_VOLUME, 4, total);
    }
    const std::uint64_t dataDrives = dataDriveCount(config);
    const std::uint64_t stripe = config.get(CONFIG_STRIPE, 2);
    if (dataDrives == 0 || stripe == 0)
        return;
    const std::uint64_t stripes = total / (dataDrives * stripe);
    const std::uint64_t perDrive =
        (total / stripe) % dataDrives != 0 ? stripe * (stripes + 1) : stripe * stripes + total % stripe;
    config.set(CONFIG_BLOCKS_PER_DRIVE, 4, static_cast<std::uint32_t>(perDrive));
}

// The drive value under which the command layer reads IDENTIFY PHYSICAL
// DRIVE of drive index j: the index itself on controllers with wide drive
// numbers (or when the controller's identity is not known), else index + 128.
std::uint64_t identifyPhysicalDriveKey(CacheState& state, std::size_t index)
{
    std::size_t value = index;
    if (std::string* controller = cachedReply(state, bmicKey(IDENTIFY_CONTROLLER, 0, 0))) {
        const FieldBytes identify(*controller);
        if (identify.has(CONTROLLER_MORE_FLAGS, 1) &&
            (identify.get(CONTROLLER_MORE_FLAGS, 1) & CONTROLLER_WIDE_DRIVE_NUMBERS) == 0)
            value = index + 128;
    }
    return bmicKey(IDENTIFY_PHYSICAL_DRIVE, static_cast<std::uint32_t>(value << 24),
                   static_cast<std::uint16_t>((value >> 8) << 8));
}

// Marks the drives whose data or spare membership the change moves with
// their new roles in their cached identity replies. Only the first 128
// drives have bits in the maps compared.
void updateCachedDriveRoles(CacheState& state, const FieldBytes& newConfig, const FieldBytes& oldConfig)
{
    if (!newConfig.has(CONFIG_MAX_PHYSICAL_DEVICES, 2) || !oldConfig.has(CONFIG_SPARE_MAP, CONFIG_MAP_SIZE))
        return;
    std::size_t drives = newConfig.get(CONFIG_MAX_PHYSICAL_DEVICES, 2);
    if (drives == 0)
        drives = 128;
    const std::size_t mapBytes = std::min<std::size_t>((drives + 7) / 8, CONFIG_MAP_SIZE);
    const std::size_t compared = std::min(drives, mapBytes * 8);
    auto bit = [](const FieldBytes& config, std::size_t map, std::size_t index) {
        return ((config.get(map + index / 8, 1) >> (index % 8)) & 1) != 0;
    };
    for (std::size_t index = 0; index < compared; ++index) {
        const bool data = bit(newConfig, CONFIG_DRIVE_MAP, index);
        const bool spare = bit(newConfig, CONFIG_SPARE_MAP, index);
        if (data == bit(oldConfig, CONFIG_DRIVE_MAP, index) && spare == bit(oldConfig, CONFIG_SPARE_MAP, index))
            continue;
        std::string* reply = cachedReply(state, identifyPhysicalDriveKey(state, index));
        if (reply == nullptr)
            continue;
        FieldBytes identity(*reply);
        if (!identity.has(DRIVE_MORE_FLAGS, 1))
            continue;
        std::uint64_t flags = identity.get(DRIVE_MORE_FLAGS, 1) & ~std::uint64_t{DRIVE_DATA_ROLE | DRIVE_SPARE_ROLE};
        if (data)
            flags |= DRIVE_DATA_ROLE;
        if (spare)
            flags |= DRIVE_SPARE_ROLE;
        identity.set(DRIVE_MORE_FLAGS, 1, flags);
    }
}

void virtualConfigurationChange(CacheState& state, VexmarBmicRequest& request)
{
    std::string* configuration =
        cachedReply(state, bmicKey(SENSE_CONFIGURATION, request.parameter, request.unit));
    if (configuration == nullptr)
        return;
    FieldBytes payload(request.dataBuffer, request.dataLength);
    // A record too short for the fields a controller derives is no
    // configuration the patches could describe.
    if (!payload.has(CONFIG_MAX_PHYSICAL_DEVICES, 2))
        return;
    deriveConfigurationSizes(payload);
    updateCachedDriveRoles(state, payload, FieldBytes(*configuration));
    *configuration = payloadOf(request);
    if (std::string* identity = cachedReply(state, bmicKey(IDENTIFY_LOGICAL_DRIVE, request.parameter, request.unit))) {
        FieldBytes identify(*identity);
        if (!identify.has(IDENTIFY_BIG_BLOCKS, 8))
            return;
        identify.set(IDENTIFY_BLOCKS_ON_VOLUME, 4, payload.get(CONFIG_BLOCKS_ON_VOLUME, 4));
        identify.copy(IDENTIFY_PARAM_TABLE, payload, CONFIG_PARAM_TABLE, CONFIG_PARAM_TABLE_SIZE);
        identify.set(IDENTIFY_FAULT_TOLERANCE, 1, payload.get(CONFIG_FAULT_TOLERANCE, 1));
        identify.set(IDENTIFY_BIG_BLOCKS, 8, payload.get(CONFIG_BIG_BLOCKS, 8));
    }
}

// A share of the cache in percent, to the nearest multiple of 5 (a
// remainder of 1 or 2 down, 3 or 4 up), as the controller reports it.
std::uint8_t cachePercent(std::uint64_t size, unsigned shift, std::uint64_t total)
{
    const auto percent = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size << shift) * 100 / total);
    const unsigned remainder = percent % 5;
    return static_cast<std::uint8_t>(remainder <= 2 ? percent - remainder : percent + (5 - remainder));
}

void virtualCacheConfiguration(CacheState& state, VexmarBmicRequest& request)
{
    std::string* status = cachedReply(state, bmicKey(SENSE_CACHE_CONFIGURATION, 0, 0));
    if (status == nullptr)
        return;
    FieldBytes payload(request.dataBuffer, request.dataLength);
    if (payload.has(CACHE_WRITE_PERCENT, 1)) {
        const unsigned shift = payload.get(CACHE_SHIFT, 1) % 32;
        const std::uint64_t total = static_cast<std::uint32_t>(payload.get(CACHE_TOTAL_SIZE, 2) << shift);
        // No cache memory: no share to derive.
        if (total != 0) {
            payload.set(CACHE_READ_PERCENT, 1, cachePercent(payload.get(CACHE_READ_SIZE, 2), shift, total));
            payload.set(CACHE_WRITE_PERCENT, 1, cachePercent(payload.get(CACHE_WRITE_SIZE, 2), shift, total));
        }
    }
    *status = payloadOf(request);
}

void virtualLabel(CacheState& state, const VexmarBmicRequest& request)
{
    std::string* identity = cachedReply(state, bmicKey(IDENTIFY_LOGICAL_DRIVE, request.parameter, request.unit));
    const FieldBytes label(request.dataBuffer, request.dataLength);
    if (identity == nullptr || !label.has(LABEL_TEXT, LABEL_TEXT_SIZE))
        return;
    FieldBytes identify(*identity);
    if (!identify.has(IDENTIFY_VOLUME_LABEL, LABEL_TEXT_SIZE))
        return;
    identify.copy(IDENTIFY_VOLUME_IDENTIFIER, label, LABEL_IDENTIFIER, 4);
    identify.copy(IDENTIFY_VOLUME_LABEL, label, LABEL_TEXT, LABEL_TEXT_SIZE);
}

void virtualUnitStatusOk(CacheState& state, const VexmarBmicRequest& request)
{
    if (std::string* status = cachedReply(state, bmicKey(SENSE_LOGICAL_DRIVE_STATUS, request.parameter, request.unit)))
        if (!status->empty())
            (*status)[0] = 0;
}

}  // namespace

bool hasVirtualStateHandler(std::uint8_t opcode)
{
    switch (opcode) {
    case WRITE_LOGICAL_DRIVE:
    case SET_CONFIGURATION:
    case BYPASS_VOLUME_STATE:
    case CHANGE_CONFIGURATION:
    case LABEL_LOGICAL_DRIVE:
    case JOIN_SPLIT:
    case SET_SURFACE_DELAY:
    case SET_MNP_DELAY:
    case SET_CONTROLLER_PARAMETERS:
    case SET_REDUNDANT_PARAMETERS:
    case SET_CACHE_CONFIGURATION:
    case WRITE_SERVER_NAME:
    case ACCEPT_MEDIA_EXCHANGE: return true;
    default: return false;
    }
}

bool virtualWrite(CacheState& state, VexmarBmicRequest& request, std::uint32_t mode)
{
    const std::uint8_t opcode = request.opcode;
    // Creating and joining logical drives change more than any read the
    // cache holds can show; made virtually, they would read back as if never made.
    if (opcode == SET_CONFIGURATION || opcode == JOIN_SPLIT)
        return false;
    if (request.dataLength != 0 && request.dataBuffer == nullptr)
        return false;
    for (const CopiedPage& page : kCopiedPages)
        if (opcode == page.writeOpcode) {
            queueWrite(state, bmicKey(opcode, 0, 0), request, mode);
            if (std::string* reply = cachedReply(state, bmicKey(page.readOpcode, 0, 0)))
                *reply = payloadOf(request);
            return true;
        }
    if (opcode == SET_SURFACE_DELAY && request.dataLength >= SURFACE_STATUS_SIZE) {
        queueWrite(state, bmicKey(opcode, 0, 0) | SURFACE_STATUS_RECORD_KEY_MARK, request, mode);
        // The controller keeps the record as written; the status read
        // reports it whole.
        if (std::string* reply = cachedReply(state, bmicKey(SENSE_SURFACE_STATUS, 0, 0)))
            reply->replace(0, std::min(reply->size(), SURFACE_STATUS_SIZE), payloadOf(request), 0,
                           std::min(reply->size(), SURFACE_STATUS_SIZE));
        return true;
    }
    for (const DelayField& field : kDelayFields)
        if (opcode == field.writeOpcode) {
            queueWrite(state, bmicKey(opcode, 0, 0), request, mode);
            const FieldBytes payload(request.dataBuffer, request.dataLength);
            std::string* reply = cachedReply(state, bmicKey(field.readOpcode, 0, 0));
            if (reply != nullptr && payload.has(0, 2) && FieldBytes(*reply).has(field.offset, 2))
                FieldBytes(*reply).set(field.offset, 2, payload.get(0, 2));
            return true;
        }
    if (opcode == SET_CACHE_CONFIGURATION) {
        // The logical-drive cache commands share the opcode: each keeps its
        // own queue entry, and only the controller's own cache record (unit
        // and parameter 0) is the one the cache status read reports.
        queueWrite(state, bmicKey(opcode, request.parameter, request.unit), request, mode);
        if (request.parameter == 0 && request.unit == 0)
            virtualCacheConfiguration(state, request);
        return true;
    }
    queueWrite(state, bmicKey(opcode, request.parameter, request.unit), request, mode);
    switch (opcode) {
    case WRITE_LOGICAL_DRIVE:
        if (std::string* reply = cachedReply(state, bmicKey(READ_LOGICAL_DRIVE, request.parameter, request.unit)))
            *reply = payloadOf(request);
        break;
    case CHANGE_CONFIGURATION: virtualConfigurationChange(state, request); break;
    case LABEL_LOGICAL_DRIVE: virtualLabel(state, request); break;
    default: virtualUnitStatusOk(state, request); break;
    }
    return true;
}

}  // namespace CacheMod
