#include "common/compound_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace compound_values_test {

namespace {

std::string bytes(const Common::string& s)
{
    return std::string(s.c_str(), s.length());
}

std::vector<std::string> parts(Common::CompoundAttributeValue& value)
{
    std::vector<std::string> out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out.push_back(bytes(*it));
    return out;
}

const std::string D = "*-*";

TEST(CompoundAttributeValue, Parse)
{
    struct Case {
        const char* name;
        std::string text;
        bool allowDuplicates;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"empty text", "", true, {}},
        {"one part", "a", true, {"a"}},
        {"two parts", "a" + D + "b", true, {"a", "b"}},
        {"empty part between", "a" + D + D + "b", true, {"a", "", "b"}},
        {"closing delimiter adds an empty part", "a" + D, true, {"a", ""}},
        {"delimiter alone, duplicates", D, true, {"", ""}},
        {"delimiter alone, no duplicates", D, false, {""}},
        {"repeated part, duplicates", "a" + D + "a", true, {"a", "a"}},
        {"repeated part, no duplicates", "a" + D + "a", false, {"a"}},
        {"partial delimiters stay in parts", "a*-b" + D + "-*c", true, {"a*-b", "-*c"}},
        {"overlapping delimiters", "a*-*-*b", true, {"a", "-*b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Common::CompoundAttributeValue value(Common::string(c.text.c_str()), c.allowDuplicates);
        EXPECT_EQ(parts(value), c.parts);
        EXPECT_EQ(value.size(), c.parts.size());
    }
}

TEST(CompoundAttributeValue, ToString)
{
    Common::CompoundAttributeValue value(true);
    EXPECT_EQ(bytes(value.toString()), "");
    value.add("a");
    EXPECT_EQ(bytes(value.toString()), "a");
    value.add("b");
    value.add("");
    EXPECT_EQ(bytes(value.toString()), "a" + D + "b" + D);
    EXPECT_EQ(bytes(value.toString(Common::string(""))), "a" + D + "b" + D);
    EXPECT_EQ(bytes(value.toString(Common::string(", "))), "a, b, ");

    // Written and parsed again, the parts come back.
    Common::CompoundAttributeValue again(value.toString(), true);
    EXPECT_EQ(parts(again), (std::vector<std::string>{"a", "b", ""}));
}

TEST(CompoundAttributeValue, AddRemoveAndCompare)
{
    Common::CompoundAttributeValue drives(false);
    drives.add("drive1");
    drives.add("drive2");
    drives.add("drive1");
    EXPECT_EQ(parts(drives), (std::vector<std::string>{"drive1", "drive2"}));
    EXPECT_TRUE(drives.contains("drive2"));
    EXPECT_FALSE(drives.contains("drive"));

    drives.addAll(Common::string(("drive3" + D + "drive1" + D + "drive4").c_str()));
    EXPECT_EQ(parts(drives), (std::vector<std::string>{"drive1", "drive2", "drive3", "drive4"}));

    Common::CompoundAttributeValue many(true);
    many.add("x");
    many.add("y");
    many.add("x");
    Common::CompoundAttributeValue other(true);
    other.add("x");
    other.add("z");
    many.addAll(other);
    EXPECT_EQ(parts(many), (std::vector<std::string>{"x", "y", "x", "x", "z"}));
    many.removeAll(Common::string(("x" + D + "q").c_str()));
    EXPECT_EQ(parts(many), (std::vector<std::string>{"y", "z"}));
    many.removeAll(other);
    EXPECT_EQ(parts(many), (std::vector<std::string>{"y"}));

    many.clear();
    EXPECT_EQ(many.size(), 0u);
}

TEST(CompoundAttributeValue, Equals)
{
    struct Case {
        const char* name;
        std::vector<std::string> left;
        std::vector<std::string> right;
        bool equal;
    };
    const Case cases[] = {
        {"both empty", {}, {}, true},
        {"same order", {"a", "b"}, {"a", "b"}, true},
        {"order ignored", {"a", "b"}, {"b", "a"}, true},
        {"counts only need to agree", {"a", "a", "b"}, {"a", "b", "b"}, true},
        {"different sizes", {"a"}, {"a", "a"}, false},
        {"different part", {"a", "c"}, {"a", "b"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Common::CompoundAttributeValue left(true);
        Common::CompoundAttributeValue right(true);
        for (const std::string& p : c.left)
            left.add(p.c_str());
        for (const std::string& p : c.right)
            right.add(p.c_str());
        EXPECT_EQ(left.equals(right), c.equal);
    }
}

TEST(TextConversions, HexPairs)
{
    struct Case {
        const char* name;
        std::string hex;
        std::string bytes;
    };
    const Case cases[] = {
        {"zero and all ones", "00ff", std::string("\x00\xff", 2)},
        {"upper and lower case", "aBCd", "\xab\xcd"},
        {"empty", "", ""},
        {"odd length: last digit on its own", "abc", "\xab\x0c"},
        // v('G') = 16, so "G0" is 16 x 16 = 256, which wraps to 0.
        {"letters beyond F follow the formula", "G0", std::string(1, '\0')},
        // v(':') = 10, v('/') = -1: 10 x 16 - 1 = 159.
        {"other characters follow the formula", ":/", "\x9f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytes(Common::hexStringToBytes(Common::string(c.hex.c_str()))), c.bytes);
    }
    EXPECT_EQ(Common::hexPairToByte("7F"), 0x7F);
    EXPECT_EQ(Common::hexPairToByte("e9"), 0xE9);
}

TEST(TextConversions, RevisionBytes)
{
    const unsigned char revision[8] = {'1', '.', '2', '3', 'a', 0, 0, 0};
    EXPECT_EQ(bytes(Common::revisionBytesToText(revision)), "1.23");
    const unsigned char spaced[8] = {' ', '5', '.', '0', '0', ' ', 0xFF, '9'};
    EXPECT_EQ(bytes(Common::revisionBytesToText(spaced)), "5.009");
}

TEST(TextConversions, RoundToNearestFiveMatchesNearestMultiple)
{
    const std::pair<int, int> named[] = {{12, 10}, {13, 15}, {15, 15}, {0, 0}, {254, 255}, {253, 255}, {252, 250}};
    for (const auto& [value, rounded] : named)
        EXPECT_EQ(Common::roundToNearestFive(static_cast<unsigned char>(value)), rounded) << value;
    // Every byte against the nearest multiple of five (ties cannot occur), capped at 255.
    for (int value = 0; value < 256; ++value) {
        const int nearest = std::min(255, (value + 2) / 5 * 5);
        EXPECT_EQ(Common::roundToNearestFive(static_cast<unsigned char>(value)), nearest) << value;
    }
}

TEST(TextConversions, LeastCommonMultiple)
{
    struct Case {
        const char* name;
        uint32_t a;
        uint32_t b;
        uint32_t lcm;
    };
    const Case cases[] = {
        {"4 and 6", 4, 6, 12},
        {"zero counts as one", 0, 6, 6},
        {"both zero", 0, 0, 1},
        {"equal", 7, 7, 7},
        {"one divides the other", 5, 35, 35},
        {"largest that fits", 65535, 65537, 0xFFFFFFFFu},
        {"largest value with itself", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"overflow gives 0", 65536, 65537, 0},
        {"overflow of coprime large values", 0xFFFFFFFFu, 0xFFFFFFFEu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Common::leastCommonMultiple(c.a, c.b), c.lcm);
        EXPECT_EQ(Common::leastCommonMultiple(c.b, c.a), c.lcm);
    }

    // Against the standard library's lcm in 64 bits, over small and large operands.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        const uint32_t a = i % 2 == 0 ? random() % 5000 : static_cast<uint32_t>(random());
        const uint32_t b = random() % 5000;
        const uint64_t x = a == 0 ? 1 : a;
        const uint64_t y = b == 0 ? 1 : b;
        const uint64_t oracle = std::lcm(x, y);
        const uint32_t expected = oracle > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(oracle);
        ASSERT_EQ(Common::leastCommonMultiple(a, b), expected) << a << " " << b;
    }
}

TEST(TextConversions, ParseIPv4)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        unsigned char address[4];
    };
    const Case cases[] = {
        {"plain", "10.0.0.1", true, {10, 0, 0, 1}},
        {"edges", "0.255.128.1", true, {0, 255, 128, 1}},
        {"blanks before numbers", " 192. 168.1.2", true, {192, 168, 1, 2}},
        {"plus sign", "+1.2.3.4", true, {1, 2, 3, 4}},
        {"minus zero", "-0.2.3.4", true, {0, 2, 3, 4}},
        {"leading zeros", "010.001.000.255", true, {10, 1, 0, 255}},
        {"256 is out of range", "192.168.1.256", false, {}},
        {"negative", "-1.0.0.0", false, {}},
        {"beyond 32 bits", "4294967297.0.0.1", false, {}},
        {"beyond 64 bits", "1.2.3.99999999999999999999999", false, {}},
        {"three numbers", "1.2.3", false, {}},
        {"blank before a dot", "1 .2.3.4", false, {}},
        {"empty", "", false, {}},
        {"letters", "a.b.c.d", false, {}},
        {"sign without digits", "1.-.3.4", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char address[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(Common::parseIPv4(address, Common::string(c.text)), c.ok);
        if (c.ok) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(address[i], c.address[i]) << i;
        }
    }
}

TEST(TextConversions, FormatAddresses)
{
    const unsigned char address[4] = {192, 168, 0, 255};
    EXPECT_EQ(bytes(Common::formatIPv4(address)), "192.168.0.255");
    // Memory order: least significant byte first.
    EXPECT_EQ(bytes(Common::formatIPv4Value(0x0100000Au)), "10.0.0.1");
    EXPECT_EQ(bytes(Common::formatIPv4Value(0xFFFFFFFFu)), "255.255.255.255");
    const unsigned char mac[6] = {0x00, 0x1b, 0x78, 0xAB, 0xcd, 0xFF};
    EXPECT_EQ(bytes(Common::formatMACAddress(mac)), "00:1B:78:AB:CD:FF");

    unsigned char parsed[4];
    ASSERT_TRUE(Common::parseIPv4(parsed, Common::formatIPv4(address)));
    EXPECT_EQ(std::vector<unsigned char>(parsed, parsed + 4), std::vector<unsigned char>(address, address + 4));
}

TEST(TextConversions, ParseHex32)
{
    struct Case {
        const char* name;
        const char* text;
        int status;
        uint32_t value;
    };
    const Case cases[] = {
        {"empty", "", Common::HEX32_EMPTY, 0x5A5A5A5Au},
        {"nine digits", "123456789", Common::HEX32_TOO_LONG, 0x5A5A5A5Au},
        {"eight letters F", "FFFFFFFF", Common::HEX32_OK, 0xFFFFFFFFu},
        {"mixed case", "aBc", Common::HEX32_OK, 0xABCu},
        {"leading zeros", "00000010", Common::HEX32_OK, 0x10u},
        {"last character not hexadecimal", "1g", Common::HEX32_NOT_HEX, 0u},
        {"digits after the bad character are kept", "x12", Common::HEX32_NOT_HEX, 0x12u},
        {"blank", "1 2", Common::HEX32_NOT_HEX, 0x2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t value = 0x5A5A5A5Au;
        EXPECT_EQ(Common::parseHex32(Common::string(c.text), value), c.status);
        EXPECT_EQ(value, c.value);
    }
}

TEST(TextConversions, FindTextIndexAndTriple)
{
    const char* const names[] = {"alpha", "beta", "gamma", "beta"};
    const char* const* end = names + 4;
    EXPECT_EQ(Common::findTextIndex(names, end, "alpha"), 0u);
    EXPECT_EQ(Common::findTextIndex(names, end, "beta"), 1u);
    EXPECT_EQ(Common::findTextIndex(names, end, "delta"), 4u);
    EXPECT_EQ(Common::findTextIndex(names, names, "alpha"), 0u);
    EXPECT_EQ(bytes(Common::zeroColonTriple()), "0:0:0");
}

}  // namespace

}  // namespace compound_values_test
