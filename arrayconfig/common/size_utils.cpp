#include "common/size_utils.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/string_utils.h"

namespace SizeUtils {

namespace {

// 2^64 as a double: the first value a 64-bit block count cannot hold.
constexpr double BLOCK_COUNT_LIMIT = 18446744073709551616.0;
constexpr uint64_t ROUND_UP_MEGABYTE = BLOCKS_PER_MB - 1;
constexpr double BYTES_PER_BLOCK = 512.0;
constexpr double BYTES_PER_DECIMAL_MB = 1000000.0;
constexpr uint64_t DECIMAL_MB_PER_GB = 1000;
constexpr uint64_t DECIMAL_MB_PER_TENTH_GB = 100;

// Converting a double outside [0, 2^64) (or NaN) to uint64_t is undefined;
// such capacities are rejected instead.
bool toBlockCount(double blocks, uint64_t& count)
{
    count = 0;
    if (!(blocks >= 0.0) || blocks >= BLOCK_COUNT_LIMIT)
        return false;
    count = static_cast<uint64_t>(blocks);
    return true;
}

uint64_t scaledToBlocks(double value, uint64_t blocksPerUnit)
{
    uint64_t count;
    toBlockCount(value * static_cast<double>(blocksPerUnit), count);
    return count;
}

const Common::string& unitText(int unit)
{
    static const Common::string terabytes("TB"), gigabytes("GB"), megabytes("MB"), kilobytes("KB");
    static const Common::string none;
    switch (unit) {
    case UNIT_TB:
        return terabytes;
    case UNIT_GB:
        return gigabytes;
    case UNIT_MB:
        return megabytes;
    case UNIT_KB:
        return kilobytes;
    default:
        return none;
    }
}

SizeText makeSizeText(const char* number, int unit)
{
    SizeText size;
    size.text = Common::string(number) + " " + unitText(unit);
    size.value = std::strtod(number, nullptr);
    size.unit = unit;
    return size;
}

template <typename... Arguments>
SizeText printedSizeText(int unit, const char* format, Arguments... arguments)
{
    char number[64];
    std::snprintf(number, sizeof number, format, arguments...);
    return makeSizeText(number, unit);
}

struct SoldSize {
    uint64_t blocks;
    const char* number;
    double value;
    int unit;
};

// Block counts of well-known drive capacities and the sizes they are sold as.
const SoldSize soldSizes[] = {
    {636508, "330 ", 330.0, UNIT_MB},       {644700, "330 ", 330.0, UNIT_MB},
    {1082808, "550 ", 550.0, UNIT_MB},      {1091000, "550 ", 550.0, UNIT_MB},
    {2042808, "1.05 ", 1.05, UNIT_GB},      {2051000, "1.05 ", 1.05, UNIT_GB},
    {4110000, "2.1 ", 2.1, UNIT_GB},        {8371888, "4.3 ", 4.3, UNIT_GB},
    {8377808, "4.3 ", 4.3, UNIT_GB},        {8380080, "4.3 ", 4.3, UNIT_GB},
    {8386000, "4.3 ", 4.3, UNIT_GB},        {17765308, "9.1 ", 9.1, UNIT_GB},
    {17765332, "9.1 ", 9.1, UNIT_GB},       {71132960, "36 ", 36.0, UNIT_GB},
    {143374738, "72 ", 72.0, UNIT_GB},      {286749488, "146 ", 146.0, UNIT_GB},
    {488397168, "250 ", 250.0, UNIT_GB},    {585929308, "300 ", 300.0, UNIT_GB},
    {585937500, "300 ", 300.0, UNIT_GB},    {976773168, "500 ", 500.0, UNIT_GB},
    {1465149168, "750 ", 750.0, UNIT_GB},
};

}  // namespace

double parseDouble(const Common::string& text)
{
    errno = 0;
    double value = std::strtod(text.c_str(), nullptr);
    bool overflow = errno == ERANGE && std::fabs(value) == HUGE_VAL;
    if (overflow || !std::isfinite(value))
        return 0.0;
    return value;
}

uint64_t terabytesToBlocks(double terabytes) { return scaledToBlocks(terabytes, BLOCKS_PER_TB); }
uint64_t gigabytesToBlocks(double gigabytes) { return scaledToBlocks(gigabytes, BLOCKS_PER_GB); }
uint64_t megabytesToBlocks(double megabytes) { return scaledToBlocks(megabytes, BLOCKS_PER_MB); }
uint64_t kilobytesToBlocks(double kilobytes) { return scaledToBlocks(kilobytes, BLOCKS_PER_KB); }

uint64_t megabytesToBlocksRoundUp(double megabytes)
{
    uint64_t blocks;
    if (!toBlockCount(megabytes * static_cast<double>(BLOCKS_PER_MB), blocks))
        return 0;
    if (blocks > std::numeric_limits<uint64_t>::max() - ROUND_UP_MEGABYTE)
        return 0;
    return blocks + ROUND_UP_MEGABYTE;
}

uint64_t toBlocks(int unit, int mode, double value)
{
    switch (unit) {
    case UNIT_BLOCKS: {
        uint64_t blocks;
        toBlockCount(value, blocks);
        return blocks;
    }
    case UNIT_TB:
        return terabytesToBlocks(value);
    case UNIT_GB:
        return gigabytesToBlocks(value);
    case UNIT_MB:
        return mode == MODE_ROUND_UP ? megabytesToBlocksRoundUp(value) : megabytesToBlocks(value);
    case UNIT_KB:
        return kilobytesToBlocks(value);
    default:
        return 0;
    }
}

uint64_t textToBlocks(const Common::string& text, int unit, int mode) { return toBlocks(unit, mode, parseDouble(text)); }

double blocksToTerabytes(uint64_t blocks) { return static_cast<double>(blocks) / static_cast<double>(BLOCKS_PER_TB); }
double blocksToGigabytes(uint64_t blocks) { return static_cast<double>(blocks) / static_cast<double>(BLOCKS_PER_GB); }
double blocksToMegabytes(uint64_t blocks) { return static_cast<double>(blocks) / static_cast<double>(BLOCKS_PER_MB); }
uint64_t blocksToKilobytes(uint64_t blocks) { return blocks >> 1; }

uint64_t parseBlocks(const Common::string& text)
{
    // A negative count taken as unsigned would become an enormous size.
    int64_t count;
    StringUtils::toInt64(count, text);
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

bool marketingSize(uint64_t blocks, SizeText& size)
{
    for (const SoldSize& sold : soldSizes) {
        if (sold.blocks == blocks) {
            size.text = Common::string(sold.number) + unitText(sold.unit);
            size.value = sold.value;
            size.unit = sold.unit;
            return true;
        }
    }
    return false;
}

SizeText decimalSize(uint64_t blocks)
{
    // At most 2^64 * 512 / 10^6, about 9.4e15: always fits the integer.
    auto megabytes = static_cast<unsigned long long>(BYTES_PER_BLOCK * static_cast<double>(blocks) / BYTES_PER_DECIMAL_MB);
    if (megabytes < DECIMAL_MB_PER_GB)
        return printedSizeText(UNIT_MB, "%llu", megabytes);
    return printedSizeText(UNIT_GB, "%llu.%1llu", megabytes / DECIMAL_MB_PER_GB,
                           (megabytes % DECIMAL_MB_PER_GB) / DECIMAL_MB_PER_TENTH_GB);
}

SizeText formatDecimal(uint64_t blocks)
{
    SizeText size;
    if (marketingSize(blocks, size))
        return size;
    return decimalSize(blocks);
}

SizeText formatBinary(uint64_t blocks)
{
    if (blocks > BLOCKS_PER_TB)
        return printedSizeText(UNIT_TB, "%-3.1f", blocksToTerabytes(blocks));
    if (blocks > BLOCKS_PER_GB)
        return printedSizeText(UNIT_GB, "%-3.1f", blocksToGigabytes(blocks));
    if (blocks > BLOCKS_PER_MB)
        return printedSizeText(UNIT_MB, "%llu", static_cast<unsigned long long>(blocksToMegabytes(blocks)));
    // Kilobytes are an integer count: printing it with a floating-point
    // conversion read garbage, so it is printed as the integer it is.
    if (blocks > BLOCKS_PER_KB)
        return printedSizeText(UNIT_KB, "%llu", static_cast<unsigned long long>(blocksToKilobytes(blocks)));
    return makeSizeText("0", UNIT_MB);
}

double blocksToUnit(uint64_t blocks, int& unit, int mode)
{
    if (mode == MODE_DECIMAL) {
        SizeText size = formatDecimal(blocks);
        unit = size.unit;
        return size.value;
    }
    switch (unit) {
    case UNIT_BLOCKS:
        return static_cast<double>(blocks);
    case UNIT_TB:
        return blocksToTerabytes(blocks);
    case UNIT_GB:
        return blocksToGigabytes(blocks);
    case UNIT_MB:
        return blocksToMegabytes(blocks);
    case UNIT_KB:
        return static_cast<double>(blocksToKilobytes(blocks));
    case UNIT_CHOOSE_BINARY: {
        SizeText size = formatBinary(blocks);
        unit = size.unit;
        return size.value;
    }
    default:
        return 0.0;
    }
}

double convertUnits(int unitIn, int& unitOut, double& valueOut, int mode, double value)
{
    valueOut = blocksToUnit(toBlocks(unitIn, mode, value), unitOut, mode);
    return valueOut;
}

double convertUnitsText(int unitIn, int& unitOut, double& valueOut, int mode, const Common::string& value)
{
    return convertUnits(unitIn, unitOut, valueOut, mode, parseDouble(value));
}

Common::string formatBlocks(uint64_t blocks, int mode)
{
    return mode == MODE_DECIMAL ? formatDecimal(blocks).text : formatBinary(blocks).text;
}

Common::string formatSize(int unit, int mode, double value) { return formatBlocks(toBlocks(unit, mode, value), mode); }

Common::string formatSizeText(const Common::string& value, int unit, int mode)
{
    return formatSize(unit, mode, parseDouble(value));
}

double blocksTextToUnit(const Common::string& blocks, int& unit, int mode)
{
    return blocksToUnit(parseBlocks(blocks), unit, mode);
}

Common::string formatBlocksText(const Common::string& blocks, int mode) { return formatBlocks(parseBlocks(blocks), mode); }

}  // namespace SizeUtils
