// The numbering of devices the controller reports behind it with an 8-byte
// address (enclosure processors, expanders, external controllers). Bytes are
// counted as the controller sends them: byte 0 is the lowest byte of the
// 64-bit address.
#ifndef ARRAYCONFIG_SCHEMA_PASS_THROUGH_ADDRESS_H
#define ARRAYCONFIG_SCHEMA_PASS_THROUGH_ADDRESS_H

#include <cstdint>

namespace Schema {

inline std::uint8_t addressByte(std::uint64_t address, unsigned index)
{
    return static_cast<std::uint8_t>(address >> (8 * index));
}

// Byte 7's low six bits are a bus number counted from 1 and byte 6 the
// target on it: device (bus - 1) * 256 + target, modulo 65536, so bus 0
// wraps to 65280 + target. Byte 7's top two bits are not part of it.
inline std::uint16_t deviceNumberFromAddress(std::uint64_t address)
{
    constexpr unsigned BUS_BYTE = 7;
    constexpr unsigned TARGET_BYTE = 6;
    constexpr std::uint8_t BUS_MASK = 0x3F;
    constexpr unsigned TARGETS_PER_BUS = 256;
    const unsigned bus = addressByte(address, BUS_BYTE) & BUS_MASK;
    return static_cast<std::uint16_t>(bus * TARGETS_PER_BUS + addressByte(address, TARGET_BYTE) - TARGETS_PER_BUS);
}

}  // namespace Schema

#endif
