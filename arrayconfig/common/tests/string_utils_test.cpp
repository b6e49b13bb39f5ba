/*
 * Runs tables of inputs through the text helpers: number parsing, trimming, splitting and joining,
 * replacing, list comparison and hex formatting. The checked parsers, toInt32 and toInt64, write a
 * value and return whether the whole text was a number in range. The templates toNumber and
 * parseNumber return the value alone and wrap it to the target type.
 */
#include "common/string_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace string_utils_test {

namespace {

using Strings = std::vector<std::string>;

// Shared by both integer widths, so the expected value is 64 bits wide.
struct ParseCase {
    const char* name;
    const char* text;
    int64_t value;  // what is written
    bool clean;     // what is returned
};

TEST(StringUtilsParse, Int32)
{
    // A false return still leaves a defined value: the number read so far when junk follows, as "
    // -42abc" gives -42, and 0 when there is no digit or the number is out of range. Trailing
    // blanks are accepted, but "12 34" is not, as more text follows them. Range depends on the
    // value and not on the digit count, so a long run of leading zeros is fine.
    const ParseCase cases[] = {
        {"plain", "42", 42, true},
        {"blanks and sign then junk", "  -42abc", -42, false},
        {"lone plus", "+", 0, false},
        {"empty", "", 0, false},
        {"second number", "12 34", 12, false},
        {"trailing blanks", " 7 \t\r\n", 7, true},
        {"leading vertical tab", "\v\f9", 9, true},
        {"explicit plus", "+15", 15, true},
        {"negative zero", "-0", 0, true},
        {"largest", "2147483647", 2147483647, true},
        {"smallest", "-2147483648", -2147483648LL, true},
        {"one above largest", "2147483648", 0, false},
        {"one below smallest", "-2147483649", 0, false},
        {"far out of range", "99999999999999999999999", 0, false},
        {"leading zeros", "0000000000000000000012", 12, true},
        {"sign inside", "1-2", 1, false},
        {"blank after sign", "- 5", 0, false},
    };
    for (const ParseCase& c : cases) {
        int32_t value = 12345;
        bool clean = StringUtils::toInt32(value, c.text);
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(clean, c.clean) << c.name;
    }
}

TEST(StringUtilsParse, Int64)
{
    // Wrapping would turn "18446744073709551615" into -1, and cutting to 32 bits would turn
    // 4294967296 into 0; the table rules out both.
    const ParseCase cases[] = {
        {"beyond 32 bits", "4294967296", 4294967296LL, true},
        {"largest", "9223372036854775807", INT64_MAX, true},
        {"smallest", "-9223372036854775808", INT64_MIN, true},
        {"one above largest", "9223372036854775808", 0, false},
        {"unsigned largest", "18446744073709551615", 0, false},
        {"junk", "77 blocks", 77, false},
    };
    for (const ParseCase& c : cases) {
        int64_t value = 12345;
        bool clean = StringUtils::toInt64(value, c.text);
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(clean, c.clean) << c.name;
    }
    const char nul[] = {'1', '\0', '2'};
    int64_t value = 0;
    // Reading stops at the NUL with 1, but the length is 3, so the text does not count as fully
    // used.
    EXPECT_FALSE(StringUtils::toInt64(value, Common::string(nul, 3)));
    EXPECT_EQ(value, 1);
}

TEST(StringUtilsText, Trim)
{
    struct Case {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    };
    const Case cases[] = {
        {"   ", "", "", ""},
        {" a b ", "a b ", " a b", "a b"},
        {"\t\r\nx\n", "x\n", "\t\r\nx", "x"},
        {"", "", "", ""},
        {"\vx\v", "\vx\v", "\vx\v", "\vx\v"},  // vertical tab is not blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::trimLeft(c.text), c.left) << '"' << c.text << '"';
        EXPECT_EQ(StringUtils::trimRight(c.text), c.right) << '"' << c.text << '"';
        EXPECT_EQ(StringUtils::trim(c.text), c.both) << '"' << c.text << '"';
    }
}

TEST(StringUtilsText, SplitAndJoin)
{
    struct Case {
        const char* name;
        const char* text;
        const char* delimiter;
        Strings pieces;
    };
    // n delimiters give n + 1 pieces, empty ones included: "a ,b,,c," has four commas and gives
    // five. Pieces are trimmed, which turns "a " into "a". An empty delimiter yields the whole
    // text, trimmed, as one piece.
    const std::vector<Case> cases = {
        {"empty and trailing pieces", "a ,b,,c,", ",", {"a", "b", "", "c", ""}},
        {"empty text", "", ",", {""}},
        {"no delimiter", " one ", ",", {"one"}},
        {"longer delimiter", "x::y::z", "::", {"x", "y", "z"}},
        {"only delimiters", ",,", ",", {"", "", ""}},
        {"empty delimiter", " whole ", "", {"whole"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::split(c.text, c.delimiter), c.pieces) << c.name;

    EXPECT_EQ(StringUtils::join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(StringUtils::join({"a"}, ", "), "a");
    EXPECT_EQ(StringUtils::join({}, ", "), "");
    // The separator goes between elements even when they are empty, so two empty texts give "-"
    // while no elements give "".
    EXPECT_EQ(StringUtils::join({"", ""}, "-"), "-");
}

TEST(StringUtilsText, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // The search goes on after the inserted text: "abab" becomes "baba", where the "ab" now at
    // index 1 is left alone.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // inserted text is not searched again
        {"abcabc", "bc", "", "aa"},
        {"abab", "ab", "ba", "baba"},
        {"none", "x", "y", "none"},
        {"", "a", "b", ""},
        {"keep", "", "z", "keep"},  // empty search changes nothing
        {"a.b.c", ".", "::", "a::b::c"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        StringUtils::replaceAll(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text << " " << c.search;
    }
}

TEST(StringUtilsText, NumbersAndCase)
{
    // Digits only; a sign or a blank that toInt32 accepts makes the text fail here.
    EXPECT_TRUE(StringUtils::isNumber("0123"));
    for (const char* text : {"", "-1", "+1", " 1", "1 ", "1.5", "x"})
        EXPECT_FALSE(StringUtils::isNumber(text)) << '"' << text << '"';
    EXPECT_EQ(StringUtils::toUpper("ab1z\xe9"), "AB1Z\xe9");
    for (char c : {' ', '\t', '\n', '\r'})
        EXPECT_TRUE(StringUtils::isBlank(c));
    for (char c : {'\v', '\f', 'a'})
        EXPECT_FALSE(StringUtils::isBlank(c));
}

TEST(StringUtilsLists, SetTests)
{
    const Strings abc = {"a", "b", "c"};
    EXPECT_TRUE(StringUtils::contains(abc, "b"));
    EXPECT_FALSE(StringUtils::contains(abc, "B"));
    EXPECT_FALSE(StringUtils::contains({}, ""));

    EXPECT_TRUE(StringUtils::sameElements(abc, {"c", "a", "b"}));
    EXPECT_FALSE(StringUtils::sameElements(abc, {"a", "b"}));
    EXPECT_TRUE(StringUtils::sameElements({"a", "a"}, {"a", "b"}));  // only a's elements are looked up
    EXPECT_TRUE(StringUtils::sameElements({}, {}));

    // An empty first list fails even when nothing is asked for, while a filled one contains the
    // empty list.
    EXPECT_FALSE(StringUtils::containsAll({}, {}));
    EXPECT_FALSE(StringUtils::containsAll({}, {"a"}));
    EXPECT_TRUE(StringUtils::containsAll(abc, {}));
    EXPECT_TRUE(StringUtils::containsAll(abc, {"c", "a"}));
    EXPECT_FALSE(StringUtils::containsAll(abc, {"c", "d"}));

    // The first list is what gets removed from the second; the order and the repeats of the rest
    // are kept.
    EXPECT_EQ(StringUtils::subtract({"b"}, {"a", "b", "c", "a", "b"}), (Strings{"a", "c", "a"}));
    EXPECT_EQ(StringUtils::subtract({}, abc), abc);
    EXPECT_EQ(StringUtils::subtract(abc, abc), Strings{});
}

struct HexCase {
    const char* name;
    int count;
    const char* separator;
    const char* text;
};

TEST(StringUtilsText, HexBytes)
{
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x10};
    // count is signed, so a negative one can be given, and it yields an empty text just as 0 does.
    // The separator goes between bytes, so one byte gets none. 0x00 keeps both its digits.
    const HexCase rows[] = {
        {"separated", 3, ":", "00:AB:10"},
        {"no separator", 3, "", "00AB10"},
        {"one byte has no separator", 1, ":", "00"},
        {"count zero", 0, ":", ""},
        {"negative count", -2, ":", ""},
    };
    for (const HexCase& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(formatHexBytes(bytes, row.count, Common::string(row.separator)).c_str()), row.text);
    }
    EXPECT_EQ(std::string(formatHexByte(bytes + 1).c_str()), "AB");
}

TEST(StringUtilsParse, WrappingNumbers)
{
    struct Row {
        const char* name;
        const char* text;
        unsigned value;  // as an unsigned char
    };
    // Values are reduced modulo 256: 300 - 256 = 44 and -1 + 256 = 255. Trailing junk is not
    // reported, and a text without digits just gives 0.
    const Row rows[] = {
        {"plain", "7", 7},
        {"blank, sign and a trailing letter", " +7x", 7},
        {"empty", "", 0},
        {"no digit", "abc", 0},
        {"wraps modulo 256", "300", 44},
        {"minus one", "-1", 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Common::toNumber<unsigned char>(Common::string(row.text)), row.value);
    }
    EXPECT_EQ(Common::toNumber<unsigned int>(Common::string("-1")), 4294967295u);
    // 40000 does not fit in a signed 16-bit number, so it wraps to 40000 - 65536 = -25536.
    EXPECT_EQ(Common::parseNumber<short>(Common::string("40000")), static_cast<short>(40000 - 65536));
}

}  // namespace

}  // namespace string_utils_test
