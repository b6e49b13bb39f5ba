/*
 * Checks how the string mapper finds texts by key, fills their placeholders and reads integers.
 * Two tables of cases drive parameterised suites, one for lookup and one for formatting, and
 * single tests cover the rest. The mapper tests build a CLIStringMapper of their own, except the
 * last, which looks at the ready-made default one. The row table is static and shared between
 * mappers, so one test watches its size while a mapper comes and goes.
 */
#include "texts/string_mapper.h"

#include <gtest/gtest.h>

#include <string>

namespace string_mapper_test {

namespace {

// Copies by length, not up to the first NUL, so a wrong length or a stray NUL in the result shows
// up as a difference.
std::string str(const Common::string& s)
{
    return std::string(s.c_str(), s.length());
}

struct LookupCase {
    // Becomes part of the test's name, so it must be unique within the table and hold letters,
    // digits and underscores alone.
    const char* name;
    const char* key;
    // Repeats the key where no row should match: a miss gives the key back, not an error.
    const char* text;
};

// Keys match exactly. A change of case or a leading blank makes a known key an unknown one, so
// "attr_value_raid_50" comes back as it went in, while "ATTR_VALUE_RAID_50" gives "50".
const LookupCase LOOKUP_CASES[] = {
    {"RaidLevel", "ATTR_VALUE_RAID_50", "50"},
    {"RaidOneZero", "ATTR_VALUE_RAID_10", "1+0"},
    {"QueueDepthAutomatic", "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC", "Automatic"},
    {"NoRowGivesTheKey", "SOME_HOST_MODE", "SOME_HOST_MODE"},
    {"EmptyTextRow", "ASSOCIATION_PREFERRED_PATH", ""},
    {"EmptyKey", "", ""},
    {"CaseSensitive", "attr_value_raid_50", "attr_value_raid_50"},
    {"NoTrimming", " ATTR_VALUE_RAID_50", " ATTR_VALUE_RAID_50"},
    {"UnitWithBlank", "STR_MB", " MB"},
    {"UnitWithoutBlank", "STR_KB", "KB"},
    {"AttributeLabel", "ATTR_NAME_TOTAL_BLOCKS", "Size"},
    {"StatusKeepsBlanksAndPlaceholder", "ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED",
     " One or more physical drives in array <0ID> on the cache module has been moved, are missing, or have "
     "failed. To correct this problem, restore the configuration to its original state or delete the array and "
     "save your configuration. "},
    // The cache-algorithm read publishes this spelling; the table key has an
    // inner underscore. Both show the same text.
    {"PublishedOneLineSpelling", "ATTR_VALUE_CACHE_ALGORITHM_ONELINE", "One Line"},
    {"TableOneLineSpelling", "ATTR_VALUE_CACHE_ALGORITHM_ONE_LINE", "One Line"},
};

class StringMapperLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(StringMapperLookup, GivesTheRowTextOrTheKey)
{
    CLIStringMapper mapper;
    EXPECT_EQ(str(mapper.getString(GetParam().key)), GetParam().text);
}

// The last argument names each test after its case; without it a failure would show just the
// case's index.
INSTANTIATE_TEST_SUITE_P(Keys, StringMapperLookup, testing::ValuesIn(LOOKUP_CASES),
                         [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

struct FormatCase {
    const char* name;
    const char* key;
    // The digit after "<" selects the argument: 0 takes a0, 1 takes a1 and 2 takes a2.
    const char* a0;
    const char* a1;
    const char* a2;
    const char* expected;
};

// A placeholder runs from "<" and a digit to the next ">", and whatever lies between is dropped.
// In "<1b>-<0a>-<0c>" with x and y that gives "y-x-x". In "a<0 b<BR> c" the next ">" is the one of
// "<BR>", so " b<BR" is swallowed and "ax c" remains.
const FormatCase FORMAT_CASES[] = {
    {"Slot", "STR_CONTROLLER_NAME_SLOT", "P2", "3", "", "P2 in Slot 3"},
    {"MissingArgumentIsEmpty", "STR_CONTROLLER_NAME_SLOT", "P2", "", "", "P2 in Slot "},
    {"UnknownSlot", "STR_CONTROLLER_NAME_UNKNOWN_SLOT", "P2", "", "", "P2 in Unknown Slot"},
    {"BladeSlot", "STR_CONTROLLER_NAME_BLADE_SLOT", "P2", "4", "1", "P2 in Blade Bay 4 : Slot 1"},
    {"NonRaidController", "STR_NON_BRIVANE_CONTROLLER_NAME", "X1", "", "", "Non Brivane Controller: X1"},
    // Keys without a row are formatted as their own text.
    {"DigitUsedTwiceAnyOrder", "<1b>-<0a>-<0c>", "x", "y", "", "y-x-x"},
    {"MarkupIsLeftAlone", "a<BR>b< 1>c<-1>d", "x", "", "", "a<BR>b< 1>c<-1>d"},
    {"LessThanAtTheEnd", "abc<", "x", "", "", "abc<"},
    {"NoClosingMark", "a<0 b", "x", "", "", "a<0 b"},
    {"ClosingMarkFarAway", "a<0 b<BR> c", "x", "", "", "ax c"},
    // An argument holding placeholder syntax is copied, not filled again:
    // filling it again made a name like "<0>" loop without end.
    {"ArgumentWithPlaceholderIsNotRescanned", "STR_CONTROLLER_NAME_SLOT", "<0ctrlName>", "<1x>", "",
     "<0ctrlName> in Slot <1x>"},
    {"SelfReferencingArgument", "<0>", "<0><0>", "", "", "<0><0>"},
};

class StringMapperFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(StringMapperFormat, FillsPlaceholdersOnce)
{
    CLIStringMapper mapper;
    const FormatCase& c = GetParam();
    EXPECT_EQ(str(mapper.formatString(c.key, c.a0, c.a1, c.a2)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, StringMapperFormat, testing::ValuesIn(FORMAT_CASES),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(StringMapper, TenArgumentsReachTheirDigits)
{
    CLIStringMapper mapper;
    // The digits run down while the arguments run up, and each letter occurs once, so two swapped
    // arguments would change the result.
    EXPECT_EQ(str(mapper.formatString("<9>|<8>|<7>|<6>|<5>|<4>|<3>|<2>|<1>|<0>", "a", "b", "c", "d", "e", "f", "g",
                                      "h", "i", "j")),
              "j|i|h|g|f|e|d|c|b|a");
}

TEST(StringMapper, OperationFailureMessageKeepsItsLineFeeds)
{
    CLIStringMapper mapper;
    EXPECT_EQ(str(mapper.formatString("STR_OPERATION_FAILURE", "E", "D", "O", "7")),
              "Operation Error\n\nThe operation did not complete successfully.\nE\n\nDevice: D\nOperation: "
              "O\nError Code: 7");
}

TEST(StringMapper, LaterMappersShareTheTableAndLeaveItUnchanged)
{
    // Read before this test makes a mapper, so a count above zero means the table was filled
    // earlier.
    const size_t rows = CLIStringMapper::sm_stringTable.size();
    ASSERT_GT(rows, 0u);
    {
        // The inner scope ends this mapper's life before the last size check: making it must add
        // no rows, and destroying it must remove none.
        CLIStringMapper second;
        EXPECT_EQ(CLIStringMapper::sm_stringTable.size(), rows);
        EXPECT_EQ(str(second.getString("STR_DISABLED")), "Disabled");
    }
    EXPECT_EQ(CLIStringMapper::sm_stringTable.size(), rows);
    EXPECT_EQ(str(getDisplayText("ATTR_VALUE_STATUS_OK")), "OK");
}

TEST(StringMapper, DefaultMapperExistsBeforeMain)
{
    // Asserted rather than expected, because the next lines dereference it.
    ASSERT_TRUE(defaultStringMapper);
    EXPECT_EQ(str(defaultStringMapper->getString("LANG_CHARSET")), "iso-8859-1");
    EXPECT_NE(defaultStringMapper->begin(), defaultStringMapper->end());
}

struct IntCase {
    const char* text;
    int value;
};

TEST(StringToInt, ReadsSignAndLeadingDigits)
{
    // Leading blanks and tabs are skipped, then one sign, then digits up to the first other
    // character: " -12a" gives -12. Text without digits gives 0, so a caller can't tell "abc" from
    // a real zero.
    const IntCase cases[] = {{" -12a", -12}, {"abc", 0}, {"", 0}, {"+7", 7}, {"\t 42", 42}, {"5", 5}, {"-", 0}};
    for (const IntCase& c : cases) {
        // The quotes make leading blanks and an empty text visible in a failure message.
        EXPECT_EQ(stringToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace

}  // namespace string_mapper_test
