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

// 0 and *hasUnsaved set when the cache holds state for the handle; otherwise
// an error code and *hasUnsaved untouched. The layer keeps no virtual state,
// so a handle never holds unsaved commands.
std::uint32_t hasUnsavedCommands(void* handle, std::uint16_t* hasUnsaved, void* reserved);

}  // namespace CacheMod

#endif
