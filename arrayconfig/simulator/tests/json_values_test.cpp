#include "json_values.h"

#include <gtest/gtest.h>

namespace json_values_test {

using namespace StandIn;

namespace {

TEST(JsonNumber, AcceptsNumbersDecimalAndHexadecimalTexts) {
    struct Case {
        Json value;
        std::uint64_t expected;
    };
    const Case cases[] = {{Json(12), 12},      {Json("12"), 12},    {Json("0x1F"), 31},
                          {Json("0XfF"), 255}, {Json(true), 1},     {Json("0xFFFFFFFFFFFFFFFF"), ~0ull}};
    for (const auto& entry : cases) EXPECT_EQ(jsonNumber(entry.value, "case"), entry.expected) << entry.value.dump();
}

TEST(JsonNumber, RejectsWhatIsNoUnsignedNumber) {
    for (const Json& value : {Json(-1), Json("0x"), Json("12a"), Json("0x10000000000000000"), Json::array(), Json()})
        EXPECT_THROW(jsonNumber(value, "case"), FixtureError) << value.dump();
}

TEST(HexBytes, ReadsPairsAndSkipsBlanks) {
    EXPECT_EQ(hexBytes("00 1a FF", "case"), (std::vector<std::uint8_t>{0x00, 0x1A, 0xFF}));
    EXPECT_TRUE(hexBytes("", "case").empty());
    EXPECT_THROW(hexBytes("ABC", "case"), FixtureError);
    EXPECT_THROW(hexBytes("zz", "case"), FixtureError);
    const std::uint8_t bytes[] = {0x00, 0x1A, 0xFF};
    EXPECT_EQ(hexText(bytes, 3), "001AFF");
}

}  // namespace

}  // namespace json_values_test
