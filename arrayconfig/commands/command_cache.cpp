#include "commands/command_cache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/command_cache_internal.h"
#include "commands/send_fuse.h"

namespace CacheMod {

std::uint8_t DOCACHEMOD = 0;

namespace {

constexpr std::uint32_t CONTROL_BMIC = 0x8001;
constexpr std::uint32_t CONTROL_SCSI = 0x8002;
constexpr std::uint32_t MODE_READ = 1;
constexpr std::uint32_t MODE_WRITE = 2;
constexpr std::uint32_t MODE_NO_DATA = 3;
// The extended SCSI transfer modes carry these bits; they pass untouched.
constexpr std::uint32_t MODE_EXTENDED_BITS = 0x10 | 0x40;
constexpr std::uint32_t RESCAN_BIT = 0x4000;
constexpr std::uint32_t FIRST_DISCOVERY_ROOT = 0x4002;
constexpr std::uint32_t OPTION_BUS_RESCAN = 1;
constexpr std::uint32_t OPTION_SET = 1;
constexpr std::uint32_t OPTION_GET = 0;
constexpr std::uint16_t COMMAND_STATUS_DATA_UNDERRUN = 2;
constexpr std::uint16_t COMMAND_STATUS_DATA_OVERRUN = 3;

constexpr std::uint8_t ASK = 0;
constexpr std::uint8_t ON = 2;
constexpr std::uint8_t OFF = 1;
constexpr std::uint8_t CLEAR_OWN = 3;
constexpr std::uint8_t CLEAR_WITH_CHILDREN = 4;

// Commands the controller may still be sent while configuration writes are
// held back, provided none is queued for the handle.
constexpr std::uint8_t PASS_LIST[] = {0x40, 0x56, 0x89, 0x98, 0x99, 0xC2, 0xD2, 0xD3, 0xE4, 0xF1, 0xF7};

bool g_cacheModEnabled = false;
bool g_virtualStateFlag = false;
bool g_defaultCacheFlag = false;
bool g_inheritanceFlag = false;
bool g_firstDiscoveryHasRun = false;

std::map<void*, CacheState> g_cacheStateMap;
std::map<void*, std::map<std::uint32_t, std::list<void*>>> g_handleListMap;
std::map<std::uint32_t, bool> g_rescannedObjectTypes;
std::list<void*> g_firstDiscoveryHandles;

CacheState* lookupState(void* handle)
{
    const auto found = g_cacheStateMap.find(handle);
    return found == g_cacheStateMap.end() ? nullptr : &found->second;
}

CacheState& accessState(void* handle)
{
    return g_cacheStateMap[handle];
}

// The first handle that lists this one as a child, searched in key order.
void* parentOf(void* handle)
{
    for (const auto& parent : g_handleListMap)
        for (const auto& type : parent.second)
            for (void* child : type.second)
                if (child == handle)
                    return parent.first;
    return nullptr;
}

void* findCacheOwner(void* handle)
{
    // The recorded relation has no cycle: a child is recorded only below a
    // handle enumerated earlier. The bound guards against a library that
    // hands out one handle twice.
    for (std::size_t steps = 0; steps <= g_handleListMap.size(); ++steps) {
        if (!accessState(handle).switchInherited)
            return handle;
        void* parent = parentOf(handle);
        if (parent == nullptr)
            return handle;
        handle = parent;
    }
    return handle;
}

template <class Visit>
void forInheritingChildren(void* handle, Visit visit)
{
    const auto lists = g_handleListMap.find(handle);
    if (lists == g_handleListMap.end())
        return;
    for (const auto& type : lists->second)
        for (void* child : type.second)
            if (accessState(child).switchInherited)
                visit(child);
}

void clearHandleCaches(void* handle, bool includeChildren)
{
    if (CacheState* state = lookupState(handle))
        state->HandleCaches::clear();
    if (includeChildren)
        forInheritingChildren(handle, [](void* child) { clearHandleCaches(child, true); });
}

void setDeviceCacheSwitch(void* handle, bool on)
{
    if (!on)
        invalidateHandle(handle, false);
    accessState(handle).deviceCacheSwitch = on;
    forInheritingChildren(handle, [on](void* child) { setDeviceCacheSwitch(child, on); });
}

void createHandleState(void* handle)
{
    if (lookupState(handle) != nullptr)
        return;
    CacheState state;
    state.deviceCacheSwitch = g_defaultCacheFlag;
    if (g_inheritanceFlag) {
        if (void* parent = parentOf(handle)) {
            const CacheState* parentState = lookupState(parent);
            state.deviceCacheSwitch = parentState != nullptr && parentState->deviceCacheSwitch;
            state.switchInherited = true;
        }
    }
    g_cacheStateMap[handle] = state;
}

bool setDriverOption1(bool on)
{
    std::uint32_t value = on ? 1 : 0;
    return VexmarLibrary::option(OPTION_BUS_RESCAN, &value, OPTION_SET) == 0;
}

bool isDriverOption1Set()
{
    std::uint32_t value = 1;
    return VexmarLibrary::option(OPTION_BUS_RESCAN, &value, OPTION_GET) != 0 || value == 1;
}

// A reply is kept only when the command went through: a reply of a busy or
// failing controller, served again, would starve the retries that the
// command layer makes precisely because such an answer is transient.
bool isGoodReply(std::uint8_t scsiStatus, std::uint16_t commandStatus)
{
    return scsiStatus == 0 && (commandStatus == 0 || commandStatus == COMMAND_STATUS_DATA_UNDERRUN ||
                               commandStatus == COMMAND_STATUS_DATA_OVERRUN);
}

// A stored entry answers a read of its key when it holds at least the bytes
// asked for with the same sense capacity; a longer reply answers as the
// library would: cut, with a data overrun.
template <class Request>
bool answer(const ReadEntry& entry, Request& request)
{
    if (entry.reply.size() < request.dataLength || entry.sense.size() != request.senseLength)
        return false;
    if (request.dataLength > 0)
        std::memcpy(request.dataBuffer, entry.reply.data(), request.dataLength);
    if (entry.reply.size() == request.dataLength) {
        if (request.senseLength > 0)
            std::memcpy(request.senseBuffer, entry.sense.data(), request.senseLength);
        request.scsiStatus = entry.scsiStatus;
        request.commandStatus = entry.commandStatus;
    } else {
        if (request.senseLength > 0)
            std::memset(request.senseBuffer, 0, request.senseLength);
        request.scsiStatus = 0;
        request.commandStatus = COMMAND_STATUS_DATA_OVERRUN;
    }
    return true;
}

template <class Request>
ReadEntry entryOf(const Request& request)
{
    ReadEntry entry;
    entry.reply.assign(static_cast<const char*>(request.dataBuffer), request.dataLength);
    entry.sense.assign(static_cast<const char*>(request.senseBuffer), request.senseLength);
    entry.scsiStatus = request.scsiStatus;
    entry.commandStatus = request.commandStatus;
    return entry;
}

bool onPassList(std::uint8_t opcode)
{
    for (std::uint8_t passed : PASS_LIST)
        if (passed == opcode)
            return true;
    return false;
}

std::uint32_t send(void* handle, std::uint32_t code, std::uint32_t mode, void* request, std::uint32_t* length,
                   std::uint64_t reserved1, std::uint32_t reserved2)
{
    return VexmarLibrary::controlObject(handle, code, mode, request, length, reinterpret_cast<void*>(reserved1),
                                        reserved2);
}

std::uint32_t controlBmic(void* handle, std::uint32_t mode, std::uint32_t flags, void* record, std::uint32_t* length,
                          std::uint64_t reserved1, std::uint32_t reserved2)
{
    CacheState* state = lookupState(handle);
    if (state == nullptr || !state->deviceCacheSwitch || *length < sizeof(VexmarBmicRequest))
        return send(handle, CONTROL_BMIC, mode, record, length, reserved1, reserved2);
    auto& request = *static_cast<VexmarBmicRequest*>(record);
    if (mode == MODE_READ) {
        std::uint64_t key = 0;
        makeBMICCacheKey(key, request.opcode, request.parameter, request.unit);
        if ((flags & FLAG_BYPASS_LOOKUP) == 0) {
            const auto found = state->bmicReadCache.find(key);
            if (found != state->bmicReadCache.end() && found->second.extraWord == request.extraWord &&
                answer(found->second, request))
                return CACHE_STATUS_SUCCESS;
        }
        const std::uint32_t status = send(handle, CONTROL_BMIC, mode, record, length, reserved1, reserved2);
        if (status != 0 || (flags & FLAG_BYPASS_STORE) != 0 || !isGoodReply(request.scsiStatus, request.commandStatus))
            return status;
        // The library call may have rebuilt the map of another handle, never
        // this one's entry: the state pointer stays valid.
        if ((flags & FLAG_MERGE) != 0) {
            const auto found = state->bmicReadCache.find(key);
            if (found != state->bmicReadCache.end())
                mergeBMICCacheEntry(key, reinterpret_cast<std::uint8_t*>(found->second.reply.data()),
                                    found->second.reply.size(), static_cast<const std::uint8_t*>(request.dataBuffer),
                                    request.dataLength);
            return CACHE_STATUS_SUCCESS;
        }
        ReadEntry entry = entryOf(request);
        entry.extraWord = request.extraWord;
        state->bmicReadCache[key] = entry;
        return CACHE_STATUS_SUCCESS;
    }
    if ((mode == MODE_WRITE || mode == MODE_NO_DATA) && (flags & FLAG_BYPASS_LOOKUP) != 0)
        return send(handle, CONTROL_BMIC, mode, record, length, reserved1, reserved2);
    if ((mode == MODE_WRITE || mode == MODE_NO_DATA) && g_virtualStateFlag) {
        if (hasVirtualStateHandler(request.opcode))
            return virtualWrite(*state, request, mode) ? CACHE_STATUS_SUCCESS : CACHE_STATUS_REFUSED;
        // Anything else would overtake the queued writes or change what they
        // were made virtually against: it goes out only while nothing is queued.
        std::uint16_t queued = 0;
        if (hasUnsavedCommands(handle, &queued, nullptr) != 0 || queued != 0 || !onPassList(request.opcode))
            return CACHE_STATUS_REFUSED;
        return send(handle, CONTROL_BMIC, mode, record, length, reserved1, reserved2);
    }
    invalidateHandle(findCacheOwner(handle), true);
    return send(handle, CONTROL_BMIC, mode, record, length, reserved1, reserved2);
}

std::uint32_t controlScsi(void* handle, std::uint32_t mode, std::uint32_t flags, void* record, std::uint32_t* length,
                          std::uint64_t reserved1, std::uint32_t reserved2)
{
    CacheState* state = lookupState(handle);
    if (state == nullptr || !state->deviceCacheSwitch || *length < sizeof(VexmarScsiRequest) ||
        (mode & MODE_EXTENDED_BITS) != 0)
        return send(handle, CONTROL_SCSI, mode, record, length, reserved1, reserved2);
    auto& request = *static_cast<VexmarScsiRequest*>(record);
    if (mode != MODE_READ) {
        invalidateHandle(findCacheOwner(handle), true);
        return send(handle, CONTROL_SCSI, mode, record, length, reserved1, reserved2);
    }
    _SCSI_KEY key{};
    // A command block too long for a key is never cached.
    if (!makeSCSICacheKey(key, static_cast<const std::uint8_t*>(request.cdb), request.cdbLength))
        return send(handle, CONTROL_SCSI, mode, record, length, reserved1, reserved2);
    if ((flags & FLAG_BYPASS_LOOKUP) == 0) {
        const auto found = state->scsiReadCache.find(key);
        if (found != state->scsiReadCache.end() && answer(found->second, request))
            return CACHE_STATUS_SUCCESS;
    }
    const std::uint32_t status = send(handle, CONTROL_SCSI, mode, record, length, reserved1, reserved2);
    if (status != 0 || (flags & FLAG_BYPASS_STORE) != 0 || !isGoodReply(request.scsiStatus, request.commandStatus))
        return status;
    state->scsiReadCache[key] = entryOf(request);
    return CACHE_STATUS_SUCCESS;
}

// Sends one queued write as the program would have sent it, straight to
// the library: the layer must not make it virtually a second time.
std::uint32_t replayWrite(void* handle, std::uint64_t key, WriteEntry& entry)
{
    std::uint8_t sense[32] = {};
    VexmarBmicRequest request{};
    request.opcode = bmicCacheKeyOpcode(key);
    request.parameter = bmicCacheKeyParameter(key);
    request.unit = bmicCacheKeyUnit(key);
    request.dataBuffer = entry.payload.empty() ? nullptr : entry.payload.data();
    request.dataLength = static_cast<std::uint32_t>(entry.payload.size());
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    request.extraWord = entry.extraWord;
    std::uint32_t length = sizeof request;
    // The queued write bypasses the layer's entry point, and with it that
    // point's fuse: a save under a hold keeps its queue unsent.
    if (SendFuse::refusesControl(CONTROL_BMIC, entry.mode, &request, length))
        return SendFuse::STATUS_REFUSED_BY_FUSE;
    const std::uint32_t status = send(handle, CONTROL_BMIC, entry.mode, &request, &length, 0, 0);
    // A write the controller refused is as unsaved as one never delivered.
    if (status == 0 && !isGoodReply(request.scsiStatus, request.commandStatus))
        return CACHE_STATUS_REFUSED;
    return status;
}

// Runs visit on the handle and on every handle recorded below it, depth
// first in enumeration order. The bound guards against a library that hands
// out one handle twice, which would make the recorded relation a cycle.
template <class Visit>
void forHandleTree(void* handle, Visit visit, std::size_t depth = 0)
{
    if (lookupState(handle) == nullptr || depth > g_handleListMap.size())
        return;
    visit(*lookupState(handle));
    const auto lists = g_handleListMap.find(handle);
    if (lists == g_handleListMap.end())
        return;
    for (const auto& type : lists->second)
        for (void* child : type.second)
            forHandleTree(child, visit, depth + 1);
}

void pushSnapshots(void* handle)
{
    forHandleTree(handle, [](CacheState& state) {
        if (state.deviceCacheSwitch)
            state.snapshots.push_front(static_cast<const HandleCaches&>(state));
    });
}

void restoreSnapshots(void* handle)
{
    forHandleTree(handle, [](CacheState& state) {
        if (state.snapshots.empty())
            return;
        static_cast<HandleCaches&>(state) = state.snapshots.front();
        state.snapshots.pop_front();
    });
}

void closeTransactionLevels(void* handle)
{
    forHandleTree(handle, [](CacheState& state) { state.snapshots.clear(); });
}

}  // namespace

std::uint32_t controlObject(void* handle, std::uint32_t code, std::uint32_t mode, std::uint32_t flags, void* request,
                            std::uint32_t* length, std::uint64_t reserved1, std::uint32_t reserved2)
{
    // Before the layer looks at the request: a write refused here is neither
    // sent nor held back in the virtual state, to be sent by a later save.
    if (SendFuse::refusesControl(code, mode, request, length != nullptr ? *length : 0))
        return SendFuse::STATUS_REFUSED_BY_FUSE;
    if (g_cacheModEnabled && request != nullptr && length != nullptr) {
        if (code == CONTROL_BMIC)
            return controlBmic(handle, mode, flags, request, length, reserved1, reserved2);
        if (code == CONTROL_SCSI)
            return controlScsi(handle, mode, flags, request, length, reserved1, reserved2);
    }
    return send(handle, code, mode, request, length, reserved1, reserved2);
}

std::uint32_t getObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, void* buffer,
                            std::uint32_t* length)
{
    CacheState* state = g_cacheModEnabled ? lookupState(handle) : nullptr;
    if (state == nullptr || !state->deviceCacheSwitch || length == nullptr)
        return VexmarLibrary::getObjectInfo(handle, infoClass, reserved, buffer, length);
    const auto key = static_cast<std::int32_t>(infoClass);
    const auto found = state->vqReadCache.find(key);
    if (found != state->vqReadCache.end() && found->second.size() == *length) {
        if (*length > 0)
            std::memcpy(buffer, found->second.data(), *length);
        return CACHE_STATUS_SUCCESS;
    }
    const std::uint32_t status = VexmarLibrary::getObjectInfo(handle, infoClass, reserved, buffer, length);
    if (status != 0)
        return status;
    state->vqReadCache[key] = std::string(static_cast<const char*>(buffer), *length);
    return CACHE_STATUS_SUCCESS;
}

