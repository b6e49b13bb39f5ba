/*
 * Checks two ways of reading a size such as 2.5GB, both with units in powers of 1024. The lenient
 * reading takes what it can from the front of the text and gives 0 when no digits are there; the
 * exact one gives an empty optional unless the whole text is one size that fits in 64 bits. Both
 * also have a form that reads a console line, tested in a child that is fed the typed input.
 */
#include "kalvex/runtime/base/parse_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kalvex/testing/child_process.h"

namespace {

struct SizeCase {
    const char* name;
    const wchar_t* text;
    std::uint64_t bytes;
};

TEST(ParseSize, DigitsFractionAndBinaryUnits) {
    // Units work in either case, with or without a B. The fraction is scaled by the unit, so 2.5GB
    // is 2.5 * 2^30 = 2684354560, but without a unit it is less than a byte and 12.9 gives 12.
    const SizeCase cases[] = {
        {"megabytes", L"768MB", 805'306'368},
        {"fraction_of_gigabytes", L"2.5GB", 2'684'354'560},
        {"plain_bytes", L"1000", 1000},
        {"trailing_b_is_bytes", L"1000B", 1000},
        {"fraction_dropped_without_unit", L"12.9", 12},
        {"lower_case_kilo", L"4k", 4096},
        {"space_before_unit", L"3 M", 3 * 1'048'576},
        // 0.1 KiB is 102.4 bytes: the fraction is rounded up.
        {"fraction_rounded_up", L"1.1K", 1024 + 103},
        {"tera", L"1T", std::uint64_t{1} << 40},
        {"peta", L"2p", std::uint64_t{2} << 50},
        {"exa", L"1E", std::uint64_t{1} << 60},
        {"no_digits", L"GB", 0},
        {"empty", L"", 0},
        {"text_after_digits_ignored", L"64 apples", 64},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kmb_STR_parse_size(c.text), c.bytes);
    }
}

// The menus take only a line that is one size: everything the lenient
// reading turns into a number nobody typed is refused.
TEST(ParseSizeExact, TakesOnlyALineThatIsOneSize) {
    // The unit at which the top of the range shows: 15 * 2^60 still fits, while 16 * 2^60 is 2^64
    // and would wrap to 0. In the same way 17179869184G is 2^34 * 2^30 = 2^64.
    constexpr std::uint64_t exa = std::uint64_t{1} << 60;
    const struct {
        const char* name;
        const wchar_t* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"megabytes", L"768MB", 805'306'368},
        {"fraction_of_gigabytes", L"2.5GB", 2'684'354'560},
        {"half_a_gigabyte", L"0.5G", 536'870'912},
        {"plain_bytes", L"512", 512},
        {"trailing_b_is_bytes", L"1000B", 1000},
        {"lower_case_unit_and_b", L"4kb", 4096},
        {"space_before_unit", L"3 M", 3 * 1'048'576},
        {"fraction_dropped_without_unit", L"12.9", 12},
        {"largest_exa", L"15E", 15 * exa},
        {"largest_value", L"18446744073709551615", UINT64_MAX},
        {"text", L"abc", std::nullopt},
        {"leading_space", L" 1G", std::nullopt},
        {"negative", L"-1G", std::nullopt},
        {"sixteen_exa_wraps_to_zero", L"16E", std::nullopt},
        {"gigabytes_past_64_bits", L"17179869184G", std::nullopt},
        {"digits_past_64_bits", L"18446744073709551616", std::nullopt},
        // 15 E and (almost) one more: the rounded-up fraction carries past 2^64.
        {"fraction_carries_past_64_bits", L"15.99999999999999999999E", std::nullopt},
        {"unit_without_digits", L"GB", std::nullopt},
        {"point_only", L".", std::nullopt},
        {"empty", L"", std::nullopt},
        {"text_after_digits", L"64 apples", std::nullopt},
        {"text_after_unit", L"1Gx", std::nullopt},
        {"trailing_space", L"1G ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional never equals one that holds a number, so a reading of 0 would not pass
        // for a refusal.
        EXPECT_EQ(kmb_STR_parse_size_exact(c.text), c.bytes);
    }
}

// The first call skips the empty line and refuses -1G. The refused line must be used up whole, or
// the second call would not reach 16MB, which is 16 * 1048576 = 16777216.
TEST(ParseSizeExact, ReadsOneConsoleLine) {
    const auto run = kalvex_test::run_in_child("\n-1G\n16MB\n", [] {
        const std::optional<std::uint64_t> refused = kmb_STR_read_size();
        const std::optional<std::uint64_t> taken = kmb_STR_read_size();
        return (refused.has_value() ? std::to_string(*refused) : "none") + "," +
               (taken.has_value() ? std::to_string(*taken) : "none");
    });
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.result, "none,16777216");
}

TEST(ParseSize, ReadsOneConsoleLine) {
    // The last line must not affect the result: one call takes one size and stops there.
    const auto run = kalvex_test::run_in_child("\n16MB\nnext\n", [] {
        return std::to_string(kmb_STR_parse_size());
    });
    EXPECT_EQ(run.exit_status, 0);
    // The empty line an earlier prompt left behind is skipped.
    EXPECT_EQ(run.result, "16777216");
}

}  // namespace
