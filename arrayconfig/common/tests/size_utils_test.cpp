#include "common/size_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace size_utils_test {

namespace {

using namespace SizeUtils;

constexpr uint64_t maxBlocks = std::numeric_limits<uint64_t>::max();

struct TextCase {
    const char* name;
    uint64_t blocks;
    const char* text;
    double value;
    int unit;
};

void expectSize(const SizeText& size, const TextCase& c)
{
    EXPECT_STREQ(size.text.c_str(), c.text) << c.name;
    EXPECT_DOUBLE_EQ(size.value, c.value) << c.name;
    EXPECT_EQ(size.unit, c.unit) << c.name;
}

// Expected texts are worked out by hand from the unit sizes.
TEST(SizeUtilsFormat, Binary)
{
    const TextCase cases[] = {
        {"2^31 blocks is not yet TB", 2147483648ULL, "1024.0 GB", 1024.0, UNIT_GB},
        {"just above 2^31", 2147483649ULL, "1.0 TB", 1.0, UNIT_TB},
        {"1.5 TB", 3221225472ULL, "1.5 TB", 1.5, UNIT_TB},
        {"largest count", maxBlocks, "8589934592.0 TB", 8589934592.0, UNIT_TB},
        {"2^21 blocks is MB", 2097152, "1024 MB", 1024.0, UNIT_MB},
        {"1.5 GB", 3145728, "1.5 GB", 1.5, UNIT_GB},
        {"2048 blocks is KB", 2048, "1024 KB", 1024.0, UNIT_KB},
        {"MB truncated", 4095, "1 MB", 1.0, UNIT_MB},
        {"3 blocks", 3, "1 KB", 1.0, UNIT_KB},
        {"odd KB", 2047, "1023 KB", 1023.0, UNIT_KB},
        {"2 blocks", 2, "0 MB", 0.0, UNIT_MB},
        {"nothing", 0, "0 MB", 0.0, UNIT_MB},
    };
    for (const TextCase& c : cases)
        expectSize(formatBinary(c.blocks), c);
}

TEST(SizeUtilsFormat, DecimalAndSold)
{
    const TextCase decimal[] = {
        {"146.8 GB", 286749488, "146.8 GB", 146.8, UNIT_GB},
        {"exactly 1000 MB", 1953125, "1.0 GB", 1.0, UNIT_GB},
        {"one block fewer", 1953124, "999 MB", 999.0, UNIT_MB},
        {"nothing", 0, "0 MB", 0.0, UNIT_MB},
        {"tenths truncated", 2929687500ULL - 1, "1499.9 GB", 1499.9, UNIT_GB},
    };
    for (const TextCase& c : decimal)
        expectSize(decimalSize(c.blocks), c);

    const TextCase sold[] = {
        {"146 GB drive", 286749488, "146 GB", 146.0, UNIT_GB},
        {"330 MB drive", 644700, "330 MB", 330.0, UNIT_MB},
        {"1.05 GB drive", 2042808, "1.05 GB", 1.05, UNIT_GB},
        {"750 GB drive", 1465149168, "750 GB", 750.0, UNIT_GB},
        {"unknown count", 286749489, "146.8 GB", 146.8, UNIT_GB},
    };
    for (const TextCase& c : sold)
        expectSize(formatDecimal(c.blocks), c);

    SizeText size;
    EXPECT_TRUE(marketingSize(8386000, size));
    EXPECT_STREQ(size.text.c_str(), "4.3 GB");
    EXPECT_FALSE(marketingSize(8386001, size));

    EXPECT_STREQ(formatBlocks(286749488, MODE_DECIMAL).c_str(), "146 GB");
    EXPECT_STREQ(formatBlocks(286749488, 0).c_str(), "136.7 GB");
}

TEST(SizeUtilsConvert, ToBlocks)
{
    struct Case {
        const char* name;
        int unit;
        int mode;
        double value;
        uint64_t blocks;
    };
    const Case cases[] = {
        {"100 MB", UNIT_MB, 0, 100.0, 204800},
        {"100 MB rounded up", UNIT_MB, MODE_ROUND_UP, 100.0, 206847},
        {"half MB", UNIT_MB, 0, 0.5, 1024},
        {"1 TB", UNIT_TB, 0, 1.0, 2147483648ULL},
        {"1 GB", UNIT_GB, 0, 1.0, 2097152},
        {"3 KB", UNIT_KB, 0, 3.0, 6},
        {"blocks truncated", UNIT_BLOCKS, 0, 12.7, 12},
        {"unknown unit", 9, 0, 5.0, 0},
        {"round up only for MB", UNIT_GB, MODE_ROUND_UP, 1.0, 2097152},
        {"largest TB that fits", UNIT_TB, 0, 8589934591.0, 18446744071562067968ULL},
        // Rejected instead of converted with undefined behaviour:
        {"negative MB", UNIT_MB, 0, -1.0, 0},
        {"negative rounded up", UNIT_MB, MODE_ROUND_UP, -1.0, 0},
        {"negative blocks", UNIT_BLOCKS, 0, -0.5e-300, 0},
        {"beyond 64 bits", UNIT_TB, 0, 1e10, 0},
        {"exactly 2^64 blocks", UNIT_BLOCKS, 0, 18446744073709551616.0, 0},
        {"not a number", UNIT_BLOCKS, 0, std::nan(""), 0},
        {"infinite", UNIT_GB, 0, HUGE_VAL, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toBlocks(c.unit, c.mode, c.value), c.blocks) << c.name;
}

TEST(SizeUtilsConvert, ParsingTexts)
{
    struct DoubleCase {
        const char* text;
        double value;
    };
    const DoubleCase doubles[] = {
        {"12.5", 12.5}, {"", 0.0},     {"abc", 0.0},   {"7 MB", 7.0},   {"-3", -3.0},
        {"1e400", 0.0}, {"-1e400", 0.0}, {"nan", 0.0}, {"inf", 0.0},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_DOUBLE_EQ(parseDouble(c.text), c.value) << '"' << c.text << '"';

    struct BlocksCase {
        const char* text;
        uint64_t blocks;
    };
    const BlocksCase blocks[] = {
        {"123", 123},
        {"", 0},
        {"12abc", 12},
        {"-5", 0},                     // negative into unsigned
        {"99999999999999999999", 0},  // out of range
        {"9223372036854775807", 9223372036854775807ULL},
    };
    for (const BlocksCase& c : blocks)
        EXPECT_EQ(parseBlocks(c.text), c.blocks) << '"' << c.text << '"';

    EXPECT_EQ(textToBlocks("100", UNIT_MB, MODE_ROUND_UP), 206847u);
    EXPECT_EQ(textToBlocks("-1", UNIT_MB, 0), 0u);
    EXPECT_EQ(textToBlocks("1e300", UNIT_KB, 0), 0u);
    EXPECT_STREQ(formatBlocksText("-5", 0).c_str(), "0 MB");
    EXPECT_STREQ(formatBlocksText("286749488", MODE_DECIMAL).c_str(), "146 GB");
    EXPECT_STREQ(formatSizeText("1", UNIT_TB, 0).c_str(), "1024.0 GB");
    EXPECT_STREQ(formatSize(UNIT_MB, 0, 100.0).c_str(), "100 MB");
}

TEST(SizeUtilsConvert, BlocksToUnit)
{
    struct Case {
        const char* name;
        uint64_t blocks;
        int unit;
        int mode;
        double value;
        int unitAfter;
    };
    const Case cases[] = {
        {"decimal ignores the unit", 286749488, UNIT_KB, MODE_DECIMAL, 146.0, UNIT_GB},
        {"blocks", 77, UNIT_BLOCKS, 0, 77.0, UNIT_BLOCKS},
        {"TB", 3221225472ULL, UNIT_TB, 0, 1.5, UNIT_TB},
        {"GB", 3145728, UNIT_GB, 0, 1.5, UNIT_GB},
        {"MB", 3072, UNIT_MB, 0, 1.5, UNIT_MB},
        {"KB halves and truncates", 2049, UNIT_KB, 0, 1024.0, UNIT_KB},
        {"chosen binary unit", 3145728, UNIT_CHOOSE_BINARY, 0, 1.5, UNIT_GB},
        {"unknown unit left alone", 3145728, 7, 0, 0.0, 7},
    };
    for (const Case& c : cases) {
        int unit = c.unit;
        EXPECT_DOUBLE_EQ(blocksToUnit(c.blocks, unit, c.mode), c.value) << c.name;
        EXPECT_EQ(unit, c.unitAfter) << c.name;
    }
    EXPECT_DOUBLE_EQ(blocksToKilobytes(5), 2);
    EXPECT_DOUBLE_EQ(blocksToMegabytes(1024), 0.5);

    int unit = UNIT_CHOOSE_BINARY;
    double value = 0.0;
    EXPECT_DOUBLE_EQ(convertUnits(UNIT_MB, unit, value, 0, 1536.0), 1.5);
    EXPECT_EQ(unit, UNIT_GB);
    EXPECT_DOUBLE_EQ(value, 1.5);
    unit = UNIT_MB;
    EXPECT_DOUBLE_EQ(convertUnitsText(UNIT_GB, unit, value, 0, "2"), 2048.0);
    EXPECT_DOUBLE_EQ(value, 2048.0);
    unit = UNIT_MB;
    EXPECT_DOUBLE_EQ(blocksTextToUnit("4096", unit, 0), 2.0);
}

}  // namespace

}  // namespace size_utils_test