std::uint32_t setObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, const void* buffer,
                            std::uint32_t* length)
{
    // The deletion's retirement notice changes the controller's view of a
    // logical drive; the rescan request only finds devices again.
    if (SendFuse::refusesObjectInfo(infoClass))
        return SendFuse::STATUS_REFUSED_BY_FUSE;
    // What the library reports about the object may change with the write:
    // replies kept from before it would answer later reads with stale data.
    if (g_cacheModEnabled)
        if (CacheState* state = lookupState(handle))
            state->vqReadCache.clear();
    return VexmarLibrary::setObjectInfo(handle, infoClass, reserved, buffer, length);
}

std::uint32_t openObject(void* parent, std::uint32_t type, void** handle, std::uint32_t reserved1,
                         std::uint32_t reserved2)
{
    std::uint32_t sent = type;
    if (g_cacheModEnabled && parent == nullptr && (type & RESCAN_BIT) != 0) {
        const std::uint32_t base = type & ~RESCAN_BIT;
        if (g_rescannedObjectTypes.count(base) != 0)
            sent = base;
        else
            g_rescannedObjectTypes[base] = true;
    }
    const std::uint32_t status = VexmarLibrary::openObject(parent, sent, handle, reserved1, reserved2);
    if (g_cacheModEnabled && status == 0 && !g_firstDiscoveryHasRun && type == FIRST_DISCOVERY_ROOT && handle != nullptr)
        g_firstDiscoveryHandles.push_back(*handle);
    return status;
}

