#pragma once
#include <cstdint>
#include <string>

#include "commands/vexmar_library.h"
#include "testing/test_support.h"

// Handles of the stand-in's objects for scenarios run in a child: the
// library is loaded and the objects found as discovery would find them.
namespace StandInHandles {

constexpr std::uint32_t ROOT_ARRAY_CONTROLLERS = 0x4002;
constexpr std::uint32_t ROOT_HOST_DEVICES = 0x4001;
constexpr std::uint32_t HOST_DEVICE = 0x8000;
constexpr std::uint32_t LOGICAL_DRIVE = 0x8003;
constexpr std::uint32_t PHYSICAL_DRIVE = 0x8005;
constexpr std::uint32_t REMOTE_DEVICE = 0xC001;

inline void* child(void* parent, std::uint32_t type, std::uint32_t index) {
    void* found = nullptr;
    return VexmarLibrary::enumObject(parent, type, index, &found, 0, 0) == 0 ? found : nullptr;
}

// The index-th host device below a root; null when the library has none.
inline void* controller(std::uint32_t rootType = ROOT_ARRAY_CONTROLLERS, std::uint32_t index = 0) {
    if (VexmarLibrary::load() != 0) return nullptr;
    void* root = nullptr;
    if (VexmarLibrary::openObject(nullptr, rootType, &root, 0, 0) != 0) return nullptr;
    return child(root, HOST_DEVICE, index);
}

}  // namespace StandInHandles
