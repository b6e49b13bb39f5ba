#include "kalvex/runtime/base/parse_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kalvex/runtime/base/tests/child_process.h"

namespace {

struct SizeCase {
    const char* name;
    const wchar_t* text;
    std::uint64_t bytes;
};

TEST(ParseSize, DigitsFractionAndBinaryUnits) {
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

TEST(ParseSize, ReadsOneConsoleLine) {
    const auto run = kalvex_test::run_in_child("\n16MB\nnext\n", [] {
        return std::to_string(kmb_STR_parse_size());
    });
    EXPECT_EQ(run.exit_status, 0);
    // The empty line an earlier prompt left behind is skipped.
    EXPECT_EQ(run.result, "16777216");
}

}  // namespace