std::uint32_t enumObject(void* parent, std::uint32_t childType, std::uint32_t index, void** child,
                         std::uint32_t reserved1, std::uint32_t reserved2)
{
    const std::uint32_t status = VexmarLibrary::enumObject(parent, childType, index, child, reserved1, reserved2);
    if (!g_cacheModEnabled || status != 0 || child == nullptr)
        return status;
    if (!g_firstDiscoveryHasRun)
        for (void* first : g_firstDiscoveryHandles)
            if (first == parent) {
                setDriverOption1(false);
                g_firstDiscoveryHasRun = true;
                break;
            }
    const auto recorded = g_handleListMap.find(parent);
    if (recorded != g_handleListMap.end()) {
        std::list<void*>& children = recorded->second[childType];
        // A new enumeration of the type replaces the old one.
        if (index == 0)
            children.clear();
        children.push_back(*child);
    }
    if (g_handleListMap.count(*child) == 0) {
        g_handleListMap[*child];
        // The child is listed first, so that it can find the parent whose
        // switch it inherits.
        createHandleState(*child);
    }
    return status;
}

std::uint32_t moduleSettings(CacheModuleSettings* request)
{
    if (request == nullptr)
        return CACHE_STATUS_BAD_ARGUMENT;
    if (request->cacheMod == ASK) {
        request->cacheMod = g_cacheModEnabled ? ON : OFF;
    } else {
        const bool on = request->cacheMod == ON;
        if (on != g_cacheModEnabled) {
            g_cacheStateMap.clear();
            g_handleListMap.clear();
            g_firstDiscoveryHandles.clear();
            g_rescannedObjectTypes.clear();
        }
        g_cacheModEnabled = on;
        if (!on) {
            g_virtualStateFlag = false;
            g_defaultCacheFlag = false;
            g_inheritanceFlag = false;
            g_firstDiscoveryHasRun = false;
            if (!isDriverOption1Set())
                setDriverOption1(true);
        }
    }
    auto apply = [](std::uint8_t& field, bool& flag) {
        if (field == ASK)
            field = flag ? ON : OFF;
        else
            flag = g_cacheModEnabled && field == ON;
    };
    apply(request->virtualState, g_virtualStateFlag);
    apply(request->deviceCacheDefault, g_defaultCacheFlag);
    apply(request->inheritance, g_inheritanceFlag);
    return CACHE_STATUS_SUCCESS;
}

