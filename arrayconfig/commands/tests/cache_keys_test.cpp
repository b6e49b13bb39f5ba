// Cache keys and reply merging, checked against hand-computed keys and
// byte positions taken from the payload layout tables.
#include "commands/cache_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace cache_keys_test {

namespace {

TEST(BmicCacheKeys, PackAndUnpack) {
    struct Row {
        const char* name;
        std::uint64_t opcode, parameter, unit;
        std::uint64_t key;
    };
    const Row rows[] = {
        {"all fields", 0x26, 0x01020304, 0x0506, 0x0005060102030426ull},
        {"zero", 0, 0, 0, 0},
        {"widest values", 0xFF, 0xFFFFFFFF, 0xFFFF, 0x00FFFFFFFFFFFFFFull},
        {"drive index in the parameter's top byte", 0x15, 0x05000000, 0x0100, 0x0001000500000015ull},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::uint64_t key = 0xDEADBEEF;
        EXPECT_TRUE(makeBMICCacheKey(key, row.opcode, row.parameter, row.unit));
        EXPECT_EQ(key, row.key);
        EXPECT_EQ(bmicCacheKeyOpcode(key), row.opcode);
        EXPECT_EQ(bmicCacheKeyParameter(key), row.parameter);
        EXPECT_EQ(bmicCacheKeyUnit(key), row.unit);
    }
}

std::vector<std::uint8_t> keyBytes(std::initializer_list<std::uint8_t> cdb) {
    _SCSI_KEY key;
    std::vector<std::uint8_t> bytes(cdb);
    EXPECT_TRUE(makeSCSICacheKey(key, bytes.data(), static_cast<std::uint8_t>(bytes.size())));
    return std::vector<std::uint8_t>(key.bytes, key.bytes + _SCSI_KEY::SIZE);
}

TEST(ScsiCacheKeys, TheLengthFieldIsClearedByCdbLength) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> cdb;
        std::vector<std::uint8_t> key;
    };
    const std::vector<std::uint8_t> sixteenOnes(16, 0xAB);
    const Row rows[] = {
        {"6 bytes: byte 4", {0x12, 1, 0x80, 0, 0xFF, 0}, {0x12, 1, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"10 bytes: bytes 7 and 8",
         {0x28, 0, 0, 0, 0x10, 0, 0, 0x12, 0x34, 0x55},
         {0x28, 0, 0, 0, 0x10, 0, 0, 0, 0, 0x55, 0, 0, 0, 0, 0, 0}},
        {"12 bytes: bytes 6 to 9",
         {0xA8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {0xA8, 1, 2, 3, 4, 5, 0, 0, 0, 0, 10, 11, 0, 0, 0, 0}},
        {"16 bytes: bytes 10 to 13", sixteenOnes,
         {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0xAB, 0xAB}},
        {"8 bytes: nothing cleared", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        _SCSI_KEY key;
        std::memset(key.bytes, 0xEE, sizeof key.bytes);
        EXPECT_TRUE(makeSCSICacheKey(key, row.cdb.data(), static_cast<std::uint8_t>(row.cdb.size())));
        EXPECT_EQ(std::vector<std::uint8_t>(key.bytes, key.bytes + 16), row.key);
    }
}

TEST(ScsiCacheKeys, ReadsDifferingOnlyInLengthShareAKey) {
    EXPECT_EQ(keyBytes({0x28, 0, 0, 0, 0x10, 0, 0, 0, 0x08, 0}), keyBytes({0x28, 0, 0, 0, 0x10, 0, 0, 0, 0x20, 0}));
    EXPECT_NE(keyBytes({0x28, 0, 0, 0, 0x10, 0, 0, 0, 0x08, 0}), keyBytes({0x28, 0, 0, 0, 0x11, 0, 0, 0, 0x08, 0}));
}

TEST(ScsiCacheKeys, ACdbLongerThanTheKeyIsRefused) {
    const std::vector<std::uint8_t> cdb(32, 0x7F);
    _SCSI_KEY key;
    EXPECT_FALSE(makeSCSICacheKey(key, cdb.data(), static_cast<std::uint8_t>(cdb.size())));
    EXPECT_EQ(std::vector<std::uint8_t>(key.bytes, key.bytes + 16), std::vector<std::uint8_t>(16, 0));
}

TEST(ScsiCacheKeys, OrderIsByTheFirstDifferingByteUnsigned) {
    _SCSI_KEY low{}, high{};
    low.bytes[3] = 0x7F;
    high.bytes[3] = 0x80;  // negative as a signed char
    high.bytes[15] = 0;
    low.bytes[15] = 0xFF;  // later bytes do not count
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_FALSE(low == high);
    EXPECT_TRUE(low == low);
    EXPECT_FALSE(low < low);
}

// Byte positions of the merged members, from the payload layout tables.
constexpr std::size_t BLOCKS_LEFT_TO_RECOVER = 421;     // LOGICAL_DRIVE_STATUS, 4 bytes
constexpr std::size_t BIG_BLOCKS_LEFT_TO_RECOVER = 988; // LOGICAL_DRIVE_STATUS, 8 bytes
constexpr std::size_t LOGICAL_DRIVE_STATUS_SIZE = 1536;
constexpr std::size_t MNP_STATUS_SIZE = 512;

std::uint64_t keyFor(std::uint8_t opcode) {
    std::uint64_t key = 0;
    makeBMICCacheKey(key, opcode, 0, 3);
    return key;
}

// The cached reply after merging `fresh` into a cached reply of 0x11 bytes;
// the expected result is built by writing the named ranges by hand.
struct MergeRow {
    const char* name;
    std::uint8_t opcode;
    std::size_t cachedLength, freshLength;
    std::vector<std::pair<std::size_t, std::size_t>> copied;  // (offset, size) taken from the fresh reply
};

TEST(BmicReplyMerging, OnlyTheProgressCountersAreRefreshed) {
    const MergeRow rows[] = {
        {"logical-drive status",
         0x12,
         LOGICAL_DRIVE_STATUS_SIZE,
         LOGICAL_DRIVE_STATUS_SIZE,
         {{BLOCKS_LEFT_TO_RECOVER, 4}, {BIG_BLOCKS_LEFT_TO_RECOVER, 8}}},
        {"logical-drive status, fresh reply without the 64-bit counter",
         0x12,
         LOGICAL_DRIVE_STATUS_SIZE,
         900,
         {{BLOCKS_LEFT_TO_RECOVER, 4}}},
        {"surface status of equal length", 0x70, 1024, 1024, {{0, 1024}}},
        {"surface status of other lengths", 0x70, 1536, 1024, {}},
        {"MNP status", 0x72, MNP_STATUS_SIZE, MNP_STATUS_SIZE, {{0, 2}, {2, 2}}},
        {"another opcode", 0x15, 512, 512, {}},
        {"logical-drive config", 0x50, 1536, 1536, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> cached(row.cachedLength, 0x11);
        std::vector<std::uint8_t> fresh(row.freshLength);
        for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = static_cast<std::uint8_t>(i * 7 + 1);
        std::vector<std::uint8_t> expected = cached;
        for (const auto& [offset, size] : row.copied)
            std::memcpy(expected.data() + offset, fresh.data() + offset, size);
        mergeBMICCacheEntry(keyFor(row.opcode), cached.data(), cached.size(), fresh.data(), fresh.size());
        EXPECT_EQ(cached, expected);
    }
}

}  // namespace

}  // namespace cache_keys_test
