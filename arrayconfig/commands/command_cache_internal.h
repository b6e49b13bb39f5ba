// The command cache's per-handle records, shared by the layer's entry points
// and the virtual state's configuration writes.
#ifndef ARRAYCONFIG_COMMANDS_COMMAND_CACHE_INTERNAL_H
#define ARRAYCONFIG_COMMANDS_COMMAND_CACHE_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "commands/cache_keys.h"
#include "commands/vexmar_requests.h"

namespace CacheMod {

struct ReadEntry {
    std::string reply;
    std::string sense;
    std::uint32_t extraWord = 0;
    std::uint8_t scsiStatus = 0;
    std::uint16_t commandStatus = 0;
};

// A configuration write held back. The sequence number is that of its first
// write: the queue goes out in the order the program made its writes, a
// rewrite of the same command taking the place of the one it replaces.
struct WriteEntry {
    std::string payload;
    std::uint32_t extraWord = 0;
    // A no-data command (a unit re-enabled) goes out again without data:
    // a controller refuses it as a data-out transfer.
    std::uint32_t mode = VexmarControl::MODE_WRITE;
    std::uint64_t sequence = 0;
};

// The six caches of a handle. std::string copies its bytes, so a copy of
// this record (a transaction snapshot) never shares a buffer with the live
// caches, which the virtual state patches in place.
struct HandleCaches {
    std::map<std::int32_t, std::string> vqReadCache;
    std::map<std::int32_t, std::string> vqWriteCache;
    std::map<std::uint64_t, ReadEntry> bmicReadCache;
    std::map<std::uint64_t, WriteEntry> bmicWriteCache;
    std::map<_SCSI_KEY, ReadEntry> scsiReadCache;
    std::map<_SCSI_KEY, std::string> scsiWriteCache;

    std::size_t entries() const
    {
        return vqReadCache.size() + vqWriteCache.size() + bmicReadCache.size() + bmicWriteCache.size() +
               scsiReadCache.size() + scsiWriteCache.size();
    }
    std::size_t queuedWrites() const { return vqWriteCache.size() + bmicWriteCache.size() + scsiWriteCache.size(); }
    void clear() { *this = HandleCaches(); }
};

struct CacheState : HandleCaches {
    bool deviceCacheSwitch = false;
    bool switchInherited = false;
    // Transaction levels, the most recent first.
    std::list<HandleCaches> snapshots;
};

// True for the opcodes whose writes the virtual state makes virtually.
bool hasVirtualStateHandler(std::uint8_t opcode);

// Queues the write in the handle's BMIC write cache and patches the cached
// replies of the reads that report what it changes. False when the write
// cannot be made virtually: it is then neither queued nor patched, and the caller
// refuses it.
bool virtualWrite(CacheState& state, VexmarBmicRequest& request, std::uint32_t mode);

}  // namespace CacheMod

#endif
