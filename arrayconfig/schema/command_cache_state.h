// What the availability filters ask of the command cache. The cache is never
// switched on in this program, so it knows no staged state for any handle.
#ifndef ARRAYCONFIG_SCHEMA_COMMAND_CACHE_STATE_H
#define ARRAYCONFIG_SCHEMA_COMMAND_CACHE_STATE_H

#include <cstdint>

namespace CacheMod {

constexpr std::uint32_t CACHE_STATUS_SUCCESS = 0;
constexpr std::uint32_t CACHE_STATUS_VIRTUAL_STATE_OFF = 0x80000004;
constexpr std::uint32_t CACHE_STATUS_BAD_ARGUMENT = 0x80000005;

// 0 and *hasUnsaved set when the cache holds state for the handle; otherwise
// an error code and *hasUnsaved untouched.
inline std::uint32_t hasUnsavedCommands(void* handle, std::uint16_t* hasUnsaved, void* reserved)
{
    (void)handle;
    (void)reserved;
    if (hasUnsaved == nullptr)
        return CACHE_STATUS_BAD_ARGUMENT;
    return CACHE_STATUS_VIRTUAL_STATE_OFF;
}

}  // namespace CacheMod

#endif
