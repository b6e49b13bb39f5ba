#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads and writes numbers at byte offsets. The stand-in builds every reply and
// reads every request this way, never through a structure of the program, so
// that a layout mistake on either side makes the two disagree in a test.
namespace StandIn::Bytes {

inline void putLe(std::uint8_t* base, std::size_t offset, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i) base[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void putBe(std::uint8_t* base, std::size_t offset, std::size_t width, std::uint64_t value) {
    for (std::size_t i = 0; i < width; ++i)
        base[offset + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

inline std::uint64_t getLe(const std::uint8_t* base, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(base[offset + i]) << (8 * i);
    return value;
}

inline std::uint64_t getBe(const std::uint8_t* base, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | base[offset + i];
    return value;
}

// A fixed-width text field: the text, cut at the width, then the pad byte.
inline void putText(std::uint8_t* base, std::size_t offset, std::size_t width, std::string_view text, char pad) {
    for (std::size_t i = 0; i < width; ++i)
        base[offset + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
}

// Pointers inside request records are 64-bit little-endian addresses.
inline void* getPointer(const std::uint8_t* base, std::size_t offset) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(getLe(base, offset, 8)));
}

}  // namespace StandIn::Bytes
