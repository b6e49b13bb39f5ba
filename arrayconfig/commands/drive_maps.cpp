#include "commands/drive_maps.h"

namespace {

std::uint64_t readLittleEndian(const unsigned char* bytes, std::uint64_t width) {
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

DriveMap::DriveMap() : DriveMap(0, 0, true, 0) {}

DriveMap::DriveMap(std::uint64_t size, std::uint64_t offset, bool isScalar, std::uint8_t pointerWidth)
    : m_offset(offset), m_size(0), m_isScalar(isScalar), m_pointerWidth(pointerWidth) {
    resize(size);
}

void DriveMap::resize(std::uint64_t size) {
    m_size = std::min(size, MAX_SET_SIZE);
    m_bits = Common::copy_ptr<unsigned char>(1, true, m_size);
}

bool DriveMap::isSet(std::uint64_t n) const {
    if (n >= m_size * 8) return false;
    return (m_bits.get()[n >> 3] & (1u << (n & 7))) != 0;
}

void DriveMap::set(std::uint64_t n, bool value) {
    if (n >= m_size * 8) return;
    const auto mask = static_cast<unsigned char>(1u << (n & 7));
    if (value)
        m_bits.get()[n >> 3] |= mask;
    else
        m_bits.get()[n >> 3] &= static_cast<unsigned char>(~mask);
}

void DriveMap::clear() { resize(m_size); }

std::uint64_t DriveMap::entryCount() const { return m_size * 8; }

DriveMap& DriveMap::operator|=(const DriveMap& other) {
    const auto common = std::min(m_size, other.m_size);
    for (std::uint64_t i = 0; i < common; ++i) m_bits.get()[i] |= other.m_bits.get()[i];
    return *this;
}

DriveMap& DriveMap::operator&=(const DriveMap& other) {
    const auto common = std::min(m_size, other.m_size);
    for (std::uint64_t i = 0; i < common; ++i) m_bits.get()[i] &= other.m_bits.get()[i];
    return *this;
}

DriveMap& DriveMap::remove(const DriveMap& other) {
    const auto common = std::min(m_size, other.m_size);
    for (std::uint64_t i = 0; i < common; ++i) m_bits.get()[i] &= static_cast<unsigned char>(~other.m_bits.get()[i]);
    return *this;
}

std::uint64_t DriveMap::count() const {
    std::uint64_t members = 0;
    for (std::uint64_t i = 0; i < m_size; ++i) members += static_cast<std::uint64_t>(__builtin_popcount(m_bits.get()[i]));
    return members;
}

bool DriveMap::locate(const unsigned char* record, std::size_t length, std::uint64_t& at) const {
    if (m_pointerWidth == 0) {
        at = m_offset;
    } else {
        if (m_offset + m_pointerWidth > length) return false;
        at = readLittleEndian(record + m_offset, m_pointerWidth);
    }
    return at <= length && m_size <= length - at;
}

bool DriveMap::readBytes(const unsigned char* record, std::size_t length) {
    if (m_size == 0) return true;
    std::uint64_t at = 0;
    if (record == nullptr || !locate(record, length, at)) return false;
    if (m_isScalar) {
        // One little-endian integer, kept in host order: on this
        // little-endian host the same bytes.
        const std::uint64_t value = readLittleEndian(record + at, m_size);
        for (std::uint64_t i = 0; i < m_size; ++i) m_bits.get()[i] = static_cast<unsigned char>(value >> (8 * i));
    } else {
        std::memcpy(m_bits.get(), record + at, m_size);
    }
    return true;
}

bool DriveMap::writeBytesAt(unsigned char* record, std::size_t length, std::uint64_t at) const {
    if (m_size == 0) return true;
    if (record == nullptr || at > length || m_size > length - at) return false;
    std::memcpy(record + at, m_bits.get(), m_size);
    return true;
}

void DriveMap::zeroRange(unsigned char* record, std::size_t length, std::uint64_t at, std::uint64_t count) {
    if (record == nullptr || at >= length) return;
    std::memset(record + at, 0, std::min<std::uint64_t>(count, length - at));
}

PhysicalDriveMap::PhysicalDriveMap(const BMICDevice& device)
    : DriveMap(DriveMapLayout::extendedPhysical(device) ? DriveMapLayout::bitmapBytes(device.maxPhysicalDrives())
                                                        : DriveMapLayout::FIXED_PHYSICAL_DRIVES / 8,
               0, false, 0) {}

LogicalDriveMap::LogicalDriveMap(const BMICDevice& device)
    : DriveMap(DriveMapLayout::extendedLogical(device) ? DriveMapLayout::bitmapBytes(device.maxLogicalDrives())
                                                       : DriveMapLayout::FIXED_LOGICAL_DRIVES / 8,
               0, false, 0) {}
