// The command cache: the layer through which the command layer and the
// discovery reach the driver library. Switched off, every entry point passes
// its call straight to the library binding. Switched on (only through
// moduleSettings), it answers repeated reads of a handle from that handle's
// read caches, records which handle was enumerated below which, and empties
// the caches that a write makes stale before the write goes out.
//
// The layer has no lock: its entry points must not run in two threads at once.
#ifndef ARRAYCONFIG_COMMANDS_COMMAND_CACHE_H
#define ARRAYCONFIG_COMMANDS_COMMAND_CACHE_H

#include <cstdint>

#include "commands/vexmar_library.h"

namespace CacheMod {

// Flags of controlObject.
constexpr std::uint32_t FLAG_BYPASS_LOOKUP = 1;  // a read always goes to the library
constexpr std::uint32_t FLAG_BYPASS_STORE = 2;   // a read's reply is not kept
constexpr std::uint32_t FLAG_MERGE = 4;          // a BMIC read refreshes parts of the kept reply

// The layer's own statuses; every other status is the library's.
constexpr std::uint32_t CACHE_STATUS_SUCCESS = 0;
constexpr std::uint32_t CACHE_STATUS_REFUSED = 0x80000004;
constexpr std::uint32_t CACHE_STATUS_VIRTUAL_STATE_OFF = 0x80000004;
constexpr std::uint32_t CACHE_STATUS_BAD_ARGUMENT = 0x80000005;
constexpr std::uint32_t CACHE_STATUS_NO_STATE = 0x80000008;
constexpr std::uint32_t CACHE_STATUS_TRANSACTION_REFUSED = 0x8000000E;

// Start-up switch of the capture model: when set, its discovery switches the
// cache on first. The program never sets it; a test build does.
extern std::uint8_t DOCACHEMOD;

std::uint32_t controlObject(void* handle, std::uint32_t code, std::uint32_t mode, std::uint32_t flags, void* request,
                            std::uint32_t* length, std::uint64_t reserved1, std::uint32_t reserved2);
std::uint32_t getObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, void* buffer,
                            std::uint32_t* length);
std::uint32_t setObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, const void* buffer,
                            std::uint32_t* length);
std::uint32_t openObject(void* parent, std::uint32_t type, void** handle, std::uint32_t reserved1,
                         std::uint32_t reserved2);
std::uint32_t enumObject(void* parent, std::uint32_t childType, std::uint32_t index, void** child,
                         std::uint32_t reserved1, std::uint32_t reserved2);

// Fields: 0 asks (the answer is written back: 2 on, 1 off), 2 switches on,
// any other value switches off.
struct CacheModuleSettings {
    std::uint8_t cacheMod;
    std::uint8_t virtualState;
    std::uint8_t deviceCacheDefault;
    std::uint8_t inheritance;
};

// One handle's settings. deviceCache and inherited as above (inherited is
// only ever asked); contents: 0 asks whether any cache holds an entry, 3
// empties the handle's caches, 4 those of its inheriting handles below too.
struct DeviceCacheSettings {
    void* handle;
    std::uint8_t deviceCache;
    std::uint8_t inherited;
    std::uint8_t contents;
};

// Switching the cache on or off drops all state of the layer.
std::uint32_t moduleSettings(CacheModuleSettings* request);
// CACHE_STATUS_NO_STATE for a handle that no enumeration gave a state.
std::uint32_t deviceCacheSettings(DeviceCacheSettings* request);

// Empties the set of rescanned object types and the handle's caches, and
// with includeChildren those of the handles below it that inherit its switch.
void invalidateHandle(void* handle, bool includeChildren);

// While the virtual state is on, the configuration writes the program sends
// to a controller are held back in its handle's queue and the cached replies
// of the reads that report them patched; a save sends the queue.

// 0 and *hasUnsaved set (1 when the handle's write caches hold a command);
// otherwise an error code (no state before virtual state off) and
// *hasUnsaved untouched.
std::uint32_t hasUnsavedCommands(void* handle, std::uint16_t* hasUnsaved, void* reserved);

// Sends the handle's queued writes in the order they were made, straight to
// the library, and empties the caches of the handle and of its inheriting
// handles below. Returns 0 or the status of the first write refused; that
// write and the ones after it stay queued. A save closes every open
// transaction level of the handle and below it: what was sent cannot be
// rolled back.
std::uint32_t saveVirtualState(void* handle);

// Nested save points of the handle's caches and of those of every handle
// recorded below it. A begin needs the handle's device cache on, a roll-back
// a level to return to (else CACHE_STATUS_TRANSACTION_REFUSED).
std::uint32_t beginTransaction(void* handle);
std::uint32_t rollbackTransaction(void* handle);
std::uint32_t getTransactionDepth(void* handle, std::uint32_t* depth);

}  // namespace CacheMod

#endif
