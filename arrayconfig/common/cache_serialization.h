#ifndef ARRAYCONFIG_COMMON_CACHE_SERIALIZATION_H
#define ARRAYCONFIG_COMMON_CACHE_SERIALIZATION_H

#include <cstdint>

// Entries through which the command cache of one controller, or of the whole
// tree, would be written to a file. This program has no cache serialisation:
// both return CACHE_SERIALIZATION_UNAVAILABLE and touch no file.

inline constexpr std::uint32_t CACHE_SERIALIZATION_UNAVAILABLE = 0x80000000u;

// driverHandle: the opaque 64-bit driver-object handle of the controller.
std::uint32_t serializeDeviceCacheToFile(std::uint64_t driverHandle, const char* fileName);

std::uint32_t serializeCacheToFile(const char* fileName);

#endif
