// SizeUtils: capacities between 512-byte blocks and the display units, and the
// size texts shown for drives, arrays and logical drives.
#pragma once

#include <cstdint>

#include "common/string.h"

namespace SizeUtils {

// Unit codes, an int in every interface.
constexpr int UNIT_BLOCKS = 0;
constexpr int UNIT_TB = 1;
constexpr int UNIT_GB = 2;
constexpr int UNIT_MB = 3;
constexpr int UNIT_KB = 4;
// The operation picks a binary unit itself (blocksToUnit only).
constexpr int UNIT_CHOOSE_BINARY = 5;

// Mode argument: decimal display (sold sizes, powers of ten); round
// megabytes up in toBlocks; any other value is binary display.
constexpr int MODE_DECIMAL = 1;
constexpr int MODE_ROUND_UP = 2;

// Binary units in 512-byte blocks.
constexpr uint64_t BLOCKS_PER_KB = 2;
constexpr uint64_t BLOCKS_PER_MB = 2048;
constexpr uint64_t BLOCKS_PER_GB = uint64_t(1) << 21;
constexpr uint64_t BLOCKS_PER_TB = uint64_t(1) << 31;

struct SizeText {
    Common::string text;  // the number, one blank, the unit text
    double value = 0.0;   // the number as printed
    int unit = UNIT_BLOCKS;
};

// strtod of the text; 0.0 when it holds no number, or a number that is not
// finite or overflows a double.
double parseDouble(const Common::string& text);

// A capacity in the unit as a block count, truncated. A negative, non-finite
// or too large capacity (one that does not fit 64 bits of blocks) is rejected
// and gives 0 blocks.
uint64_t terabytesToBlocks(double terabytes);
uint64_t gigabytesToBlocks(double gigabytes);
uint64_t megabytesToBlocks(double megabytes);
uint64_t kilobytesToBlocks(double kilobytes);
// megabytesToBlocks + 2047.
uint64_t megabytesToBlocksRoundUp(double megabytes);
// Unit 0 the value itself, 1 to 4 the conversions above (MB with
// MODE_ROUND_UP rounded up); any other unit gives 0.
uint64_t toBlocks(int unit, int mode, double value);
uint64_t textToBlocks(const Common::string& text, int unit, int mode);

double blocksToTerabytes(uint64_t blocks);
double blocksToGigabytes(uint64_t blocks);
double blocksToMegabytes(uint64_t blocks);
uint64_t blocksToKilobytes(uint64_t blocks);
// A decimal block count; 0 for no number, a negative number or one out of range.
uint64_t parseBlocks(const Common::string& text);

// The size under which a drive of exactly this many blocks is sold; false when
// the count is not a known sold size.
bool marketingSize(uint64_t blocks, SizeText& size);
// Megabytes below 1000 MB, else gigabytes with one truncated decimal (10^6 and
// 10^9 bytes).
SizeText decimalSize(uint64_t blocks);
SizeText formatDecimal(uint64_t blocks);
// TB, GB, MB or KB of 1024-based units.
SizeText formatBinary(uint64_t blocks);

// The count in the unit. MODE_DECIMAL: formatDecimal's value, and unit set to
// its unit. Otherwise by unit: 0 the count, 1 to 4 the conversions above,
// UNIT_CHOOSE_BINARY formatBinary's value with unit set to its unit; any other
// unit gives 0.0 and leaves unit as it was.
double blocksToUnit(uint64_t blocks, int& unit, int mode);
// blocksToUnit of toBlocks; the result is also stored in valueOut.
double convertUnits(int unitIn, int& unitOut, double& valueOut, int mode, double value);
double convertUnitsText(int unitIn, int& unitOut, double& valueOut, int mode, const Common::string& value);

// formatDecimal's text for MODE_DECIMAL, formatBinary's otherwise.
Common::string formatBlocks(uint64_t blocks, int mode);
Common::string formatSize(int unit, int mode, double value);
Common::string formatSizeText(const Common::string& value, int unit, int mode);
double blocksTextToUnit(const Common::string& blocks, int& unit, int mode);
Common::string formatBlocksText(const Common::string& blocks, int mode);

}  // namespace SizeUtils
