// The command cache's entry points as the command layer calls them. The
// cache is never switched on in this program, so each passes straight to the
// library binding; the cache-control flags matter only to the cache.
#ifndef ARRAYCONFIG_COMMANDS_COMMAND_CACHE_H
#define ARRAYCONFIG_COMMANDS_COMMAND_CACHE_H

#include <cstdint>

#include "commands/vexmar_library.h"

namespace CacheMod {

// Flags of controlObject.
constexpr std::uint32_t FLAG_BYPASS_LOOKUP = 1;
constexpr std::uint32_t FLAG_BYPASS_STORE = 2;
constexpr std::uint32_t FLAG_MERGE = 4;

inline std::uint32_t controlObject(void* handle, std::uint32_t code, std::uint32_t mode, std::uint32_t flags,
                                   void* request, std::uint32_t* length, std::uint64_t reserved1,
                                   std::uint32_t reserved2)
{
    (void)flags;
    (void)reserved1;
    return VexmarLibrary::controlObject(handle, code, mode, request, length, nullptr, reserved2);
}

inline std::uint32_t getObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, void* buffer,
                                   std::uint32_t* length)
{
    return VexmarLibrary::getObjectInfo(handle, infoClass, reserved, buffer, length);
}

inline std::uint32_t setObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved, const void* buffer,
                                   std::uint32_t* length)
{
    return VexmarLibrary::setObjectInfo(handle, infoClass, reserved, buffer, length);
}

inline std::uint32_t openObject(void* parent, std::uint32_t type, void** handle, std::uint32_t reserved1,
                                std::uint32_t reserved2)
{
    return VexmarLibrary::openObject(parent, type, handle, reserved1, reserved2);
}

inline std::uint32_t enumObject(void* parent, std::uint32_t childType, std::uint32_t index, void** child,
                                std::uint32_t reserved1, std::uint32_t reserved2)
{
    return VexmarLibrary::enumObject(parent, childType, index, child, reserved1, reserved2);
}

}  // namespace CacheMod

#endif