std::uint32_t deviceCacheSettings(DeviceCacheSettings* request)
{
    if (request == nullptr)
        return CACHE_STATUS_BAD_ARGUMENT;
    CacheState* state = lookupState(request->handle);
    if (state == nullptr)
        return CACHE_STATUS_NO_STATE;
    if (request->deviceCache == ASK) {
        request->deviceCache = state->deviceCacheSwitch ? ON : OFF;
    } else {
        const bool on = request->deviceCache == ON;
        if (on != state->deviceCacheSwitch)
            setDeviceCacheSwitch(request->handle, on);
        // The walk may have added states; the map keeps this one in place.
        lookupState(request->handle)->switchInherited = false;
    }
    state = lookupState(request->handle);
    if (request->inherited == ASK)
        request->inherited = state->switchInherited ? ON : OFF;
    if (request->contents != ASK) {
        if (state->deviceCacheSwitch && request->contents == CLEAR_OWN)
            invalidateHandle(request->handle, false);
        else if (state->deviceCacheSwitch && request->contents == CLEAR_WITH_CHILDREN)
            invalidateHandle(request->handle, true);
        return CACHE_STATUS_SUCCESS;
    }
    request->contents = state->entries() != 0 ? ON : OFF;
    return CACHE_STATUS_SUCCESS;
}

