/*
 * Checks how an attribute value becomes the text a user reads: numbers counted from one, block
 * counts as sizes, percentages, and constants replaced by display texts. A table of cases drives
 * one parameterized test, so a further rule is covered by adding a row. Two separate tests pass an
 * empty mapper pointer and percentages far beyond the usual range.
 */
#include "texts/attribute_value_format.h"

#include <gtest/gtest.h>

#include <string>

namespace attribute_value_format_test {

namespace {

// The device type is part of a case because the same number can read differently: 286749488 blocks
// are 146815737856 bytes, shown as 146 GB (cut from 146.8) for a physical drive's total, but as
// 136.7 GB in binary units for useable blocks.
struct FormatCase {
    // Becomes the suffix of the googletest name, so it must be unique in the table and hold no
    // blanks or dashes.
    const char* name;
    const char* attribute;
    const char* value;
    const char* deviceType;
    const char* expected;
};

// Expected texts are worked out by hand from the block counts (512-byte
// blocks; binary units of 2^20 and 2^30 bytes, decimal ones of 10^9).
const FormatCase FORMAT_CASES[] = {
    {"BoxNameUnchanged", "ATTR_NAME_BOX_NAME", "ATTR_VALUE_RAID_5", "", "ATTR_VALUE_RAID_5"},
    {"SectorsUnchanged", "ATTR_NAME_SECTORS", "32", "", "32"},
    {"DriveNumberFromOne", "ATTR_NAME_DRIVE_NUMBER", "0", "", "1"},
    {"IoSlotFromOne", "ATTR_NAME_IO_SLOT", "1", "", "2"},
    {"BusOfLettersIsOne", "ATTR_NAME_BUS", "abc", "", "1"},
    {"ScsiBusFromOne", "ATTR_NAME_SCSI_BUS", "9", "", "10"},
    {"HbaPortLargestWraps", "ATTR_NAME_HBA_PORT", "2147483647", "", "2147483648"},
    {"UseableBlocksBinary", "ATTR_NAME_USEABLE_BLOCKS", "286749488", "", "136.7 GB"},
    {"StripeSizeBinary", "ATTR_NAME_STRIPE_SIZE", "286749488", "", "136.7 GB"},
    {"TotalBlocksOfDriveDecimal", "ATTR_NAME_TOTAL_BLOCKS", "286749488", "ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
     "146 GB"},
    {"TotalBlocksOfOtherUnchanged", "ATTR_NAME_TOTAL_BLOCKS", "286749488", "", "286749488"},
    {"MnpDelayZeroDisabled", "ATTR_NAME_MNP_DELAY", "0", "", "Disabled"},
    {"MnpDelayMinutesTwoBlanks", "ATTR_NAME_MNP_DELAY", "5", "", "5  min"},
    {"ArrayFreeUnder15MiBIsZero", "ATTR_NAME_FREE_BLOCKS", "30000", "ATTR_VALUE_TYPE_ARRAY", "0  MB"},
    {"ArrayFreeExactly15MiBKept", "ATTR_NAME_FREE_BLOCKS", "30720", "ATTR_VALUE_TYPE_ARRAY", "15  MB"},
    {"ArrayFreeHalfMegabyteRoundsUp", "ATTR_NAME_FREE_BLOCKS", "2098176", "ATTR_VALUE_TYPE_ARRAY", "1025  MB"},
    {"ArrayFreeSmallFractionKept", "ATTR_NAME_FREE_BLOCKS", "2097162", "ATTR_VALUE_TYPE_ARRAY", "1024  MB"},
    {"FreeOtherTypeBinary", "ATTR_NAME_FREE_BLOCKS", "286749488", "", "136.7 GB"},
    {"FreeOtherTypeUnder15MiB", "ATTR_NAME_FREE_BLOCKS", "30000", "", "0 MB"},
    {"ErasePercentWhole", "ATTR_NAME_ERASE_PERCENT_COMPLETE", "45", "", "45%"},
    {"RebuildPercentRounds", "ATTR_NAME_REBUILD_PERCENT_COMPLETE", "99.6", "", "100%"},
    {"ParityPercentExtendedSinglePrecision", "ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED", "33.335", "",
     "33.33%"},
    {"PercentOfLettersIsZero", "ATTR_NAME_EXPAND_PERCENT_COMPLETE", "x", "", "0%"},
    {"ValueConstantThroughMapper", "ATTR_NAME_RAID", "ATTR_VALUE_RAID_10ADM", "", "1+0adm"},
    {"InterfaceSep", "ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SEP", "", "Sep"},
    {"WritePolicyLowerCase", "ATTR_NAME_CACHE_WRITE_POLICY", "ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKSAFE", "",
     "writebacksafe"},
    {"EmptyTextValue", "ATTR_NAME_RAID", "ATTR_VALUE_RAID_51", "", ""},
    {"UnknownValueUnchanged", "ATTR_NAME_HOST_MODE", "Linux", "", "Linux"},
    {"StatusKeepsPlaceholder", "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_COMMUNICATION_ERROR", "", ""},
};

class FormatAttributeValue : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatAttributeValue, GivesTheDisplayText)
{
    const FormatCase& c = GetParam();
    const Common::string text = formatAttributeValueText(c.attribute, c.value, c.deviceType);
    EXPECT_EQ(std::string(text.c_str()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, FormatAttributeValue, testing::ValuesIn(FORMAT_CASES),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// Without a mapper a constant cannot be looked up and comes back as given, while "Disabled" and
// the MB text do not depend on one. 30720 blocks of 512 bytes are exactly 15 MiB, the edge at
// which an array's free space is no longer shown as 0.
TEST(FormatAttributeValueWithoutMapper, LeavesValuesAndKeepsUnitTexts)
{
    const Common::shared_ptr<VXWRKTCOMMON::StringMapper> none;
    EXPECT_STREQ(formatAttributeValue("ATTR_NAME_RAID", "ATTR_VALUE_RAID_5", "", none).c_str(), "ATTR_VALUE_RAID_5");
    EXPECT_STREQ(formatAttributeValue("ATTR_NAME_MNP_DELAY", "0", "", none).c_str(), "Disabled");
    EXPECT_STREQ(formatAttributeValue("ATTR_NAME_FREE_BLOCKS", "30720", "ATTR_VALUE_TYPE_ARRAY", none).c_str(),
                 "15  MB");
}

// Lengths are compared instead of digits: 39 integer digits, 3 characters for the point and two
// decimals, and 1 for the percent sign.
TEST(FormatPercent, HugeValuesStayBounded)
{
    // The largest float prints with 39 integer digits.
    EXPECT_EQ(std::string(formatPercent("3.4e38", 2).c_str()).size(), 39u + 3u + 1u);
    // 1e300 does not fit a float, yet the expected length is that of the largest one; with zero
    // decimals there is no point either.
    EXPECT_EQ(std::string(formatPercent("1e300", 0).c_str()).size(), 39u + 1u);
    EXPECT_STREQ(formatPercent("12.5", 1).c_str(), "12.5%");
}

}  // namespace

}  // namespace attribute_value_format_test
