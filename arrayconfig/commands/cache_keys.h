// The command cache's keys and its merge rule. The cache is switched off in
// this program, but its keys belong to the command layer: a BMIC request
// packs into 64 bits, a SCSI command block into 16 bytes with its length
// field cleared, so reads that differ only in length share one key.
#ifndef ARRAYCONFIG_COMMANDS_CACHE_KEYS_H
#define ARRAYCONFIG_COMMANDS_CACHE_KEYS_H

#include <cstdint>

// Bits 0-7 opcode, 8-39 parameter, 40-55 unit, 56-63 zero.
bool makeBMICCacheKey(std::uint64_t& key, const std::uint64_t& opcode, const std::uint64_t& parameter,
                      const std::uint64_t& unit);
std::uint8_t bmicCacheKeyOpcode(const std::uint64_t& key);
std::uint32_t bmicCacheKeyParameter(const std::uint64_t& key);
std::uint16_t bmicCacheKeyUnit(const std::uint64_t& key);

struct _SCSI_KEY {
    static constexpr std::uint8_t SIZE = 16;
    std::uint8_t bytes[SIZE];

    bool operator==(const _SCSI_KEY& other) const;
    // The first differing byte, unsigned, decides.
    bool operator<(const _SCSI_KEY& other) const;
};

// A CDB longer than the key is refused (false, key all zero): it could not
// be told apart from another that shares its first 16 bytes.
bool makeSCSICacheKey(_SCSI_KEY& key, const std::uint8_t* cdb, std::uint8_t cdbLength);

// Copies into the cached reply the parts of the fresh reply of the same key
// that a progress read refreshes, chosen by the key's opcode; other opcodes
// change nothing. Fields beyond either reply's length are left alone.
void mergeBMICCacheEntry(const std::uint64_t& key, std::uint8_t* cached, const std::uint64_t& cachedLength,
                         const std::uint8_t* fresh, const std::uint64_t& freshLength);

#endif
