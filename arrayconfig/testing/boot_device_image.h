// A physical-memory image for the boot-device order: the program reads the
// firmware's boot-device table from the system BIOS area, which tests give it
// as a file in place of the memory device.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace BootDeviceImage {

// 1 MiB whose BIOS area holds "$IPL" at 0xF0100 and 16-byte entries (type,
// description offset at 8), here a CD-ROM, a hard disk, a USB device and
// network boot, in this order.
inline void write(const std::string& path)
{
    constexpr long AREA = 0xF0000;
    constexpr long SIGNATURE = 0x100;
    std::vector<std::uint8_t> area(0x200, 0);
    std::memcpy(area.data() + SIGNATURE, "$IPL", 4);
    const std::uint8_t types[] = {3, 2, 5, 6};
    for (std::size_t k = 0; k < std::size(types); ++k) {
        std::uint8_t* entry = area.data() + SIGNATURE + 4 + 16 * k;
        entry[0] = types[k];
        entry[8] = 0x80;  // the description "boot" at 0xF0080
    }
    std::memcpy(area.data() + 0x80, "boot", 5);
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, area.data(), area.size(), AREA), static_cast<ssize_t>(area.size()));
    EXPECT_EQ(::ftruncate(fd, 0x100000), 0);
    ::close(fd);
}

}  // namespace BootDeviceImage
