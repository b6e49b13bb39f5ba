// The second fold of a negacyclic carry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kalvex/mul/fft/sse3/transforms.h"

namespace km_FFTv2 {
namespace {

constexpr std::int32_t bits = 16;
constexpr std::uint32_t mask = (1u << bits) - 1;

// Digits are base 2^16, lowest first. after is the digits once carry has been folded in, and
// result is the top bit that wrap_carry returns.
struct Case {
    std::string name;
    std::vector<std::int32_t> digits;
    std::int64_t carry;
    std::vector<std::int32_t> after;
    std::uint32_t result;
};

std::vector<std::int32_t> filled(std::size_t count, std::int32_t value) {
    return std::vector<std::int32_t>(count, value);
}
std::vector<std::int32_t> with_first(std::vector<std::int32_t> v, std::int32_t first) {
    v[0] = first;
    return v;
}

class WrapCarry : public ::testing::TestWithParam<Case> {};

TEST_P(WrapCarry, FoldsTheCarry) {
    const Case& c = GetParam();
    // wrap_carry writes in place between the two pointers, and the parameter is const, so it works
    // on a copy.
    std::vector<std::int32_t> digits = c.digits;
    EXPECT_EQ(wrap_carry(digits.data(), digits.data() + digits.size(), c.carry, bits, mask), c.result);
    EXPECT_EQ(digits, c.after);
}

const std::int32_t top = static_cast<std::int32_t>(mask);

// A carry out of the top comes back with its sign changed: -1 adds one, 1 subtracts one. Zeros
// minus one is -1, which modulo 2^80 + 1 equals 2^80 for five digits: all digits zero and the
// returned bit set. An addend wider than a digit is split, so 3 * 2^16 leaves the first digit
// alone and adds 3 to the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapCarry,
    ::testing::Values(
        Case{"MinusOneRaisesTheFirstDigit", {5, 7, 9}, -1, {6, 7, 9}, 0},
        Case{"MinusOneRipplesThroughFullDigits", {top, top, 3}, -1, {0, 0, 4}, 0},
        Case{"MinusOneOverAllFullDigitsLeavesTheTopBit", filled(40, top), -1, filled(40, 0), 1},
        Case{"LargerAddendSpreadsOverDigits", {top, 0}, -(std::int64_t{3} << bits), {top, 3}, 0},
        Case{"PlusOneLowersTheFirstDigit", {5, 7}, 1, {4, 7}, 0},
        Case{"PlusOneBorrowsFromAHigherDigit", {0, 0, 2, 9}, 1, {top, top, 1, 9}, 0},
        Case{"PlusOneOnZerosIsMinusOne", filled(5, 0), 1, filled(5, 0), 1},
        // Only the first 32 digits are followed; those above stay as they were.
        Case{"BorrowStopsAfterThirtyTwoDigits", with_first(filled(40, 0), 0), 1, filled(40, 0), 1},
        Case{"BorrowAbsorbedBeyondThirtyTwoIsNotFollowed",
             [] {
                 auto v = filled(40, 0);
                 v[35] = 1;
                 return v;
             }(),
             1,
             [] {
                 auto v = filled(40, 0);
                 v[35] = 1;
                 return v;
             }(),
             1}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace km_FFTv2