void invalidateHandle(void* handle, bool includeChildren)
{
    g_rescannedObjectTypes.clear();
    clearHandleCaches(handle, includeChildren);
}

std::uint32_t hasUnsavedCommands(void* handle, std::uint16_t* hasUnsaved, void*)
{
    if (hasUnsaved == nullptr)
        return CACHE_STATUS_BAD_ARGUMENT;
    const CacheState* state = lookupState(handle);
    if (state == nullptr)
        return CACHE_STATUS_NO_STATE;
    if (!g_virtualStateFlag)
        return CACHE_STATUS_VIRTUAL_STATE_OFF;
    *hasUnsaved = state->queuedWrites() != 0 ? 1 : 0;
    return CACHE_STATUS_SUCCESS;
}

std::uint32_t saveVirtualState(void* handle)
{
    std::uint32_t status = CACHE_STATUS_SUCCESS;
    std::map<std::uint64_t, WriteEntry> unsent;
    if (CacheState* state = lookupState(handle)) {
        // The controller gets the writes in the order the program made them:
        // a logical drive is labelled only after the change that made it.
        std::vector<std::pair<std::uint64_t, WriteEntry>> queue(state->bmicWriteCache.begin(),
                                                                state->bmicWriteCache.end());
        std::sort(queue.begin(), queue.end(),
                  [](const auto& one, const auto& other) { return one.second.sequence < other.second.sequence; });
        std::size_t sent = 0;
        for (; sent < queue.size(); ++sent) {
            status = replayWrite(handle, queue[sent].first, queue[sent].second);
            if (status != CACHE_STATUS_SUCCESS)
                break;
        }
        // A write the controller did not take stays queued, to be saved again
        // or rolled back, instead of vanishing with the emptied caches.
        for (std::size_t kept = sent; kept < queue.size(); ++kept)
            unsent.insert(queue[kept]);
        // What was sent is made: no roll-back may bring it back to be sent
        // a second time.
        closeTransactionLevels(handle);
    }
    invalidateHandle(handle, true);
    if (CacheState* state = lookupState(handle))
        state->bmicWriteCache = std::move(unsent);
    return status;
}

std::uint32_t beginTransaction(void* handle)
{
    const CacheState* state = lookupState(handle);
    if (state == nullptr)
        return CACHE_STATUS_NO_STATE;
    if (!state->deviceCacheSwitch)
        return CACHE_STATUS_TRANSACTION_REFUSED;
    pushSnapshots(handle);
    return CACHE_STATUS_SUCCESS;
}

std::uint32_t rollbackTransaction(void* handle)
{
    const CacheState* state = lookupState(handle);
    if (state == nullptr)
        return CACHE_STATUS_NO_STATE;
    if (state->snapshots.empty())
        return CACHE_STATUS_TRANSACTION_REFUSED;
    restoreSnapshots(handle);
    return CACHE_STATUS_SUCCESS;
}

std::uint32_t getTransactionDepth(void* handle, std::uint32_t* depth)
{
    const CacheState* state = lookupState(handle);
    if (state == nullptr)
        return CACHE_STATUS_NO_STATE;
    if (depth == nullptr)
        return CACHE_STATUS_BAD_ARGUMENT;
    *depth = static_cast<std::uint32_t>(state->snapshots.size());
    return CACHE_STATUS_SUCCESS;
}

}  // namespace CacheMod
