#include "common/cache_serialization.h"

std::uint32_t serializeDeviceCacheToFile(std::uint64_t, const char*)
{
    return CACHE_SERIALIZATION_UNAVAILABLE;
}

std::uint32_t serializeCacheToFile(const char*)
{
    return CACHE_SERIALIZATION_UNAVAILABLE;
}
