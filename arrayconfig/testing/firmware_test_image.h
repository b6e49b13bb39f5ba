#pragma once
// Firmware images of the stand-in's test format, built independently of the
// stand-in: the CRC here is the plain bit-by-bit definition, the stand-in's
// a table, so a slip in either shows as a refused good image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace FirmwareTestImage {

constexpr std::size_t HEADER_SIZE = 64;
constexpr std::uint32_t BOARD_ID = 0x15900101;  // the flash fixture's controller

inline std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t n = 0; n < count; ++n) {
        crc ^= bytes[n];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void putLe32(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Seals the header: its CRC over bytes 0 to 59 at 60.
inline void sealHeader(std::vector<std::uint8_t>& image) { putLe32(image, 60, crc32(image.data(), 60)); }

// A good image of totalSize bytes (at least the header) for the board,
// reporting the 4-character version once flashed.
inline std::vector<std::uint8_t> build(const std::string& version, std::size_t totalSize,
                                       std::uint32_t boardId = BOARD_ID) {
    std::vector<std::uint8_t> image(totalSize, 0);
    for (std::size_t n = HEADER_SIZE; n < totalSize; ++n) image[n] = static_cast<std::uint8_t>(n * 7 + 3);
    std::memcpy(image.data(), "KVFWIMG1", 8);
    putLe32(image, 8, 1);
    std::memcpy(image.data() + 12, version.data(), version.size() < 4 ? version.size() : 4);
    putLe32(image, 16, boardId);
    putLe32(image, 20, static_cast<std::uint32_t>(totalSize - HEADER_SIZE));
    putLe32(image, 24, crc32(image.data() + HEADER_SIZE, totalSize - HEADER_SIZE));
    sealHeader(image);
    return image;
}

inline std::string asText(const std::vector<std::uint8_t>& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

}  // namespace FirmwareTestImage
